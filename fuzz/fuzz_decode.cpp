// Decoding a file, guessed and in every encoding, and writing it back less some characters: the
// untouched file comes back byte for byte, and a cut removes exactly the bytes of the cut
// characters.

#include "engine/encoding_guess.h"
#include "engine/file_text.h"
#include "fuzz/fuzz_support.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <array>

using namespace Velmora::Engine;
using namespace Velmora::Engine::Fuzz;

namespace {

constexpr std::array<TextEncoding, 5> AllEncodings{TextEncoding::Utf8, TextEncoding::Utf16LE,
                                                   TextEncoding::Utf16BE, TextEncoding::ShiftJis,
                                                   TextEncoding::EucJp};

// The text Qt's own decoders give, with the replacements that make every character keep bytes of
// its own: a lone surrogate and an odd last byte of UTF-16 read as U+FFFD.
QString qtDecoding(const FileText &file)
{
    const QByteArrayView bytes = QByteArrayView(file.bytes).sliced(file.bomLength);
    // A byte order mark left after the one set aside is a character of the text, and an
    // incomplete sequence at the end is replaced, not held back for more input.
    const auto flags =
        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless;
    if (file.encoding == TextEncoding::Utf8) {
        return QStringDecoder(QStringConverter::Utf8, flags).decode(bytes);
    }
    const bool bigEndian = file.encoding == TextEncoding::Utf16BE;
    QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           flags);
    QString text = decoder(bytes.first(bytes.size() / 2 * 2));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    if (bytes.size() % 2 != 0) {
        text.append(QChar::ReplacementCharacter);
    }
    return text;
}

// The invalid sequences counted from the offsets: a U+FFFD whose bytes do not encode U+FFFD.
qsizetype invalidFromOffsets(const FileText &file, const QList<qsizetype> &offsets)
{
    QByteArrayView encodedReplacement;
    if (file.encoding == TextEncoding::Utf8) {
        encodedReplacement = "\xEF\xBF\xBD";
    } else if (file.encoding == TextEncoding::Utf16LE) {
        encodedReplacement = "\xFD\xFF";
    } else if (file.encoding == TextEncoding::Utf16BE) {
        encodedReplacement = "\xFF\xFD";
    }
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < file.text.size(); ++i) {
        const QByteArrayView bytes =
            QByteArrayView(file.bytes).sliced(offsets[i], offsets[i + 1] - offsets[i]);
        if (file.text.at(i) == QChar::ReplacementCharacter && bytes != encodedReplacement) {
            ++invalid;
        }
    }
    return invalid;
}

// What decode() chose agrees with decoding in that encoding, and no candidate reads with fewer
// invalid sequences.
void checkChoice(const FileText &file)
{
    const FileText forced = FileText::decodeAs(file.bytes, file.encoding);
    FUZZ_CHECK(forced.text == file.text && forced.bomLength == file.bomLength &&
               forced.invalidSequences == file.invalidSequences);
    if (const std::optional<TextEncoding> marked = byteOrderMark(file.bytes)) {
        FUZZ_CHECK(file.encoding == *marked);
        FUZZ_CHECK(file.bomLength == byteOrderMarkLength(*marked));
        return;
    }
    FUZZ_CHECK(file.bomLength == 0);
    FUZZ_CHECK(file.encoding == TextEncoding::Utf8 || file.encoding == TextEncoding::ShiftJis ||
               file.encoding == TextEncoding::EucJp);
    for (const TextEncoding other :
         {TextEncoding::Utf8, TextEncoding::ShiftJis, TextEncoding::EucJp}) {
        const qsizetype invalid = FileText::decodeAs(file.bytes, other).invalidSequences;
        FUZZ_CHECK(file.invalidSequences <= invalid);
        // Of the candidates that tie, UTF-8 goes first unless another one is declared.
        if (other == TextEncoding::Utf8 && invalid == file.invalidSequences &&
            !declaredEncoding(file.bytes)) {
            FUZZ_CHECK(file.encoding == TextEncoding::Utf8);
        }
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

// Byte offsets and cuts of one decoding against the independent offsets.
void checkMapping(const FileText &file, InputRandom &random)
{
    const QByteArray &bytes = file.bytes;
    FUZZ_CHECK(file.bytesWithout({}) == bytes);
    const QList<qsizetype> offsets = unitByteOffsets(file);
    FUZZ_CHECK(invalidFromOffsets(file, offsets) == file.invalidSequences);
    if (file.encoding == TextEncoding::Utf8 || file.encoding == TextEncoding::Utf16LE ||
        file.encoding == TextEncoding::Utf16BE) {
        FUZZ_CHECK(file.text == qtDecoding(file));
    }

    const qsizetype length = file.text.size();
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    InputRandom random(data, size);
    const FileText file = FileText::decode(bytes);
    checkChoice(file);
    checkMapping(file, random);
    for (const TextEncoding encoding : AllEncodings) {
        checkMapping(FileText::decodeAs(bytes, encoding), random);
    }
    return 0;
}
