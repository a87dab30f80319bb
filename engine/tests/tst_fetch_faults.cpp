/*
 * Runs the HTTP client against a test server that answers in a chosen faulty, odd or oversized
 * way, and checks the outcome, the text and what the server saw. A test sets a Response for a path
 * and calls fetch(), which starts a new client and waits for its finished signal; after that the
 * test reads the result and the server's counters. The server is shared by all tests: it starts
 * listening once, its statistics are reset before each row, and each test sets the routes it needs
 * before fetching.
 */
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

// Lets a table column carry a whole Response. The macro specializes a template of Qt, so it has to
// stand outside any namespace.
Q_DECLARE_METATYPE(HttpServer::Response)

namespace {

// Margin on top of the request's time-out for the wait of a test: a fetch that is still running
// then has missed its own deadline.
constexpr int WaitMarginMs = 3000;

// How a row judges the result text. Only Equal reads the text column; the other two leave it
// unused.
enum class TextCheck { Empty, NonEmpty, Equal };

} // namespace

Q_DECLARE_METATYPE(TextCheck)

class FetchFaultsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void faults_data();
    void faults();
    void brokenChunkedBody();
    void bodyCap_data();
    void bodyCap();
    void compressedBodyCap_data();
    void compressedBodyCap();

private:
    FetchResult fetch(const QString &path, qint32 timeoutSeconds);

    HttpServer m_server;
};

void FetchFaultsTest::initTestCase()
{
    // If this fails, Qt Test runs none of the tests, so they may rely on a listening server.
    QVERIFY(m_server.listen());
}

void FetchFaultsTest::init()
{
    // Qt Test calls init() before every data row, not just once per function, so the request and
    // byte counts belong to a single row.
    m_server.resetStatistics();
}

// Fetches one path and returns what the client reported. The wait is longer than the client's own
// time-out, 5 * 1000 + 3000 = 8000 ms for 5 seconds, so a client that misses its deadline is told
// apart from one that reports a time-out. If the address is refused or the request does not start,
// the result is a default one.
FetchResult FetchFaultsTest::fetch(const QString &path, qint32 timeoutSeconds)
{
    WebFetch inet;
    inet.setRequestTimeout(timeoutSeconds);
    QSignalSpy spy(&inet, &WebFetch::finished);
    if (!inet.setURL(m_server.urlFor(path)) || !inet.OpenURL())
        return {};
    // wait() succeeds only for a signal that arrives while it is waiting, so finished must not be
    // emitted from within OpenURL(). The size check also turns down a client that has reported
    // twice.
    if (!spy.wait(timeoutSeconds * 1000 + WaitMarginMs) || spy.size() != 1) {
        FetchResult stillRunning;
        stillRunning.errorText = u"no result within the time-out"_s;
        return stillRunning;
    }
    return spy.at(0).at(0).value<FetchResult>();
}

