#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Velmora::Extras {

// The text of a tips file: UTF-8 when the bytes are valid UTF-8 (a byte order mark is skipped),
// Shift_JIS (the Windows code page 932 form) otherwise, as tips files written on Japanese
// Windows systems are.
QString decodeTipsText(const QByteArray &bytes);

// The tips of a tips file, one per line, in file order. A line ends at CR LF, at a lone CR, or at
// a lone LF (tips files written on Linux end their lines so); the line end is not part of the
// tip and a final line end starts no further tip. Lines are kept as they are, empty and
// untrimmed ones included.
QStringList splitTipLines(const QString &text);
QStringList readTipLines(const QByteArray &bytes);

} // namespace Velmora::Extras
