/*
 * Hands each HTTP exchange the proxy for its URL and, when one is free, an open connection left by
 * an earlier request. A finished exchange gives its socket back under a route string, and the next
 * request on the same route takes it out again. While a socket sits here the client owns it and
 * listens to it; taking it out ends both. The list stays in order of arrival, which the limits and
 * the expiry timer rely on to find the oldest connection.
 */
#include "engine/http_client.h"

#include "engine/host_resolver.h"
#include "velmora_version.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// Proxy answers kept; the system is asked again for hosts beyond that many.
constexpr qsizetype MaxKnownProxies = 4096;

} // namespace

HttpClient::HttpClient(QObject *parent)
    : HttpClient(std::make_shared<SystemHostResolver>(), parent)
{}

HttpClient::HttpClient(std::shared_ptr<HostResolver> resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(std::move(resolver))
    , m_userAgent(defaultUserAgent())
{
    // With IdleMs at 30 s the timer fires every 7.5 s, so a connection goes roughly 30 to 37.5 s
    // after it was kept.
    m_expiry.setInterval(IdleMs / 4);
    connect(&m_expiry, &QTimer::timeout, this, &HttpClient::closeExpired);
}

HttpClient::~HttpClient()
{
    for (const Idle &idle : std::as_const(m_idle)) {
        // Disconnected first, since abort() can emit disconnected(), and dropIdle() would then
        // erase from the list this loop is walking.
        idle.socket->disconnect(this);
        idle.socket->abort();
        delete idle.socket;
    }
}

QByteArray HttpClient::defaultUserAgent()
{
    return QByteArray("Mozilla/5.0 (compatible; Velmora/") + Velmora::VersionText + ')';
}

void HttpClient::setUserAgent(const QByteArray &userAgent)
{
    // A line break would end the header and start one of the caller's making: every control
    // character goes, so the text stays one header value.
    QByteArray value;
    value.reserve(userAgent.size());
    for (const char c : userAgent) {
        // The cast keeps bytes from 0x80 up, which are negative where char is signed. "A\r\nB"
        // becomes "AB".
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            value.append(c);
        }
    }
    value = value.trimmed();
    m_userAgent = value.isEmpty() ? defaultUserAgent() : value;
}

QNetworkProxy HttpClient::proxyFor(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // A URL without a port gives -1 here, so it has an entry apart from one that spells out the
    // default port.
    const QString key =
        url.scheme() + u' ' + url.host(QUrl::FullyEncoded) + u' ' + QString::number(url.port());
    if (const auto known = m_proxies.constFind(key); known != m_proxies.cend())
        return *known;
    if (m_proxies.size() >= MaxKnownProxies)
        m_proxies.clear();
    QNetworkProxy chosen(QNetworkProxy::NoProxy);
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    // The first usable entry wins; if none is, the direct connection set above stands.
    for (const QNetworkProxy &proxy : proxies) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::HttpProxy ||
            proxy.type() == QNetworkProxy::Socks5Proxy) {
            chosen = proxy;
            break;
        }
    }
    m_proxies.insert(key, chosen);
    return chosen;
}

QTcpSocket *HttpClient::takeIdleConnection(const QString &route)
{
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        if (m_idle.at(i).route != route)
            continue;
        QTcpSocket *socket = m_idle.takeAt(i).socket;
        // From here the socket's signals must no longer reach dropIdle(), which would abort a
        // connection in use.
        socket->disconnect(this);
        socket->setParent(nullptr);
        if (m_idle.isEmpty())
            m_expiry.stop();
        return socket;
    }
    return nullptr;
}

void HttpClient::keepIdleConnection(const QString &route, QTcpSocket *socket)
{
    socket->setParent(this);
    // An idle connection that the server closes, or that gets bytes nobody asked for, is no
    // good for another request.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropIdle(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { dropIdle(socket); });
    m_idle.append({route, socket, QDateTime::currentMSecsSinceEpoch()});
    const auto sameRoute = [&route](const Idle &idle) { return idle.route == route; };
    // The new entry is already counted: a seventh connection on a route pushes out that route's
    // oldest, never itself.
    if (std::count_if(m_idle.cbegin(), m_idle.cend(), sameRoute) > MaxIdlePerRoute)
        dropIdle(std::find_if(m_idle.cbegin(), m_idle.cend(), sameRoute)->socket);
    if (m_idle.size() > MaxIdle)
        dropIdle(m_idle.front().socket);
    if (!m_expiry.isActive())
        m_expiry.start();
}

void HttpClient::dropIdle(QTcpSocket *socket)
{
    const auto found = std::find_if(m_idle.cbegin(), m_idle.cend(),
                                    [socket](const Idle &idle) { return idle.socket == socket; });
    if (found == m_idle.cend())
        return;
    // The entry leaves the list before abort(), so a nested call for the same socket finds nothing
    // and returns.
    m_idle.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater(); // this may run inside one of the socket's own signals
    if (m_idle.isEmpty())
        m_expiry.stop();
}

void HttpClient::closeExpired()
{
    const qint64 oldest = QDateTime::currentMSecsSinceEpoch() - IdleMs;
    // Times rise from the front, so the first entry younger than IdleMs ends the search.
    while (!m_idle.isEmpty() && m_idle.front().sinceMs <= oldest)
        dropIdle(m_idle.front().socket);
}

} // namespace Velmora::Engine
