/*
 * Drives CheckRun against an HTTP server inside the test process, with HTML pages written to a
 * temporary folder, and compares everything the run does to its window with what is expected. A
 * test writes a page, which also loads the document and sets the path box, queues its answers in
 * the recording view, builds a local CheckRun on document, fetcher and view, and starts it. The
 * server counts requests, so tests can tell what was fetched as well as what was shown. Server,
 * document, fetcher and view are made anew before each test function and data row, while the
 * folder and its files stay for the whole program. Answers, routes and the number of parallel
 * fetches have to be set before the run starts.
 */
#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"
#include "testsupport/http_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;
using Velmora::TestSupport::HttpServer;

namespace {

// Records everything the run does to its window, as one readable list of events.
class RecordingView final : public CheckRunView {
public:
    // Handed out as the text of the path box. It has to name the loaded file, unless a test wants
    // the finish of the run to find another one.
    QString path;
    bool rereads = true;
    QList<bool> answers; // for the questions, in order; a missing answer is No
    std::function<void()> onQuestion;
    // Questions, messages and cues share one list, so a test can compare their order among each
    // other and not just their presence.
    QStringList events;
    QStringList rows;
    QStringList textlinks;
    // Keeps every step of the progress, where `value` holds just the latest, so two runs can be
    // compared step by step.
    QList<qint64> progressValues;
    // Starts at -1 so that a maximum that was never set differs from one set to 0.
    qint64 maximum = -1;
    qint64 value = 0;
    bool busy = false;
    bool viewVisible = true;
    bool viewEnabled = true;
    int listShown = 0;

    bool confirm(const QString &question) override
    {
        events.append(u"ask "_s + question);
        // The hook runs before the answer is taken, so it can still change `answers` for this very
        // question. Calling an empty std::function would throw, hence the test.
        if (onQuestion) {
            onQuestion();
        }
        // The check for an empty list comes first because takeFirst() must not be called on one.
        // With `answers` = {true}, the first question gets Yes and all later ones No.
        return !answers.isEmpty() && answers.takeFirst();
    }
    void tell(const QString &message) override { events.append(u"tell "_s + message); }
    // Cues are recorded by their number, so the expected "cue 0" to "cue 3" depend on the order of
    // the values in RunCue.
    void playCue(RunCue cue) override { events.append(u"cue %1"_s.arg(int(cue))); }
    void enterBusyState() override { busy = true; }
    void enterIdleState() override { busy = false; }
    void setNormalPointer() override {}
    void setFileViewEnabled(bool enabled) override { viewEnabled = enabled; }
    void setFileViewVisible(bool visible) override { viewVisible = visible; }
    void setTextlink(const QString &text) override { textlinks.append(text); }
    void selectInTextlink(qsizetype, qsizetype) override {}
    void setStatus(const QString &) override {}
    void setProgressMaximum(qint64 max) override { maximum = max; }
    void setProgressValue(qint64 v) override
    {
        value = v;
        progressValues.append(v);
    }
    void appendDeadRow(const QString &tag) override { rows.append(tag); }
    void showDeadList() override { ++listShown; }
    QString pathBoxText() override { return path; }
    void documentReloaded() override {}
    bool rereadsFileAtFinish() override { return rereads; }

    // filter() keeps every event that contains the text, not just those that begin with it, so a
    // question or message with "cue " in it would show up here too.
    QStringList cues() const { return events.filter(u"cue "_s); }
};

// Has the "ask " prefix that confirm() puts before each question, so it equals the whole recorded
// event, line break included.
const QString Confirm = u"ask 調査にはインターネットに接続する必要があります\r\n続けますか？"_s;

} // namespace

class CheckRunTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void answeringNoScansNothing();
    void fileWithoutAnchors();
    void deadRowsComeInDocumentOrder();
    void japanesePhrasesInJapaneseEncodings_data();
    void japanesePhrasesInJapaneseEncodings();
    void secondRunFindsTheSameAnchors();
    void finishKeepsTheCheckedBytes_data();
    void finishKeepsTheCheckedBytes();
    void abortDuringAFetch();
    void abortWhileFetchesAheadAreInFlight();
    void lookingAheadShowsTheSameAsOneAtATime();
    void repeatedUrlIsFetchedOnce();
    void perHostLimitHolds();
    void hangingLinksHoldUpNoOthers_data();
    void hangingLinksHoldUpNoOthers();
    void manyAnchorsBeyondSixteenBits();

