#pragma once

#include <QByteArrayView>
#include <QString>

namespace Velmora::Engine::JapaneseCodecs {

// Decoders for the two Japanese multi-byte encodings that map every character to a byte run
// that is found from the lead byte alone, so positions can be mapped back to bytes.
//
// step() reads one character at `at` and returns the number of bytes it takes (at least 1);
// `decoded` receives its UTF-16 unit, U+FFFD for an invalid byte.

qsizetype shiftJisStep(QByteArrayView bytes, qsizetype at, char16_t &decoded);
qsizetype eucJpStep(QByteArrayView bytes, qsizetype at, char16_t &decoded);

} // namespace Velmora::Engine::JapaneseCodecs
