#pragma once

#include <QElapsedTimer>
#include <QString>

namespace Velmora::Cli {

// The two streams of velmora-check: results on standard output, notes and the progress line on
// standard error. The progress line is shown only where standard error is a terminal, and it is
// cleared before anything else is written to either stream, so no line is written after it.
//
// When standard output can no longer be written (its reader has gone, as with `| head -1`),
// it is given up: nothing more goes there, the run goes on, and outputLost() says so.
class ConsoleOutput {
public:
    // Whether a progress line suits these streams: standard error must be a terminal, and standard
    // output no pipe, whose reader (`| head`, `| less`) would write to the same terminal between
    // the progress line's redraws.
    static bool progressFits(int outputFd, int errorFd);

    ConsoleOutput(int outputFd, int errorFd, bool showProgress);
    Q_DISABLE_COPY_MOVE(ConsoleOutput)

    // Writes one line (the newline is added) to standard output.
    void printResult(const QString &line);
    // Writes "velmora-check: <note>" as one line to standard error.
    void printNote(const QString &note);
    // Shows `text` as the progress line; redrawn at most ten times a second.
    void showProgress(const QString &text);
    void clearProgress();

    bool outputLost() const { return !m_outputError.isEmpty(); }
    QString outputError() const { return m_outputError; }

private:
    static bool writeAll(int fd, const QByteArray &bytes, QString *error);

    int m_outputFd;
    int m_errorFd;
    bool m_showProgress;
    qsizetype m_progressWidth = 0; // characters of the progress line now on the terminal
    QElapsedTimer m_lastDrawn;
    QString m_outputError;
};

} // namespace Velmora::Cli
