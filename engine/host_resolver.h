#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Velmora::Engine {

// What a host name stands for: its addresses in the order to try them, or why there are none.
struct HostAddresses {
    QList<QHostAddress> addresses;
    QString errorText;
};

// One name lookup in progress. finished() comes once, from the event loop of the thread that
// started it; deleting the object drops the answer.
class HostLookup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostLookup)

public:
    using QObject::QObject;

    // For resolvers: reports the answer from the event loop.
    void completeLater(const HostAddresses &result);

Q_SIGNALS:
    void finished(const Velmora::Engine::HostAddresses &result);
};

// Looks host names up for the HTTP client.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // Starts looking `name` (an ASCII host name, not an address) up.
    virtual std::unique_ptr<HostLookup> lookup(const QString &name) = 0;
};

// The system's resolver (getaddrinfo: /etc/hosts, DNS ...), each lookup on a thread of its own.
// A lookup that never returns holds only its own thread, which its requester abandons at its
// time-out and which is never waited for, not even at exit; so no lookup can hold up another,
// and closing the program never waits for one. Answers are kept a minute, and requests for a name
// being looked up share its lookup.
class SystemHostResolver final : public HostResolver {
public:
    SystemHostResolver();
    ~SystemHostResolver() override;
    Q_DISABLE_COPY_MOVE(SystemHostResolver)

    std::unique_ptr<HostLookup> lookup(const QString &name) override;

    // Lookups whose thread is still running, abandoned ones included.
    int runningLookups() const { return m_running; }

private:
    struct Shared;
    struct Cached {
        HostAddresses result;
        qint64 expiresMs;
    };

    void startThread(const QString &name);
    void onResolved(const QString &name, const HostAddresses &result);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_receiver; // where the threads' answers arrive
    QHash<QString, QList<QPointer<HostLookup>>> m_waiting;
    QHash<QString, Cached> m_cache;
    QList<QString> m_backlog; // names waiting for a thread
    int m_running = 0;
};

} // namespace Velmora::Engine
