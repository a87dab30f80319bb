/*
 * Output and small number helpers shared by the benchmarks: the print functions all write through
 * the one stream of out() and flush it each time, so lines appear at once even when piped.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &note()
{
    static QTextStream stream(stderr);
    return stream;
}

void printHeading(const QString &title)
{
    out() << u'\n' << title << u'\n' << Qt::flush;
}

void printLine(const QString &text)
{
    out() << u"   "_s << text << u'\n' << Qt::flush;
}

void printFigure(const QString &text, bool pass)
{
    printLine(text + (pass ? u"   PASS"_s : u"   MISS"_s));
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString mebibytes(qint64 bytes, int decimals)
{
    return fixed(double(bytes) / (1024.0 * 1024.0), decimals) + u" MB"_s;
}

// Sorts its own copy, so the caller's order is kept. 1, 2, 3, 10 gives 2.5, and an empty list
// gives 0.
double median(QList<double> values)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values.at(middle)
                                  : (values.at(middle - 1) + values.at(middle)) / 2;
}

// Takes the first occurrence of the name; a name that comes last, with no value after it, gives
// the fallback.
QString argumentValue(const QStringList &arguments, const QString &name, const QString &fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

} // namespace Velmora::Bench