private:
    void writeFile(const QString &name, const QByteArray &bytes);
    QString pagesFile(const QStringList &paths, const QString &extra = QString());
    QString linksFile(const QStringList &urls, const QString &extra = QString());
    void runToEnd(CheckRun &run);

    // Outlives the single tests: a page.html from one test, or the FIFO that replaced it, is still
    // there when the next one writes its page.
    QTemporaryDir m_dir;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<HtmlDocument> m_document;
    std::unique_ptr<WebFetch> m_inet;
    std::unique_ptr<RecordingView> m_view;
};

// Qt Test calls this before every test function and again before each row of a data-driven one, so
// request counts and recorded events start from nothing each time.
void CheckRunTest::init()
{
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    m_server->setRoute(u"/alive"_s, HttpServer::Response::page("<html>welcome</html>"));
    m_server->setRoute(u"/dead"_s, HttpServer::Response::withStatus(
                                       404, "<h1>The page you requested was not found</h1>"));
    m_server->setRoute(u"/empty"_s, HttpServer::Response::page(""));
    // Has the status of "/dead" but none of the phrases. The default run calls it alive, which
    // shows that the text of the page decides and not the 404.
    m_server->setRoute(u"/plain404"_s, HttpServer::Response::withStatus(404, "<h1>Not here</h1>"));
    m_document = std::make_unique<HtmlDocument>();
    m_inet = std::make_unique<WebFetch>();
    m_inet->setRequestTimeout(5);
    m_view = std::make_unique<RecordingView>();
}

void CheckRunTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile::remove(m_dir.filePath(name)); // it may be a FIFO, which would not open without a reader
    QFile file(m_dir.filePath(name));
    // A failing QVERIFY leaves just this function. The calling test goes on, with the failure
    // already recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Takes paths on the test's own server, turns them into full URLs and leaves the rest to
// linksFile(), whose HTML it returns.
QString CheckRunTest::pagesFile(const QStringList &paths, const QString &extra)
{
    QStringList urls;
    for (const QString &path : paths) {
        urls.append(m_server->urlFor(path));
    }
    return linksFile(urls, extra);
}

// Writes one anchor per URL in the given order, then points the view's path box at the file and
// loads it into the document, so a run can start right after. The returned text lets tests look up
// tag positions and compare bytes.
QString CheckRunTest::linksFile(const QStringList &urls, const QString &extra)
{
    QString html = u"<html><body>\n"_s;
    for (const QString &url : urls) {
        // The arg() with two values fills both places in one pass, so a percent sign in the URL is
        // not taken for a place. The link text is the path without its query: "/slow?n=3" shows as
        // "/slow".
        html += u"<a href=\"%1\">%2</a>\n"_s.arg(url, QUrl(url).path());
    }
    // `extra` comes after the listed links, so its anchors are the last ones in document order.
    html += extra + u"</body></html>\n"_s;
    writeFile(u"page.html"_s, html.toUtf8());
    const QString path = m_dir.filePath(u"page.html"_s);
    m_view->path = path;
    // QVERIFY returns without a value and so cannot stand in a function that returns a QString. A
    // failed load just warns, and the comparisons of the test then fail.
    if (!m_document->load(path)) {
        qWarning("fixture not loaded");
    }
    return html;
}

// Starts the run and returns once it has finished, or fails the test after 20 seconds. It can be
// called again on the same run.
void CheckRunTest::runToEnd(CheckRun &run)
{
    // The spy is set up before start(), so that a `finished` sent early is not lost.
    QSignalSpy finished(&run, &CheckRun::finished);
    run.start();
    // A run can be over when start() returns, as after a No. Waiting then would look for a further
    // signal, time out and fail the test.
    if (run.isRunning()) {
        QVERIFY(finished.wait(20000));
    }
}

// `answers` stays empty, so the question is answered No. The question must then be the only event,
// without a cue or message, and no request may reach the server. The file view ends up disabled
// all the same.
void CheckRunTest::answeringNoScansNothing()
{
    pagesFile({u"/dead"_s});
    CheckRun run(*m_document, *m_inet, *m_view);
    run.start();
    QCOMPARE(m_view->events, QStringList{Confirm});
    QVERIFY(!run.isRunning());
    QCOMPARE(m_view->value, qint64(0));
    QVERIFY(!m_view->viewEnabled);
    QCOMPARE(m_server->requestCount(), 0);
}

