#pragma once

#include "engine/text_encoding.h"

namespace Velmora::Engine::UnicodeCodecs {

// UTF-8 as Qt's own decoder reads it: a byte that does not start a complete, shortest-form
// sequence of a scalar value is invalid on its own.
CharacterStep utf8Step(QByteArrayView bytes, qsizetype at);

// UTF-16 in either byte order: a surrogate without its partner is an invalid unit of two bytes,
// and an odd last byte an invalid byte of its own.
CharacterStep utf16LeStep(QByteArrayView bytes, qsizetype at);
CharacterStep utf16BeStep(QByteArrayView bytes, qsizetype at);

} // namespace Velmora::Engine::UnicodeCodecs
