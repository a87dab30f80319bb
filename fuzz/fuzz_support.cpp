/*
 * Gives the fuzz targets repeatable choices and a byte-level model of a decoded file to check the
 * engine against. unitByteOffsets() walks the text alongside the raw bytes and records where each
 * UTF-16 unit starts, and keptBytes() uses neighbouring offsets to rebuild the file from the units
 * that survive a cut. The choices come from one running state, so adding or moving a draw changes
 * those after it.
 */
#include "fuzz/fuzz_support.h"

namespace Velmora::Engine::Fuzz {
namespace {

qsizetype utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// UTF-8 and UTF-16 decode to no lone surrogate; a pair takes four bytes, all of them its high
// half's. `unitLength` gives the bytes of any other unit starting at `byte`.
template<typename UnitLength>
void addUnicodeOffsets(const FileText &file, QList<qsizetype> &offsets, UnitLength unitLength)
{
    const QString &text = file.text;
    qsizetype byte = file.bomLength;
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.append(byte);
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A pair at byte 10 records 10 and 14, and the next character starts at 14 too, so the
            // low half owns no bytes.
            byte += 4;
            offsets.append(byte);
            ++i;
            continue;
        }
        FUZZ_CHECK(!c.isSurrogate());
        byte += unitLength(c, byte);
    }
    // The closing offset gives the last unit an end; an empty text has this entry alone.
    offsets.append(byte);
}

// Steps with the engine's own reader, so what is tested here is that its steps agree with the
// decoded text, one UTF-16 unit per step.
void addStepOffsets(const FileText &file, StepFunction step, QList<qsizetype> &offsets)
{
    const QByteArrayView bytes(file.bytes);
    qsizetype byte = 0;
    for (const QChar c : file.text) {
        FUZZ_CHECK(byte < bytes.size());
        offsets.append(byte);
        const CharacterStep read = step(bytes, byte);
        FUZZ_CHECK(read.length >= 1 && read.length <= 3);
        FUZZ_CHECK(read.codePoint == c.unicode());
        byte += read.length;
    }
    offsets.append(byte);
}

} // namespace

// An FNV-1a hash of the whole input seeds the state, so a failing input replays the same choices.
InputRandom::InputRandom(const uint8_t *data, size_t size)
    : m_state(0xcbf29ce484222325ULL)
{
    for (size_t i = 0; i < size; ++i) {
        m_state = (m_state ^ data[i]) * 0x100000001b3ULL;
    }
}

uint64_t InputRandom::next()
{
    // splitmix64
    uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The bound itself can come up: 3 gives 0 to 3. A bound of 0 or less gives 0 without advancing the
// state.
qsizetype InputRandom::upTo(qsizetype bound)
{
    return bound <= 0 ? 0 : qsizetype(next() % uint64_t(bound + 1));
}

QList<qsizetype> unitByteOffsets(const FileText &file)
{
    QList<qsizetype> offsets;
    offsets.reserve(file.text.size() + 1);
    switch (file.encoding) {
    case TextEncoding::Utf8:
        // An invalid byte is U+FFFD of one byte, told apart from an encoded U+FFFD by its bytes.
        addUnicodeOffsets(file, offsets, [&file](QChar c, qsizetype byte) -> qsizetype {
            const bool invalid =
                c == QChar::ReplacementCharacter &&
                !QByteArrayView(file.bytes).sliced(byte).startsWith("\xEF\xBF\xBD");
            return invalid ? 1 : utf8Length(c.unicode());
        });
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        // An odd last byte is U+FFFD of its own.
        addUnicodeOffsets(file, offsets, [&file](QChar, qsizetype byte) -> qsizetype {
            // With five bytes and no mark, the units at 0 and 2 take two bytes and the one at 4
            // takes one.
            return byte + 1 == file.bytes.size() ? 1 : 2;
        });
        break;
    case TextEncoding::ShiftJis:
    case TextEncoding::EucJp:
        FUZZ_CHECK(file.bomLength == 0);
        addStepOffsets(file, stepFunction(file.encoding), offsets);
        break;
    }
    // Every byte after the byte order mark belongs to exactly one character.
    FUZZ_CHECK(offsets.last() == file.bytes.size());
    return offsets;
}

// The byte order mark always stays. Entries of alive index the text, and their order sets the
// order of the bytes.
QByteArray keptBytes(const FileText &file, const QList<qsizetype> &offsets,
                     const QList<qsizetype> &alive)
{
    QByteArray kept = file.bytes.first(file.bomLength);
    for (const qsizetype unit : alive) {
        kept.append(
            QByteArrayView(file.bytes).sliced(offsets[unit], offsets[unit + 1] - offsets[unit]));
    }
    return kept;
}

QString flipAsciiCase(const QString &text, InputRandom &random)
{
    QString flipped = text;
    for (QChar &c : flipped) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (letter && random.chance(2)) {
            // ASCII cases differ in this one bit: 0x41 "A" becomes 0x61 "a" and back.
            c = QChar(char16_t(u ^ 0x20));
        }
    }
    return flipped;
}

} // namespace Velmora::Engine::Fuzz
