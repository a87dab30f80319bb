/*
 * Writes results to one descriptor, and notes and a progress line to another, with direct write()
 * calls and no buffer of its own. The methods share m_progressWidth: showProgress() records how
 * much is on the terminal, and clearProgress() blanks that much before a result or note. The first
 * failed result write fills m_outputError, which stops further results.
 */
#include "cli/console_output.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Cli {
namespace {

constexpr qint64 RedrawMilliseconds = 100;

} // namespace

ConsoleOutput::ConsoleOutput(int outputFd, int errorFd, bool showProgress)
    : m_outputFd(outputFd)
    , m_errorFd(errorFd)
    , m_showProgress(showProgress)
{}

bool ConsoleOutput::progressFits(int outputFd, int errorFd)
{
    struct stat output {};
    if (::isatty(errorFd) == 0 || ::fstat(outputFd, &output) != 0) {
        return false;
    }
    return !S_ISFIFO(output.st_mode) && !S_ISSOCK(output.st_mode);
}

bool ConsoleOutput::writeAll(int fd, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written >= 0) {
            // write() may take only a part: if 60 of 100 bytes went out, the next round sends the
            // other 40.
            done += written;
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor shared with a non-blocking reader's terminal: wait until it drains.
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, -1);
            continue;
        }
        // A closed pipe is reported here only while SIGPIPE is ignored or blocked; by default that
        // signal ends the process.
        if (error) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
        }
        return false;
    }
    return true;
}

void ConsoleOutput::printResult(const QString &line)
{
    clearProgress();
    if (outputLost()) {
        return;
    }
    QString error;
    if (!writeAll(m_outputFd, (line + u'\n').toUtf8(), &error)) {
        m_outputError = error;
    }
}

void ConsoleOutput::printNote(const QString &note)
{
    clearProgress();
    writeAll(m_errorFd, (u"velmora-check: "_s + note + u'\n').toUtf8(), nullptr);
}

void ConsoleOutput::showProgress(const QString &text)
{
    if (!m_showProgress) {
        return;
    }
    // After a clear the width is 0 and the text is drawn at once. A text that comes too early is
    // dropped, not drawn later.
    if (m_progressWidth > 0 && m_lastDrawn.isValid() &&
        m_lastDrawn.elapsed() < RedrawMilliseconds) {
        return;
    }
    // Spaces cover what is left of a longer line drawn before.
    const QString padding(std::max<qsizetype>(0, m_progressWidth - text.size()), u' ');
    writeAll(m_errorFd, (u'\r' + text + padding).toUtf8(), nullptr);
    // The padding is not counted, being blank already: 7 characters after 10 get 3 spaces, and 7
    // is kept.
    m_progressWidth = text.size();
    m_lastDrawn.start();
}

void ConsoleOutput::clearProgress()
{
    if (m_progressWidth == 0) {
        return;
    }
    // The last carriage return puts the cursor back in the first column for whatever is written
    // next.
    writeAll(m_errorFd, (u'\r' + QString(m_progressWidth, u' ') + u'\r').toUtf8(), nullptr);
    m_progressWidth = 0;
}

} // namespace Velmora::Cli
