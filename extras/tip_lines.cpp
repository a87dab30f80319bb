/*
 * Turns the raw bytes of a tips file into a list of tips in two steps: the bytes are decoded to
 * one string, which is then cut at its line ends.
 */
#include "extras/tip_lines.h"

#include <QStringDecoder>

namespace Velmora::Extras {

QString decodeTipsText(const QByteArray &bytes)
{
    // Stateless: a sequence cut short at the end of the file counts as an error too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder shiftJis("Shift_JIS", QStringConverter::Flag::Stateless);
    // Where Qt has no Shift_JIS converter, the UTF-8 attempt is returned with its replacement
    // characters.
    return shiftJis.isValid() ? QString(shiftJis.decode(bytes)) : text;
}

QStringList splitTipLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        lines.append(text.mid(start, i - start));
        // Steps over the LF of a pair; otherwise "a\r\nb" would give an empty tip between a and b.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

QStringList readTipLines(const QByteArray &bytes)
{
    return splitTipLines(decodeTipsText(bytes));
}

} // namespace Velmora::Extras
