/*
 * Drives WebFetch against HTTP and TLS servers running on this machine. A test sets a route on a
 * server, gives WebFetch an address, starts it with OpenURL() and reads the one result that its
 * finished signal carries, mostly through fetch(). The servers and their routes live as long as
 * the test object, while each test function and data row gets a new WebFetch and fresh request
 * counts. Covered are the outcomes of a request, cancelling and deletion, kept connections,
 * redirects, charsets, headers, TLS and proxies.
 */
#include "engine/fetch_queue.h"
#include "engine/page_request.h"
#include "engine/web_fetch.h"
#include "testsupport/http_server.h"
#include "velmora_version.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::FetchQueue;
using Velmora::Engine::FetchResult;
using Velmora::Engine::WebFetch;
using Velmora::TestSupport::HttpServer;
using Outcome = FetchResult::Outcome;

namespace {

// The longest a test waits for something that should come quickly. A lost signal then ends in a
// failure and not in a test run that hangs.
constexpr int WaitBoundMs = 5000;

FetchResult resultAt(const QSignalSpy &spy, qsizetype index)
{
    // A spy keeps one list of arguments per emission, and the result is the first argument.
    return spy.at(index).at(0).value<FetchResult>();
}

QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

class WebFetchTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void setURL_data();
    void setURL();
    void refusedUrlKeepsThePreviousOne();
    void openWithoutUrlStartsNothing();

    void bodyWhateverTheStatus_data();
    void bodyWhateverTheStatus();
    void resetConnectionFails();
    void refusedConnectionFails();
    void hangingServerTimesOut();
    void nonPositiveTimeoutStillWaits();
    void cancelEndsTheRequestOnce();
    void cancelWhenIdleIsHarmless();
    void openWhileRunningCancelsFirst();
    void destroyedDuringRequest();
    void deletedFromItsOwnSignal();

    void keptConnectionReused();
    void keptConnectionClosedByTheServer();
    void redirectsFollowed_data();
    void redirectsFollowed();
    void charsetOfThePage_data();
    void charsetOfThePage();
    void requestHeaders();
    void userAgentOfEveryRequest();
    void userAgentStaysOneHeader();
    void nonAsciiUrlSentEncoded();

    void https_data();
    void https();
    void proxies_data();
    void proxies();

private:
    FetchResult fetch(const QString &url, qint32 timeoutSeconds = 5);

    HttpServer m_server;
    HttpServer m_tls; // https on 127.0.0.1, and on 127.0.0.2, which its certificate does not name
    // Made by init() and deleted by cleanup(). A test that deletes it earlier must set it to null,
    // or cleanup() deletes it twice.
    WebFetch *m_inet = nullptr;
    QSslConfiguration m_systemTls;
};

void WebFetchTest::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_tls.listenTls(QHostAddress::LocalHost));
    QVERIFY(m_tls.listenTls(QHostAddress(u"127.0.0.2"_s)));
    m_tls.setRoute(u"/secure"_s, HttpServer::Response::page("secure page"));
    // Saved before any test runs, so that cleanup() can go back to it.
    m_systemTls = QSslConfiguration::defaultConfiguration();
}

void WebFetchTest::init()
{
    m_inet = new WebFetch(this);
    // Only the counts start again. The routes have to stay, as /secure is set once in
    // initTestCase() and others are set in the data functions, which run before init().
    m_server.resetStatistics();
    m_tls.resetStatistics();
}

void WebFetchTest::cleanup()
{
    // Null after the tests that delete the component themselves, and deleting null does nothing.
    delete m_inet;
    m_inet = nullptr;
    // TLS settings and the proxy variable belong to the whole process. Left as a test set them,
    // they would change the rows that follow, such as those that expect an untrusted certificate.
    QSslConfiguration::setDefaultConfiguration(m_systemTls);
    qunsetenv("http_proxy");
}

// Runs one request to its end. A refused address, a request that does not start, a missing signal
// or a second one all give a default FetchResult, which the callers' checks on outcome or text
// then have to catch.
FetchResult WebFetchTest::fetch(const QString &url, qint32 timeoutSeconds)
{
    // Set up before OpenURL() so that no signal can be missed.
    QSignalSpy spy(m_inet, &WebFetch::finished);
    m_inet->setRequestTimeout(timeoutSeconds);
    if (!m_inet->setURL(url) || !m_inet->OpenURL())
        return {};
    // Waits longer than the request itself may take, 10 seconds for the usual 5, so a request that
    // runs out of time still reports that as its own result.
    if (!spy.wait(timeoutSeconds * 1000 + WaitBoundMs) || spy.size() != 1)
        return {};
    return resultAt(spy, 0);
}

