// The dead-page verdict on any page text: dead exactly when the text is empty or holds a phrase
// in any letter case, and a phrase put anywhere into a page always makes it dead. The
// case-insensitive search the verdict rests on agrees with Qt's own on any needle.

#include "engine/file_text.h"
#include "engine/link_probe.h"
#include "engine/text_buffer.h"
#include "fuzz/fuzz_support.h"

using namespace Velmora::Engine;
using namespace Velmora::Engine::Fuzz;

namespace {

// The verdict as written out, on Qt's case-insensitive search.
Verdict expectedVerdict(QStringView page)
{
    if (page.isEmpty()) {
        return {true, 0};
    }
    const QList<QString> &phrases = deadPagePhrases();
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        if (page.indexOf(phrases[i], 0, Qt::CaseInsensitive) >= 0) {
            return {true, int(i + 1)};
        }
    }
    return {false, 0};
}

void checkVerdict(QStringView page)
{
    const Verdict verdict = judgePage(page);
    const Verdict expected = expectedVerdict(page);
    FUZZ_CHECK(verdict.dead == expected.dead && verdict.phrase == expected.phrase);
}

void checkFind(const QString &text, InputRandom &random)
{
    if (text.isEmpty()) {
        return;
    }
    // Whole characters only: the needles the program searches for hold no half of a surrogate
    // pair, and Qt finds no such half inside a pair.
    const auto splitsPair = [&text](qsizetype position) {
        return position > 0 && position < text.size() && text.at(position).isLowSurrogate() &&
               text.at(position - 1).isHighSurrogate();
    };
    qsizetype at = random.upTo(text.size() - 1);
    at -= splitsPair(at) ? 1 : 0;
    qsizetype length = 1 + random.upTo(std::min<qsizetype>(text.size() - at, 12) - 1);
    length += splitsPair(at + length) ? 1 : 0;
    const QString needle = flipAsciiCase(text.sliced(at, length), random);
    const qsizetype from = random.upTo(at);
    const qsizetype found = findIgnoringCase(text, needle, from);
    FUZZ_CHECK(found == QStringView(text).indexOf(needle, from, Qt::CaseInsensitive));
    FUZZ_CHECK(found >= from && found <= at);

    TextBuffer buffer;
    buffer.setText(text);
    FUZZ_CHECK(buffer.find(needle, from) == found);
    FUZZ_CHECK(buffer.selStart() == found && buffer.selLength() == needle.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = FileText::decode(bytes).text;
    InputRandom random(data, size);
    checkVerdict(page);
    checkFind(page, random);

    const QList<QString> &phrases = deadPagePhrases();
    const qsizetype number = random.upTo(phrases.size() - 1);
    const QString phrase = flipAsciiCase(phrases[number], random);
    QString quoted = page;
    quoted.insert(random.upTo(page.size()), phrase);
    const Verdict verdict = judgePage(quoted);
    FUZZ_CHECK(verdict.dead && verdict.phrase >= 1 && verdict.phrase <= number + 1);
    checkVerdict(quoted);
    return 0;
}
