/*
 * Runs page requests under a total limit and a limit per host. A ticket moves from m_waiting to
 * m_running and, at a redirect, back again with its request held; an unusable URL goes to
 * m_refused instead. Each change to a host's running count or waiting set is followed by relist(),
 * which keeps m_startable right for startWaiting() to pick from. Receivers of finished() may call
 * back into the queue or delete it, so the books are settled before a ticket is reported.
 */
#include "engine/fetch_queue.h"

#include "engine/page_request.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// Fills in the default port, so an https URL that spells out port 443 shares its slots with one
// that leaves it out. http and https on their default ports count as different hosts.
QString hostKey(const QUrl &url)
{
    const int port = url.port(url.scheme() == u"https"_s ? 443 : 80);
    return url.host(QUrl::FullyEncoded).toLower() + u':' + QString::number(port);
}

FetchResult endedWith(FetchResult::Outcome outcome, const QString &errorText)
{
    FetchResult result;
    result.outcome = outcome;
    result.errorText = errorText;
    return result;
}

} // namespace

FetchQueue::FetchQueue(HttpClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{}

FetchQueue::~FetchQueue()
{
    // The requests are children of the queue, which QObject would delete only after the members
    // here are gone.
    for (const Running &running : std::as_const(m_running))
        delete running.request;
    for (const auto &[ticket, entry] : m_waiting)
        delete entry.held;
}

void FetchQueue::setMaxConcurrent(int n)
{
    // The lower bound keeps the queue from stalling: 0 becomes 1, and 100 becomes 64.
    m_maxConcurrent = std::clamp(n, 1, MaxConcurrentLimit);
    startWaiting();
}

void FetchQueue::setRequestTimeout(qint32 seconds)
{
    // start() passes the value on when it creates a request, so one held at a redirect keeps its
    // old time-out.
    m_timeout = std::max<qint32>(seconds, 1);
}

quint64 FetchQueue::enqueue(const QString &url)
{
    const quint64 ticket = m_nextTicket++;
    const QUrl target = requestUrl(url);
    if (!target.isValid()) {
        m_refused.insert(ticket);
        // Queued, so that the caller has the ticket before its finished() arrives. If the ticket
        // is cancelled first, reportRefused() no longer finds it and stays silent.
        QMetaObject::invokeMethod(
            this, [this, ticket] { reportRefused(ticket); }, Qt::QueuedConnection);
        return ticket;
    }
    addWaiting({ticket, target, hostKey(target)});
    startWaiting();
    return ticket;
}

void FetchQueue::cancel(quint64 ticket)
{
    if (const auto running = m_running.constFind(ticket); running != m_running.cend()) {
        running->request->cancel(); // reported through onRequestFinished()
        return;
    }
    if (m_waiting.contains(ticket)) {
        // Taken out before the signal, so a receiver that cancels the same ticket again finds
        // nothing. No slot becomes free, so nothing needs starting.
        discardHeld(takeWaiting(ticket));
        Q_EMIT finished(ticket, endedWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s));
        return;
    }
    if (m_refused.remove(ticket))
        Q_EMIT finished(ticket, endedWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s));
}

void FetchQueue::cancelAll()
{
    // Taken out first, so that no waiting request starts in the place of a cancelled one.
    const std::map<quint64, Waiting> waiting = std::exchange(m_waiting, {});
    m_startable.clear();
    for (auto host = m_hosts.begin(); host != m_hosts.end();) {
        host->waiting.clear();
        host->listedTicket = 0;
        // A host with requests in flight must stay, since runningEnded() still has to count them
        // down.
        host = host->running > 0 ? std::next(host) : m_hosts.erase(host);
    }
    QList<quint64> others = std::exchange(m_refused, {}).values();
    // A copy of the tickets, as cancelling changes m_running. Requests that a receiver enqueues
    // meanwhile are not in it and go on.
    QList<quint64> running = m_running.keys();
    std::sort(running.begin(), running.end());
    for (const auto &[ticket, entry] : waiting) {
        discardHeld(entry);
        others.append(ticket);
    }
    std::sort(others.begin(), others.end());

    // A receiver may delete the queue during any of these signals; the loops then stop without
    // touching a member.
    const QPointer<FetchQueue> self(this);
    for (const quint64 ticket : std::as_const(running)) {
        cancel(ticket);
        if (!self)
            return;
    }
    for (const quint64 ticket : std::as_const(others)) {
        Q_EMIT finished(ticket, endedWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s));
        if (!self)
            return;
    }
}

