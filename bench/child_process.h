#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace Velmora::Bench {

// How one program run ended, measured from outside: wall time from fork to exit, the CPU time
// and the peak resident memory of that process alone (wait4, not the whole family of children).
struct ChildRun {
    bool started = false;
    int exitCode = -1; // the exit status, or 128 + the signal that ended it
    double wallSeconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    qint64 maxRssKiB = 0;
};

// Runs `program` with `arguments` (the PATH is searched) and waits for it. Its standard output
// and error go to the given files (or /dev/null when empty); `environment` holds NAME=value
// entries added to or replacing those of this process.
ChildRun runChild(const QString &program, const QStringList &arguments,
                  const QString &stdoutPath = {}, const QString &stderrPath = {},
                  const QList<std::pair<QString, QString>> &environment = {});

} // namespace Velmora::Bench
