/*
 * Exercises a fetch queue against an HTTP server on loopback addresses: how many requests run at
 * once, in which order they start, when their time-outs begin, and what cancelling reports. A test
 * sets routes on the shared server, builds a queue of its own, attaches a recorder to the queue's
 * finished signal and enqueues URLs. It then turns the event loop until the expected number of
 * results has arrived, and compares the recorder's tickets with the server's own request counts.
 * Server delay and statistics are reset between tests, routes are not.
 */
#include "engine/fetch_queue.h"
#include "engine/http_client.h"
#include "testsupport/http_server.h"
#include "testsupport/scripted_resolver.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::FetchQueue;
using Velmora::Engine::FetchResult;
using Velmora::Engine::HttpClient;
using Velmora::TestSupport::HttpServer;
using Velmora::TestSupport::ScriptedResolver;
using Outcome = FetchResult::Outcome;
using Response = HttpServer::Response;

namespace {

// An upper bound, not a pause: the QTRY macros return as soon as their condition holds, so a large
// value costs time only when a test fails.
constexpr int WaitBoundMs = 15000;
constexpr int HostCount = 8;

QHostAddress loopback(int n)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(n));
}

// The tickets and results that a queue reported, in order.
struct Finished {
    // The queue is the connection's context, so the handler runs in the queue's thread, inside the
    // emit. That is why tests can read the tickets right after cancel() returns. The handler holds
    // this object's address, so the recorder must stay where it is while results can arrive.
    explicit Finished(FetchQueue &queue)
    {
        QObject::connect(&queue, &FetchQueue::finished, &queue,
                         [this](quint64 ticket, const FetchResult &result) {
                             tickets.append(ticket);
                             results.append(result);
                         });
    }
    int count(Outcome outcome) const
    {
        return int(std::count_if(results.cbegin(), results.cend(),
                                 [outcome](const FetchResult &r) { return r.outcome == outcome; }));
    }
    // Compares sorted copies, so the order of finishing is ignored but a missing, repeated or
    // foreign ticket is caught: for expected 1, 2 the record 2, 1 passes, while 1, 2, 2 fails.
    bool eachOnce(QList<quint64> expected) const
    {
        QList<quint64> seen = tickets;
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        return seen == expected;
    }
    QList<quint64> tickets;
    QList<FetchResult> results;
};

} // namespace

class FetchQueueTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // QTest runs this before each test function and again before each data row, so one row's
    // request counts do not leak into the next.
    void init();

    void limitsHold_data();
    void limitsHold();
    void startsInEnqueueOrder();
    void busyHostDoesNotHoldUpOthers();
    void queuedRequestGetsItsFullTimeout();
    void ownDeadlineStillCounts();
    void refusedUrlFailsFromTheEventLoop();
    void cancelOne();
    void cancelAll();
    void cancelAllFromAFinishedHandler();
    void hostileHostDelaysNoOther_data();
    void hostileHostDelaysNoOther();
    void redirectHopsHoldThePerHostLimit();
    void hungLookupsStarveNoOther();

private:
    // Shared by the whole run. Routes set by one test stay for the following ones, so a test sets
    // those it depends on itself.
    HttpServer m_server;
    // Used by each queue here but the one in hungLookupsStarveNoOther(), which needs a client with
    // a scripted resolver.
    HttpClient m_client;
};

void FetchQueueTest::initTestCase()
{
    for (int n = 1; n <= HostCount; ++n)
        QVERIFY2(m_server.listen(loopback(n)), qPrintable(loopback(n).toString()));
    // Never anything but loopback.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"loopback addresses only"_s));
    QVERIFY(!m_server.listen(QHostAddress(u"192.0.2.1"_s)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"loopback addresses only"_s));
    QVERIFY(!m_server.listen(QHostAddress::Any));
    QVERIFY(!m_server.listen(loopback(1))); // listened on already
}

void FetchQueueTest::init()
{
    m_server.setResponseDelay(0);
    m_server.resetStatistics();
}

// The expected total is the smaller of maxConcurrent and hosts × min(perHost, 4). Four hosts with
// 5 requests each could run 16, but 6 allowed gives 6; with 6 requests each and 64 allowed, the
// per-host limit gives 4 × 4 = 16.
void FetchQueueTest::limitsHold_data()
{
    QTest::addColumn<int>("hosts");
    QTest::addColumn<int>("perHost");
    QTest::addColumn<int>("maxConcurrent");
    QTest::addColumn<int>("expectedTotal");
    QTest::addColumn<int>("expectedPerHost");

    QTest::newRow("one host, 16 allowed") << 1 << 20 << 16 << 4 << 4;
    QTest::newRow("four hosts, 6 allowed") << 4 << 5 << 6 << 6 << 4;
    QTest::newRow("four hosts, 64 allowed") << 4 << 6 << 64 << 16 << 4;
    QTest::newRow("two hosts, one at a time") << 2 << 3 << 1 << 1 << 1;
}

