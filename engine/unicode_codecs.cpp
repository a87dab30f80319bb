/*
 * Decodes one character at a given offset and returns its length in bytes, its code point and
 * whether it was valid. A step is at least one byte long, even for bad input, so a caller that
 * adds the length moves forward. The offset must lie inside the bytes, as the first read is not
 * checked in UTF-8.
 */
#include "engine/unicode_codecs.h"

namespace Velmora::Engine::UnicodeCodecs {
namespace {

// One byte only, so decoding resumes at the very next byte: E3 81 41 gives two invalid steps and
// then A.
constexpr CharacterStep Invalid{1, 0xFFFD, false};

unsigned char byteAt(QByteArrayView bytes, qsizetype at)
{
    // Plain char may be signed; without the cast 0xE3 could turn negative and miss the range
    // tests.
    return static_cast<unsigned char>(bytes[at]);
}

template<bool BigEndian>
char16_t unitAt(QByteArrayView bytes, qsizetype at)
{
    const char16_t first = byteAt(bytes, at);
    const char16_t second = byteAt(bytes, at + 1);
    return BigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
}

template<bool BigEndian>
CharacterStep utf16Step(QByteArrayView bytes, qsizetype at)
{
    if (at + 2 > bytes.size()) {
        return Invalid;
    }
    const char16_t unit = unitAt<BigEndian>(bytes, at);
    if (!QChar::isSurrogate(unit)) {
        return {2, unit, true};
    }
    if (QChar::isHighSurrogate(unit) && at + 4 <= bytes.size()) {
        const char16_t low = unitAt<BigEndian>(bytes, at + 2);
        if (QChar::isLowSurrogate(low)) {
            return {4, QChar::surrogateToUcs4(unit, low), true};
        }
    }
    // Only the lone surrogate is consumed, so the unit after it is decoded on its own.
    return {2, 0xFFFD, false};
}

} // namespace

CharacterStep utf8Step(QByteArrayView bytes, qsizetype at)
{
    const unsigned char lead = byteAt(bytes, at);
    if (lead < 0x80) {
        return {1, lead, true};
    }
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be the surrogate
        // U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return Invalid;
    }
    if (at + length > bytes.size()) {
        return Invalid;
    }
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char next = byteAt(bytes, at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return Invalid;
        }
        // Each further byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    return {length, codePoint, true};
}

CharacterStep utf16LeStep(QByteArrayView bytes, qsizetype at)
{
    return utf16Step<false>(bytes, at);
}

CharacterStep utf16BeStep(QByteArrayView bytes, qsizetype at)
{
    return utf16Step<true>(bytes, at);
}

} // namespace Velmora::Engine::UnicodeCodecs