void CheckRunTest::fileWithoutAnchors()
{
    // The two spaces between "a" and "href" matter: such a tag does not count as an anchor, so the
    // file has none.
    writeFile(u"none.html"_s, "<p>no links <a  href=\"http://x/\"></p>");
    m_view->path = m_dir.filePath(u"none.html"_s);
    QVERIFY(m_document->load(m_view->path));
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    runToEnd(run);
    const QStringList expected{Confirm, u"cue 0"_s, u"tell このファイルにはリンクがありません"_s};
    QCOMPARE(m_view->events, expected);
    QVERIFY(!m_view->busy);
    QVERIFY(m_view->viewVisible);
    QCOMPARE(m_view->listShown, 0);
}

void CheckRunTest::deadRowsComeInDocumentOrder()
{
    // Eight anchors: six to the server, then a relative one that is skipped and one to a port
    // where the connection is expected to fail. "/dead" stands there twice to cover a repeated
    // address.
    const QString html = pagesFile(
        {u"/alive"_s, u"/dead"_s, u"/empty"_s, u"/plain404"_s, u"/missing-phrase"_s, u"/dead"_s},
        u"<a href=\"relative.html\">r</a><a href=\"http://127.0.0.1:1/refused\">x</a>"_s);
    m_server->setRoute(u"/missing-phrase"_s,
                       HttpServer::Response::withStatus(404, "Maybe you should try searching"));
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    QList<AnchorReport> reports;
    connect(&run, &CheckRun::anchorExamined, this,
            [&reports](const AnchorReport &report) { reports.append(report); });
    runToEnd(run);

    const auto tag = [this](const QString &path) {
        return u"<a href=\"%1\">"_s.arg(m_server->urlFor(path));
    };
    // Five rows of eight anchors. "/plain404" is not among them, as its page has no phrase, and
    // neither is the skipped relative link.
    const QStringList expected{tag(u"/dead"_s), tag(u"/empty"_s), tag(u"/missing-phrase"_s),
                               tag(u"/dead"_s), u"<a href=\"http://127.0.0.1:1/refused\">"_s};
    QCOMPARE(m_view->rows, expected);
    // Each cue comes once although there are five dead rows, so cues are not repeated per row.
    QCOMPARE(m_view->cues(), (QStringList{u"cue 0"_s, u"cue 1"_s, u"cue 2"_s, u"cue 3"_s}));
    // Progress counts every anchor, the skipped one included: 6 + 2 = 8.
    QCOMPARE(m_view->maximum, qint64(8));
    QCOMPARE(m_view->value, qint64(8));
    QCOMPARE(m_view->listShown, 1);
    QVERIFY(m_view->viewVisible);
    QVERIFY(!m_view->viewEnabled);
    QVERIFY(!m_view->busy);
    QCOMPARE(m_view->textlinks.last(), QString());
    QCOMPARE(m_document->html.text(), m_document->file().text);

    // The second "/dead" is not fetched again, and keeps the first one's status.
    const QList<std::pair<QString, int>> verdicts{{u"alive"_s, 200},
                                                  {u"phrase 2"_s, 404},
                                                  {u"empty"_s, 200},
                                                  {u"alive"_s, 404},
                                                  {u"phrase 11"_s, 404},
                                                  {u"phrase 2"_s, 404},
                                                  {u"skipped: no http://"_s, 0},
                                                  {u"empty (failed: "_s, 0}};
    QCOMPARE(reports.size(), verdicts.size());
    qsizetype tagPosition = -1;
    // The reason is compared by its start, as the text after "failed: " depends on the network
    // error. Status 0 stands with the two links that got no HTTP answer, the skipped and the
    // refused one.
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const AnchorReport &report = reports.at(i);
        QVERIFY2(report.reason.startsWith(verdicts.at(i).first), qPrintable(report.reason));
        QCOMPARE(report.httpStatus, verdicts.at(i).second);
        // Searching from one past the last hit gives the second "/dead" its own position and not
        // that of the first. The initial -1 makes the first search begin at 0.
        tagPosition = html.indexOf(report.tag, tagPosition + 1);
        QCOMPARE(report.tagPosition, tagPosition);
    }
}