// The server holds each answer a while, so that every request that may run does run at once.
void FetchQueueTest::limitsHold()
{
    QFETCH(int, hosts);
    QFETCH(int, perHost);
    QFETCH(int, maxConcurrent);
    QFETCH(int, expectedTotal);
    QFETCH(int, expectedPerHost);
    m_server.setRoute(u"/slow"_s, Response::page("slow page"));
    // Without the delay an early answer could free a slot before the other requests reach the
    // server, and the server's maximum would stay below the expected number.
    m_server.setResponseDelay(200);

    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(maxConcurrent);
    Finished done(queue);
    QList<quint64> tickets;
    for (int host = 1; host <= hosts; ++host) {
        for (int i = 0; i < perHost; ++i)
            tickets.append(queue.enqueue(m_server.urlFor(loopback(host), u"/slow?n=%1"_s.arg(i))));
    }
    // Read before the event loop has turned, so this also requires enqueue() itself to start
    // requests while slots are free. With four hosts, 5 requests each and 6 allowed, 6 run and 14
    // wait.
    QCOMPARE(queue.runningCount(), expectedTotal);
    QCOMPARE(queue.queuedCount(), hosts * perHost - expectedTotal);

    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), hosts * perHost, WaitBoundMs);
    QVERIFY(done.eachOnce(tickets));
    QCOMPARE(done.count(Outcome::Page), hosts * perHost);
    // Equality checks both sides of the limit: the server never held more requests at once than
    // allowed, and the queue did use the slots it had.
    QCOMPARE(m_server.maxOpenRequests(), expectedTotal);
    int busiestHost = 0;
    for (int host = 1; host <= hosts; ++host) {
        const int open = m_server.maxOpenRequestsForHost(m_server.hostHeaderFor(loopback(host)));
        // Each host has an address of its own here, so counting by Host header and counting by
        // listening address must agree.
        QCOMPARE(m_server.maxOpenRequestsOn(loopback(host)), open);
        busiestHost = std::max(busiestHost, open);
    }
    // Only the busiest host has to reach the expected number. With 6 slots for four hosts, the
    // first can take 4 and the second the remaining 2.
    QCOMPARE(busiestHost, expectedPerHost);
    QCOMPARE(queue.runningCount(), 0);
    QCOMPARE(queue.queuedCount(), 0);
}

// With a single slot, the order in which requests reach the server is the order in which the queue
// started them.
void FetchQueueTest::startsInEnqueueOrder()
{
    m_server.setRoute(u"/page"_s, Response::page("page"));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(1);
    Finished done(queue);
    QList<QByteArray> expected;
    for (int i = 0; i < 6; ++i) {
        // Alternates between hosts 1 and 2, so a queue that served one host's requests first would
        // give n = 0, 2, 4 instead of 0, 1, 2.
        const int host = 1 + i % 2;
        queue.enqueue(m_server.urlFor(loopback(host), u"/page?n=%1"_s.arg(i)));
        expected.append("/page?n=" + QByteArray::number(i));
    }
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), 6, WaitBoundMs);
    QList<QByteArray> seen;
    for (const HttpServer::Request &request : m_server.requests())
        seen.append(request.target);
    QCOMPARE(seen, expected);
    // Tickets of a new queue count up from 1. With one slot the requests also finish in the order
    // they started, so the plain sequence is expected.
    QCOMPARE(done.tickets, (QList<quint64>{1, 2, 3, 4, 5, 6}));
}

// A request for another host does not wait behind requests held back by the per-host limit.
void FetchQueueTest::busyHostDoesNotHoldUpOthers()
{
    m_server.setRoute(u"/slow"_s, Response::page("slow").withDelay(500));
    m_server.setRoute(u"/quick"_s, Response::page("quick"));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(16);
    Finished done(queue);
    for (int i = 0; i < 8; ++i)
        queue.enqueue(m_server.urlFor(loopback(1), u"/slow?n=%1"_s.arg(i)));
    const quint64 quick = queue.enqueue(m_server.urlFor(loopback(2), u"/quick"_s));
    // Four of the eight slow requests fill their host's limit, and the quick one, enqueued last,
    // runs beside them: 4 + 1 = 5 of the 16 slots.
    QCOMPARE(queue.runningCount(), 5);

    QTRY_VERIFY_WITH_TIMEOUT(done.tickets.contains(quick), WaitBoundMs);
    // The slow answers take 500 ms, so the quick one comes first unless it had to wait for one of
    // them.
    QCOMPARE(done.tickets.front(), quick);
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), 9, WaitBoundMs);
}

