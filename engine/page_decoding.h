#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Engine {

// Turns the bytes of a fetched page into text, finding the character set as a browser would: a
// byte order mark, else the charset of the Content-Type header, else a <meta> declaration near the
// top of the page, else UTF-8 when the bytes are valid UTF-8, else Shift_JIS or EUC-JP, whichever
// reads more cleanly (Shift_JIS on a tie). A charset name that no decoder knows counts as absent.
QString decodePageText(const QByteArray &body, const QByteArray &contentTypeHeader);

} // namespace Velmora::Engine
