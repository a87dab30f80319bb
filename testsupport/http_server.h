#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class QSslCertificate;
class QTcpServer;

namespace Velmora::TestSupport {

// An HTTP/1.1 server for tests and benchmarks, inside the test process and driven by its event
// loop. It listens on loopback addresses only (127.0.0.1 by default; on Linux all of 127/8 is
// loopback, so 127.0.0.2 ... serve as further hosts), each on an automatic port, keeps connections
// alive between requests, and answers each path from a route table. Besides plain answers it can
// misbehave in the ways a real server does (see Fault) and counts what it saw. As a proxy it
// answers absolute-URI requests from its routes (the route is the whole URI) and opens CONNECT
// tunnels to its own ports.
class HttpServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServer)

public:
    enum class Fault {
        None,               // the response as given
        ResetBeforeHeaders, // the connection is reset as soon as the request has been read
        ResetMidBody,       // the headers (with the full length) and half the body, then a reset
        NeverAnswer,        // the request is read and never answered; the connection stays open
        Trickle,            // the headers at once, then the body one byte per trickleIntervalMs
        HeadersWithoutBody, // a Content-Length is announced, then the connection closes
        BrokenChunked,      // chunked: one good chunk, then a chunk cut short and a close
        Huge,               // hugeSize bytes of text made on the fly, never held in memory
        HeaderFlood,        // a status line, then header lines without end (hugeSize bytes)
        ShortBodyThenClose, // the full length with "Connection: close", half the body, an orderly
                            // close
        Raw,                // the body is the whole response as it is sent, then an orderly close
    };

    struct Response {
        int status = 200;
        // Sent as given. Content-Type is "text/html" unless given here; Content-Length,
        // Transfer-Encoding, Content-Encoding and Connection are the server's.
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = -1; // wait before the answer starts; -1 takes the server's responseDelay()
        Fault fault = Fault::None;
        qint64 hugeSize = 0; // Fault::Huge and Fault::HeaderFlood
        int trickleIntervalMs = 1000;
        bool gzip = false; // `body` is gzip data already, sent with Content-Encoding: gzip

        Response &withHeader(const QByteArray &name, const QByteArray &value);
        Response &withDelay(int ms);

        static Response page(const QByteArray &body,
                             const QByteArray &contentType = "text/html; charset=utf-8");
        static Response withStatus(int status, const QByteArray &body,
                                   const QByteArray &contentType = "text/html; charset=utf-8");
        // Location as given: a path, the route's own path (a loop), "https://…", "ftp://…" …
        static Response redirect(const QByteArray &location, int status = 301);
        static Response failing(Fault fault, const QByteArray &body = "<html>partial page</html>");
        static Response huge(qint64 size);
        static Response headerFlood(qint64 size = qint64(1) << 30);
        // `bytes` go out as they are: status line, headers and body, framed or not.
        static Response raw(const QByteArray &bytes);
        // The body compressed once, here, and sent compressed on every request.
        static Response gzipped(const QByteArray &body,
                                const QByteArray &contentType = "text/html; charset=utf-8");
        static Response gzipData(const QByteArray &compressed,
                                 const QByteArray &contentType = "text/html; charset=utf-8");
    };

    // One request as the server read it.
    struct Request {
        QByteArray method;
        QByteArray target;  // as sent: the path and query, percent-encoded
        QByteArray path;    // the target without its query
        QByteArray version; // "HTTP/1.1"
        QList<std::pair<QByteArray, QByteArray>> headers;
        QHostAddress localAddress; // the listening address it came to

        QByteArray header(const QByteArray &name) const; // letter case ignored; empty if absent
    };

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    // Adds a listening address on an automatic port. Refuses (false) any address that is not
    // loopback, and one that is listened on already.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    // The same with https: TLS with the self-signed test certificate of testsupport/tls/, which
    // names 127.0.0.1 and localhost. Plain http and https need addresses of their own.
    bool listenTls(const QHostAddress &address = QHostAddress::LocalHost);
    static QSslCertificate tlsCertificate();
    // Every TLS socket of this process made from now on trusts the test certificate.
    static void trustTlsCertificate();
    QList<QHostAddress> addresses() const;
    quint16 port() const; // of the first address
    quint16 port(const QHostAddress &address) const;
    // "http://127.0.0.1:PORT/path" ("https://" on a TLS address) for the first address, or for
    // the given one.
    QString urlFor(const QString &path) const;
    QString urlFor(const QHostAddress &address, const QString &path) const;
    // The Host header a client sends for an address: "127.0.0.1:PORT".
    QByteArray hostHeaderFor(const QHostAddress &address) const;

    // A route matches the request's target exactly, else its path without the query. Unknown
    // paths get 404 with the body "Not Found".
    void setRoute(const QString &path, const Response &response);
    void removeRoute(const QString &path);
    // Whether a connection that has been answered once is closed, unanswered, when its next
    // request comes: a server whose keep-alive time ran out just as the client reused it.
    void setDropsReusedConnections(bool drops) { m_dropsReused = drops; }
    int droppedRequestCount() const { return m_droppedRequests; }
    // Wait before every answer whose route names no delay of its own.
    void setResponseDelay(int ms);
    int responseDelay() const { return m_defaultDelay; }

    // The data in gzip format (RFC 1952), compressed at the zlib level given (1 fast ... 9 small).
    static QByteArray gzip(const QByteArray &data, int level = 9);

    // What was seen since the start or the last resetStatistics(). A request is open from the
    // moment it has been read until its answer has been handed to the socket or its connection
    // has closed.
    int requestCount() const { return m_requestCount; }
    int requestCount(const QString &path) const;
    QList<Request> requests() const { return m_requests; }
    Request lastRequest() const;
    int openRequestCount() const { return m_openRequests; }
    int maxOpenRequests() const { return m_maxOpenRequests; }
    int maxOpenRequestsForHost(const QByteArray &hostHeader) const;
    int maxOpenRequestsOn(const QHostAddress &address) const;
    int openConnectionCount() const { return m_openConnections; }
    // Body bytes handed to the sockets, as sent (compressed when gzip).
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    int maxOpenConnectionsOn(const QHostAddress &address) const;
    int openConnectionCountOn(const QHostAddress &address) const;
    void resetStatistics();

