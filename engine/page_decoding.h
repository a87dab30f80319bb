#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Engine {

// Turns the bytes of a fetched page into text, finding the character set as a browser would: a
// byte order mark, else the charset of the Content-Type header, else a <meta> declaration near the
// top of the page, else UTF-8 when the bytes are valid UTF-8, else Shift_JIS or EUC-JP, whichever
// reads more cleanly (Shift_JIS on a tie). A charset name that no decoder knows counts as absent.
QString decodePageText(const QByteArray &body, const QByteArray &contentTypeHeader);

// Pages from this size on are decoded and judged on another thread: decoding a large page in a
// Japanese encoding and searching it for the dead-page phrases take a noticeable moment (about
// 0.1 s for 8 MiB), which the thread of the check run (the window's) must not lose.
constexpr qsizetype BackgroundDecodeSize = 256 * 1024;

} // namespace Velmora::Engine