void CheckRunTest::japanesePhrasesInJapaneseEncodings_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("dead");
    // "お問い合わせのファイルが見つかりません" in each encoding.
    const QByteArray shiftJis("\x82\xa8\x96\xe2\x82\xa2\x8d\x87\x82\xed\x82\xb9\x82\xcc"
                              "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2"
                              "\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
    QTest::newRow("Shift_JIS") << QByteArray("text/html; charset=Shift_JIS") << shiftJis << true;
    QTest::newRow("EUC-JP") << QByteArray("text/html; charset=EUC-JP")
                            << QByteArray("\xa4\xaa\xcc\xe4\xa4\xa4\xb9\xe7\xa4\xef\xa4\xbb\xa4\xce"
                                          "\xa5\xd5\xa5\xa1\xa5\xa4\xa5\xeb\xa4\xac\xb8\xab\xa4\xc4"
                                          "\xa4\xab\xa4\xea\xa4\xde\xa4\xbb\xa4\xf3")
                            << true;
    // Large pages are decoded and judged on another thread: the phrase at their very end counts.
    const QByteArray filler = QByteArray("\x93\xfa\x96\x7b\x8c\xea").repeated(64 * 1024);
    // The filler is 6 bytes repeated 65536 times, so the phrase begins at byte 393216. Judging
    // just the beginning of the page would miss it.
    QTest::newRow("large Shift_JIS page, phrase at the end")
        << QByteArray("text/html; charset=Shift_JIS") << filler + shiftJis << true;
    // The same filler alone must be alive, so the row above is dead for its phrase and not for its
    // size.
    QTest::newRow("large Shift_JIS page without a phrase")
        << QByteArray("text/html; charset=Shift_JIS") << filler << false;
}

void CheckRunTest::japanesePhrasesInJapaneseEncodings()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, dead);
    m_server->setRoute(u"/jp"_s, HttpServer::Response::page(body, contentType));
    // The alive page behind it shows that the run goes on after the Japanese page and lists
    // nothing else.
    pagesFile({u"/jp"_s, u"/alive"_s});
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    runToEnd(run);
    const QString tag = u"<a href=\"%1\">"_s.arg(m_server->urlFor(u"/jp"_s));
    QCOMPARE(m_view->rows, dead ? QStringList{tag} : QStringList{});
}

void CheckRunTest::secondRunFindsTheSameAnchors()
{
    pagesFile({u"/dead"_s, u"/alive"_s});
    // Each run asks its question again, so two runs need two answers.
    m_view->answers = {true, true};
    CheckRun run(*m_document, *m_inet, *m_view);
    runToEnd(run);
    runToEnd(run);
    // The view is not emptied between the runs, so the one dead link appears once per run.
    QCOMPARE(m_view->rows.size(), 2);
    QCOMPARE(m_view->rows.at(0), m_view->rows.at(1));
    QCOMPARE(m_view->listShown, 2);
}

void CheckRunTest::finishKeepsTheCheckedBytes_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens to the file while its links are fetched
    QTest::addColumn<bool>("rereads");
    QTest::addColumn<QString>("notice"); // the start of what the window is told, or nothing
    const QString changed = u"ファイルの内容が調査したときと変わっています。"_s;
    const QString unreadable = u"ファイルを読み込み直せませんでした。"_s;
    QTest::newRow("unchanged") << u"nothing"_s << true << QString();
    QTest::newRow("rewritten") << u"rewrite"_s << true << changed;
    // A comparison of file sizes alone would not notice this change.
    QTest::newRow("rewritten, same size") << u"same size"_s << true << changed;
    QTest::newRow("grown") << u"append"_s << true << changed;
    QTest::newRow("removed") << u"remove"_s << true << unreadable;
    QTest::newRow("path box edited to another file") << u"edit path"_s << true << changed;
    // Opening a FIFO for reading normally blocks until somebody writes to it. The run has to
    // report the file as unreadable and must not hang at its finish.
    QTest::newRow("replaced by a FIFO") << u"fifo"_s << true << unreadable;
    // The file changes here too, but a view whose rereadsFileAtFinish() is false must get no
    // notice.
    QTest::newRow("view that read its file once") << u"rewrite"_s << false << QString();
}

