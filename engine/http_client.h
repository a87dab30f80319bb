#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;
class QUrl;

namespace Velmora::Engine {

class HostResolver;

// What every web request of the program shares: the name resolver, the User-Agent and the
// connections kept alive between requests. It lives on one thread, and everything it does runs
// on that thread's event loop; it sets no limit of its own on connections (the callers do, see
// FetchQueue), so no request ever waits for a connection here.
class HttpClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)

public:
    static constexpr int MaxIdlePerRoute = 6;
    static constexpr int MaxIdle = 64;
    static constexpr int IdleMs = 30 * 1000;

    // With the system's resolver, or with the one given.
    explicit HttpClient(QObject *parent = nullptr);
    explicit HttpClient(std::shared_ptr<HostResolver> resolver, QObject *parent = nullptr);
    ~HttpClient() override; // closes the connections kept alive

    static QByteArray defaultUserAgent();
    QByteArray userAgent() const { return m_userAgent; }
    // For requests that start from now on, without control characters and the blanks around
    // it; an empty text restores the default.
    void setUserAgent(const QByteArray &userAgent);

    HostResolver &resolver() const { return *m_resolver; }

    // The proxy for a URL: the system's setting (the http_proxy, https_proxy and no_proxy
    // environment ...), except that this machine itself is always reached directly. Only HTTP
    // and SOCKS 5 proxies are used; any other kind counts as none. Asked once per scheme, host
    // and port in the client's life.
    QNetworkProxy proxyFor(const QUrl &url);

    // A connection kept alive for `route` (scheme, host, port and proxy), the newest first, or
    // null. The caller owns it.
    QTcpSocket *takeIdleConnection(const QString &route);
    // Keeps a connection whose response is complete for the next request on `route`.
    void keepIdleConnection(const QString &route, QTcpSocket *socket);
    int idleConnectionCount() const { return int(m_idle.size()); }

private:
    struct Idle {
        QString route;
        QTcpSocket *socket;
        qint64 sinceMs;
    };

    void dropIdle(QTcpSocket *socket);
    void closeExpired();

    std::shared_ptr<HostResolver> m_resolver;
    QByteArray m_userAgent;
    QList<Idle> m_idle; // the oldest first
    QHash<QString, QNetworkProxy> m_proxies;
    QTimer m_expiry;
};

} // namespace Velmora::Engine