void FetchQueue::addWaiting(const Waiting &entry)
{
    m_waiting.emplace(entry.ticket, entry);
    m_hosts[entry.hostKey].waiting.insert(entry.ticket);
    relist(entry.hostKey);
}

// `ticket` must be in m_waiting. It is passed by value because relist() erases the m_startable
// entry that startWaiting() reads it from.
FetchQueue::Waiting FetchQueue::takeWaiting(quint64 ticket)
{
    Waiting entry = m_waiting.extract(ticket).mapped();
    m_hosts[entry.hostKey].waiting.erase(ticket);
    relist(entry.hostKey);
    return entry;
}

void FetchQueue::runningEnded(const QString &hostKey)
{
    --m_hosts[hostKey].running;
    relist(hostKey);
}

// Brings the host's entry in m_startable in line with its state, and forgets a host with nothing
// running or waiting.
void FetchQueue::relist(const QString &hostKey)
{
    const auto found = m_hosts.find(hostKey);
    if (found == m_hosts.end())
        return;
    Host &host = *found;
    // The old entry goes first, since the host's first waiting ticket may have changed. With 4
    // running and tickets 9 and 12 waiting, the host is unlisted; when one ends, it is listed
    // under 9.
    if (host.listedTicket != 0) {
        m_startable.erase({host.listedTicket, hostKey});
        host.listedTicket = 0;
    }
    if (host.running < PerHostLimit && !host.waiting.empty()) {
        host.listedTicket = *host.waiting.begin();
        m_startable.emplace(host.listedTicket, hostKey);
    } else if (host.running <= 0 && host.waiting.empty()) {
        m_hosts.erase(found);
    }
}

void FetchQueue::startWaiting()
{
    // takeWaiting() may list the host's next ticket before this one counts as running. start()
    // counts it and relists, so a host that is now full is gone from m_startable before the next
    // round.
    while (!m_startable.empty() && m_running.size() < m_maxConcurrent)
        start(takeWaiting(m_startable.begin()->first));
}

void FetchQueue::start(const Waiting &entry)
{
    m_running.insert(entry.ticket, {entry.held, entry.hostKey});
    // takeWaiting() may have just forgotten this host; the lookup then creates it anew.
    ++m_hosts[entry.hostKey].running;
    relist(entry.hostKey);
    // A held request was connected under the same ticket when it was first started, so it only has
    // to go on.
    if (entry.held) {
        entry.held->resume();
        return;
    }
    auto *request = new PageRequest(entry.url, m_timeout, m_client, this);
    request->setHoldsAtRedirects(true);
    m_running[entry.ticket].request = request;
    const quint64 ticket = entry.ticket;
    connect(request, &PageRequest::finished, this,
            [this, ticket](const FetchResult &result) { onRequestFinished(ticket, result); });
    connect(request, &PageRequest::redirected, this,
            [this, ticket](const QUrl &target) { onRedirected(ticket, target); });
    request->start(); // never reports from inside start()
}

void FetchQueue::onRedirected(quint64 ticket, const QUrl &target)
{
    const auto running = m_running.find(ticket);
    if (running == m_running.end())
        return;
    // The hop keeps its ticket, so it waits ahead of every request enqueued after its own.
    const Waiting hop{ticket, target, hostKey(target), running->request};
    // Copied, because erasing the entry destroys the string that runningEnded() needs.
    const QString host = running->hostKey;
    m_running.erase(running);
    runningEnded(host);
    addWaiting(hop);
    startWaiting();
}

void FetchQueue::discardHeld(const Waiting &entry)
{
    if (!entry.held)
        return;
    // deleteLater() keeps the request alive until the event loop runs, so it is cut off first and
    // can report nothing more for this ticket.
    entry.held->disconnect(this);
    entry.held->deleteLater();
}

void FetchQueue::onRequestFinished(quint64 ticket, const FetchResult &result)
{
    const auto running = m_running.find(ticket);
    if (running == m_running.end())
        return;
    // The request is still emitting the signal that led here, so it must not be deleted at once.
    running->request->deleteLater();
    const QString host = running->hostKey;
    m_running.erase(running);
    runningEnded(host);
    startWaiting();
    Q_EMIT finished(ticket, result); // the receiver may delete the queue: nothing may follow
}

void FetchQueue::reportRefused(quint64 ticket)
{
    if (m_refused.remove(ticket))
        Q_EMIT finished(ticket, endedWith(FetchResult::Outcome::Failed,
                                          u"Not an http or https URL that can be requested"_s));
}

} // namespace Velmora::Engine
