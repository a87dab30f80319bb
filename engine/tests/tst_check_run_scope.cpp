// What a check run examines beyond the designed "http://" links, and what it counts: the
// summary of every run, https links, the HTTP status, local files and excluded addresses.

#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"
#include "engine/windowless_view.h"
#include "testsupport/http_server.h"

#include <QDir>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;
using Velmora::TestSupport::HttpServer;

namespace {

// The dead rows as the run hands them over: "TAG | REASON".
class RowView final : public WindowlessView {
public:
    RowView()
        : WindowlessView(QString())
    {}
    QStringList rows;
    // The "?" marks a row that came without a reason. The tests expect a reason in each row, so a
    // run that used this overload would fail them.
    void appendDeadRow(const QString &tag) override { rows.append(tag + u" | ?"_s); }
    void appendDeadRow(const QString &tag, const QString &reason) override
    {
        rows.append(tag + u" | "_s + reason);
    }
};

// The order of the fields is that of the values in the data rows and in both countsOf() functions.
// A new field has to go into the same place in all of them.
struct Counts {
    qint64 anchors, examined, dead, https, other, relative, gif, noAddress, excluded;
};

// Turns a summary into a plain list, so that QCOMPARE can compare it with the expected Counts and
// name the index that differs.
QList<qint64> countsOf(const RunSummary &summary)
{
    return {summary.anchors,
            summary.examined,
            summary.dead,
            summary.notExamined(SkipCause::Https),
            summary.notExamined(SkipCause::OtherScheme),
            summary.notExamined(SkipCause::Relative),
            summary.notExamined(SkipCause::Gif),
            summary.notExamined(SkipCause::NoAddress),
            summary.notExamined(SkipCause::Excluded)};
}

QList<qint64> countsOf(const Counts &c)
{
    return {c.anchors,  c.examined, c.dead,      c.https,   c.other,
            c.relative, c.gif,      c.noAddress, c.excluded};
}

} // namespace

// Lets Counts travel through the columns of a test table, which store their values by meta type.
Q_DECLARE_METATYPE(Counts)

class CheckRunScopeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void summaryCountsEveryCause_data();
    void summaryCountsEveryCause();
    void defaultRunIsTheDesignedOne();
    void httpsLinks_data();
    void httpsLinks();
    void httpStatus_data();
    void httpStatus();
    void localFiles();
    void excludedAddressesAreNotFetched();

private:
    // Writes `html` ({http} and {https} stand for the two servers' base URLs) as site/page.html
    // and checks it with `scope` to the end.
    QList<AnchorReport> check(QString html, CheckScope scope = {});

    QTemporaryDir m_dir;
    // The process-wide TLS defaults from before the test certificate was trusted. cleanup() puts
    // them back, and httpsLinks() uses them to take the trust away.
    QSslConfiguration m_systemTls;
    // Both servers live as long as the test object, so the routes from initTestCase() serve every
    // test and just the statistics are reset in between.
    HttpServer m_server;
    HttpServer m_tls;
    std::unique_ptr<HtmlDocument> m_document;
    std::unique_ptr<WebFetch> m_inet;
    std::unique_ptr<RowView> m_view;
    std::unique_ptr<CheckRun> m_run;
};

void CheckRunScopeTest::initTestCase()
{
    // Has to be saved here, before the first init() adds the test certificate to the defaults.
    m_systemTls = QSslConfiguration::defaultConfiguration();
    QVERIFY(m_server.listen());
    QVERIFY(m_tls.listenTls());
    QVERIFY(m_tls.listenTls(QHostAddress(u"127.0.0.2"_s))); // the certificate does not name it
    // Both servers get the same pages, so an http and an https link to one path differ in nothing
    // but the scheme. "/dead" answers with status 200 and is dead by its phrase alone.
    for (HttpServer *server : {&m_server, &m_tls}) {
        server->setRoute(u"/alive"_s, HttpServer::Response::page("<p>welcome</p>"));
        server->setRoute(u"/dead"_s, HttpServer::Response::page("We can't find your page"));
    }
    QVERIFY(QDir().mkpath(m_dir.filePath(u"site/sub"_s)));
    // Opening for writing creates the file, and the temporary QFile closes it at once. It stays
    // empty, and a local link to it still counts as alive, unlike an empty page from a server.
    QFile(m_dir.filePath(u"site/sub/here.html"_s)).open(QIODevice::WriteOnly);
}

void CheckRunScopeTest::init()
{
    m_server.resetStatistics();
    m_tls.resetStatistics();
    // Every test starts with the certificate trusted. Those that need the opposite restore the old
    // defaults before they start the run.
    HttpServer::trustTlsCertificate();
    m_document = std::make_unique<HtmlDocument>();
    m_inet = std::make_unique<WebFetch>();
    m_inet->setRequestTimeout(5);
    m_view = std::make_unique<RowView>();
    m_run = std::make_unique<CheckRun>(*m_document, *m_inet, *m_view);
}

