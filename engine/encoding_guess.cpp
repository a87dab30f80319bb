/*
 * Works out which text encoding some bytes are in. guessEncoding() looks up the label a meta tag
 * declares, tallies how the bytes read in each candidate encoding, and lets the declaration win
 * only when no other candidate reads with fewer errors. The byte order mark functions stand apart:
 * guessEncoding() does not call them, so a caller has to look for a mark first.
 */
#include "engine/encoding_guess.h"

#include <QByteArray>

#include <algorithm>
#include <array>

namespace Velmora::Engine {
namespace {

// Kana, kanji and the punctuation that comes with them, full and half width. Half-width katakana
// count too, so that a Shift_JIS file written only in them is not taken for EUC-JP, whose
// two-byte kanji the same bytes also spell; their half-width punctuation does not, since those
// bytes also lead EUC-JP's kana.
bool isJapanese(char32_t c)
{
    // The last range starts at U+FF66 to leave out the half-width punctuation U+FF61 to U+FF65. In
    // Shift_JIS the byte B1 is U+FF71 and counts, while A4 is U+FF64 and does not.
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}

// Capitals are missing because declaredEncoding() lower-cases the text first. A quote, a blank,
// ";" or "/" ends a label.
bool isLabelCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
           c == ':';
}

// Matches the whole label exactly, in lower case. An unlisted or empty label gives nullopt, and
// since no UTF-16 label is listed, a declaration never yields UTF-16.
std::optional<TextEncoding> encodingOfLabel(QByteArrayView label)
{
    struct Label {
        QByteArrayView name;
        TextEncoding encoding;
    };
    // Keep the size equal to the number of entries. A spare element would have an empty name,
    // which equals the empty label that labelAfter() returns when it finds none.
    static constexpr std::array<Label, 19> Labels{{
        {"utf-8", TextEncoding::Utf8},
        {"utf8", TextEncoding::Utf8},
        {"unicode-1-1-utf-8", TextEncoding::Utf8},
        {"unicode11utf8", TextEncoding::Utf8},
        {"unicode20utf8", TextEncoding::Utf8},
        {"x-unicode20utf8", TextEncoding::Utf8},
        {"shift_jis", TextEncoding::ShiftJis},
        {"shift-jis", TextEncoding::ShiftJis},
        {"sjis", TextEncoding::ShiftJis},
        {"x-sjis", TextEncoding::ShiftJis},
        {"ms_kanji", TextEncoding::ShiftJis},
        {"ms932", TextEncoding::ShiftJis},
        {"cp932", TextEncoding::ShiftJis},
        {"windows-31j", TextEncoding::ShiftJis},
        {"csshiftjis", TextEncoding::ShiftJis},
        {"euc-jp", TextEncoding::EucJp},
        {"x-euc-jp", TextEncoding::EucJp},
        {"eucjp", TextEncoding::EucJp},
        {"cseucpkdfmtjapanese", TextEncoding::EucJp},
    }};
    for (const Label &known : Labels) {
        if (known.name == label) {
            return known.encoding;
        }
    }
    return std::nullopt;
}

// The label after "charset" at `at` in a lower-case tag: blanks, "=", blanks, an optional quote.
QByteArrayView labelAfter(QByteArrayView tag, qsizetype at)
{
    const auto skipBlanks = [&tag](qsizetype i) {
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' ||
                                  tag[i] == '\n' || tag[i] == '\f')) {
            ++i;
        }
        return i;
    };
    qsizetype i = skipBlanks(at);
    if (i >= tag.size() || tag[i] != '=') {
        return {};
    }
    i = skipBlanks(i + 1);
    // The closing quote needs no check, since it is no label character and so ends the label. The
    // quote may also be absent here, as in content="text/html; charset=euc-jp".
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        ++i;
    }
    qsizetype end = i;
    while (end < tag.size() && isLabelCharacter(tag[end])) {
        ++end;
    }
    // The result is a view into `tag`, valid only as long as the text behind it.
    return tag.sliced(i, end - i);
}

} // namespace

