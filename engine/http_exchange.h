#pragma once

#include "engine/http_response_parser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

class QTcpSocket;

namespace Velmora::Engine {

class ContentDecoder;
class HostLookup;
struct HostAddresses;
class HttpClient;

// One GET request and its response, one hop of a page request: it takes a connection kept alive
// for the route or makes one (name lookup, TCP, a proxy, TLS), sends the request and reads the
// response with HttpResponseParser, undoing its content coding up to a limit of decoded bytes.
// It keeps no time of its own: its owner ends it by deleting it or by abort(), which closes its
// connection and frees what it holds at once.
class HttpExchange final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpExchange)

public:
    // What a body of more than the limit ends as: the first `bodyLimit` decoded bytes, truncated.
    HttpExchange(HttpClient *client, const QUrl &url, qint64 bodyLimit, QObject *parent = nullptr);
    ~HttpExchange() override;

    // Starts the exchange; it never reports from inside start().
    void start();
    // Ends it at once without a signal.
    void abort();
    // Called after headReceived(): the body is read and dropped, so that the connection can carry
    // the next request, unless more than a little of it comes; then the exchange ends at once.
    void discardBody();

    bool failed() const { return m_failed; }
    QString errorText() const { return m_error; }
    bool headComplete() const { return m_parser.headComplete(); }
    const HttpResponseHead &head() const { return m_parser.head(); }
    QByteArray takeBody() { return std::exchange(m_body, {}); }
    bool truncated() const { return m_truncated; }

Q_SIGNALS:
    void headReceived();
    // Complete, cut at the limit, or failed; the receiver may delete the exchange.
    void finished();

private:
    void chooseRoute();
    void connectFresh();
    void onLookedUp(const HostAddresses &result);
    void startNextAttempt();
    void onAttemptConnected(QTcpSocket *socket);
    void onAttemptFailed(QTcpSocket *socket);
    QTcpSocket *newSocket();
    void useSocket(QTcpSocket *socket, bool reused);
    void sendRequest();
    QByteArray requestBytes() const;
    void readResponse();
    void takeBytes(QByteArrayView bytes);
    void takeBody(QByteArrayView raw);
    void onClosed();
    void onSocketError();
    void completeResponse();
    bool retryOnFreshConnection();
    void fail(const QString &errorText);
    void end();
    void closeSocket();
    void closeAttempts();

    QPointer<HttpClient> m_client;
    QUrl m_url;
    qint64 m_bodyLimit;
    bool m_https = false;
    QNetworkProxy m_proxy;
    bool m_absoluteTarget = false; // plain http through an HTTP proxy
    QString m_route;
    QString m_connectHost; // looked up and connected to: the host, or the proxy
    quint16 m_connectPort = 0;

    std::unique_ptr<HostLookup> m_lookup;
    QList<QHostAddress> m_addresses;
    qsizetype m_nextAddress = 0;
    QList<QTcpSocket *> m_attempts;
    QTimer m_nextAttemptTimer;
    QString m_lastConnectError;

    QTcpSocket *m_socket = nullptr;
    bool m_reused = false;
    bool m_retried = false;
    QStringList m_tlsErrors;

    HttpResponseParser m_parser;
    std::unique_ptr<ContentDecoder> m_decoder;
    QByteArray m_raw; // body bytes of the last read, before decoding
    QByteArray m_body;
    bool m_headReported = false;
    bool m_discarding = false;
    qint64 m_discarded = 0;
    bool m_leftover = false;
    bool m_truncated = false;
    bool m_failed = false;
    QString m_error;
    bool m_done = false;
    bool m_started = false;
};

} // namespace Velmora::Engine