void FetchFaultsTest::faults_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<qint32>("timeout");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<TextCheck>("check");
    QTest::addColumn<QString>("text");

    QTest::newRow("reset before headers") << Response::failing(Fault::ResetBeforeHeaders) << 5
                                          << Outcome::Failed << TextCheck::Empty << QString();
    // The part that arrived before the reset must not be handed out as a page, hence the empty
    // text.
    QTest::newRow("reset mid body")
        << Response::failing(Fault::ResetMidBody, QByteArray(64 * 1024, 'x')) << 5
        << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("never answers") << Response::failing(Fault::NeverAnswer) << 1
                                   << Outcome::TimedOut << TextCheck::Empty << QString();
    // Bytes keep coming, but the deadline is for the whole request.
    Response trickle = Response::failing(Fault::Trickle, "<html>slowly, slowly</html>");
    // A gap of 250 ms is far below the 2 second time-out, so a timer restarted by each arriving
    // piece would not end this request in time.
    trickle.trickleIntervalMs = 250;
    QTest::newRow("trickle past the time-out")
        << trickle << 2 << Outcome::TimedOut << TextCheck::Empty << QString();
    QTest::newRow("headers without body") << Response::failing(Fault::HeadersWithoutBody) << 5
                                          << Outcome::Failed << TextCheck::Empty << QString();
    // The route points to itself, so the client has to give up following by its own rule, and
    // within half of the 5 seconds.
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
    // A redirect may lead only to web addresses. Any of these schemes must end the fetch as
    // failed, without opening the target.
    for (const char *target :
         {"ftp://127.0.0.1/file", "file:///etc/hostname", "data:text/html,hello",
          "javascript:alert(1)", "mailto:someone@example.com"}) {
        QTest::addRow("redirect to %s", target) << Response::redirect(target, 302) << 5
                                                << Outcome::Failed << TextCheck::Empty << QString();
    }
    QByteArray binary;
    // 7919 is odd, so i * 7919 runs through all 256 byte values in every 256 steps, starting 0,
    // 239, 222. The body holds each value 16 times, zero bytes included.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xFF);
    // The text made from such bytes is not pinned down; what counts is that an image type and zero
    // bytes still give a page with some text.
    QTest::newRow("binary body") << Response::page(binary, "image/png") << 5 << Outcome::Page
                                 << TextCheck::NonEmpty << QString();
    QTest::newRow("gzip body") << Response::gzipped("<html>ページは正常です</html>") << 5
                               << Outcome::Page << TextCheck::Equal
                               << u"<html>ページは正常です</html>"_s;
    // A gzip stream with no content is complete, so this is an empty page and not a failure.
    QTest::newRow("gzip empty body")
        << Response::gzipped({}) << 5 << Outcome::Page << TextCheck::Equal << QString();
    Response gzip404 = Response::gzipped("<p>The requested file does not exist</p>");
    // An error status does not make the fetch fail: the page that came with it is still decoded
    // and returned.
    gzip404.status = 404;
    QTest::newRow("gzip 404 page") << gzip404 << 5 << Outcome::Page << TextCheck::Equal
                                   << u"<p>The requested file does not exist</p>"_s;

    // The guard for a body shorter than its Content-Length: an orderly close, no reset.
    QTest::newRow("short body, then Connection: close")
        << Response::failing(Fault::ShortBodyThenClose, QByteArray(4096, 'x')) << 5
        << Outcome::Failed << TextCheck::Empty << QString();
    // A head without end fails as soon as it passes the limit, not at the time-out.
    QTest::newRow("endless header lines")
        << Response::headerFlood() << 30 << Outcome::Failed << TextCheck::Empty << QString();
    // One line of 70 * 1024 = 71,680 bytes is above the limit of 65,536 on its own, although the
    // head does come to an end.
    QTest::newRow("one header over 64 KiB")
        << Response::raw("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70 * 1024, 'b') +
                         "\r\nContent-Length: 2\r\n\r\nok")
        << 30 << Outcome::Failed << TextCheck::Empty << QString();
    // These lines add up to only 3640 bytes, far from the 64 KiB of the row above, so it is their
    // number that must make the fetch fail.
    QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 250; ++i)
        manyLines += "X-Line-" + QByteArray::number(i) + ": v\r\n";
    QTest::newRow("250 header lines") << Response::raw(manyLines + "Content-Length: 2\r\n\r\nok")
                                      << 30 << Outcome::Failed << TextCheck::Empty << QString();
    // With two lengths that disagree, the end of the body cannot be known, so the answer is
    // refused. In the next row the two agree, and the answer is accepted.
    QTest::newRow("two different Content-Length")
        << Response::raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 4\r\n\r\n"
                         "hello")
        << 5 << Outcome::Failed << TextCheck::Empty << QString();
    QTest::newRow("the same Content-Length twice")
        << Response::raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n"
                         "hello")
        << 5 << Outcome::Page << TextCheck::Equal << u"hello"_s;
    // Answers in the 1xx range have a head but no body, so the client must go on reading heads
    // until the final status.
    QTest::newRow("interim answers skipped")
        << Response::raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n"
                         "\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
        << 5 << Outcome::Page << TextCheck::Equal << u"hello"_s;
    // Everything after the semicolon of a size line is skipped, even with a blank before it. The
    // chunks give 5 + 6 = 11 characters, and the trailer line after the zero chunk must not end up
    // in the text.
    QTest::newRow("chunked with extensions and trailers")
        << Response::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                         "5;name=value\r\nhello\r\n6 ; quoted=\"a b\"\r\n world\r\n0\r\n"
                         "X-Trailer: done\r\n\r\n")
        << 5 << Outcome::Page << TextCheck::Equal << u"hello world"_s;
    // With neither a length nor chunks, the close is the regular end of the body. The same close
    // is a failure in the short body row, where a length was announced.
    QTest::newRow("body ended by the close")
        << Response::raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p>until the end</p>")
        << 5 << Outcome::Page << TextCheck::Equal << u"<p>until the end</p>"_s;
    QTest::newRow("HTTP/1.0 answer") << Response::raw("HTTP/1.0 200 OK\r\n\r\nold server") << 5
                                     << Outcome::Page << TextCheck::Equal << u"old server"_s;
    // A 204 has no body whatever its head says, so the client must not wait for the 7 announced
    // bytes.
    QTest::newRow("204 has no body")
        << Response::raw("HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n") << 5
        << Outcome::Page << TextCheck::Empty << QString();
    QTest::newRow("no HTTP answer at all") << Response::raw("<html>no status line</html>") << 5
                                           << Outcome::Failed << TextCheck::Empty << QString();
    // 60 * 1024 = 61,440 bytes still fit under the 64 KiB limit together with the rest of the
    // head; the 100,000 of the next row do not.
    QTest::newRow("a redirect with a 60 KiB Location is followed")
        << Response::redirect("/target?pad=" + QByteArray(60 * 1024, 'p')) << 5 << Outcome::Page
        << TextCheck::Equal << u"<html>arrived</html>"_s;
    QTest::newRow("a redirect with a 100 KB Location fails at once")
        << Response::redirect("/target?pad=" + QByteArray(100 * 1000, 'p')) << 30 << Outcome::Failed
        << TextCheck::Empty << QString();
}

