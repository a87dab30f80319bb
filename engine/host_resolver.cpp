#include "engine/host_resolver.h"

#include <QDateTime>
#include <QMetaObject>

#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

constexpr qint64 CacheMs = 60 * 1000;
// Threads that may be looking names up at once; far more than requests run at once, so that
// abandoned lookups still leave room for live ones.
constexpr int MaxThreads = 256;

HostAddresses resolve(const QByteArray &name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *list = nullptr;
    const int status = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
    HostAddresses result;
    if (status != 0) {
        result.errorText = u"Host %1 not found: %2"_s.arg(
            QString::fromLatin1(name), QString::fromLocal8Bit(gai_strerror(status)));
        return result;
    }
    for (const addrinfo *entry = list; entry; entry = entry->ai_next) {
        const QHostAddress address(entry->ai_addr);
        if (!address.isNull() && !result.addresses.contains(address))
            result.addresses.append(address);
    }
    ::freeaddrinfo(list);
    if (result.addresses.isEmpty())
        result.errorText = u"Host %1 has no address"_s.arg(QString::fromLatin1(name));
    return result;
}

} // namespace

void HostLookup::completeLater(const HostAddresses &result)
{
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
}

// What the lookup threads share with the resolver. The mutex keeps the resolver from going away
// between a thread's check of `alive` and the posting of its answer.
struct SystemHostResolver::Shared {
    std::mutex mutex;
    bool alive = true;
};

SystemHostResolver::SystemHostResolver()
    : m_shared(std::make_shared<Shared>())
    , m_receiver(std::make_unique<QObject>())
{}

SystemHostResolver::~SystemHostResolver()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->alive = false;
}

std::unique_ptr<HostLookup> SystemHostResolver::lookup(const QString &name)
{
    auto lookup = std::make_unique<HostLookup>();
    const QString key = name.toLower();
    if (const auto cached = m_cache.constFind(key); cached != m_cache.cend()) {
        if (cached->expiresMs > QDateTime::currentMSecsSinceEpoch()) {
            lookup->completeLater(cached->result);
            return lookup;
        }
        m_cache.remove(key);
    }
    auto waiting = m_waiting.find(key);
    if (waiting != m_waiting.end()) {
        waiting->append(lookup.get());
        return lookup;
    }
    m_waiting.insert(key, {lookup.get()});
    if (m_running < MaxThreads)
        startThread(key);
    else
        m_backlog.append(key);
    return lookup;
}

void SystemHostResolver::startThread(const QString &name)
{
    ++m_running;
    QObject *receiver = m_receiver.get();
    // Detached: getaddrinfo cannot be interrupted, and nothing may wait for it.
    std::thread([shared = m_shared, receiver, this, name] {
        const HostAddresses result = resolve(name.toLatin1());
        const std::lock_guard lock(shared->mutex);
        if (shared->alive) {
            QMetaObject::invokeMethod(
                receiver, [this, name, result] { onResolved(name, result); }, Qt::QueuedConnection);
        }
    }).detach();
}

void SystemHostResolver::onResolved(const QString &name, const HostAddresses &result)
{
    --m_running;
    if (result.errorText.isEmpty())
        m_cache.insert(name, {result, QDateTime::currentMSecsSinceEpoch() + CacheMs});
    // Each answer from the event loop again, so that no receiver runs inside this loop.
    const QList<QPointer<HostLookup>> waiting = m_waiting.take(name);
    for (const QPointer<HostLookup> &lookup : waiting) {
        if (lookup)
            lookup->completeLater(result);
    }
    while (!m_backlog.isEmpty() && m_running < MaxThreads)
        startThread(m_backlog.takeFirst());
}

} // namespace Velmora::Engine
