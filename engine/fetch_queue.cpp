#include "engine/fetch_queue.h"

#include "engine/page_request.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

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
    for (const Running &running : std::as_const(m_running))
        delete running.request;
    for (const Waiting &entry : std::as_const(m_waiting))
        delete entry.held;
}

void FetchQueue::setMaxConcurrent(int n)
{
    m_maxConcurrent = std::clamp(n, 1, MaxConcurrentLimit);
    startWaiting();
}

void FetchQueue::setRequestTimeout(qint32 seconds)
{
    m_timeout = std::max<qint32>(seconds, 1);
}

quint64 FetchQueue::enqueue(const QString &url)
{
    const quint64 ticket = m_nextTicket++;
    const QUrl target = requestUrl(url);
    if (!target.isValid()) {
        m_refused.insert(ticket);
        QMetaObject::invokeMethod(
            this, [this, ticket] { reportRefused(ticket); }, Qt::QueuedConnection);
        return ticket;
    }
    m_waiting.append({ticket, target, hostKey(target)});
    startWaiting();
    return ticket;
}

void FetchQueue::cancel(quint64 ticket)
{
    if (const auto running = m_running.constFind(ticket); running != m_running.cend()) {
        running->request->cancel(); // reported through onRequestFinished()
        return;
    }
    const auto waiting = std::find_if(m_waiting.cbegin(), m_waiting.cend(),
                                      [ticket](const Waiting &w) { return w.ticket == ticket; });
    if (waiting != m_waiting.cend()) {
        discardHeld(*waiting);
        m_waiting.erase(waiting);
        Q_EMIT finished(ticket, endedWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s));
        return;
    }
    if (m_refused.remove(ticket))
        Q_EMIT finished(ticket, endedWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s));
}

void FetchQueue::cancelAll()
{
    // Taken out first, so that no waiting request starts in the place of a cancelled one.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    QList<quint64> others = std::exchange(m_refused, {}).values();
    QList<quint64> running = m_running.keys();
    std::sort(running.begin(), running.end());
    for (const Waiting &entry : waiting) {
        discardHeld(entry);
        others.append(entry.ticket);
    }
    std::sort(others.begin(), others.end());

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

void FetchQueue::startWaiting()
{
    qsizetype i = 0;
    while (i < m_waiting.size() && m_running.size() < m_maxConcurrent) {
        if (m_runningPerHost.value(m_waiting.at(i).hostKey) >= PerHostLimit) {
            ++i;
            continue;
        }
        start(m_waiting.takeAt(i));
    }
}

void FetchQueue::start(const Waiting &entry)
{
    m_running.insert(entry.ticket, {entry.held, entry.hostKey});
    ++m_runningPerHost[entry.hostKey];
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
    const Waiting hop{ticket, target, hostKey(target), running->request};
    const QString host = running->hostKey;
    m_running.erase(running);
    if (--m_runningPerHost[host] <= 0)
        m_runningPerHost.remove(host);
    const auto later = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [ticket](const Waiting &w) { return w.ticket > ticket; });
    m_waiting.insert(later, hop);
    startWaiting();
}

void FetchQueue::discardHeld(const Waiting &entry)
{
    if (!entry.held)
        return;
    entry.held->disconnect(this);
    entry.held->deleteLater();
}

void FetchQueue::onRequestFinished(quint64 ticket, const FetchResult &result)
{
    const auto running = m_running.find(ticket);
    if (running == m_running.end())
        return;
    running->request->deleteLater();
    const QString host = running->hostKey;
    m_running.erase(running);
    if (--m_runningPerHost[host] <= 0)
        m_runningPerHost.remove(host);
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
