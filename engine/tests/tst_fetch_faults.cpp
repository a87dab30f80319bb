#include "engine/web_fetch.h"
#include "testsupport/http_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::FetchResult;
using Velmora::Engine::WebFetch;
using Velmora::TestSupport::HttpServer;
using Fault = HttpServer::Fault;
using Outcome = FetchResult::Outcome;
using Response = HttpServer::Response;

Q_DECLARE_METATYPE(HttpServer::Response)

namespace {

// Margin on top of the request's time-out for the wait of a test: a fetch that is still running
// then has missed its own deadline.
constexpr int WaitMarginMs = 3000;

enum class TextCheck { Empty, NonEmpty, Equal };

} // namespace

Q_DECLARE_METATYPE(TextCheck)

class TestFetchFaults final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void faults_data();
    void faults();
    void brokenChunkedBody();
    void bodyCap_data();
    void bodyCap();

private:
    FetchResult fetch(const QString &path, qint32 timeoutSeconds);

    HttpServer m_server;
};

void TestFetchFaults::initTestCase()
{
    QVERIFY(m_server.listen());
}

void TestFetchFaults::init()
{
    m_server.resetStatistics();
}

FetchResult TestFetchFaults::fetch(const QString &path, qint32 timeoutSeconds)
{
    WebFetch inet;
    inet.setRequestTimeout(timeoutSeconds);
    QSignalSpy spy(&inet, &WebFetch::finished);
    if (!inet.setURL(m_server.urlFor(path)) || !inet.OpenURL())
        return {};
    if (!spy.wait(timeoutSeconds * 1000 + WaitMarginMs) || spy.size() != 1) {
        FetchResult stillRunning;
        stillRunning.errorText = u"no result within the time-out"_s;
        return stillRunning;
    }
    return spy.at(0).at(0).value<FetchResult>();
}

void TestFetchFaults::faults_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<qint32>("timeout");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<TextCheck>("check");
    QTest::addColumn<QString>("text");

    QTest::newRow("reset before headers") << Response::failing(Fault::ResetBeforeHeaders) << 5
                                          << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("reset mid body")
        << Response::failing(Fault::ResetMidBody, QByteArray(64 * 1024, 'x')) << 5
        << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("never answers") << Response::failing(Fault::NeverAnswer) << 1
                                   << Outcome::TimedOut << TextCheck::Empty << QString();
    // Bytes keep coming, but the deadline is for the whole request.
    Response trickle = Response::failing(Fault::Trickle, "<html>slowly, slowly</html>");
    trickle.trickleIntervalMs = 250;
    QTest::newRow("trickle past the time-out")
        << trickle << 2 << Outcome::TimedOut << TextCheck::Empty << QString();
    QTest::newRow("headers without body") << Response::failing(Fault::HeadersWithoutBody) << 5
                                          << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("redirect loop")
        << Response::redirect("/fault") << 5 << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("temporary redirect loop") << Response::redirect("/fault", 307) << 5
                                             << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("redirect to https without TLS")
        << Response::redirect(
               u"https://%1/fault"_s
                   .arg(QString::fromLatin1(m_server.hostHeaderFor(QHostAddress::LocalHost)))
                   .toLatin1())
        << 5 << Outcome::Failed << TextCheck::Empty << QString();
    for (const char *target :
         {"ftp://127.0.0.1/file", "file:///etc/hostname", "data:text/html,hello",
          "javascript:alert(1)", "mailto:someone@example.com"}) {
        QTest::addRow("redirect to %s", target) << Response::redirect(target, 302) << 5
                                                << Outcome::Failed << TextCheck::Empty << QString();
    }
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xFF);
    QTest::newRow("binary body") << Response::page(binary, "image/png") << 5 << Outcome::Page
                                 << TextCheck::NonEmpty << QString();
    QTest::newRow("gzip body") << Response::gzipped("<html>ページは正常です</html>") << 5
                               << Outcome::Page << TextCheck::Equal
                               << u"<html>ページは正常です</html>"_s;
    QTest::newRow("gzip empty body")
        << Response::gzipped({}) << 5 << Outcome::Page << TextCheck::Equal << QString();
    Response gzip404 = Response::gzipped("<p>The requested file does not exist</p>");
    gzip404.status = 404;
    QTest::newRow("gzip 404 page") << gzip404 << 5 << Outcome::Page << TextCheck::Equal
                                   << u"<p>The requested file does not exist</p>"_s;
}

void TestFetchFaults::faults()
{
    QFETCH(Response, response);
    QFETCH(qint32, timeout);
    QFETCH(Outcome, outcome);
    QFETCH(TextCheck, check);
    QFETCH(QString, text);
    m_server.setRoute(u"/fault"_s, response);

    const FetchResult result = fetch(u"/fault"_s, timeout);
    QVERIFY2(result.outcome == outcome, qPrintable(result.errorText));
    switch (check) {
    case TextCheck::Empty:
        QVERIFY(result.text.isEmpty());
        break;
    case TextCheck::NonEmpty:
        QVERIFY(!result.text.isEmpty());
        break;
    case TextCheck::Equal:
        QCOMPARE(result.text, text);
        break;
    }
    QVERIFY(m_server.requestCount(u"/fault"_s) >= 1);
}

// Qt 6.4 can take a chunked body that a closed connection cut off for a complete one, and a
// chunked body announces no length to check it by. Either way the fetch ends at once, and a page
// never holds more than what came.
void TestFetchFaults::brokenChunkedBody()
{
    const QByteArray body = "<html><body>" + QByteArray(200, 'x') + "</body></html>";
    m_server.setRoute(u"/chunked"_s, Response::failing(Fault::BrokenChunked, body));

    const FetchResult result = fetch(u"/chunked"_s, 5);
    if (result.outcome == Outcome::Page) {
        QVERIFY(!result.text.isEmpty());
        QVERIFY(result.text.size() < body.size());
        QVERIFY(body.startsWith(result.text.toLatin1()));
    } else {
        QVERIFY2(result.outcome == Outcome::Failed, qPrintable(result.errorText));
        QVERIFY(result.text.isEmpty());
    }
}

void TestFetchFaults::bodyCap_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("truncated");

    QTest::newRow("one byte under the cap") << WebFetch::BodyCap - 1 << false;
    QTest::newRow("exactly the cap") << WebFetch::BodyCap << false;
    QTest::newRow("one byte over the cap") << WebFetch::BodyCap + 1 << true;
    QTest::newRow("300 MiB") << qint64(300) * 1024 * 1024 << true;
}

// A link to a huge file costs neither the memory nor the time of the whole transfer.
void TestFetchFaults::bodyCap()
{
    QFETCH(qint64, size);
    QFETCH(bool, truncated);
    m_server.setRoute(u"/huge"_s, Response::huge(size));

    const FetchResult result = fetch(u"/huge"_s, 30);
    QVERIFY2(result.outcome == Outcome::Page, qPrintable(result.errorText));
    QCOMPARE(result.truncated, truncated);
    QCOMPARE(result.text.size(), std::min(size, WebFetch::BodyCap)); // the body is ASCII
    QVERIFY(result.text.startsWith(u"<p>Velmora test body"_s));
    // The transfer was cut, not read to its end: the server never finished sending.
    if (truncated) {
        QTRY_COMPARE(m_server.openRequestCount(), 0);
        QVERIFY(m_server.bodyBytesSent() < WebFetch::BodyCap + 32 * 1024 * 1024);
    }
}

QTEST_GUILESS_MAIN(TestFetchFaults)
#include "tst_fetch_faults.moc"