Q_SIGNALS:
    // Emitted when a request has been read, before it is answered.
    void requestReceived(const QByteArray &target);

private:
    class Connection;
    struct Listener {
        QHostAddress address;
        QTcpServer *server;
        bool tls;
    };
    struct Counter {
        int open = 0;
        int max = 0;
    };

    bool addListener(QTcpServer *server, const QHostAddress &address, bool tls);
    void acceptConnections(QTcpServer *server, const QHostAddress &address);
    Response responseFor(const Request &request) const;
    void requestOpened(const Request &request);
    void requestClosed(const Request &request);
    void connectionOpened(const QHostAddress &address);
    void connectionClosed(const QHostAddress &address);
    const Listener *listenerFor(const QHostAddress &address) const;

    QList<Listener> m_listeners;
    QHash<QByteArray, Response> m_routes;
    int m_defaultDelay = 0;
    bool m_dropsReused = false;
    int m_droppedRequests = 0;

    int m_requestCount = 0;
    QHash<QByteArray, int> m_requestsPerPath;
    QList<Request> m_requests;
    int m_openRequests = 0;
    int m_maxOpenRequests = 0;
    QHash<QByteArray, Counter> m_requestsPerHost;
    QHash<QString, Counter> m_requestsPerAddress;
    int m_openConnections = 0;
    QHash<QString, Counter> m_connectionsPerAddress;
    qint64 m_bodyBytesSent = 0;
};

} // namespace Velmora::TestSupport
