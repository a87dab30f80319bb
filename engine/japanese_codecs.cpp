/*
 * Decodes Shift_JIS and EUC-JP text one character at a time, using lookup tables filled from the C
 * library's iconv. Each encoding's table is built in full the first time a step function asks for
 * it and is only read after that. A step looks at the bytes from a position and returns how many
 * to move on, the UTF-16 unit and whether it was valid. It always moves by at least one byte, so a
 * caller looping over the text makes progress even through broken input.
 */
#include "engine/japanese_codecs.h"

#include <array>
#include <iconv.h>
#include <memory>
#include <vector>

namespace Velmora::Engine::JapaneseCodecs {
namespace {

constexpr char16_t Invalid = 0xFFFD;

// Decodes one byte sequence with the C library's converter; Invalid when it is not exactly one
// character of the Basic Multilingual Plane.
char16_t convertOne(iconv_t converter, const unsigned char *input, size_t length)
{
    // Holds at most 4 bytes, so `length` must not exceed that; the table builder passes 1 to 3.
    char in[4];
    for (size_t i = 0; i < length; ++i) {
        in[i] = char(input[i]);
    }
    char16_t out[4] = {};
    char *inPointer = in;
    char *outPointer = reinterpret_cast<char *>(out);
    size_t inLeft = length;
    size_t outLeft = sizeof(out);
    // Puts the converter back into its initial state, so that a sequence refused earlier cannot
    // affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    // Exactly one unit must come out: a surrogate pair takes 4 bytes and is refused. The output is
    // UTF-16LE read in place as char16_t, which relies on a little-endian machine.
    if (result == size_t(-1) || inLeft != 0 || sizeof(out) - outLeft != sizeof(char16_t)) {
        return Invalid;
    }
    return out[0];
}

// A table of every one-, two- and three-byte code of one encoding, built once from the C
// library's converter: code -> UTF-16 unit, Invalid where the code is not defined.
class CodeTable {
public:
    explicit CodeTable(const char *encoding)
        : m_single(256, Invalid)
        , m_double(65536, Invalid)
    {
        iconv_t converter = iconv_open("UTF-16LE", encoding);
        // Without a converter the tables stay Invalid throughout, and the step functions then
        // decode only ASCII.
        if (converter == iconv_t(-1)) {
            return;
        }
        for (int b = 0; b < 256; ++b) {
            const unsigned char code[1] = {static_cast<unsigned char>(b)};
            m_single[b] = convertOne(converter, code, 1);
        }
        for (int lead = 0x80; lead < 256; ++lead) {
            for (int trail = 0x40; trail < 256; ++trail) {
                const unsigned char code[2] = {static_cast<unsigned char>(lead),
                                               static_cast<unsigned char>(trail)};
                m_double[(lead << 8) | trail] = convertOne(converter, code, 2);
            }
        }
        // Three-byte codes all start with 0x8F, so the other two bytes suffice as index: 8F B0 A1
        // is stored at 0xB0A1.
        if (std::string_view(encoding) == "EUC-JP") {
            m_triple.assign(65536, Invalid);
            for (int second = 0xA1; second < 0xFF; ++second) {
                for (int third = 0xA1; third < 0xFF; ++third) {
                    const unsigned char code[3] = {0x8F, static_cast<unsigned char>(second),
                                                   static_cast<unsigned char>(third)};
                    m_triple[(second << 8) | third] = convertOne(converter, code, 3);
                }
            }
        }
        iconv_close(converter);
    }

    char16_t single(unsigned char b) const { return m_single[b]; }
    char16_t pair(unsigned char lead, unsigned char trail) const
    {
        return m_double[(lead << 8) | trail];
    }
    char16_t triple(unsigned char second, unsigned char third) const
    {
        // m_triple is empty for encodings without three-byte codes, and must not be indexed then.
        return m_triple.empty() ? Invalid : m_triple[(second << 8) | third];
    }

private:
    std::vector<char16_t> m_single;
    std::vector<char16_t> m_double;
    std::vector<char16_t> m_triple;
};

const CodeTable &shiftJisTable()
{
    // A function-local static is initialised once, even when several threads get here together.
    static const CodeTable table("CP932");
    return table;
}

const CodeTable &eucJpTable()
{
    static const CodeTable table("EUC-JP");
    return table;
}

// Plain char may be signed, and bytes from 0x80 up would then compare as negative in the range
// checks.
unsigned char byteAt(QByteArrayView bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

// `at` must be inside `bytes`, as the first byte is read unchecked.
CharacterStep shiftJisStep(QByteArrayView bytes, qsizetype at)
{
    const CodeTable &table = shiftJisTable();
    const unsigned char lead = byteAt(bytes, at);
    if (lead < 0x80) {
        return {1, lead, true};
    }
    // The gap from 0xA0 to 0xDF is left to the single-byte table, which holds the half-width
    // katakana: 0xB1 gives U+FF71.
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (isLead && at + 1 < bytes.size()) {
        const char16_t pair = table.pair(lead, byteAt(bytes, at + 1));
        if (pair != Invalid) {
            return {2, pair, true};
        }
    }
    // A lead byte without a valid partner uses up only itself. In 81 22 the pair is undefined, so
    // 81 is reported invalid and 22 is read next as a quotation mark.
    const char16_t single = isLead ? Invalid : table.single(lead);
    return {1, single, single != Invalid};
}

CharacterStep eucJpStep(QByteArrayView bytes, qsizetype at)
{
    const CodeTable &table = eucJpTable();
    const unsigned char lead = byteAt(bytes, at);
    if (lead < 0x80) {
        return {1, lead, true};
    }
    // A sequence cut short by the end of `bytes` matches neither branch and ends as one invalid
    // byte. 0x8E introduces half-width katakana as a pair: 8E B1 gives U+FF71.
    if (lead == 0x8F && at + 2 < bytes.size()) {
        const char16_t triple = table.triple(byteAt(bytes, at + 1), byteAt(bytes, at + 2));
        if (triple != Invalid) {
            return {3, triple, true};
        }
    } else if ((lead == 0x8E || lead >= 0xA1) && at + 1 < bytes.size()) {
        const char16_t pair = table.pair(lead, byteAt(bytes, at + 1));
        if (pair != Invalid) {
            return {2, pair, true};
        }
    }
    return {1, Invalid, false};
}

} // namespace Velmora::Engine::JapaneseCodecs
