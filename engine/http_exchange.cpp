#include "engine/http_exchange.h"

#include "engine/content_decoder.h"
#include "engine/host_resolver.h"
#include "engine/http_client.h"

#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// When a connection attempt to one address has not succeeded within this time, the next
// address is tried beside it (an unreachable IPv6 address must not cost the whole time-out).
constexpr int NextAttemptMs = 250;
// What one read may take from a socket, and what a socket may hold unread: the work of one turn
// of the event loop stays small, and a fast server waits for us rather than filling memory.
constexpr qint64 ReadChunk = 256 * 1024;
// The body of a redirect is read to keep its connection only while it is this small.
constexpr qint64 MaxDiscardedBody = 64 * 1024;

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == u"https"_s ? 443 : 80;
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    return host;
}

QString proxyText(const QNetworkProxy &proxy)
{
    if (proxy.type() == QNetworkProxy::NoProxy)
        return {};
    return u"%1 %2:%3 %4"_s.arg(proxy.type() == QNetworkProxy::HttpProxy ? u"http"_s : u"socks"_s,
                                proxy.hostName(), QString::number(proxy.port()), proxy.user());
}

} // namespace

HttpExchange::HttpExchange(HttpClient *client, const QUrl &url, qint64 bodyLimit, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_url(url)
    , m_bodyLimit(bodyLimit)
{
    if (m_url.path().isEmpty())
        m_url.setPath(u"/"_s);
    m_nextAttemptTimer.setSingleShot(true);
    connect(&m_nextAttemptTimer, &QTimer::timeout, this, &HttpExchange::startNextAttempt);
}

HttpExchange::~HttpExchange()
{
    abort();
}

void HttpExchange::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_client) {
        QMetaObject::invokeMethod(
            this, [this] { fail(u"The network client is gone"_s); }, Qt::QueuedConnection);
        return;
    }
    chooseRoute();
    if (QTcpSocket *idle = m_client->takeIdleConnection(m_route)) {
        idle->setParent(this);
        useSocket(idle, true);
        return;
    }
    connectFresh();
}

void HttpExchange::abort()
{
    m_done = true;
    m_lookup.reset();
    closeAttempts();
    closeSocket();
    m_body.clear();
    m_raw.clear();
    m_decoder.reset();
}

void HttpExchange::discardBody()
{
    m_discarding = true;
    m_body.clear();
}

void HttpExchange::chooseRoute()
{
    m_https = m_url.scheme() == u"https"_s;
    m_proxy = m_client->proxyFor(m_url);
    const bool direct = m_proxy.type() == QNetworkProxy::NoProxy;
    m_absoluteTarget = m_proxy.type() == QNetworkProxy::HttpProxy && !m_https;
    m_connectHost = direct ? m_url.host(QUrl::FullyEncoded) : m_proxy.hostName();
    m_connectPort = direct ? quint16(m_url.port(m_https ? 443 : 80)) : m_proxy.port();
    m_route = m_url.scheme() + u' ' + m_url.host(QUrl::FullyEncoded).toLower() + u' ' +
              QString::number(m_url.port(m_https ? 443 : 80)) + u' ' + proxyText(m_proxy);
}

void HttpExchange::connectFresh()
{
    m_reused = false;
    m_addresses.clear();
    m_nextAddress = 0;
    QHostAddress literal;
    if (literal.setAddress(m_connectHost)) {
        m_addresses.append(literal);
        // From the event loop: start() never reports, and a failure to connect may be at once.
        QMetaObject::invokeMethod(this, &HttpExchange::startNextAttempt, Qt::QueuedConnection);
        return;
    }
    m_lookup = m_client->resolver().lookup(m_connectHost);
    connect(m_lookup.get(), &HostLookup::finished, this, &HttpExchange::onLookedUp);
}

void HttpExchange::onLookedUp(const HostAddresses &result)
{
    m_lookup.release()->deleteLater(); // inside its own signal
    if (result.addresses.isEmpty()) {
        fail(result.errorText);
        return;
    }
    m_addresses = result.addresses;
    startNextAttempt();
}