void WebFetchTest::setURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("encodedHost");

    QTest::newRow("http") << u"http://example.com/a.html"_s << true << u"example.com"_s;
    QTest::newRow("https with port") << u"https://example.com:8443/"_s << true << u"example.com"_s;
    QTest::newRow("capital scheme") << u"HTTP://Example.COM/"_s << true << u"example.com"_s;
    // The blanks are ignored for the request, but URL() gives the address back as it was set,
    // blanks included.
    QTest::newRow("blanks around") << u"  http://example.com/ "_s << true << u"example.com"_s;
    QTest::newRow("IDN host in punycode") << u"http://例え.jp/"_s << true << u"xn--r8jz45g.jp"_s;
    QTest::newRow("ftp") << u"ftp://example.com/file"_s << false << QString();
    QTest::newRow("mailto") << u"mailto:someone@example.com"_s << false << QString();
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false << QString();
    QTest::newRow("file") << u"file:///etc/passwd"_s << false << QString();
    QTest::newRow("no host") << u"http://"_s << false << QString();
    QTest::newRow("relative") << u"/index.html"_s << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
    // A port number ends at 65535, so the address as a whole is invalid.
    QTest::newRow("broken port") << u"http://example.com:99999999/"_s << false << QString();
}

void WebFetchTest::setURL()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QFETCH(QString, encodedHost);
    QCOMPARE(m_inet->setURL(url), accepted);
    // The component is new in each row, so after a refused address there is no earlier one to
    // return.
    QCOMPARE(m_inet->URL(), accepted ? url : QString());
    // The host comes out in lower case and in punycode, the form in which it is looked up. A
    // refused address gives an empty one.
    QCOMPARE(Velmora::Engine::requestUrl(url).host(QUrl::FullyEncoded), encodedHost);
}

void WebFetchTest::refusedUrlKeepsThePreviousOne()
{
    const QString page = m_server.urlFor(u"/kept"_s);
    m_server.setRoute(u"/kept"_s, HttpServer::Response::page("kept page"));
    QVERIFY(m_inet->setURL(page));
    QVERIFY(!m_inet->setURL(u"ftp://example.com/"_s));
    QCOMPARE(m_inet->URL(), page);
    QSignalSpy spy(m_inet, &WebFetch::finished);
    // Opens with the address accepted before, which shows that the refusal changed neither URL()
    // nor the request.
    QVERIFY(m_inet->OpenURL());
    QVERIFY(spy.wait(WaitBoundMs));
    QCOMPARE(resultAt(spy, 0).text, u"kept page"_s);
}

void WebFetchTest::openWithoutUrlStartsNothing()
{
    QSignalSpy spy(m_inet, &WebFetch::finished);
    QVERIFY(!m_inet->OpenURL());
    QVERIFY(!m_inet->isBusy());
    // No timeout was set on this new component, so it has the default, in seconds.
    QCOMPARE(m_inet->RequestTimeout(), WebFetch::DefaultRequestTimeout);
    QCOMPARE(WebFetch::DefaultRequestTimeout, 90);
    QCOMPARE(spy.size(), 0);
}

void WebFetchTest::bodyWhateverTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("200") << 200 << QByteArray("<html>living page</html>")
                         << u"<html>living page</html>"_s;
    // An error page is a page like any other here: its status is reported and its text is kept,
    // because the text is of interest too.
    QTest::newRow("404 error page") << 404 << "<h1>HTTP 404 - ファイル未検出</h1>"_ba
                                    << u"<h1>HTTP 404 - ファイル未検出</h1>"_s;
    QTest::newRow("410") << 410 << "gone"_ba << u"gone"_s;
    QTest::newRow("500") << 500 << "server trouble"_ba << u"server trouble"_s;
    // A body of no bytes still counts as a page that arrived.
    QTest::newRow("empty 200") << 200 << QByteArray() << QString();
}

void WebFetchTest::bodyWhateverTheStatus()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    m_server.setRoute(u"/status"_s, HttpServer::Response::withStatus(status, body));

    const FetchResult result = fetch(m_server.urlFor(u"/status"_s));
    QCOMPARE(result.outcome, Outcome::Page);
    QCOMPARE(result.httpStatus, status);
    QCOMPARE(result.text, text);
    QVERIFY(!result.truncated);
}

