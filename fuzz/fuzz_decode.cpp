// Decoding a file and writing it back less some characters: the untouched file comes back byte
// for byte, and a cut removes exactly the bytes of the cut characters.

#include "engine/file_text.h"
#include "fuzz/fuzz_support.h"

#include <QByteArrayView>

using namespace Velmora::Engine;
using namespace Velmora::Engine::Fuzz;

namespace {

void checkDecoding(const FileText &file)
{
    const bool utf8 = QByteArrayView(file.bytes).isValidUtf8();
    FUZZ_CHECK(utf8 == (file.encoding == TextEncoding::Utf8));
    FUZZ_CHECK(file.bomLength == ((utf8 && file.bytes.startsWith("\xEF\xBB\xBF")) ? 3 : 0));
    if (utf8) {
        FUZZ_CHECK(file.text.toUtf8() == QByteArrayView(file.bytes).sliced(file.bomLength));
    }
    if (file.encoding == TextEncoding::EucJp) {
        // EUC-JP is chosen only when it decodes every byte.
        FUZZ_CHECK(!file.text.contains(QChar(0xFFFD)));
    }
}

// Sorted, disjoint ranges of text positions; empty and adjacent ones included.
QList<TextRange> pickRanges(qsizetype textLength, InputRandom &random)
{
    QList<TextRange> ranges;
    const qsizetype count = random.upTo(6);
    qsizetype from = 0;
    for (qsizetype i = 0; i < count && from <= textLength; ++i) {
        const qsizetype start = from + random.upTo(random.chance(3) ? 0 : (textLength - from) / 2);
        const qsizetype length = random.upTo(std::min<qsizetype>(textLength - start, 40));
        ranges.append({start, length});
        from = start + length;
    }
    return ranges;
}

// The expected result from byteOffsetOf() at each range's ends.
QByteArray cutByOffsets(const FileText &file, const QList<TextRange> &ranges)
{
    QByteArray expected;
    qsizetype keptFrom = 0;
    for (const TextRange &range : ranges) {
        const qsizetype cutFrom = file.byteOffsetOf(range.start);
        const qsizetype cutTo = file.byteOffsetOf(range.end());
        FUZZ_CHECK(keptFrom <= cutFrom && cutFrom <= cutTo);
        expected.append(QByteArrayView(file.bytes).sliced(keptFrom, cutFrom - keptFrom));
        keptFrom = cutTo;
    }
    expected.append(QByteArrayView(file.bytes).sliced(keptFrom));
    return expected;
}

// The expected result from the independent unit offsets. A range that splits a surrogate pair
// keeps or cuts the pair's bytes with its high half, as byteOffsetOf() places them.
QByteArray cutByUnits(const FileText &file, const QList<qsizetype> &offsets,
                      const QList<TextRange> &ranges)
{
    QList<qsizetype> alive;
    qsizetype next = 0;
    for (const TextRange &range : ranges) {
        for (; next < range.start; ++next) {
            alive.append(next);
        }
        next = range.end();
    }
    for (; next < file.text.size(); ++next) {
        alive.append(next);
    }
    return keptBytes(file, offsets, alive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const FileText file = FileText::decode(bytes);
    checkDecoding(file);
    FUZZ_CHECK(file.bytesWithout({}) == bytes);

    const QList<qsizetype> offsets = unitByteOffsets(file);
    const qsizetype length = file.text.size();
    InputRandom random(data, size);

    FUZZ_CHECK(file.byteOffsetOf(0) == file.bomLength);
    FUZZ_CHECK(file.byteOffsetOf(length) == bytes.size());
    FUZZ_CHECK(file.byteOffsetOf(length + 1 + random.upTo(8)) == bytes.size());
    for (int i = 0; i < 8; ++i) {
        const qsizetype position = random.upTo(length);
        FUZZ_CHECK(file.byteOffsetOf(position) == offsets[position]);
    }

    for (int round = 0; round < 3; ++round) {
        const QList<TextRange> ranges = pickRanges(length, random);
        const QByteArray cut = file.bytesWithout(ranges);
        FUZZ_CHECK(cut == cutByOffsets(file, ranges));
        FUZZ_CHECK(cut == cutByUnits(file, offsets, ranges));
    }
    return 0;
}
