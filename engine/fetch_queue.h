#pragma once

#include "engine/web_fetch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <map>
#include <set>
#include <utility>

namespace Velmora::Engine {

class HttpClient;
class PageRequest;

// Fetches many URLs in parallel through one HTTP client. Requests start in the order they were
// enqueued as far as two limits allow: maxConcurrent() requests in flight in all, and PerHostLimit
// to one host and port. A redirect hop queues again for a slot at the host it goes to, ahead of
// the requests enqueued after its own. Each request's time-out counts only while it runs: from
// its own start, not from enqueue(), and not while a hop waits for its slot. Every ticket ends
// with exactly one finished(). The queue does not merge equal URLs.
class FetchQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FetchQueue)

public:
    static constexpr int PerHostLimit = 4;
    static constexpr int MaxConcurrentLimit = 64;
    static constexpr int DefaultMaxConcurrent = 8;

    // `client` must outlive the queue.
    explicit FetchQueue(HttpClient *client, QObject *parent = nullptr);
    ~FetchQueue() override; // running requests end without a signal

    // Total requests in flight, clamped to 1..MaxConcurrentLimit. Lowering it lets running
    // requests finish; raising it starts waiting ones at once.
    void setMaxConcurrent(int n);
    int maxConcurrent() const { return m_maxConcurrent; }

    // For requests that start from now on; a non-positive value waits one second.
    void setRequestTimeout(qint32 seconds);
    qint32 requestTimeout() const { return m_timeout; }

    // Returns the ticket of the request. A URL that cannot be requested ends Failed from the event
    // loop, never inside enqueue().
    quint64 enqueue(const QString &url);
    // finished(ticket, Cancelled) follows before cancel() returns, unless the ticket has ended.
    void cancel(quint64 ticket);
    // Every waiting and running ticket ends Cancelled before cancelAll() returns.
    void cancelAll();

    int runningCount() const { return int(m_running.size()); }
    // Tickets waiting to start (redirect hops among them), and refused URLs whose Failed is still
    // to be reported.
    int queuedCount() const { return int(m_waiting.size() + m_refused.size()); }

Q_SIGNALS:
    void finished(quint64 ticket, const Velmora::Engine::FetchResult &result);

private:
    struct Waiting {
        quint64 ticket;
        QUrl url;
        QString hostKey;
        PageRequest *held = nullptr; // a request waiting with its next redirect hop
    };
    struct Running {
        PageRequest *request;
        QString hostKey;
    };
    // One host and port: its requests in flight and the tickets waiting for it, in ticket order.
    struct Host {
        int running = 0;
        std::set<quint64> waiting;
        quint64 listedTicket = 0; // its entry in m_startable, 0 when it has none
    };

    void addWaiting(const Waiting &entry);
    Waiting takeWaiting(quint64 ticket);
    void runningEnded(const QString &hostKey);
    void relist(const QString &hostKey);
    void startWaiting();
    void start(const Waiting &entry);
    void onRequestFinished(quint64 ticket, const FetchResult &result);
    void onRedirected(quint64 ticket, const QUrl &target);
    void reportRefused(quint64 ticket);
    void discardHeld(const Waiting &entry);

    HttpClient *m_client;
    int m_maxConcurrent = DefaultMaxConcurrent;
    qint32 m_timeout = WebFetch::DefaultRequestTimeout;
    quint64 m_nextTicket = 1;
    std::map<quint64, Waiting> m_waiting;
    QHash<quint64, Running> m_running;
    QHash<QString, Host> m_hosts; // only hosts with a request running or waiting
    // The first waiting ticket of every host below PerHostLimit: the next request to start is the
    // first entry, so choosing it never walks the requests of full hosts.
    std::set<std::pair<quint64, QString>> m_startable;
    QSet<quint64> m_refused;
};

} // namespace Velmora::Engine