// Serves the row's answer at /fault, fetches it and checks the outcome first, because its message
// carries the client's error text. The /target route is set for every row, though only a followed
// redirect gets there.
void FetchFaultsTest::faults()
{
    QFETCH(Response, response);
    QFETCH(qint32, timeout);
    QFETCH(Outcome, outcome);
    QFETCH(TextCheck, check);
    QFETCH(QString, text);
    m_server.setRoute(u"/fault"_s, response);
    m_server.setRoute(u"/target"_s, Response::page("<html>arrived</html>"));

    // The fetch may take half of its time-out: 2500 ms for 5 seconds and 15 seconds for 30. This
    // shows that a failure was detected and not just waited out.
    QElapsedTimer clock;
    clock.start();
    const FetchResult result = fetch(u"/fault"_s, timeout);
    QVERIFY2(result.outcome == outcome, qPrintable(result.errorText));
    // Only a time-out may take the whole time.
    if (outcome != Outcome::TimedOut)
        QVERIFY2(clock.elapsed() < timeout * 1000 / 2,
                 qPrintable(QString::number(clock.elapsed())));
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
    // Without this check a fetch that failed before reaching the server would pass as a correct
    // failure. Redirect loops ask more than once, hence >= 1.
    QVERIFY(m_server.requestCount(u"/fault"_s) >= 1);
    // Whatever the fault, the client leaves nothing open behind it.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCount(), 0, WaitMarginMs);
}

// A chunked body that a closed connection cut off is no page: it announces no length, but its
// framing shows that it was not complete.
void FetchFaultsTest::brokenChunkedBody()
{
    const QByteArray body = "<html><body>" + QByteArray(200, 'x') + "</body></html>";
    m_server.setRoute(u"/chunked"_s, Response::failing(Fault::BrokenChunked, body));

    const FetchResult result = fetch(u"/chunked"_s, 5);
    QVERIFY2(result.outcome == Outcome::Failed, qPrintable(result.errorText));
    // The chunks received before the cut are dropped and not returned as a truncated page.
    QVERIFY(result.text.isEmpty());
}

// The rows surround the cap: a body of exactly the cap is complete, and one byte more makes it
// truncated.
void FetchFaultsTest::bodyCap_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("truncated");

    QTest::newRow("one byte under the cap") << WebFetch::BodyCap - 1 << false;
    QTest::newRow("exactly the cap") << WebFetch::BodyCap << false;
    QTest::newRow("one byte over the cap") << WebFetch::BodyCap + 1 << true;
    // The qint64 gives the value the type of the column; a plain int would not match it.
    QTest::newRow("300 MiB") << qint64(300) * 1024 * 1024 << true;
}

