/*
 * Ties each TextEncoding to its name and its decoding function, and measures runs of ASCII. The
 * name lookups in both directions and the list of names read one table, so they agree with each
 * other. The choice of step function and the ASCII test go by the enumerator instead, so a new
 * encoding has to be considered there as well.
 */
#include "engine/text_encoding.h"

#include "engine/japanese_codecs.h"
#include "engine/unicode_codecs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

struct NamedEncoding {
    TextEncoding encoding;
    QStringView name;
};

constexpr std::array<NamedEncoding, 5> Encodings{{
    {TextEncoding::Utf8, u"UTF-8"},
    {TextEncoding::Utf16LE, u"UTF-16LE"},
    {TextEncoding::Utf16BE, u"UTF-16BE"},
    {TextEncoding::ShiftJis, u"Shift_JIS"},
    {TextEncoding::EucJp, u"EUC-JP"},
}};

} // namespace

QString encodingName(TextEncoding encoding)
{
    for (const NamedEncoding &named : Encodings) {
        if (named.encoding == encoding) {
            return named.name.toString();
        }
    }
    return QString();
}

std::optional<TextEncoding> encodingFromName(QStringView name)
{
    for (const NamedEncoding &named : Encodings) {
        if (name.compare(named.name, Qt::CaseInsensitive) == 0) {
            return named.encoding;
        }
    }
    return std::nullopt;
}

QStringList encodingNames()
{
    QStringList names;
    for (const NamedEncoding &named : Encodings) {
        // Lower case still finds its way back, since encodingFromName() ignores case.
        names.append(named.name.toString().toLower());
    }
    return names;
}

StepFunction stepFunction(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return UnicodeCodecs::utf8Step;
    case TextEncoding::Utf16LE:
        return UnicodeCodecs::utf16LeStep;
    case TextEncoding::Utf16BE:
        return UnicodeCodecs::utf16BeStep;
    case TextEncoding::ShiftJis:
        return JapaneseCodecs::shiftJisStep;
    case TextEncoding::EucJp:
        // Leaves the switch for the return below, which also takes any value without a case.
        break;
    }
    return JapaneseCodecs::eucJpStep;
}

bool readsAsciiAsItself(TextEncoding encoding)
{
    return encoding != TextEncoding::Utf16LE && encoding != TextEncoding::Utf16BE;
}

// In Shift_JIS the second byte of a pair can be below 0x80 too, so `at` has to be the start of a
// character.
qsizetype asciiRunLength(QByteArrayView bytes, qsizetype at, qsizetype limit)
{
    const qsizetype end = std::min(bytes.size(), at + limit);
    qsizetype i = at;
    // Eight bytes at a time while none has its high bit set.
    for (; i + 8 <= end; i += 8) {
        std::uint64_t word;
        // Copied because `at` may be unaligned for a 64-bit read.
        std::memcpy(&word, bytes.data() + i, sizeof(word));
        if (word & 0x8080808080808080ULL) {
            break;
        }
    }
    // Finishes a tail shorter than eight bytes, or finds the exact stop in the word that ended the
    // loop above: with 16 bytes and the first high one at 10, it goes from 8 to 10.
    while (i < end && static_cast<unsigned char>(bytes[i]) < 0x80) {
        ++i;
    }
    return i - at;
}

} // namespace Velmora::Engine
