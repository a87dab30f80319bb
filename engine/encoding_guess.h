#pragma once

#include "engine/text_encoding.h"

#include <QByteArrayView>

#include <optional>

namespace Velmora::Engine {

// How some bytes read in one encoding.
struct EncodingTally {
    qsizetype invalid = 0;       // invalid sequences, each read as U+FFFD
    qsizetype japaneseBytes = 0; // bytes of kana, kanji and Japanese punctuation
};
EncodingTally tallyBytes(QByteArrayView bytes, TextEncoding encoding);

// The encoding a byte order mark at the start names, if there is one.
std::optional<TextEncoding> byteOrderMark(QByteArrayView bytes);
qsizetype byteOrderMarkLength(TextEncoding encoding);

// The encoding that a <meta charset> or <meta http-equiv="Content-Type"> within the first 1,024
// bytes declares, if it is UTF-8, Shift_JIS or EUC-JP under any of their usual labels.
std::optional<TextEncoding> declaredEncoding(QByteArrayView bytes);

// Which of UTF-8, Shift_JIS (code page 932) and EUC-JP bytes without a byte order mark most
// likely are: the one with the fewest invalid sequences. A tie goes to the declared encoding,
// else to UTF-8, else to the one with more Japanese text, else to Shift_JIS. `validUtf8` tells
// that the caller already knows the bytes to be valid UTF-8, which saves a pass over them.
TextEncoding guessEncoding(QByteArrayView bytes, bool validUtf8);

} // namespace Velmora::Engine