QTcpSocket *HttpExchange::newSocket()
{
    QTcpSocket *socket = m_https ? new QSslSocket(this) : new QTcpSocket(this);
    socket->setReadBufferSize(ReadChunk);
    const bool tunnel = m_proxy.type() != QNetworkProxy::NoProxy && !m_absoluteTarget;
    socket->setProxy(tunnel ? m_proxy : QNetworkProxy(QNetworkProxy::NoProxy));
    return socket;
}

void HttpExchange::startNextAttempt()
{
    if (m_done || m_socket || m_nextAddress >= m_addresses.size())
        return;
    const QHostAddress address = m_addresses.at(m_nextAddress++);
    QTcpSocket *socket = newSocket();
    m_attempts.append(socket);
    connect(socket, &QTcpSocket::connected, this, [this, socket] { onAttemptConnected(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { onAttemptFailed(socket); });
    if (socket->proxy().type() != QNetworkProxy::NoProxy) {
        // The proxy reaches the host: it gets the name, and is itself reached by its address.
        QNetworkProxy proxy = m_proxy;
        proxy.setHostName(address.toString());
        socket->setProxy(proxy);
        socket->connectToHost(m_url.host(QUrl::FullyEncoded),
                              quint16(m_url.port(m_https ? 443 : 80)));
    } else {
        socket->connectToHost(address, m_connectPort);
    }
    if (m_nextAddress < m_addresses.size())
        m_nextAttemptTimer.start(NextAttemptMs);
}

void HttpExchange::onAttemptConnected(QTcpSocket *socket)
{
    m_attempts.removeOne(socket);
    closeAttempts();
    socket->disconnect(this);
    useSocket(socket, false);
}

void HttpExchange::onAttemptFailed(QTcpSocket *socket)
{
    m_lastConnectError = socket->errorString();
    m_attempts.removeOne(socket);
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket->deleteLater(); // inside its own signal
    if (!m_attempts.isEmpty())
        return;
    if (m_nextAddress < m_addresses.size()) {
        m_nextAttemptTimer.stop();
        startNextAttempt();
        return;
    }
    fail(m_lastConnectError);
}

void HttpExchange::useSocket(QTcpSocket *socket, bool reused)
{
    m_socket = socket;
    m_reused = reused;
    connect(socket, &QTcpSocket::readyRead, this, &HttpExchange::readResponse);
    connect(socket, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpExchange::onSocketError);
    auto *tls = qobject_cast<QSslSocket *>(socket);
    if (!tls || tls->isEncrypted()) {
        sendRequest();
        return;
    }
    connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            m_tlsErrors.append(error.errorString());
    });
    connect(tls, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
    tls->setPeerVerifyName(m_url.host());
    tls->startClientEncryption();
}

QByteArray HttpExchange::requestBytes() const
{
    const QByteArray target =
        m_absoluteTarget
            ? m_url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
            : m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader(m_url) + "\r\n";
    request += "User-Agent: " + (m_client ? m_client->userAgent() : QByteArray()) + "\r\n";
    request += "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
               "Accept-Language: ja,en;q=0.8\r\n"
               "Accept-Encoding: gzip, deflate\r\n"
               "Connection: keep-alive\r\n";
    if (m_absoluteTarget && !m_proxy.user().isEmpty()) {
        const QByteArray credentials = (m_proxy.user() + u':' + m_proxy.password()).toUtf8();
        request += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    return request + "\r\n";
}

void HttpExchange::sendRequest()
{
    m_socket->write(requestBytes());
    if (m_socket->bytesAvailable() > 0)
        readResponse();
}

void HttpExchange::readResponse()
{
    while (!m_done && m_socket && m_socket->bytesAvailable() > 0) {
        const QByteArray bytes = m_socket->read(ReadChunk);
        takeBytes(bytes);
    }
}

void HttpExchange::takeBytes(QByteArrayView bytes)
{
    m_raw.clear();
    const qsizetype used = m_parser.feed(bytes, m_raw);
    m_leftover = m_leftover || used < bytes.size();
    if (!m_headReported && m_parser.headComplete()) {
        m_headReported = true;
        m_decoder = std::make_unique<ContentDecoder>(m_parser.contentCodings());
        const QPointer<HttpExchange> self(this);
        Q_EMIT headReceived();
        if (!self || m_done)
            return;
    }
    takeBody(m_raw);
    if (m_done)
        return;
    if (m_parser.state() == HttpResponseParser::State::Failed)
        fail(m_parser.errorText());
    else if (m_parser.state() == HttpResponseParser::State::Complete)
        completeResponse();
}

void HttpExchange::takeBody(QByteArrayView raw)
{
    if (raw.isEmpty())
        return;
    if (m_discarding) {
        m_discarded += raw.size();
        if (m_discarded > MaxDiscardedBody)
            end(); // the connection goes, the redirect is followed all the same
        return;
    }
    if (!m_decoder->decode(raw, m_body, m_bodyLimit)) {
        fail(m_decoder->errorText());
        return;
    }
    if (m_decoder->hasMore()) {
        m_truncated = true;
        end(); // the page is what came up to the limit
    }
}

void HttpExchange::completeResponse()
{
    if (!m_discarding && !m_decoder->finish()) {
        fail(m_decoder->errorText());
        return;
    }
    const bool reusable = m_parser.keepAlive() && !m_leftover && m_socket &&
                          m_socket->state() == QAbstractSocket::ConnectedState &&
                          m_socket->bytesAvailable() == 0 && m_client;
    if (reusable) {
        QTcpSocket *socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        m_client->keepIdleConnection(m_route, socket);
    }
    end();
}

void HttpExchange::onClosed()
{
    if (m_done)
        return;
    readResponse();
    if (m_done)
        return;
    if (retryOnFreshConnection())
        return;
    m_parser.endOfInput();
    if (m_parser.state() == HttpResponseParser::State::Complete)
        completeResponse();
    else
        fail(m_parser.errorText());
}

void HttpExchange::onSocketError()
{
    if (m_done || !m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    readResponse();
    if (m_done || retryOnFreshConnection())
        return;
    if (error == QAbstractSocket::SslHandshakeFailedError) {
        const QString reason =
            m_tlsErrors.isEmpty() ? m_socket->errorString() : m_tlsErrors.join(u"; "_s);
        fail(u"TLS handshake failed: "_s + reason);
        return;
    }
    fail(m_socket->errorString());
}

// A connection kept alive may have been closed by the server just as it was reused: then the
// request goes again once on a new connection, as long as no byte of an answer came.
bool HttpExchange::retryOnFreshConnection()
{
    if (!m_reused || m_retried || m_parser.started() || !m_client)
        return false;
    m_retried = true;
    closeSocket();
    connectFresh();
    return true;
}

void HttpExchange::fail(const QString &errorText)
{
    if (m_done)
        return;
    m_failed = true;
    m_error = errorText.isEmpty() ? u"The request failed"_s : errorText;
    m_body.clear();
    end();
}

void HttpExchange::end()
{
    if (m_done)
        return;
    m_done = true;
    m_lookup.reset();
    closeAttempts();
    closeSocket();
    m_raw.clear();
    m_decoder.reset();
    Q_EMIT finished(); // the receiver may delete this object: nothing may follow
}

void HttpExchange::closeSocket()
{
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort(); // the connection and its buffers go now
    // This may run inside one of the socket's own signals, or its owner may be deleted from one:
    // the object itself goes from the event loop, whatever becomes of the exchange.
    socket->setParent(nullptr);
    socket->deleteLater();
}

void HttpExchange::closeAttempts()
{
    m_nextAttemptTimer.stop();
    for (QTcpSocket *socket : std::exchange(m_attempts, {})) {
        socket->disconnect(this);
        socket->abort();
        socket->setParent(nullptr);
        socket->deleteLater();
    }
}

} // namespace Velmora::Engine