void WebFetchTest::resetConnectionFails()
{
    m_server.setRoute(u"/reset"_s,
                      HttpServer::Response::failing(HttpServer::Fault::ResetBeforeHeaders));
    const FetchResult result = fetch(m_server.urlFor(u"/reset"_s));
    QCOMPARE(result.outcome, Outcome::Failed);
    QVERIFY(result.text.isEmpty());
    QVERIFY(!result.errorText.isEmpty());
    // At least one, which leaves room for the request being sent again after the reset.
    QVERIFY(m_server.requestCount(u"/reset"_s) >= 1);
}

void WebFetchTest::refusedConnectionFails()
{
    // Listening makes the system pick a free port. Once closed, a connection to that port is
    // refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString url = u"http://127.0.0.1:%1/"_s.arg(closed.serverPort());
    closed.close(); // nothing listens on that port any more
    const FetchResult result = fetch(url);
    QCOMPARE(result.outcome, Outcome::Failed);
    QVERIFY(result.text.isEmpty());
}

void WebFetchTest::hangingServerTimesOut()
{
    m_server.setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    QSignalSpy spy(m_inet, &WebFetch::finished);
    // One second, well inside WaitBoundMs, so the timeout itself is what ends the wait below.
    m_inet->setRequestTimeout(1);
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/hang"_s)));
    QVERIFY(m_inet->OpenURL());
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, WaitBoundMs);
    QCOMPARE(resultAt(spy, 0).outcome, Outcome::TimedOut);
    QVERIFY(resultAt(spy, 0).text.isEmpty());
    QVERIFY(!m_inet->isBusy());
    // The abandoned connection is closed, not left hanging on the server.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
    // The request has already been reported as timed out, and cancelling it now must not report it
    // again.
    m_inet->Cancel();
    QCOMPARE(spy.size(), 1);
}

void WebFetchTest::nonPositiveTimeoutStillWaits()
{
    m_server.setRoute(u"/soon"_s, HttpServer::Response::page("soon").withDelay(200));
    // A timeout of 0 is kept as set, but it must not mean that time is up at once: the answer
    // comes 200 ms later and still has to arrive.
    m_inet->setRequestTimeout(0);
    QCOMPARE(m_inet->RequestTimeout(), 0);
    QSignalSpy spy(m_inet, &WebFetch::finished);
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/soon"_s)));
    QVERIFY(m_inet->OpenURL());
    QVERIFY(spy.wait(WaitBoundMs));
    QCOMPARE(resultAt(spy, 0).outcome, Outcome::Page);
    QCOMPARE(resultAt(spy, 0).text, u"soon"_s);
}

void WebFetchTest::cancelEndsTheRequestOnce()
{
    m_server.setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    QSignalSpy received(&m_server, &HttpServer::requestReceived);
    QSignalSpy spy(m_inet, &WebFetch::finished);
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/hang"_s)));
    QVERIFY(m_inet->OpenURL());
    QVERIFY(m_inet->isBusy());
    // Makes sure that the server holds the request. Cancelled earlier, it might never have left,
    // and the check for open requests would show nothing.
    QVERIFY(received.wait(WaitBoundMs));

    m_inet->Cancel();
    QCOMPARE(spy.size(), 1); // reported before Cancel() returns
    QCOMPARE(resultAt(spy, 0).outcome, Outcome::Cancelled);
    QVERIFY(resultAt(spy, 0).text.isEmpty());
    QVERIFY(!m_inet->isBusy());
    m_inet->Cancel();
    QCOMPARE(spy.size(), 1);
    // Waiting here also runs the event loop, so a late second report would be delivered and
    // counted by the check after it.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
    QCOMPARE(spy.size(), 1);
}

void WebFetchTest::cancelWhenIdleIsHarmless()
{
    QSignalSpy spy(m_inet, &WebFetch::finished);
    // First with no request ever made, and further down after one that has finished. Neither may
    // add a report.
    m_inet->Cancel();
    QCOMPARE(spy.size(), 0);

    m_server.setRoute(u"/page"_s, HttpServer::Response::page("page"));
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/page"_s)));
    QVERIFY(m_inet->OpenURL());
    QVERIFY(spy.wait(WaitBoundMs));
    m_inet->Cancel();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(resultAt(spy, 0).outcome, Outcome::Page);
}