// Walks the bytes once, one character or invalid sequence at a time. The loop relies on each step
// having a length of at least 1, invalid ones included.
EncodingTally tallyBytes(QByteArrayView bytes, TextEncoding encoding)
{
    const StepFunction step = stepFunction(encoding);
    const bool asciiAsItself = readsAsciiAsItself(encoding);
    EncodingTally tally;
    for (qsizetype at = 0; at < bytes.size();) {
        if (asciiAsItself) {
            // ASCII is neither invalid nor Japanese, so whole runs are skipped. A run that reaches
            // the end must leave the loop, or step() would be called past the last byte.
            at += asciiRunLength(bytes, at, bytes.size());
            if (at == bytes.size()) {
                break;
            }
        }
        const CharacterStep read = step(bytes, at);
        if (!read.valid) {
            ++tally.invalid;
        } else if (isJapanese(read.codePoint)) {
            // Bytes are counted rather than characters, so that a two-byte kanji weighs as much as
            // two half-width katakana spelled by the same bytes.
            tally.japaneseBytes += read.length;
        }
        at += read.length;
    }
    return tally;
}

std::optional<TextEncoding> byteOrderMark(QByteArrayView bytes)
{
    // The three marks start with different bytes, so the order of the tests does not matter.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return TextEncoding::Utf8;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return TextEncoding::Utf16LE;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return TextEncoding::Utf16BE;
    }
    return std::nullopt;
}

// The length the mark would have in `encoding`, not whether the bytes start with one.
qsizetype byteOrderMarkLength(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::ShiftJis:
    case TextEncoding::EucJp:
        break;
    }
    return 0;
}

std::optional<TextEncoding> declaredEncoding(QByteArrayView bytes)
{
    // The views below point into this copy, so it has to outlive the search.
    const QByteArray head =
        bytes.first(std::min<qsizetype>(bytes.size(), 1024)).toByteArray().toLower();
    for (qsizetype meta = head.indexOf("<meta"); meta >= 0;
         meta = head.indexOf("<meta", meta + 5)) {
        const qsizetype end = head.indexOf('>', meta);
        // A tag without ">" within the searched part is read up to the end of that part.
        const QByteArrayView tag =
            QByteArrayView(head).sliced(meta, (end < 0 ? head.size() : end) - meta);
        // An occurrence without a usable label does not end the search. In <meta name="charset"
        // content="text/html; charset=euc-jp"> the first is followed by a quote and gives nothing,
        // the second gives EUC-JP.
        for (qsizetype charset = tag.indexOf("charset"); charset >= 0;
             charset = tag.indexOf("charset", charset + 7)) {
            if (const auto declared = encodingOfLabel(labelAfter(tag, charset + 7))) {
                return declared;
            }
        }
    }
    return std::nullopt;
}

TextEncoding guessEncoding(QByteArrayView bytes, bool validUtf8)
{
    const std::optional<TextEncoding> declared = declaredEncoding(bytes);
    if (validUtf8) {
        // Nothing reads better than valid UTF-8: only a declared encoding that also reads every
        // byte ties with it.
        if (declared && *declared != TextEncoding::Utf8 &&
            tallyBytes(bytes, *declared).invalid == 0) {
            return *declared;
        }
        return TextEncoding::Utf8;
    }

    const EncodingTally utf8 = tallyBytes(bytes, TextEncoding::Utf8);
    const EncodingTally shiftJis = tallyBytes(bytes, TextEncoding::ShiftJis);
    const EncodingTally eucJp = tallyBytes(bytes, TextEncoding::EucJp);
    // At least one of the three has this count, which the eliminations below rely on.
    const qsizetype fewest = std::min({utf8.invalid, shiftJis.invalid, eucJp.invalid});
    const auto tied = [&](TextEncoding encoding) {
        switch (encoding) {
        case TextEncoding::Utf8:
            return utf8.invalid == fewest;
        case TextEncoding::ShiftJis:
            return shiftJis.invalid == fewest;
        case TextEncoding::EucJp:
            return eucJp.invalid == fewest;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            break;
        }
        return false;
    };
    if (declared && tied(*declared)) {
        return *declared;
    }
    if (tied(TextEncoding::Utf8)) {
        return TextEncoding::Utf8;
    }
    // UTF-8 is out by now, so if EUC-JP does not have the fewest either, Shift_JIS must.
    if (!tied(TextEncoding::EucJp)) {
        return TextEncoding::ShiftJis;
    }
    if (!tied(TextEncoding::ShiftJis)) {
        return TextEncoding::EucJp;
    }
    // The bytes A4 A2 are one hiragana in EUC-JP, 2 bytes, but two half-width punctuation marks in
    // Shift_JIS, 0 bytes: EUC-JP wins. B1 B2 count 2 in both, and the tie goes to Shift_JIS.
    return eucJp.japaneseBytes > shiftJis.japaneseBytes ? TextEncoding::EucJp
                                                        : TextEncoding::ShiftJis;
}

} // namespace Velmora::Engine