void CheckRunTest::finishKeepsTheCheckedBytes()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, rereads);
    QFETCH(QString, notice);
    const QString html = pagesFile({u"/dead"_s, u"/alive"_s});
    const QString path = m_view->path;
    m_view->rereads = rereads;
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    QObject::connect(m_server.get(), &HttpServer::requestReceived, this, [&] {
        // Changes the file once, at the first request. By then the document is loaded and the run
        // has begun, but its finish is still to come.
        if (m_server->requestCount() != 1) {
            return;
        }
        if (meanwhile == u"rewrite") {
            writeFile(u"page.html"_s, "<p>new</p>");
        } else if (meanwhile == u"same size") {
            writeFile(u"page.html"_s, QByteArray(html.toUtf8().size(), 'x'));
        } else if (meanwhile == u"append") {
            // The old bytes stay at the front, so the difference lies behind their end. The added
            // link must not be checked: "/dead" remains the only row.
            writeFile(u"page.html"_s, html.toUtf8() + "<a href=\"http://more/\">");
        } else if (meanwhile == u"remove") {
            QFile::remove(path);
        } else if (meanwhile == u"edit path") {
            writeFile(u"other.html"_s, "<p>other</p>");
            m_view->path = m_dir.filePath(u"other.html"_s);
        } else if (meanwhile == u"fifo") {
            // mkfifo() fails if the path already exists, so the file has to go first.
            QFile::remove(path);
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
    });
    runToEnd(run);

    QCOMPARE(m_view->rows, QStringList{u"<a href=\"%1\">"_s.arg(m_server->urlFor(u"/dead"_s))});
    QCOMPARE(m_view->listShown, 1);
    // The buffers, and with them the view and the cleaned copy, hold the checked file.
    QCOMPARE(m_document->html.text(), html);
    QCOMPARE(m_document->hmirror.text(), html);
    QCOMPARE(m_document->hlinksu.text(), html);
    QCOMPARE(m_document->cleanedBytes(), html.toUtf8());
    QCOMPARE(m_document->path(), path);
    const QStringList told = m_view->events.filter(u"tell "_s);
    if (notice.isEmpty()) {
        QCOMPARE(told, QStringList());
    } else {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(u"tell "_s + notice), qPrintable(told.first()));
        // For "edit path" this is other.html: the notice names the file in the path box at the
        // finish, while the document keeps the path it was loaded from.
        QVERIFY(told.first().contains(m_view->path));
        QVERIFY(told.first().contains(u"調査したときの内容に基づきます"_s));
    }
    QCOMPARE(m_view->cues().last(), u"cue 3"_s);
}

// Aborting while the first link hangs lists that link as dead and still ends with the last cue and
// the list, but leaves the progress at 0. The links behind it are never asked for.
void CheckRunTest::abortDuringAFetch()
{
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    pagesFile({u"/hang"_s, u"/dead"_s, u"/alive"_s});
    // A question without a queued answer gets No, so a second Yes is ready for a question that
    // comes after the one at the start.
    m_view->answers = {true, true};
    CheckRun run(*m_document, *m_inet, *m_view);
    QSignalSpy finished(&run, &CheckRun::finished);
    // The zero timer puts the abort off until control is back in the event loop, so it does not
    // run inside the server's signal. With the run as context, it is dropped if the run is gone by
    // then.
    QObject::connect(m_server.get(), &HttpServer::requestReceived, &run,
                     [&run] { QTimer::singleShot(0, &run, [&run] { run.requestAbort(); }); });
    run.start();
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_view->rows, QStringList{u"<a href=\"%1\">"_s.arg(m_server->urlFor(u"/hang"_s))});
    QCOMPARE(m_view->value, qint64(0));
    QCOMPARE(m_view->cues().last(), u"cue 3"_s);
    QCOMPARE(m_view->listShown, 1);
    QCOMPARE(m_server->requestCount(), 1);
}