void WebFetchTest::openWhileRunningCancelsFirst()
{
    m_server.setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    m_server.setRoute(u"/page"_s, HttpServer::Response::page("second"));
    QSignalSpy spy(m_inet, &WebFetch::finished);
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/hang"_s)));
    QVERIFY(m_inet->OpenURL());
    // A new address can be set while a request is running; the second OpenURL() then replaces that
    // request.
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/page"_s)));
    QVERIFY(m_inet->OpenURL());
    // The event loop has not run since the first OpenURL(), so the cancelled result must have been
    // delivered directly, before the second request reports anything.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(resultAt(spy, 0).outcome, Outcome::Cancelled);
    QVERIFY(spy.wait(WaitBoundMs));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(resultAt(spy, 1).outcome, Outcome::Page);
    QCOMPARE(resultAt(spy, 1).text, u"second"_s);
}

void WebFetchTest::destroyedDuringRequest()
{
    m_server.setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    QSignalSpy received(&m_server, &HttpServer::requestReceived);
    QSignalSpy spy(m_inet, &WebFetch::finished);
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/hang"_s)));
    QVERIFY(m_inet->OpenURL());
    QVERIFY(received.wait(WaitBoundMs));
    // Deleting the component drops the request without a report, unlike Cancel(), since there is
    // no one left to answer to. The server must still see the connection close.
    delete m_inet;
    m_inet = nullptr;
    QCOMPARE(spy.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
}

// The main window may go away from a handler of the fetch's own signal.
void WebFetchTest::deletedFromItsOwnSignal()
{
    m_server.setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    QSignalSpy received(&m_server, &HttpServer::requestReceived);
    // Becomes null when the component is deleted, which the check at the end relies on.
    QPointer<WebFetch> inet = m_inet;
    int calls = 0;
    connect(m_inet, &WebFetch::finished, this, [&](const FetchResult &result) {
        ++calls;
        QCOMPARE(result.outcome, Outcome::Cancelled);
        // Deletes the sender while it is still emitting. After the signal WebFetch must not touch
        // its own members any more.
        delete m_inet;
        m_inet = nullptr;
    });
    QVERIFY(m_inet->setURL(m_server.urlFor(u"/hang"_s)));
    QVERIFY(m_inet->OpenURL());
    QVERIFY(received.wait(WaitBoundMs));
    // The handler runs inside this call, so the component no longer exists when Cancel() returns.
    inet->Cancel();
    QCOMPARE(calls, 1);
    QVERIFY(inet.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
}

void WebFetchTest::keptConnectionReused()
{
    m_server.setRoute(u"/page"_s, HttpServer::Response::page("page"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fetch(m_server.urlFor(u"/page"_s)).text, u"page"_s);
    QCOMPARE(m_server.requestCount(), 3);
    // Three requests one after the other, and never more than one connection open at a time: each
    // request takes over the connection of the one before.
    QCOMPARE(m_server.maxOpenConnectionsOn(QHostAddress::LocalHost), 1);
    QCOMPARE(m_server.openConnectionCount(), 1);
    delete m_inet; // its kept connections close with it
    m_inet = nullptr;
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, WaitBoundMs);
}

// A kept connection that the server closes as the next request arrives: the request goes again
// on a new connection, and the page comes.
void WebFetchTest::keptConnectionClosedByTheServer()
{
    m_server.setRoute(u"/page"_s, HttpServer::Response::page("page"));
    m_server.setDropsReusedConnections(true);
    const FetchResult first = fetch(m_server.urlFor(u"/page"_s));
    const FetchResult second = fetch(m_server.urlFor(u"/page"_s));
    // Turned off before the checks, since a failed check leaves the function at once and the
    // server is shared with the tests that follow.
    m_server.setDropsReusedConnections(false);
    QCOMPARE(first.text, u"page"_s);
    QVERIFY2(second.outcome == Outcome::Page, qPrintable(second.errorText));
    QCOMPARE(second.text, u"page"_s);
    // The server saw three requests: the first, the second on the old connection and the second
    // again on a new one. The dropped one is counted here and not in requestCount().
    QCOMPARE(m_server.droppedRequestCount(), 1);
    QCOMPARE(m_server.requestCount(), 2);
}

void WebFetchTest::redirectsFollowed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("hops");

    QTest::newRow("301") << 301 << 1;
    QTest::newRow("302") << 302 << 1;
    QTest::newRow("303") << 303 << 1;
    QTest::newRow("307") << 307 << 1;
    QTest::newRow("308") << 308 << 1;
    QTest::newRow("chain of ten") << 301 << 10;
}

void WebFetchTest::redirectsFollowed()
{
    QFETCH(int, status);
    QFETCH(int, hops);
    for (int hop = 0; hop < hops; ++hop) {
        // Each hop points to the next and the last one to the target. One hop is /hop0 to /target;
        // ten run from /hop0 to /hop9 and then to /target.
        const QByteArray next = hop + 1 < hops ? "/hop" + QByteArray::number(hop + 1) : "/target";
        // Relative and absolute Location headers both occur in the wild.
        const QByteArray location =
            hop % 2 ? m_server.urlFor(QString::fromLatin1(next)).toLatin1() : next;
        // Hop 0 is relative, so the rows with one hop use that form, and the chain of ten switches
        // between both.
        m_server.setRoute(u"/hop"_s + QString::number(hop),
                          HttpServer::Response::redirect(location, status));
    }
    m_server.setRoute(u"/target"_s, HttpServer::Response::page("arrived"));

    const FetchResult result = fetch(m_server.urlFor(u"/hop0"_s));
    QCOMPARE(result.outcome, Outcome::Page);
    QCOMPARE(result.text, u"arrived"_s);
    // The status of the page at the end, not that of the redirect.
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(m_server.requestCount(u"/target"_s), 1);
    // One request for each hop and one for the target, so a hop asked for twice would show.
    QCOMPARE(m_server.requestCount(), hops + 1);
}

void WebFetchTest::charsetOfThePage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    const QString sjisPage =
        u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
        "</head><body>お問い合わせのファイルが見つかりません</body></html>"_s;
    QTest::newRow("Shift_JIS declared in meta only")
        << encoded("Shift_JIS", sjisPage) << QByteArray("text/html");
    const QString eucPage = u"<html><body>お問い合わせのファイルが見つかりません</body></html>"_s;
    // Decoded on another thread.
    const QString largePage = u"<html><body>"_s + u"長いページ。"_s.repeated(300 * 1024) +
                              u"お問い合わせのファイルが見つかりません</body></html>"_s;
    // Six characters repeated 300 * 1024 times, two bytes each, make about 3.5 MiB. The sentence
    // looked for stands at the very end, so a page cut short fails as well.
    QTest::newRow("large Shift_JIS page")
        << encoded("Shift_JIS", largePage) << QByteArray("text/html; charset=Shift_JIS");
    QTest::newRow("EUC-JP by Content-Type")
        << encoded("EUC-JP", eucPage) << QByteArray("text/html; charset=EUC-JP");
    // Uses the page without a meta tag, so neither the header nor the page names a charset.
    QTest::newRow("UTF-8 without a declaration") << eucPage.toUtf8() << QByteArray("text/html");
}