// A link to a huge file costs neither the memory nor the time of the whole transfer.
void FetchFaultsTest::bodyCap()
{
    QFETCH(qint64, size);
    QFETCH(bool, truncated);
    m_server.setRoute(u"/huge"_s, Response::huge(size));

    const FetchResult result = fetch(u"/huge"_s, 30);
    QVERIFY2(result.outcome == Outcome::Page, qPrintable(result.errorText));
    QCOMPARE(result.truncated, truncated);
    // std::min() needs both arguments to have one type, so BodyCap has to stay a qint64 like the
    // size column.
    QCOMPARE(result.text.size(), std::min(size, WebFetch::BodyCap)); // the body is ASCII
    QVERIFY(result.text.startsWith(u"<p>Velmora test body"_s));
    // The transfer was cut, not read to its end: the server never finished sending.
    if (truncated) {
        // Waits until the server has noticed the closed connection, because its byte count could
        // still grow before that.
        QTRY_COMPARE(m_server.openRequestCount(), 0);
        // The 32 MiB on top leave room for data sent but not yet read when the client stops. Only
        // the 300 MiB row can break this bound; one byte over the cap stays below it even when
        // sent in full.
        QVERIFY(m_server.bodyBytesSent() < WebFetch::BodyCap + 32 * 1024 * 1024);
    }
}

namespace {

// Letters that gzip shrinks only to about three fifths, so that the compressed body is large.
QByteArray poorlyCompressibleText(qint64 size)
{
    // The bytes may stay uninitialized because the loop writes all of them.
    QByteArray text(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &c : text) {
        // The unsigned product wraps at 32 bits by definition, which the generator relies on; with
        // a signed type the overflow would be undefined.
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the letter comes from
        // bit 16 upwards. The first state is 3554416254, shifted 54236, which leaves 0 modulo 26,
        // an 'a'.
        c = char('a' + (state >> 16) % 26);
    }
    return text;
}

} // namespace

void FetchFaultsTest::compressedBodyCap_data()
{
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<int>("level");
    QTest::addColumn<qint64>("minimumCompressedSize");
    QTest::addColumn<bool>("truncated");

    // 20 MiB are 20,971,520 letters, and three fifths of that exceed 12,000,000 bytes. So the
    // compressed body alone is larger than the cap, and a cap on received bytes would give less
    // text.
    QTest::newRow("12 MB of gzip, judged by its first 8 MiB")
        << poorlyCompressibleText(20 * 1024 * 1024) << 1 << qint64(12'000'000) << true;
    // A bomb: 64 KiB on the wire, 256 MiB decoded; the cap stops it at 8 MiB.
    QTest::newRow("gzip bomb") << QByteArray(256 * 1024 * 1024, ' ') << 9 << qint64(0) << true;
    // The cap is reached just as the stream ends, so nothing may be reported as cut off.
    QTest::newRow("exactly the cap, compressed")
        << poorlyCompressibleText(WebFetch::BodyCap) << 1 << qint64(0) << false;
}

// The cap counts decoded bytes: a compressed page is judged by its first 8 MiB of text whatever
// its compressed size, and decoding never holds more than that.
void FetchFaultsTest::compressedBodyCap()
{
    QFETCH(QByteArray, decoded);
    QFETCH(int, level);
    QFETCH(qint64, minimumCompressedSize);
    QFETCH(bool, truncated);
    const QByteArray compressed = HttpServer::gzip(decoded, level);
    // Checks the test's own premise: if the text shrank further than expected, the first row would
    // no longer have a large compressed body.
    QVERIFY(compressed.size() >= minimumCompressedSize);
    // The declared charset makes one character of each byte, so sizes in characters and in bytes
    // can be compared.
    m_server.setRoute(u"/gzip"_s, Response::gzipData(compressed, "text/html; charset=us-ascii"));
    const QByteArray expected = decoded.left(WebFetch::BodyCap);
    decoded.clear();

    const FetchResult result = fetch(u"/gzip"_s, 30);
    QVERIFY2(result.outcome == Outcome::Page, qPrintable(result.errorText));
    QCOMPARE(result.truncated, truncated);
    QCOMPARE(result.text.size(), expected.size());
    // Compares in place with the Latin-1 bytes, without building a second QString of 8 MiB. The
    // sizes come first, so a wrong length is reported with its numbers.
    QVERIFY(result.text == QLatin1StringView(expected));
}

// Creates a QCoreApplication, because the network code and the waiting in fetch() need an event
// loop, but no GUI.
QTEST_GUILESS_MAIN(FetchFaultsTest)
#include "tst_fetch_faults.moc"
