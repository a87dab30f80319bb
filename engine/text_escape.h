#pragma once

#include <QString>

namespace Velmora::Engine {

// Outside text (a tag, a path, a reason, an argument) made safe for one line of a terminal or of
// a line-based reader: backslash, CR, LF and TAB become \\, \r, \n and \t; every other C0 and C1
// control and DEL become \xHH, and the line and paragraph separators (U+2028, U+2029) and the
// bidi controls (U+202A..U+202E, U+2066..U+2069) become \uHHHH. Nothing else changes, so a reader
// can undo it. Both programs write outside text to a terminal only through it.
QString escapeText(const QString &text);

} // namespace Velmora::Engine