void WebFetchTest::charsetOfThePage()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    m_server.setRoute(u"/ja"_s, HttpServer::Response::page(body, contentType));

    const FetchResult result = fetch(m_server.urlFor(u"/ja"_s));
    QCOMPARE(result.outcome, Outcome::Page);
    // Looks only for the sentence that all the pages share; decoded with a wrong charset it would
    // not be found.
    QVERIFY2(result.text.contains(u"お問い合わせのファイルが見つかりません"_s),
             qPrintable(result.text));
}

void WebFetchTest::requestHeaders()
{
    m_server.setRoute(u"/headers"_s, HttpServer::Response::page("ok"));
    QCOMPARE(fetch(m_server.urlFor(u"/headers"_s)).outcome, Outcome::Page);

    const HttpServer::Request request = m_server.lastRequest();
    QCOMPARE(request.method, "GET"_ba);
    QCOMPARE(request.header("Accept-Language"), "ja,en;q=0.8"_ba);
    QCOMPARE(request.header("Accept"),
             "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_ba);
    QCOMPARE(request.header("User-Agent"),
             QByteArray("Mozilla/5.0 (compatible; Velmora/") + Velmora::VersionText + ')');
    QCOMPARE(request.header("Host"), m_server.hostHeaderFor(QHostAddress::LocalHost));
    // Checks that gzip is offered and leaves open which other encodings stand beside it.
    QVERIFY(request.header("Accept-Encoding").contains("gzip"));
}

void WebFetchTest::nonAsciiUrlSentEncoded()
{
    // Path and query are both sent as percent-encoded UTF-8: テ becomes %E3%83%86 and the blank
    // %20. The ? and = keep their meaning and stay as they are.
    const QByteArray target = "/%E3%83%86%E3%82%B9%E3%83%88/a%20b.html?q=%E6%97%A5%E6%9C%AC";
    m_server.setRoute(QString::fromLatin1(target), HttpServer::Response::page("encoded"));

    const FetchResult result = fetch(m_server.urlFor(u"/テスト/a b.html?q=日本"_s));
    QCOMPARE(result.outcome, Outcome::Page);
    QCOMPARE(result.text, u"encoded"_s);
    QCOMPARE(m_server.lastRequest().target, target);
}

// The User-Agent set on the fetch component goes out with every request, redirect hops and a
// check run's queue on its client included.
void WebFetchTest::userAgentOfEveryRequest()
{
    m_server.setRoute(u"/moved"_s, HttpServer::Response::redirect("/agent"));
    m_server.setRoute(u"/agent"_s, HttpServer::Response::page("agent"));
    const QByteArray agent = "VelmoraTest/1.0 (+https://example.invalid/)";
    m_inet->setUserAgent(agent);
    QCOMPARE(m_inet->userAgent(), agent);
    QCOMPARE(fetch(m_server.urlFor(u"/moved"_s)).outcome, Outcome::Page);
    // The queue gets only the client, never the agent, so this works only if the client carries
    // the agent.
    FetchQueue queue(m_inet->client());
    QSignalSpy queued(&queue, &FetchQueue::finished);
    queue.enqueue(m_server.urlFor(u"/moved?queue"_s));
    QVERIFY(queued.wait(WaitBoundMs));

    // /moved and /agent, once through fetch() and once through the queue.
    QCOMPARE(m_server.requestCount(), 4);
    for (const HttpServer::Request &request : m_server.requests())
        QCOMPARE(request.header("User-Agent"), agent);
    // An empty agent brings back the default one.
    m_inet->setUserAgent({});
    QCOMPARE(m_inet->userAgent(),
             QByteArray("Mozilla/5.0 (compatible; Velmora/") + Velmora::VersionText + ')');
}

// A User-Agent given from outside cannot add headers of its own or end the request early.
void WebFetchTest::userAgentStaysOneHeader()
{
    m_server.setRoute(u"/agent"_s, HttpServer::Response::page("agent"));
    // The line breaks and the control characters 0x01 and 0x7f are dropped and the rest is joined
    // up, so "Bot/1", the would-be header and the would-be request line end up in one value.
    m_inet->setUserAgent("Bot/1\r\nX-Injected: yes\r\n\r\nGET /other HTTP/1.1\x01\x7f");
    QCOMPARE(fetch(m_server.urlFor(u"/agent"_s)).outcome, Outcome::Page);
    QCOMPARE(m_server.requestCount(), 1);
    const HttpServer::Request request = m_server.lastRequest();
    QCOMPARE(request.header("User-Agent"), "Bot/1X-Injected: yesGET /other HTTP/1.1"_ba);
    QCOMPARE(request.header("X-Injected"), QByteArray());
    // Nothing is left of this value once blanks and control characters are gone, so it counts as
    // empty and the default returns.
    m_inet->setUserAgent(" \t\r\n");
    QCOMPARE(m_inet->userAgent(),
             QByteArray("Mozilla/5.0 (compatible; Velmora/") + Velmora::VersionText + ')');
}

void WebFetchTest::https_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted"); // the test certificate is trusted
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("reason"); // in the error text

    const QString secure = m_tls.urlFor(QHostAddress::LocalHost, u"/secure"_s);
    // The same server reached by name. The certificate has to name localhost as well as 127.0.0.1.
    const QString byName = u"https://localhost:%1/secure"_s.arg(m_tls.port());
    const QString otherName = m_tls.urlFor(QHostAddress(u"127.0.0.2"_s), u"/secure"_s);
    m_server.setRoute(u"/to-tls"_s, HttpServer::Response::redirect(secure.toLatin1(), 302));
    const QString redirect = m_server.urlFor(u"/to-tls"_s);

    QTest::newRow("https page") << secure << true << Outcome::Page << QString();
    QTest::newRow("https by name") << byName << true << Outcome::Page << QString();
    QTest::newRow("redirect from http to https") << redirect << true << Outcome::Page << QString();
    QTest::newRow("self-signed certificate, not trusted")
        << secure << false << Outcome::Failed << u"self-signed"_s;
    QTest::newRow("redirect to an untrusted certificate")
        << redirect << false << Outcome::Failed << u"self-signed"_s;
    QTest::newRow("certificate for other names")
        << otherName << true << Outcome::Failed << u"host name"_s;
}

