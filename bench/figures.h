#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

namespace Velmora::Bench {

// The benchmark's standard output, flushed line by line so that bench/run shows figures as they
// come; progress notes go to standard error.
QTextStream &out();
QTextStream &note();

void printHeading(const QString &title);
// One indented line of figures, with "PASS" or "MISS" after it when a target applies.
void printLine(const QString &text);
void printFigure(const QString &text, bool pass);

QString fixed(double value, int decimals);
QString mebibytes(qint64 bytes, int decimals = 1);
double median(QList<double> values);

// Reads "--name value" from the arguments, or `fallback` when absent.
QString argumentValue(const QStringList &arguments, const QString &name, const QString &fallback);

} // namespace Velmora::Bench