void CheckRunTest::abortWhileFetchesAheadAreInFlight()
{
    m_server->setRoute(u"/slow"_s, HttpServer::Response::page("<p>slow</p>").withDelay(3000));
    QStringList paths{u"/hang"_s};
    for (int i = 0; i < 6; ++i) {
        // The query makes six different URLs out of one route. Equal ones would share a single
        // fetch.
        paths.append(u"/slow?n=%1"_s.arg(i));
    }
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    pagesFile(paths);
    m_view->answers = {true, true};
    CheckRun run(*m_document, *m_inet, *m_view);
    run.setParallelFetches(8);
    QSignalSpy finished(&run, &CheckRun::finished);
    QObject::connect(m_server.get(), &HttpServer::requestReceived, &run, [&] {
        // A host gets at most four requests at a time, so the fifth can come only after a slow
        // page has answered, about 3 seconds in. The first link still hangs then and other fetches
        // are open.
        if (m_server->requestCount() == 5) {
            QTimer::singleShot(0, &run, [&run] { run.requestAbort(); });
        }
    });
    run.start();
    QVERIFY(finished.wait(10000));
    // Just the link whose turn it was is listed. Fetches ahead of it that the abort breaks off do
    // not count as dead.
    QCOMPARE(m_view->rows, QStringList{u"<a href=\"%1\">"_s.arg(m_server->urlFor(u"/hang"_s))});
    // The server learns of the closed connections through the event loop, so the count is polled
    // until it drops to 0.
    QTRY_COMPARE(m_server->openRequestCount(), 0);
}

void CheckRunTest::lookingAheadShowsTheSameAsOneAtATime()
{
    // Later anchors answer sooner, so with fetching ahead the results arrive out of order.
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        const QString path = u"/p%1"_s.arg(i);
        const QByteArray body = i % 3 == 0 ? "We can't find your page" : "fine";
        // The first page takes 20 * 12 = 240 ms and the last 20 * 1 = 20 ms, so answers tend to
        // arrive in reverse order.
        m_server->setRoute(path, HttpServer::Response::page(body).withDelay(20 * (12 - i)));
        paths.append(path);
    }
    pagesFile(paths, u"<a href=\"x.gif\"><a href=\"http://a/b.gif\"><a href=nothing"_s);
    // Runs the loaded document once with the given number of fetches and returns all that was
    // shown. It needs a new view each time because the lists grow, and that view needs its path
    // again, as linksFile() set it on the old one.
    const auto observe = [this](int parallel) {
        m_view = std::make_unique<RecordingView>();
        m_view->path = m_dir.filePath(u"page.html"_s);
        m_view->answers = {true};
        CheckRun run(*m_document, *m_inet, *m_view);
        run.setParallelFetches(parallel);
        QStringList reports;
        connect(&run, &CheckRun::anchorExamined, this, [&reports](const AnchorReport &report) {
            reports.append(u"%1 %2 %3 %4 %5"_s.arg(report.tagPosition)
                               .arg(report.tag, report.url, report.reason)
                               .arg(report.httpStatus));
        });
        runToEnd(run);
        return std::make_tuple(m_view->rows, m_view->textlinks, m_view->progressValues,
                               m_view->cues(), reports);
    };
    const auto oneAtATime = observe(1);
    const auto ahead = observe(8);
    QCOMPARE(std::get<0>(ahead), std::get<0>(oneAtATime));
    QCOMPARE(std::get<1>(ahead), std::get<1>(oneAtATime));
    QCOMPARE(std::get<2>(ahead), std::get<2>(oneAtATime));
    QCOMPARE(std::get<3>(ahead), std::get<3>(oneAtATime));
    QCOMPARE(std::get<4>(ahead), std::get<4>(oneAtATime));
    // Pages 0, 3, 6 and 9 are dead. Without this count, two runs that list nothing would also pass
    // as equal.
    QCOMPARE(std::get<0>(ahead).size(), 4);
}

void CheckRunTest::repeatedUrlIsFetchedOnce()
{
    QStringList paths(50, u"/dead"_s);
    paths.append(u"/alive"_s);
    pagesFile(paths);
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    // With eight fetches allowed, several anchors with the same URL are due while its first
    // request is still open. They must wait for that answer and not send their own.
    run.setParallelFetches(8);
    runToEnd(run);
    QCOMPARE(m_view->rows.size(), 50);
    QCOMPARE(m_server->requestCount(u"/dead"_s), 1);
    QCOMPARE(m_server->requestCount(), 2);
}

void CheckRunTest::perHostLimitHolds()
{
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        paths.append(u"/alive?n=%1"_s.arg(i));
    }
    // Holding each answer back for 50 ms makes the requests overlap. Quick answers might never
    // show four open at once.
    m_server->setResponseDelay(50);
    pagesFile(paths);
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    run.setParallelFetches(16);
    runToEnd(run);
    QCOMPARE(m_server->requestCount(), 20);
    // The run may fetch 16 at a time and all links go to one host, so the limit of 4 seen here is
    // the one per host. The exact number also shows that the places are used.
    QCOMPARE(m_server->maxOpenRequests(), 4);
}

