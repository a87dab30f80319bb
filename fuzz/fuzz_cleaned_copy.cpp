// The cleaned copy without files: the tags the probing pass finds are listed (some of them,
// blanks, repeats and other letter cases among them), cut out of `hmirror` as the save does,
// and the bytes written must be the file's bytes less exactly the bytes of the cut characters.
// The cuts are replayed on a model of the text that tracks each character's place in the file.

#include "engine/anchor_scan.h"
#include "engine/file_text.h"
#include "engine/text_buffer.h"
#include "fuzz/fuzz_support.h"
#include "report/cleaned_copy.h"

#include <QStringList>

using namespace Velmora::Engine;
using namespace Velmora::Engine::Fuzz;

namespace {

QStringList listedRows(const QString &text, InputRandom &random)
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
    QStringList rows;
    for (const QString &tag : found) {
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
        const QString current = text();
        const qsizetype at = current.indexOf(row, 0, Qt::CaseInsensitive);
        if (at < 0) {
            return;
        }
        // A tag starts at "<" and ends at ">", so a cut never splits a surrogate pair.
        FUZZ_CHECK(!current.at(at).isLowSurrogate());
        FUZZ_CHECK(at + row.size() == current.size() ||
                   !current.at(at + row.size()).isLowSurrogate());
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
    const QStringList rows = listedRows(file.text, random);

    TextBuffer hmirror;
    hmirror.setText(file.text);
    Velmora::Report::cutListedTags(hmirror, rows);

    TextModel model(file.text);
    for (const QString &row : rows) {
        if (!row.isEmpty()) {
            model.cut(row);
        }
    }
    FUZZ_CHECK(hmirror.text() == model.text());

    const QList<TextRange> &removed = hmirror.removals().removedRanges();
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
    FUZZ_CHECK(written == keptBytes(file, offsets, model.alive()));
    return 0;
}