void WebFetchTest::https()
{
    QFETCH(QString, url);
    QFETCH(bool, trusted);
    QFETCH(Outcome, outcome);
    QFETCH(QString, reason);
    // The component already exists at this point, so it has to take up the trust when the request
    // starts and not when it is made.
    if (trusted)
        HttpServer::trustTlsCertificate();

    const FetchResult result = fetch(url);
    QVERIFY2(result.outcome == outcome, qPrintable(result.errorText));
    if (outcome == Outcome::Page) {
        QCOMPARE(result.text, u"secure page"_s);
        // The Host header repeats the host as the address gave it, by name or by number, together
        // with the port.
        QCOMPARE(m_tls.lastRequest().header("Host"),
                 QUrl(url).host() == u"localhost"_s ? u"localhost:%1"_s.arg(m_tls.port()).toLatin1()
                                                    : m_tls.hostHeaderFor(QHostAddress::LocalHost));
    } else {
        QVERIFY2(result.errorText.startsWith(u"TLS handshake failed: "_s) &&
                     result.errorText.contains(reason, Qt::CaseInsensitive),
                 qPrintable(result.errorText));
        // A failed handshake must end things before any request is sent, so the server has nothing
        // to count.
        QCOMPARE(m_tls.requestCount(), 0);
    }
}

