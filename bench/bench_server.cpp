// The fixture server of the benchmarks: the project's loopback HTTP server on 127.0.0.1 ...
// 127.0.0.20, in a process of its own. It writes the fixture pages (whose links carry the ports it
// got) into the folder given by --out, serves the same pages and every link of them, and answers
// commands on its standard input, one a line: "reset", "stats" and "quit". It ends when its
// standard input closes, so it never outlives the benchmark that started it.
#include "bench/figures.h"
#include "bench/fixtures.h"
#include "testsupport/http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using Velmora::TestSupport::HttpServer;

namespace Velmora::Bench {
namespace {

struct Fixture {
    QString name;
    QString prefix;      // the path prefix of its links
    QList<int> delaysMs; // one a link, in document order; NeverAnswers for a link that hangs
};

QHostAddress hostAddress(int index)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(index + 1));
}

// One route per link; each answer also carries "LinkChecker: 1", the documented way to let that
// peer send more than ten requests a second to one host, so that it is not throttled on purpose.
HttpServer::Response linkResponse(int delayMs)
{
    HttpServer::Response response =
        delayMs == NeverAnswers ? HttpServer::Response::failing(HttpServer::Fault::NeverAnswer)
                                : HttpServer::Response::page(alivePage()).withDelay(delayMs);
    response.withHeader("LinkChecker", "1");
    return response;
}

bool publish(HttpServer &server, const Fixture &fixture, const QString &folder, QTextStream &out)
{
    QStringList urls;
    urls.reserve(fixture.delaysMs.size());
    for (qsizetype i = 0; i < fixture.delaysMs.size(); ++i) {
        const QString path = u"%1%2"_s.arg(fixture.prefix).arg(i, 5, 10, QLatin1Char('0'));
        server.setRoute(path, linkResponse(fixture.delaysMs.at(i)));
        urls.append(server.urlFor(hostAddress(i % HostCount), path));
    }
    const QByteArray page = linkPage(u"Velmora bench: %1"_s.arg(fixture.name), urls);
    const QString pagePath = u"/%1.html"_s.arg(fixture.name);
    server.setRoute(pagePath, HttpServer::Response::page(page).withHeader("LinkChecker", "1"));

    const QString file = QDir(folder).absoluteFilePath(fixture.name + u".html"_s);
    QFile output(file);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        output.write(page) != page.size()) {
        return false;
    }
    out << u"fixture %1 %2 %3\n"_s.arg(fixture.name, file, server.urlFor(pagePath)) << Qt::flush;
    return true;
}

QString statisticsLine(const HttpServer &server, const QList<Fixture> &fixtures, int maxConnections)
{
    qint64 get = 0;
    qint64 head = 0;
    qint64 links = 0;
    qint64 pages = 0;
    qint64 other = 0;
    QSet<QByteArray> distinct;
    const QList<HttpServer::Request> requests = server.requests();
    for (const HttpServer::Request &request : requests) {
        get += request.method == "GET";
        head += request.method == "HEAD";
        const auto isLink = [&request](const Fixture &f) {
            return request.path.startsWith(f.prefix.toUtf8());
        };
        const auto isPage = [&request](const Fixture &f) {
            return request.path == "/" + f.name.toUtf8() + ".html";
        };
        if (std::any_of(fixtures.begin(), fixtures.end(), isLink)) {
            ++links;
            distinct.insert(request.localAddress.toString().toUtf8() + request.path);
        } else if (std::any_of(fixtures.begin(), fixtures.end(), isPage)) {
            ++pages;
        } else {
            ++other;
        }
    }
    int maxOpenPerHost = 0;
    int maxConnectionsPerHost = 0;
    for (const QHostAddress &address : server.addresses()) {
        maxOpenPerHost = std::max(maxOpenPerHost, server.maxOpenRequestsOn(address));
        maxConnectionsPerHost =
            std::max(maxConnectionsPerHost, server.maxOpenConnectionsOn(address));
    }
    return u"stats total=%1 GET=%2 HEAD=%3 links=%4 distinct=%5 pages=%6 other=%7 maxOpen=%8 "
           "maxOpenPerHost=%9 maxConnectionsPerHost=%10 maxConnections=%11"_s.arg(requests.size())
               .arg(get)
               .arg(head)
               .arg(links)
               .arg(distinct.size())
               .arg(pages)
               .arg(other)
               .arg(server.maxOpenRequests())
               .arg(maxOpenPerHost)
               .arg(maxConnectionsPerHost)
               .arg(maxConnections);
}

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    using namespace Velmora::Bench;
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString folder = argumentValue(application.arguments(), u"--out"_s, QString());
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        err << "bench_server: --out FOLDER is needed\n";
        return 2;
    }

    HttpServer server;
    for (int i = 0; i < HostCount; ++i) {
        if (!server.listen(hostAddress(i))) {
            err << "bench_server: cannot listen on " << hostAddress(i).toString() << '\n';
            return 2;
        }
    }
    const QList<Fixture> fixtures = {
        {u"latency"_s, u"/lat/"_s, QList<int>(LatencyAnchors, LatencyDelayMs)},
        {u"overhead"_s, u"/ovh/"_s, QList<int>(OverheadAnchors, 0)},
        {u"heavy"_s, u"/hvy/"_s, heavyTailDelays()},
    };
    for (const Fixture &fixture : fixtures) {
        if (!publish(server, fixture, folder, out)) {
            err << "bench_server: cannot write the fixture " << fixture.name << '\n';
            return 2;
        }
    }
    // Connections open at once, as seen whenever a request arrives.
    int maxConnections = 0;
    QObject::connect(&server, &HttpServer::requestReceived, &server, [&] {
        maxConnections = std::max(maxConnections, server.openConnectionCount());
    });
    out << "ready\n" << Qt::flush;

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "reset") {
                server.resetStatistics();
                maxConnections = 0;
                out << "ok\n" << Qt::flush;
            } else if (line == "stats") {
                out << statisticsLine(server, fixtures, maxConnections) << '\n' << Qt::flush;
            } else if (line == "quit") {
                QCoreApplication::quit();
            } else {
                out << "unknown\n" << Qt::flush;
            }
        }
    });
    return QCoreApplication::exec();
}
