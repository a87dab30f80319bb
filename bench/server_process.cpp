/*
 * Runs bench_server as a child process and talks to it in lines of text over its standard input
 * and output. start() has to succeed first: it fills the file and URL maps from the lines that
 * come before "ready". After that command() sends one line and waits for one line in reply.
 */
#include "bench/server_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {

ServerProcess::ServerProcess(const QString &fixtureDir)
    : m_fixtureDir(fixtureDir)
{}

ServerProcess::~ServerProcess()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // The server gets 5 seconds to end by itself; then it is killed, and the second wait lets it
    // finish before m_process is destroyed.
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ServerProcess::start(QString *errorText)
{
    const QString program = QCoreApplication::applicationDirPath() + u"/bench_server"_s;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {u"--out"_s, m_fixtureDir});
    if (!m_process.waitForStarted(10000)) {
        *errorText = u"cannot start %1: %2"_s.arg(program, m_process.errorString());
        return false;
    }
    for (;;) {
        // The 60 seconds count anew for each line.
        const QString line = readLine(60000);
        if (line.isNull()) {
            *errorText = u"bench_server did not get ready"_s;
            return false;
        }
        if (line == u"ready"_s) {
            return true;
        }
        const QStringList parts = line.split(u' ');
        if (parts.size() == 4 && parts.at(0) == u"fixture"_s) {
            m_files.insert(parts.at(1), parts.at(2));
            m_urls.insert(parts.at(1), parts.at(3));
        }
    }
}

void ServerProcess::resetStatistics()
{
    // The reply is read and dropped; left unread, it would be taken for the answer to the next
    // command.
    command("reset\n");
}

QHash<QString, qint64> ServerProcess::statistics()
{
    QHash<QString, qint64> values;
    const QStringList parts = command("stats\n").split(u' ', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals > 0) {
            values.insert(part.left(equals), part.mid(equals + 1).toLongLong());
        }
    }
    return values;
}

QString ServerProcess::command(const QByteArray &line)
{
    m_process.write(line);
    m_process.waitForBytesWritten(5000);
    return readLine(10000);
}

QString ServerProcess::readLine(int timeoutMs)
{
    // One deadline spans the whole loop, as a line may arrive in pieces that each end a wait.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning ||
            !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            return {};
        }
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

} // namespace Velmora::Bench
