#pragma once

#include <QHash>
#include <QProcess>
#include <QString>

namespace Velmora::Bench {

// The fixture server bench_server in a process of its own, so that whatever a benchmark measures
// (a check in this process, or a checker in a third one) does not share a CPU thread with the
// server. It serves the fixtures on 127.0.0.1 ... 127.0.0.20 and writes each fixture page into
// `fixtureDir` with the server's ports in its links; it ends when this object goes.
class ServerProcess {
public:
    explicit ServerProcess(const QString &fixtureDir);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool start(QString *errorText);

    // "latency" and "overhead": the page on disk, and the same page as the server serves it.
    QString fixtureFile(const QString &name) const { return m_files.value(name); }
    QString fixtureUrl(const QString &name) const { return m_urls.value(name); }

    void resetStatistics();
    // What the server saw since the last reset: "total", "GET", "HEAD", "links" (requests for
    // fixture links), "distinct" (distinct fixture links), "pages" (the fixture pages),
    // "other" (any other path, such as /robots.txt), "maxOpen", "maxOpenPerHost",
    // "maxConnections", "maxConnectionsPerHost".
    QHash<QString, qint64> statistics();

private:
    QString command(const QByteArray &line);
    QString readLine(int timeoutMs);

    QString m_fixtureDir;
    QProcess m_process;
    QHash<QString, QString> m_files;
    QHash<QString, QString> m_urls;
};

} // namespace Velmora::Bench