// Requests held back by the per-host limit start their time-out only when they start: slow
// answers that take most of the time-out must not make the later ones time out.
void FetchQueueTest::queuedRequestGetsItsFullTimeout()
{
    m_server.setRoute(u"/slow"_s, Response::page("slow page").withDelay(1500));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(16);
    // In seconds. The second batch starts after about 1.5 s and ends after about 3 s. A time-out
    // counted from enqueue() would end it at 2 s, one counted from its own start leaves it half a
    // second to spare.
    queue.setRequestTimeout(2);
    Finished done(queue);
    for (int i = 0; i < 2 * FetchQueue::PerHostLimit; ++i)
        queue.enqueue(m_server.urlFor(loopback(1), u"/slow?n=%1"_s.arg(i)));
    QCOMPARE(queue.queuedCount(), FetchQueue::PerHostLimit);

    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), 2 * FetchQueue::PerHostLimit, WaitBoundMs);
    QCOMPARE(done.count(Outcome::Page), 2 * FetchQueue::PerHostLimit);
}

// The counterpart of the test above: a request that has started and gets no answer must end with
// its own time-out.
void FetchQueueTest::ownDeadlineStillCounts()
{
    m_server.setRoute(u"/hang"_s, Response::failing(HttpServer::Fault::NeverAnswer));
    FetchQueue queue(&m_client);
    queue.setRequestTimeout(1);
    Finished done(queue);
    queue.enqueue(m_server.urlFor(u"/hang"_s));
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), 1, WaitBoundMs);
    QCOMPARE(done.results.front().outcome, Outcome::TimedOut);
    // The time-out must also drop the connection. A request that was only reported as ended would
    // stay open at the server.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
}

// A URL the queue does not accept still gets a ticket, and its failure is reported later. The
// caller thus knows the ticket before finished() names it, and needs no separate path for bad
// URLs.
void FetchQueueTest::refusedUrlFailsFromTheEventLoop()
{
    FetchQueue queue(&m_client);
    Finished done(queue);
    const quint64 ticket = queue.enqueue(u"ftp://example.com/file"_s);
    QVERIFY(ticket != 0);
    // Nothing has turned the event loop yet, so a result here would mean that enqueue() had
    // emitted the signal itself. Until the report the ticket counts as queued.
    QCOMPARE(done.tickets.size(), 0);
    QCOMPARE(queue.queuedCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), 1, WaitBoundMs);
    QCOMPARE(done.tickets.front(), ticket);
    QCOMPARE(done.results.front().outcome, Outcome::Failed);
    QCOMPARE(queue.queuedCount(), 0);
    QCOMPARE(m_server.requestCount(), 0);
}

void FetchQueueTest::cancelOne()
{
    m_server.setRoute(u"/hang"_s, Response::failing(HttpServer::Fault::NeverAnswer));
    m_server.setRoute(u"/page"_s, Response::page("page"));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(1);
    Finished done(queue);
    const quint64 running = queue.enqueue(m_server.urlFor(u"/hang"_s));
    const quint64 waiting = queue.enqueue(m_server.urlFor(u"/page?n=1"_s));
    const quint64 next = queue.enqueue(m_server.urlFor(u"/page?n=2"_s));
    // Waits until the hanging request has arrived, so that cancelling it below ends a request
    // already on the wire and not one still connecting.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 1, WaitBoundMs);

    queue.cancel(waiting);
    // Checked without turning the event loop: cancel() reports the ticket before it returns, for
    // waiting and running requests alike.
    QCOMPARE(done.tickets, QList<quint64>{waiting});
    QCOMPARE(done.results.back().outcome, Outcome::Cancelled);
    queue.cancel(running);
    QCOMPARE(done.tickets, (QList<quint64>{waiting, running}));
    QCOMPARE(done.results.back().outcome, Outcome::Cancelled);

    // Cancelling the running request has freed the only slot, and the remaining one must now start
    // without another call.
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), 3, WaitBoundMs);
    QCOMPARE(done.tickets.back(), next);
    QCOMPARE(done.results.back().outcome, Outcome::Page);
    queue.cancel(next); // ended already: nothing follows
    // A ticket that was never given out is ignored, just as one that has ended is.
    queue.cancel(9999);
    QCOMPARE(done.tickets.size(), 3);
    QCOMPARE(m_server.requestCount(u"/page"_s), 1); // the cancelled waiting one never went out
    QCOMPARE(m_server.lastRequest().target, "/page?n=2"_ba);
}