void WebFetchTest::proxies_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("proxyRequest"); // the request line's target at the proxy
    QTest::addColumn<QString>("text");

    // A proxy is sent the whole address as the target, so the route is set under the whole address
    // too.
    m_server.setRoute(u"http://proxied.invalid/page?q=1"_s,
                      HttpServer::Response::page("through the proxy"));
    m_server.setRoute(u"/direct"_s, HttpServer::Response::page("direct"));
    // The #part stays behind, because a fragment is not sent in a request.
    QTest::newRow("plain http: the whole URI to the proxy")
        << u"http://proxied.invalid/page?q=1#part"_s << "http://proxied.invalid/page?q=1"_ba
        << u"through the proxy"_s;
    // The proxy is asked only for host and port. The text expected is that of m_tls, so the tunnel
    // has to lead to the TLS server.
    QTest::newRow("https: a CONNECT tunnel")
        << u"https://tunnel.invalid:%1/secure"_s.arg(m_tls.port())
        << u"tunnel.invalid:%1"_s.arg(m_tls.port()).toLatin1() << u"secure page"_s;
    // An empty proxyRequest marks the row that must go straight to the server.
    QTest::newRow("this machine: never through the proxy")
        << m_server.urlFor(u"/direct"_s) << QByteArray() << u"direct"_s;
}

// The test server is the proxy of the environment's http_proxy; the names it is asked for
// are never looked up here.
void WebFetchTest::proxies()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, proxyRequest);
    QFETCH(QString, text);
    HttpServer::trustTlsCertificate();
    // Set after the component was made, so the variable has to be read later than that. cleanup()
    // removes it again.
    qputenv("http_proxy", u"http://127.0.0.1:%1/"_s.arg(m_server.port()).toLatin1());

    const FetchResult result = fetch(url);
    QVERIFY2(result.outcome == Outcome::Page, qPrintable(result.errorText));
    QCOMPARE(result.text, text);
    // In a tunnel the CONNECT comes first. If nothing arrived, value(0) gives an empty request,
    // and the checks fail without reading past the end of the list.
    const HttpServer::Request first = m_server.requests().value(0);
    if (proxyRequest.isEmpty()) {
        // The same server plays both parts, and the target tells them apart: a direct request has
        // just the path, one to a proxy the whole address.
        QCOMPARE(first.target, "/direct"_ba);
    } else {
        QCOMPARE(first.method, proxyRequest.startsWith("http://") ? "GET"_ba : "CONNECT"_ba);
        QCOMPARE(first.target, proxyRequest);
    }
}

// Brings up an application object without a GUI, whose event loop the sockets and signal waits
// need.
QTEST_GUILESS_MAIN(WebFetchTest)
#include "tst_web_fetch.moc"
