#pragma once

#include "engine/text_encoding.h"

namespace Velmora::Engine::JapaneseCodecs {

// Decoders for the two Japanese multi-byte encodings, whose characters are byte runs found from
// the lead byte alone. A lead byte without a valid trail is invalid on its own, and the bytes
// after it are read afresh.
CharacterStep shiftJisStep(QByteArrayView bytes, qsizetype at); // code page 932
CharacterStep eucJpStep(QByteArrayView bytes, qsizetype at);

} // namespace Velmora::Engine::JapaneseCodecs