void CheckRunScopeTest::cleanup()
{
    // The run goes first because the next init() replaces the document, fetcher and view it was
    // built on before it makes a new run.
    m_run.reset();
    QSslConfiguration::setDefaultConfiguration(m_systemTls);
}

// Fills in the server addresses, writes and loads the page, runs the check to its end and returns
// the reports in the order they came. Errors only warn, since QVERIFY cannot be used in a function
// that returns a value, and the caller's comparisons then fail.
QList<AnchorReport> CheckRunScopeTest::check(QString html, CheckScope scope)
{
    // The base URL ends with a slash, so "{http}alive" becomes the address of the route "/alive".
    html.replace(u"{http}"_s, m_server.urlFor(QString()));
    html.replace(u"{https}"_s, m_tls.urlFor(QString()));
    const QString path = m_dir.filePath(u"site/page.html"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(html.toUtf8()) < 0) {
        qWarning("cannot write the page");
    }
    file.close();
    if (!m_document->load(path)) {
        qWarning("cannot load the page");
    }
    // Unless a test chose a folder, relative links are looked up in site, where the page itself
    // lies.
    if (scope.localFolder.isEmpty()) {
        scope.localFolder = m_dir.filePath(u"site"_s);
    }
    m_run->setScope(scope);
    QList<AnchorReport> reports;
    connect(m_run.get(), &CheckRun::anchorExamined, this,
            [&reports](const AnchorReport &report) { reports.append(report); });
    QSignalSpy finished(m_run.get(), &CheckRun::finished);
    m_run->start();
    // The run may finish inside start(). The spy then already holds the signal, and waiting for
    // another would take the full 20 seconds.
    if (finished.isEmpty() && !finished.wait(20000)) {
        qWarning("the run did not finish");
    }
    // The connected lambda refers to the local `reports`, while the run outlives this call, so the
    // connection must end here.
    m_run->disconnect(this);
    return reports;
}

