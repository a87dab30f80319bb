// The cleaned copy without files: the tags the probing pass finds are listed (some of them,
// blanks, repeats and other letter cases among them), then tags that appear only once those are
// cut, now and then in another order or with a row that is no tag. They are cut out of `hmirror`
// as the save does, in one go or in two saves, and the text left and the bytes written must be
// the file's less exactly the cut characters and their bytes. The cuts are replayed one by one
// on a model of the text that tracks each character's place in the file.

#include "engine/anchor_scan.h"
#include "engine/file_text.h"
#include "engine/text_buffer.h"
#include "fuzz/fuzz_support.h"
#include "report/cleaned_copy.h"

#include <QStringList>

#include <algorithm>

using namespace Velmora::Engine;
using namespace Velmora::Engine::Fuzz;

namespace {

// The tags of the probing pass over `text`, at most 64.
QStringList tagsOf(const QString &text)
{
    TextBuffer html;
    html.setText(text);
    QStringList found;
    ProbeStep step;
    while (probeStep(html, step) && found.size() < 64) {
        if (!step.tag.isEmpty()) {
            found.append(step.tag);
        }
        endIteration(html);
    }
    return found;
}

// Some of the tags as the list window would hold them.
QStringList listedRows(const QStringList &tags, InputRandom &random)
{
    QStringList rows;
    for (const QString &tag : tags) {
        if (random.chance(4)) {
            continue; // not dead
        }
        // A row the user blanked with the Delete key.
        rows.append(random.chance(8) ? QString() : tag);
        if (random.chance(8)) {
            rows.append(random.chance(2) ? tag : flipAsciiCase(tag, random));
        }
    }
    return rows;
}

// The text as it stands: the units of the original text still alive.
class TextModel {
public:
    explicit TextModel(const QString &original)
        : m_original(original)
    {
        for (qsizetype i = 0; i < original.size(); ++i) {
            m_alive.append(i);
        }
    }

    QString text() const
    {
        QString current;
        current.reserve(m_alive.size());
        for (const qsizetype unit : m_alive) {
            current.append(m_original.at(unit));
        }
        return current;
    }

    // The save's cut of one row: the first occurrence anywhere, letter case ignored.
    void cut(const QString &row)
    {
        if (row.isEmpty()) {
            return;
        }
        const QString current = text();
        const qsizetype at = current.indexOf(row, 0, Qt::CaseInsensitive);
        if (at < 0) {
            return;
        }
        m_alive.remove(at, row.size());
    }

    const QList<qsizetype> &alive() const { return m_alive; }

private:
    const QString &m_original;
    QList<qsizetype> m_alive;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const FileText file = FileText::decode(bytes);
    InputRandom random(data, size);
    QStringList rows = listedRows(tagsOf(file.text), random);

    // Tags that only the cuts of the rows so far bring together.
    TextModel model(file.text);
    for (const QString &row : std::as_const(rows)) {
        model.cut(row);
    }
    for (const QString &tag : tagsOf(model.text())) {
        if (!file.text.contains(tag, Qt::CaseInsensitive) && !random.chance(4)) {
            rows.append(random.chance(4) ? flipAsciiCase(tag, random) : tag);
        }
    }
    if (random.chance(4)) {
        std::reverse(rows.begin() + random.upTo(rows.size()), rows.end());
    }
    if (random.chance(8) && !file.text.isEmpty()) {
        // A row that is no tag takes the plain way of searching.
        const qsizetype at = random.upTo(file.text.size() - 1);
        rows.insert(random.upTo(rows.size()), file.text.mid(at, 1 + random.upTo(6)));
    }

    TextBuffer hmirror;
    hmirror.setText(file.text);
    const qsizetype firstSave = random.chance(3) ? random.upTo(rows.size()) : rows.size();
    Velmora::Report::cutListedTags(hmirror, rows.first(firstSave));
    Velmora::Report::cutListedTags(hmirror, rows.sliced(firstSave));

    TextModel replay(file.text);
    for (const QString &row : std::as_const(rows)) {
        replay.cut(row);
    }
    FUZZ_CHECK(hmirror.text() == replay.text());

    const QList<TextRange> removed = hmirror.removals().removedRanges();
    qsizetype previousEnd = -1;
    qsizetype removedUnits = 0;
    for (const TextRange &range : removed) {
        FUZZ_CHECK(range.length > 0 && range.start > previousEnd &&
                   range.end() <= file.text.size());
        previousEnd = range.end();
        removedUnits += range.length;
    }
    FUZZ_CHECK(removedUnits == file.text.size() - hmirror.length());

    const QList<qsizetype> offsets = unitByteOffsets(file);
    const QByteArray written = file.bytesWithout(removed);
    FUZZ_CHECK(written == keptBytes(file, offsets, replay.alive()));
    return 0;
}