void CheckRunTest::hangingLinksHoldUpNoOthers_data()
{
    // Each link is "HOST ANSWER": host A or B, and an answer that never comes ("hang") or one
    // that comes after 50 ms ("fast"), so that requests stay open long enough to be counted.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<int>("waitingForTheFullHost");

    const QStringList sixFast(6, u"A fast"_s);
    // 21 links with four places: the three hanging ones take three, and the 18 fast ones still get
    // through the last. Even one after another they need about 18 * 50 = 900 ms, less than the
    // time-out.
    QTest::newRow("later links answer while early ones hang")
        << (QStringList{u"A hang"_s} + sixFast + QStringList{u"A hang"_s} + sixFast +
            QStringList{u"A hang"_s} + sixFast)
        << 4 << 0;
    // Host A's four places all hang, so its fast link is the one that waits. Host B's ten links
    // pass through the other four of the eight places: 15 links, 14 of them requested before the
    // first verdict.
    QTest::newRow("other hosts go on while one host has its four open")
        << (QStringList(4, u"A hang"_s) + QStringList{u"A fast"_s} + QStringList(10, u"B fast"_s))
        << 8 << 1;
}

void CheckRunTest::hangingLinksHoldUpNoOthers()
{
    QFETCH(QStringList, links);
    QFETCH(int, parallel);
    QFETCH(int, waitingForTheFullHost);

    const QHostAddress hostB(u"127.0.0.2"_s);
    // The same server listens on a second loopback address, so its counts cover both hosts while
    // the run treats them as two.
    QVERIFY(m_server->listen(hostB));
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    m_server->setRoute(u"/fast"_s, HttpServer::Response::page("fine").withDelay(50));
    QStringList urls;
    QStringList hangingTags;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QStringList link = links.at(i).split(u' ');
        const QHostAddress host =
            link.at(0) == u"B"_s ? hostB : QHostAddress(QHostAddress::LocalHost);
        // The index makes every URL different. Equal ones would be fetched once and spoil the
        // counts.
        urls.append(m_server->urlFor(host, u"/%1?n=%2"_s.arg(link.at(1)).arg(i)));
        if (link.at(1) == u"hang"_s) {
            hangingTags.append(u"<a href=\"%1\">"_s.arg(urls.last()));
        }
    }
    linksFile(urls);
    m_inet->setRequestTimeout(2);
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    run.setParallelFetches(parallel);
    // The first link hangs, so the first verdict comes with its time-out: by then every link
    // must have been asked for, except those that wait for a free place at their host.
    int requestedBeforeTheFirstVerdict = -1;
    connect(&run, &CheckRun::anchorExamined, this, [&] {
        if (requestedBeforeTheFirstVerdict < 0) {
            requestedBeforeTheFirstVerdict = m_server->requestCount();
        }
    });
    runToEnd(run);
    QCOMPARE(requestedBeforeTheFirstVerdict, int(links.size()) - waitingForTheFullHost);
    // The peak equals the allowed number: 4 in the first row, and in the second 8, four at each
    // host.
    QCOMPARE(m_server->maxOpenRequests(), parallel);
    QCOMPARE(m_server->requestCount(), int(links.size()));
    QCOMPARE(m_view->rows, hangingTags);
}

void CheckRunTest::manyAnchorsBeyondSixteenBits()
{
    QByteArray html;
    // 40000 lines of 26 bytes put the last anchor more than a million bytes into the file, and
    // 40001 anchors exceed a signed 16-bit count (32767). The links are relative and skipped, so
    // only the last one needs the network.
    for (int i = 0; i < 40000; ++i) {
        html += "<a href=\"page.html\">x</a>\n";
    }
    html += "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\">";
    writeFile(u"many.html"_s, html);
    m_view->path = m_dir.filePath(u"many.html"_s);
    QVERIFY(m_document->load(m_view->path));
    m_view->answers = {true};
    CheckRun run(*m_document, *m_inet, *m_view);
    runToEnd(run);
    QCOMPARE(m_view->maximum, qint64(40001));
    QCOMPARE(m_view->value, qint64(40001));
    QCOMPARE(m_view->rows.size(), 1);
}

QTEST_GUILESS_MAIN(CheckRunTest)
#include "tst_check_run.moc"
