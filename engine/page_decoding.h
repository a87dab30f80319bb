#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace Velmora::Engine {

// Turns the bytes of a fetched page into text, finding the character set as a browser would: a
// byte order mark, else the charset of the Content-Type header, else a <meta> declaration near the
// top of the page, else UTF-8 when the bytes are valid UTF-8, else Shift_JIS or EUC-JP, whichever
// reads more cleanly (Shift_JIS on a tie). A charset name that no decoder knows counts as absent.
QString decodePageText(const QByteArray &body, const QByteArray &contentTypeHeader);

// Pages from this size on are decoded on another thread: a large page in a Japanese encoding
// takes a noticeable moment, which the thread of the check run (the window's) must not lose.
constexpr qsizetype BackgroundDecodeSize = 256 * 1024;

// decodePageText() on a thread of the global pool. `done` gets the text on the thread of
// `context`, from its event loop; it never runs once `context` or the returned object (which
// watches the work and belongs to `context` until then) is destroyed.
QObject *decodePageTextInBackground(QByteArray body, QByteArray contentTypeHeader, QObject *context,
                                    std::function<void(const QString &)> done);

} // namespace Velmora::Engine