void CheckRunScopeTest::summaryCountsEveryCause_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("everything"); // https links, status and local files on
    QTest::addColumn<Counts>("counts");

    // One anchor of each kind; the unfinished anchor start at the end is no anchor.
    const QString eachKind =
        u"<a href=\"{http}alive\"><a href=\"{http}dead\"><a href=\"{https}alive\">"
        "<a href=\"mailto:a@example.org\"><a href='javascript:void(0)'><a href=\"//cdn/x.js\">"
        "<a href=\"sub/here.html\"><a href=\"sub/gone.html\"><a href=\"#top\">"
        "<a href=\"{http}i.gif\"><a href=\"\"><a href=><a href=\"{http}"_s;
    // 12 anchors = 2 examined + 1 https + 3 other + 3 relative + 1 gif + 2 without address.
    // "Other" holds mailto, javascript and the address that begins with "//"; "#top" counts as
    // relative.
    QTest::newRow("one of each, the designed check")
        << eachKind << false << Counts{12, 2, 1, 1, 3, 3, 1, 2, 0};
    // The https link and the three relative ones are now examined too: 2 + 1 + 3 = 6. The missing
    // local file is the second dead one, while gif, other schemes and empty addresses stay out.
    QTest::newRow("one of each, everything examined")
        << eachKind << true << Counts{12, 6, 2, 0, 3, 0, 1, 2, 0};
    QTest::newRow("no anchors") << u"<p>none</p>"_s << false << Counts{0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Neither start is followed by a closing bracket, so there is no anchor to count, not even a
    // skipped one.
    QTest::newRow("only unfinished anchor starts")
        << u"<a href=\"x\" <a href=\"y"_s << false << Counts{0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The page is judged once per anchor, so counts are of links in the document and not of
    // different addresses.
    QTest::newRow("a repeated dead link counts every time")
        << u"<a href=\"{http}dead\"><a href=\"{http}dead\"><a href=\"{http}dead\">"_s << false
        << Counts{3, 3, 3, 0, 0, 0, 0, 0, 0};
}

void CheckRunScopeTest::summaryCountsEveryCause()
{
    QFETCH(QString, html);
    QFETCH(bool, everything);
    QFETCH(Counts, counts);
    CheckScope scope;
    scope.httpsLinks = scope.httpStatus = scope.localFiles = everything;
    check(html, scope);
    QCOMPARE(countsOf(m_run->summary()), countsOf(counts));
    // Without a cause, notExamined() gives the sum over all causes. In the first row that is 12 -
    // 2 = 10.
    QCOMPARE(m_run->summary().notExamined(), counts.anchors - counts.examined);
}

// With every option off the run fetches, lists and reports exactly what the designed rules give.
void CheckRunScopeTest::defaultRunIsTheDesignedOne()
{
    const QList<AnchorReport> reports =
        check(u"<a href=\"{http}dead\"><a href=\"{https}dead\"><a href=\"sub/gone.html\">"
              "<a href=\"mailto:x\"><a href=\"{http}i.gif\"><a href=\"{https}a/?u={http}alive\">"
              "<a href=\"{http}alive\"><a href=\"{http}nothing-here\">"_s);
    QStringList seen;
    for (const AnchorReport &report : reports) {
        seen.append(u"%1 %2 %3 %4"_s.arg(report.reason, report.url)
                        .arg(report.dead)
                        .arg(report.httpStatus));
    }
    const QString http = m_server.urlFor(QString());
    QCOMPARE(seen,
             (QStringList{u"phrase 16 %1dead 1 200"_s.arg(http), u"skipped: no http://  0 0"_s,
                          u"skipped: no http://  0 0"_s, u"skipped: no http://  0 0"_s,
                          u"skipped: .gif %1i.gif 0 0"_s.arg(http),
                          u"alive %1alive 0 200"_s.arg(http), u"alive %1alive 0 200"_s.arg(http),
                          // The server's own "Not Found" page has no phrase of the list.
                          u"alive %1nothing-here 0 404"_s.arg(http)}));
    QCOMPARE(m_view->rows, (QStringList{u"<a href=\"%1dead\"> | phrase 16"_s.arg(http)}));
    QCOMPARE(m_tls.requestCount(), 0);
    // Four anchors were examined, but two of them lead to "/alive" and share one request.
    QCOMPARE(m_server.requestCount(), 3);
    QCOMPARE(m_run->linkCount(), qint64(8));
    QCOMPARE(m_run->summary().anchors, qint64(8));
}

void CheckRunScopeTest::httpsLinks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("otherHost"); // 127.0.0.2, which the certificate does not name
    QTest::addColumn<bool>("dead");
    QTest::addColumn<QString>("reason"); // the start of it
    QTest::newRow("alive") << u"/alive"_s << true << false << false << u"alive"_s;
    QTest::newRow("a phrase") << u"/dead"_s << true << false << true << u"phrase 16"_s;
    QTest::newRow("self-signed, not trusted")
        << u"/alive"_s << false << false << true
        << u"empty (failed: TLS handshake failed: The certificate is self-signed"_s;
    QTest::newRow("a certificate for other names")
        << u"/alive"_s << true << true << true
        << u"empty (failed: TLS handshake failed: The host name did not match"_s;
}

void CheckRunScopeTest::httpsLinks()
{
    QFETCH(QString, path);
    QFETCH(bool, trusted);
    QFETCH(bool, otherHost);
    QFETCH(bool, dead);
    QFETCH(QString, reason);
    if (!trusted) {
        // Without the trust from init() the self-signed certificate is refused. This has to happen
        // before check() starts the run.
        QSslConfiguration::setDefaultConfiguration(m_systemTls);
    }
    const QString url =
        otherHost ? m_tls.urlFor(QHostAddress(u"127.0.0.2"_s), path) : m_tls.urlFor(path);
    CheckScope scope;
    scope.httpsLinks = true;
    // The title attribute makes sure that the address ends at its own closing quote, as the
    // comparison with `url` below shows.
    const QList<AnchorReport> reports = check(u"<a href=\"%1\" title=\"x\">"_s.arg(url), scope);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().url, url);
    // A failed TLS handshake still counts as probed: the link was tried, and it is dead for that
    // reason.
    QVERIFY(reports.first().probed);
    QCOMPARE(reports.first().dead, dead);
    QVERIFY2(reports.first().reason.startsWith(reason), qPrintable(reports.first().reason));
    QCOMPARE(m_view->rows.size(), dead ? 1 : 0);
    // When the handshake fails, no HTTP request is ever sent, so the server counts none although a
    // connection was attempted.
    QCOMPARE(m_tls.requestCount(), trusted && !otherHost ? 1 : 0);
}

