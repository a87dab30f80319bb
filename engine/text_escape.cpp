/*
 * Copies a string one UTF-16 unit at a time, putting an ASCII escape in place of each unit that
 * would break a line, steer a terminal or be mistaken for an escape.
 */
#include "engine/text_escape.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Characters that move or reorder what a terminal shows without being controls.
bool isLayoutCharacter(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The fixed width tells a reader where an escape ends: 0x7 gives 07, so a digit that follows it in
// the text is not taken into the escape.
QString hex(char16_t c, int digits)
{
    return QString::number(c, 16).rightJustified(digits, u'0');
}

} // namespace

QString escapeText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        switch (c) {
        case u'\\':
            // Doubled to keep the escape reversible: a typed backslash and n stays distinct from
            // the \n written for a line feed.
            escaped += u"\\\\"_s;
            continue;
        case u'\r':
            escaped += u"\\r"_s;
            continue;
        case u'\n':
            escaped += u"\\n"_s;
            continue;
        case u'\t':
            escaped += u"\\t"_s;
            continue;
        default:
            break;
        }
        if (isControl(c)) {
            escaped += u"\\x"_s + hex(c, 2);
        } else if (isLayoutCharacter(c)) {
            escaped += u"\\u"_s + hex(c, 4);
        } else {
            escaped += character;
        }
    }
    return escaped;
}

} // namespace Velmora::Engine