void FetchQueueTest::cancelAll()
{
    m_server.setRoute(u"/hang"_s, Response::failing(HttpServer::Fault::NeverAnswer));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(16);
    Finished done(queue);
    QList<quint64> tickets;
    for (int i = 0; i < 10; ++i)
        tickets.append(queue.enqueue(m_server.urlFor(u"/hang?n=%1"_s.arg(i))));
    // The ten requests all go to one host, so four run and six wait. Both kinds are then present
    // when cancelAll() is called.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), FetchQueue::PerHostLimit, WaitBoundMs);
    tickets.append(queue.enqueue(u"not a url"_s)); // its failure is still to be reported

    queue.cancelAll();
    QCOMPARE(done.tickets.size(), tickets.size());
    QVERIFY(done.eachOnce(tickets));
    // The refused URL is among the 11 tickets. Cancelled before its failure was reported, it must
    // count as cancelled and not as failed.
    QCOMPARE(done.count(Outcome::Cancelled), tickets.size());
    QCOMPARE(queue.runningCount(), 0);
    QCOMPARE(queue.queuedCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
    // The six waiting requests never reached the server, neither before the cancelling nor through
    // the slots it freed.
    QCOMPARE(m_server.requestCount(), FetchQueue::PerHostLimit);

    // The queue goes on working, and the refused URL's late failure never arrives.
    m_server.setRoute(u"/page"_s, Response::page("page"));
    const quint64 later = queue.enqueue(m_server.urlFor(u"/page"_s));
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), tickets.size() + 1, WaitBoundMs);
    QCOMPARE(done.tickets.back(), later);
    QCOMPARE(done.results.back().outcome, Outcome::Page);
}

// Calls back into the queue while it is still reporting a result. The queue must come through this
// with each ticket reported once and nothing left running or queued.
void FetchQueueTest::cancelAllFromAFinishedHandler()
{
    m_server.setRoute(u"/quick"_s, Response::page("quick"));
    m_server.setRoute(u"/hang"_s, Response::failing(HttpServer::Fault::NeverAnswer));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(3);
    Finished done(queue);
    // Connected after the recorder, and Qt calls handlers in the order of connection, so the page
    // is recorded before the cancellations it sets off. The outcome is tested because those
    // cancellations come through this same handler.
    connect(&queue, &FetchQueue::finished, this, [&queue](quint64, const FetchResult &result) {
        if (result.outcome == Outcome::Page)
            queue.cancelAll();
    });
    QList<quint64> tickets{queue.enqueue(m_server.urlFor(u"/quick"_s))};
    for (int i = 0; i < 5; ++i)
        tickets.append(queue.enqueue(m_server.urlFor(u"/hang?n=%1"_s.arg(i))));

    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), tickets.size(), WaitBoundMs);
    QVERIFY(done.eachOnce(tickets));
    QCOMPARE(done.count(Outcome::Page), 1);
    // One page and five hanging requests: whether a hanging one was running or still waiting for
    // one of the three slots, it must end as cancelled.
    QCOMPARE(done.count(Outcome::Cancelled), tickets.size() - 1);
    QCOMPARE(queue.runningCount(), 0);
    QCOMPARE(queue.queuedCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openRequestCount(), 0, WaitBoundMs);
}

// With one slot the flooding request blocks the others until it is failed. With 16 it runs beside
// them.
void FetchQueueTest::hostileHostDelaysNoOther_data()
{
    QTest::addColumn<int>("maxConcurrent");

    QTest::newRow("one at a time") << 1;
    QTest::newRow("16 at a time") << 16;
}

// A server flooding header lines is failed as soon as its head passes the limit, its connection
// is closed, and links to the other hosts get their answers as if it were not there.
void FetchQueueTest::hostileHostDelaysNoOther()
{
    QFETCH(int, maxConcurrent);
    m_server.setRoute(u"/flood"_s, Response::headerFlood());
    m_server.setRoute(u"/healthy"_s, Response::page("healthy").withDelay(1000));
    FetchQueue queue(&m_client);
    queue.setMaxConcurrent(maxConcurrent);
    // Longer than the 1 s that a healthy answer takes. With one slot the seven healthy requests
    // need about 7 s in turn, hence the wider bound on the wait below.
    queue.setRequestTimeout(3);
    Finished done(queue);
    const quint64 flood = queue.enqueue(m_server.urlFor(loopback(1), u"/flood"_s));
    QList<quint64> healthy;
    for (int host = 2; host <= HostCount; ++host)
        healthy.append(queue.enqueue(m_server.urlFor(loopback(host), u"/healthy"_s)));

    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), HostCount, 3 * WaitBoundMs);
    QCOMPARE(done.tickets.front(), flood);
    // Failed and not TimedOut: the flood was ended for what it sent, without using up its 3 s.
    QCOMPARE(done.results.front().outcome, Outcome::Failed);
    QCOMPARE(done.count(Outcome::Page), HostCount - 1);
    QVERIFY(done.eachOnce(healthy + QList<quint64>{flood}));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnectionCountOn(loopback(1)), 0, WaitBoundMs);
}