void CheckRunScopeTest::httpStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("consulted");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<QString>("reason");
    QTest::newRow("404, not consulted")
        << 404 << QByteArray("Not here") << false << false << u"alive"_s;
    QTest::newRow("404") << 404 << QByteArray("Not here") << true << true << u"HTTP 404"_s;
    // A status that means dead is named before any phrase: the body alone would have given "phrase
    // 16".
    QTest::newRow("404 with a phrase")
        << 404 << QByteArray("We can't find your page") << true << true << u"HTTP 404"_s;
    QTest::newRow("410") << 410 << QByteArray("Gone") << true << true << u"HTTP 410"_s;
    QTest::newRow("500") << 500 << QByteArray("Oops") << true << true << u"HTTP 500"_s;
    QTest::newRow("503") << 503 << QByteArray("Busy") << true << true << u"HTTP 503"_s;
    // 401, 403 and 429 do not make a link dead by themselves, but the status is given as the
    // reason in place of "alive".
    QTest::newRow("401: a login") << 401 << QByteArray("Log in") << true << false << u"HTTP 401"_s;
    QTest::newRow("403: a bot wall")
        << 403 << QByteArray("No robots") << true << false << u"HTTP 403"_s;
    QTest::newRow("429: a rate limit")
        << 429 << QByteArray("Slow down") << true << false << u"HTTP 429"_s;
    // For these statuses the body is still judged, and a phrase or an empty page wins over the
    // status.
    QTest::newRow("403 with a phrase is still dead")
        << 403 << QByteArray("The requested file does not exist") << true << true << u"phrase 9"_s;
    QTest::newRow("403, empty, is still dead") << 403 << QByteArray() << true << true << u"empty"_s;
    QTest::newRow("200") << 200 << QByteArray("fine") << true << false << u"alive"_s;
}

void CheckRunScopeTest::httpStatus()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, consulted);
    QFETCH(bool, dead);
    QFETCH(QString, reason);
    // The server is shared by all rows, so each one replaces the route of the row before.
    m_server.setRoute(u"/status"_s, HttpServer::Response::withStatus(status, body));
    CheckScope scope;
    scope.httpStatus = consulted;
    const QList<AnchorReport> reports = check(u"<a href=\"{http}status\">"_s, scope);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().dead, dead);
    QCOMPARE(reports.first().reason, reason);
    QCOMPARE(reports.first().httpStatus, status);
}

void CheckRunScopeTest::localFiles()
{
    CheckScope scope;
    scope.localFiles = true;
    // The fragment is left out when the file is looked up but stays in the reported address.
    // "../site/page.html" leads back to the page itself. "%00" encodes a NUL character, and that
    // link must be dead even though the part before it, "sub", exists.
    const QList<AnchorReport> reports = check(
        u"<a href=\"sub/here.html#x\"><a href=\"sub/gone.html\"><a href=\"../site/page.html\">"
        "<a href=\"sub%00/here.html\"><a href=\"{http}alive\">"_s,
        scope);
    QStringList seen;
    for (const AnchorReport &report : reports) {
        // No arg(): the addresses hold percent signs.
        seen.append(report.url + u' ' + report.reason + u' ' + QString::number(report.dead));
    }
    QCOMPARE(seen,
             (QStringList{u"sub/here.html#x alive 0"_s, u"sub/gone.html no such file 1"_s,
                          u"../site/page.html alive 0"_s, u"sub%00/here.html no such file 1"_s,
                          m_server.urlFor(u"/alive"_s) + u" alive 0"_s}));
    QCOMPARE(m_view->rows, (QStringList{u"<a href=\"sub/gone.html\"> | no such file"_s,
                                        u"<a href=\"sub%00/here.html\"> | no such file"_s}));
    QCOMPARE(m_server.requestCount(), 1); // only the http link went to the network
}

void CheckRunScopeTest::excludedAddressesAreNotFetched()
{
    CheckScope scope;
    scope.httpsLinks = true;
    scope.localFiles = true;
    // The first pattern matches on both servers. The second is tied to the start, so it matches
    // only if relative addresses are tested as they stand in the page and not as full paths.
    scope.excluded = {QRegularExpression(u"/dead"_s), QRegularExpression(u"^sub/"_s)};
    const QList<AnchorReport> reports =
        check(u"<a href=\"{http}dead\"><a href=\"{https}dead\"><a href=\"sub/gone.html\">"
              "<a href=\"{http}alive\">"_s,
              scope);
    QStringList reasons;
    for (const AnchorReport &report : reports) {
        reasons.append(report.reason);
    }
    QCOMPARE(reasons, (QStringList{u"excluded"_s, u"excluded"_s, u"excluded"_s, u"alive"_s}));
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.lastRequest().path, "/alive"_ba);
    QCOMPARE(m_tls.requestCount(), 0);
    // All three would be dead if they were examined. Excluded links give no row and are counted
    // under their own cause.
    QCOMPARE(m_view->rows, QStringList());
    QCOMPARE(m_run->summary().notExamined(SkipCause::Excluded), qint64(3));
}

QTEST_GUILESS_MAIN(CheckRunScopeTest)
#include "tst_check_run_scope.moc"
