#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Cli {

// What `velmora-check` was asked to do.
struct Options {
    QString file;
    QString saveTo; // empty: no cleaned copy
    qint32 timeoutSeconds = 90;
    std::optional<int> jobs; // unset: the "Parallel Fetches" setting
    bool json = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name; on bad usage returns nothing and sets `error`.
std::optional<Options> parseArguments(const QStringList &arguments, QString &error);

QString usageText();

// A dead row as one output line: backslash, CR, LF and TAB written as \\, \r, \n and \t.
QString escapeRow(const QString &row);

} // namespace Velmora::Cli