// Redirect hops take a slot at the host they go to, like every first request, and their time
// in the queue does not count against them.
void FetchQueueTest::redirectHopsHoldThePerHostLimit()
{
    m_server.setRoute(u"/slow"_s, Response::page("slow target").withDelay(700));
    const QByteArray target = m_server.urlFor(loopback(1), u"/slow"_s).toLatin1();
    m_server.setRoute(u"/moved"_s, Response::redirect(target, 302));
    FetchQueue queue(&m_client);
    // Sets the total to the highest value the queue names, so that the per-host limit is what
    // holds the hops back.
    queue.setMaxConcurrent(FetchQueue::MaxConcurrentLimit);
    queue.setRequestTimeout(2);
    Finished done(queue);
    QList<quint64> tickets;
    // Starts at host 2, which leaves host 1 as the redirect target alone. Its open requests are
    // then hops and nothing else.
    for (int host = 2; host <= HostCount; ++host) {
        for (int i = 0; i < 2; ++i)
            tickets.append(queue.enqueue(m_server.urlFor(loopback(host), u"/moved?n=%1"_s.arg(i))));
    }

    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), tickets.size(), 3 * WaitBoundMs);
    QVERIFY(done.eachOnce(tickets));
    // Seven hosts with 2 links each give 14 hops to one host. Four at a time, 0.7 s each, they
    // take four rounds or about 2.8 s, longer than the 2 s time-out, so pages for all 14 show that
    // waiting was not counted.
    QCOMPARE(done.count(Outcome::Page), tickets.size());
    QCOMPARE(m_server.requestCount(u"/slow"_s), tickets.size());
    QCOMPARE(m_server.maxOpenRequestsOn(loopback(1)), FetchQueue::PerHostLimit);
}

// Name lookups that never answer end with their own links' time-outs and hold up no lookup or
// request of another link.
void FetchQueueTest::hungLookupsStarveNoOther()
{
    // Turns any warning during this test into a failure, so lookups that are given up must end
    // quietly too.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    constexpr int Hung = 40; // twice the threads of Qt's shared lookup pool
    auto resolver = std::make_shared<ScriptedResolver>();
    HttpClient client(resolver);
    m_server.setRoute(u"/page"_s, Response::page("healthy"));
    FetchQueue queue(&client);
    queue.setMaxConcurrent(16);
    queue.setRequestTimeout(1);
    Finished done(queue);
    QList<quint64> hung;
    for (int i = 0; i < Hung; ++i) {
        const QString name = u"hung-%1.invalid"_s.arg(i);
        // Held before the URL is enqueued, because enqueue() can start a request at once and its
        // lookup could otherwise be answered first.
        resolver->hold(name);
        hung.append(queue.enqueue(u"http://%1:%2/page"_s.arg(name).arg(m_server.port())));
    }
    QList<quint64> healthy;
    for (int i = 0; i < 5; ++i)
        healthy.append(
            queue.enqueue(u"http://localhost:%1/page?n=%2"_s.arg(m_server.port()).arg(i)));

    // The 40 hung links have different host names, so only the 16 slots limit them: three rounds
    // of 1 s each. The healthy links, enqueued last, get their turn as those time-outs free slots.
    QTRY_COMPARE_WITH_TIMEOUT(done.tickets.size(), Hung + 5, 3 * WaitBoundMs);
    QVERIFY(done.eachOnce(hung + healthy));
    QCOMPARE(done.count(Outcome::TimedOut), Hung);
    QCOMPARE(done.count(Outcome::Page), 5);
    // A lookup that timed out is not tried again.
    QCOMPARE(resolver->lookupCount(u"hung-0.invalid"_s), 1);
    // The lookups were abandoned at the time-outs, not left waiting.
    QCOMPARE(resolver->waitingHeldLookups(), 0);
}

// Provides an application object without a GUI. The network classes and the queue's delayed
// reports need its event loop.
QTEST_GUILESS_MAIN(FetchQueueTest)
#include "tst_fetch_queue.moc"
