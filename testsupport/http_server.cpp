/*
 * Serves canned replies over HTTP and HTTPS on loopback ports, deliberately broken ones among
 * them, and counts what clients do. A listener hands each accepted socket to a Connection, which
 * collects bytes, parses one request, gets its route from the server and writes the reply or plays
 * out the route's fault. Connections report their own opening and closing, and that of their
 * requests, back to the server, whose counters stay right only while these calls come in pairs.
 * Socket and timer signals drive the work, so an event loop must run.
 */
#include "testsupport/http_server.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace Velmora::TestSupport {
namespace {

// Room for request lines as long as the longest redirect target a client follows (64 KiB).
constexpr qsizetype MaxRequestHead = 1024 * 1024;
// The most that one write of a stream carries, and the exact length of both prepared blocks, so
// that streamMore() can cut any piece it needs from a block's front.
constexpr qsizetype StreamBlock = 64 * 1024;
constexpr qint64 StreamBacklog = 512 * 1024; // what may wait in the socket's write buffer
// abort() throws away bytes not yet sent, so a reset in mid-body waits this long for the first
// half to leave.
constexpr int ResetAfterBodyMs = 100;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Bitwise CRC-32 for the gzip trailer. `0u - (crc & 1u)` is all ones when the low bit is set and
// zero otherwise, so the polynomial is applied without a branch. Empty data gives ~0xFFFFFFFF,
// which is 0.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    // Lowest byte first, whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// A block of plain text lines that huge bodies are made of.
const QByteArray &streamBlock()
{
    static const QByteArray block = [] {
        QByteArray text;
        const QByteArray line = "<p>Velmora test body, streamed line after line.</p>\n";
        while (text.size() < StreamBlock)
            text += line;
        // The line has 52 bytes, so the block ends inside a line. The exact length matters more,
        // because streamMore() subtracts the size it asked for without looking at the block.
        text.truncate(StreamBlock);
        return text;
    }();
    return block;
}

// Header lines that a flooding server sends without end.
const QByteArray &floodBlock()
{
    static const QByteArray block = [] {
        QByteArray lines;
        for (int n = 0; lines.size() < StreamBlock; ++n)
            lines += "X-Flood-" + QByteArray::number(n) + ": " + QByteArray(40, 'f') + "\r\n";
        // The cut may fall inside a header line, which the next copy then continues. No copy holds
        // an empty line, so the header section is never finished.
        lines.truncate(StreamBlock);
        return lines;
    }();
    return block;
}

QString addressText(const QHostAddress &address)
{
    return address.toString();
}

QByteArray readTlsFile(const char *name)
{
    QFile file(QStringLiteral(VELMORA_TESTSUPPORT_TLS_DIR "/") + QLatin1StringView(name));
    // qFatal() ends the test program, since no TLS listener can work without its key and
    // certificate.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("HttpServer cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

// One accepted connection: reads requests one after another and answers each before reading the
// next, so a client may keep the connection alive.
class HttpServer::Connection final : public QObject {
public:
    Connection(HttpServer *server, QTcpSocket *socket, const QHostAddress &address)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
        , m_address(address)
    {
        // The socket becomes a child of the connection, so the deleteLater() in close() frees
        // both.
        socket->setParent(this);
        m_server->connectionOpened(m_address);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequests);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::close);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::streamMore);
        connect(&m_trickle, &QTimer::timeout, this, &Connection::trickleByte);
        // The client may have gone before the signals were connected, and disconnected() would not
        // come again. The queued call runs close() from the event loop, after construction, and so
        // still balances connectionOpened().
        if (socket->state() != QAbstractSocket::ConnectedState)
            QMetaObject::invokeMethod(this, &Connection::close, Qt::QueuedConnection);
    }

private:
    void readRequests()
    {
        if (m_closed)
            return;
        // After CONNECT the bytes belong to the tunnel and are passed on unparsed.
        if (m_tunnel) {
            m_tunnel->write(m_socket->readAll());
            return;
        }
        m_buffer += m_socket->readAll();
        // While an answer is under way, further requests wait in m_buffer until requestDone()
        // takes them up.
        if (!m_answering)
            takeRequest();
    }

    void takeRequest()
    {
        if (m_buffer.isEmpty())
            return;
        // A TLS hello or other binary data is no HTTP request: drop the connection at once, so
        // that a client who tried https here fails quickly instead of waiting.
        if (m_buffer.front() < 'A' || m_buffer.front() > 'Z') {
            reset();
            return;
        }
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // Keeps a client that does not end its head from filling the memory.
            if (m_buffer.size() > MaxRequestHead)
                reset();
            return;
        }
        Request request;
        if (!parseHead(m_buffer.left(headEnd), request)) {
            reset();
            return;
        }
        // Plays a server that gives up a kept-alive connection: the first request is answered, a
        // later one gets an orderly close and no reply. It counts in m_droppedRequests alone,
        // since requestOpened() is called from answer().
        if (m_answered > 0 && m_server->m_dropsReused) {
            ++m_server->m_droppedRequests;
            m_socket->disconnectFromHost();
            return;
        }
        // A missing header reads as empty and converts to 0. With a head of 50 bytes and a
        // Content-Length of 10, the request is complete at 64 bytes, the 4 being the blank line's
        // "\r\n\r\n". The body is then discarded, not kept in the request.
        const qsizetype bodyLength = request.header("content-length").toLongLong();
        if (m_buffer.size() < headEnd + 4 + bodyLength)
            return; // the request body is still on its way
        m_buffer.remove(0, headEnd + 4 + bodyLength);
        request.localAddress = m_address;
        answer(request);
    }

    // Expects the head without its closing blank line; otherwise the last split line would be
    // empty and fail the colon check. Splitting at '\n' leaves a '\r' at line ends, which
    // trimmed() removes. On false, takeRequest() resets the connection.
    static bool parseHead(const QByteArray &head, Request &request)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/"))
            return false;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        request.version = requestLine.at(2);
        // "/a?x=1" gives the path "/a", while `target` keeps the whole text; a route may match
        // either.
        const qsizetype query = request.target.indexOf('?');
        request.path = query < 0 ? request.target : request.target.left(query);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return false;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return true;
    }

    void answer(const Request &request)
    {
        // m_answering holds back the next request. m_requestOpen remembers that requestOpened()
        // still needs its requestClosed(), for which the copy in m_request supplies the same
        // counter keys.
        m_answering = true;
        m_request = request;
        m_requestOpen = true;
        const QByteArray connection = request.header("connection").toLower();
        // HTTP/1.1 connections stay open unless the client says close; with other versions the
        // client must ask for keep-alive.
        m_keepAlive = request.version == "HTTP/1.1" ? !connection.contains("close")
                                                    : connection.contains("keep-alive");
        m_server->requestOpened(request);
        // A slot may delete this object, so the pointer is tested before any member is read again.
        const QPointer<Connection> self(this);
        Q_EMIT m_server->requestReceived(request.target);
        if (!self || m_closed)
            return;
        // A tunnel skips routes and delays. requestDone() is not called for it, so its request
        // counts as open until the connection closes.
        if (request.method == "CONNECT") {
            openTunnel(request.target);
            return;
        }
        // Looked up after the signal, so a directly connected slot can still set the route for
        // this very request.
        const Response response = m_server->responseFor(request);
        // A response delay of 0 overrides the server's default; a negative one lets the default
        // apply.
        const int delay = response.delayMs >= 0 ? response.delayMs : m_server->responseDelay();
        // The lambda holds its own copy of the response, as the route may be replaced during the
        // delay. With `this` as context, the call is dropped if the connection is deleted first.
        if (delay > 0)
            QTimer::singleShot(delay, this, [this, response] { respond(response); });
        else
            respond(response);
    }

    // A proxy's tunnel for CONNECT: whatever host the client names, it goes to the port of
    // that name on 127.0.0.1, so that a test reaches this machine's servers under any name.
    void openTunnel(const QByteArray &target)
    {
        // "example.test:8443" gives 8443; searching for the last colon also handles "[::1]:443".
        const quint16 port = quint16(target.mid(target.lastIndexOf(':') + 1).toUInt());
        m_tunnel = new QTcpSocket(this);
        // The client hears of success only once the far side is connected. Bytes it sent right
        // behind the CONNECT head have waited in m_buffer.
        connect(m_tunnel, &QTcpSocket::connected, this, [this] {
            m_socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!m_buffer.isEmpty())
                m_tunnel->write(std::exchange(m_buffer, {}));
        });
        connect(m_tunnel, &QTcpSocket::readyRead, this,
                [this] { m_socket->write(m_tunnel->readAll()); });
        connect(m_tunnel, &QTcpSocket::disconnected, this, &Connection::close);
        connect(m_tunnel, &QTcpSocket::errorOccurred, this, [this] {
            if (m_tunnel->state() != QAbstractSocket::ConnectedState)
                reset();
        });
        m_tunnel->connectToHost(QHostAddress::LocalHost, port);
    }

    void respond(const Response &response)
    {
        // The client may have left during the delay, with this object still waiting for its
        // deferred deletion.
        if (m_closed)
            return;
        // A gzip route holds its body compressed already (see Response::gzipped()).
        const QByteArray &body = response.body;
        const bool head = m_request.method == "HEAD";
        switch (response.fault) {
        case Fault::None:
            m_socket->write(headFor(response, body.size()));
            if (!head)
                writeBody(body);
            requestDone();
            return;
        case Fault::ResetBeforeHeaders:
            reset();
            return;
        case Fault::ResetMidBody:
            // The header promises the full length but only half follows: 4 bytes of 9, for
            // example.
            m_socket->write(headFor(response, body.size()));
            writeBody(body.left(body.size() / 2));
            QTimer::singleShot(ResetAfterBodyMs, this, [this] { reset(); });
            return;
        // m_answering stays true, so later bytes just collect in m_buffer, and the request stays
        // open until the connection closes.
        case Fault::NeverAnswer:
            return;
        case Fault::Trickle:
            m_socket->write(headFor(response, body.size()));
            m_pending = body;
            m_trickle.start(std::max(response.trickleIntervalMs, 1));
            return;
        case Fault::HeadersWithoutBody:
            // At least 1024 bytes are promised, so the reply falls short even with an empty body.
            // disconnectFromHost() still sends what is queued before it closes.
            m_socket->write(headFor(response, std::max<qsizetype>(body.size(), 1024)));
            m_socket->disconnectFromHost();
            return;
        case Fault::BrokenChunked: {
            m_socket->write(headFor(response, -1));
            // For "abcdefgh" this sends a proper chunk of 4, "abcd", then announces 0x400 = 1024
            // bytes, delivers "efgh" and closes. The second chunk stays incomplete and the final
            // zero chunk is missing.
            const QByteArray first = body.left(std::max<qsizetype>(body.size() / 2, 1));
            writeBody(QByteArray::number(first.size(), 16) + "\r\n" + first + "\r\n");
            writeBody("400\r\n" + body.mid(first.size(), 16));
            m_socket->disconnectFromHost();
            return;
        }
        case Fault::Huge:
            m_socket->write(headFor(response, response.hugeSize));
            // HEAD gets the full length in its header and a stream of 0 bytes, which streamMore()
            // finishes at once.
            startStream(head ? 0 : response.hugeSize, streamBlock());
            return;
        case Fault::HeaderFlood:
            // With keep-alive off, the connection closes after hugeSize bytes of header lines, and
            // the client has not seen the end of the headers.
            m_keepAlive = false;
            m_socket->write("HTTP/1.1 200 OK\r\n");
            startStream(response.hugeSize, floodBlock());
            return;
        case Fault::ShortBodyThenClose:
            // Set before headFor(), which derives the Connection header from it. Unlike
            // ResetMidBody, the short body ends in an orderly close.
            m_keepAlive = false;
            m_socket->write(headFor(response, body.size()));
            writeBody(body.left(body.size() / 2));
            requestDone();
            return;
        case Fault::Raw:
            // The body is the entire reply, status line included, so headFor() is left out and
            // m_bodyBytesSent counts the header bytes as well.
            m_keepAlive = false;
            writeBody(body);
            requestDone();
            return;
        }
    }

    // The status line and headers; a negative length means a chunked body.
    QByteArray headFor(const Response &response, qint64 contentLength) const
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        bool hasType = false;
        // A Content-Type from the route, in whatever letter case, suppresses the text/html default
        // below.
        for (const auto &[name, value] : response.headers) {
            hasType = hasType || name.compare("content-type", Qt::CaseInsensitive) == 0;
            head += name + ": " + value + "\r\n";
        }
        if (!hasType)
            head += "Content-Type: text/html\r\n";
        if (response.gzip)
            head += "Content-Encoding: gzip\r\n";
        if (contentLength < 0)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
        head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        return head + "\r\n";
    }

    // Bodies go through here so that m_bodyBytesSent leaves out the headers, which are written
    // straight to the socket. Chunk size lines count as body.
    void writeBody(const QByteArray &bytes) { m_server->m_bodyBytesSent += m_socket->write(bytes); }

    void trickleByte()
    {
        if (m_closed || m_pending.isEmpty()) {
            m_trickle.stop();
            return;
        }
        writeBody(m_pending.left(1));
        m_pending.remove(0, 1);
        if (m_pending.isEmpty()) {
            m_trickle.stop();
            requestDone();
        }
    }

    void startStream(qint64 size, const QByteArray &block)
    {
        m_streamLeft = size;
        m_streamBlock = &block;
        m_streaming = true;
        streamMore();
    }

    // Called by startStream() and then on each bytesWritten, also during ordinary replies, hence
    // the m_streaming test. It fills the socket up to the backlog and returns, so a huge body
    // needs little memory. 100,000 bytes go out as 65,536 and 34,464.
    void streamMore()
    {
        if (!m_streaming || m_closed)
            return;
        while (m_streamLeft > 0 && m_socket->bytesToWrite() < StreamBacklog) {
            const qint64 size = std::min<qint64>(m_streamLeft, StreamBlock);
            writeBody(m_streamBlock->left(size));
            m_streamLeft -= size;
        }
        if (m_streamLeft == 0) {
            // Cleared before requestDone(), which may take up the next buffered request and start
            // a new stream.
            m_streaming = false;
            requestDone();
        }
    }

    // Called once the answer has been handed to the socket, which may still be sending it.
    // m_answering has to be false before takeRequest(): that call may begin the next answer and
    // set it again, or wait for more bytes, which readRequests() would otherwise not act on.
    void requestDone()
    {
        ++m_answered;
        if (m_requestOpen) {
            m_requestOpen = false;
            m_server->requestClosed(m_request);
        }
        m_answering = false;
        if (!m_keepAlive) {
            m_socket->disconnectFromHost();
            return;
        }
        takeRequest();
    }

    // Closes with a TCP reset rather than an orderly end.
    void reset()
    {
        if (m_closed)
            return;
#ifdef Q_OS_UNIX
        // Lingering switched on with a time of 0 makes closing the descriptor send a reset. It
        // must be set before abort(), which does the closing.
        const linger noLinger{1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                     sizeof noLinger);
#endif
        m_socket->abort();
        // abort() on a connected socket emits disconnected() and has thereby run close() already;
        // m_closed then stops this call, which is there for a socket that emits nothing.
        close();
    }

    // Ends the connection once, however many signals lead here. m_closed is set first because
    // aborting the tunnel can emit disconnected(), which calls close() again. A request that
    // requestDone() has not finished is closed here, so the server's counters stay balanced.
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_trickle.stop();
        m_streaming = false;
        if (m_requestOpen) {
            m_requestOpen = false;
            m_server->requestClosed(m_request);
        }
        if (m_tunnel)
            m_tunnel->abort();
        m_server->connectionClosed(m_address);
        // The caller is often a signal of the socket, a child of this object, so deletion has to
        // wait for the event loop.
        deleteLater();
    }

    HttpServer *m_server;
    QTcpSocket *m_socket;
    // The address of the listener, not of the client; the per-address counters use it as their
    // key.
    QHostAddress m_address;
    QByteArray m_buffer;
    Request m_request;
    bool m_answering = false;
    bool m_requestOpen = false;
    bool m_keepAlive = true;
    bool m_closed = false;
    QTimer m_trickle;
    QByteArray m_pending;
    qint64 m_streamLeft = 0;
    // Points to one of the function-local static blocks, which outlive the connection's use of
    // them.
    const QByteArray *m_streamBlock = nullptr;
    bool m_streaming = false;
    QTcpSocket *m_tunnel = nullptr;
    int m_answered = 0;
};

// Returns this same object for chaining, so a result chained on a temporary must be copied within
// the same expression.
HttpServer::Response &HttpServer::Response::withHeader(const QByteArray &name,
                                                       const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

HttpServer::Response &HttpServer::Response::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

HttpServer::Response HttpServer::Response::page(const QByteArray &body,
                                                const QByteArray &contentType)
{
    return withStatus(200, body, contentType);
}

HttpServer::Response HttpServer::Response::withStatus(int status, const QByteArray &body,
                                                      const QByteArray &contentType)
{
    Response response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpServer::Response HttpServer::Response::redirect(const QByteArray &location, int status)
{
    Response response = withStatus(status, "<html>Moved</html>");
    response.headers.append({"Location", location});
    return response;
}

HttpServer::Response HttpServer::Response::failing(Fault fault, const QByteArray &body)
{
    Response response = page(body);
    response.fault = fault;
    return response;
}

// The body stays empty: respond() streams `size` bytes from a shared block, so they need no room
// in the response.
HttpServer::Response HttpServer::Response::huge(qint64 size)
{
    Response response = page({});
    response.fault = Fault::Huge;
    response.hugeSize = size;
    return response;
}

HttpServer::Response HttpServer::Response::headerFlood(qint64 size)
{
    Response response;
    response.fault = Fault::HeaderFlood;
    response.hugeSize = size;
    return response;
}

HttpServer::Response HttpServer::Response::raw(const QByteArray &bytes)
{
    Response response;
    response.fault = Fault::Raw;
    response.body = bytes;
    return response;
}

HttpServer::Response HttpServer::Response::gzipped(const QByteArray &body,
                                                   const QByteArray &contentType)
{
    return gzipData(HttpServer::gzip(body), contentType);
}

// Takes the bytes as given, without testing that they are gzip data; the flag adds the
// Content-Encoding header.
HttpServer::Response HttpServer::Response::gzipData(const QByteArray &compressed,
                                                    const QByteArray &contentType)
{
    Response response = page(compressed, contentType);
    response.gzip = true;
    return response;
}

// Names match in any letter case and the first match wins. A missing header and an empty one both
// give an empty value.
QByteArray HttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
{}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address)
{
    return addListener(new QTcpServer(this), address, false);
}

bool HttpServer::listenTls(const QHostAddress &address)
{
    auto *server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tlsCertificate());
    configuration.setPrivateKey(QSslKey(readTlsFile("test_server.key"), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    return addListener(server, address, true);
}

QSslCertificate HttpServer::tlsCertificate()
{
    return QSslCertificate(readTlsFile("test_server.crt"));
}

// Changes the default of the whole process. Call it before making the sockets that are to accept
// the certificate, as existing ones keep the configuration they have.
void HttpServer::trustTlsCertificate()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(tlsCertificate());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// Takes over `server`: on failure it is deleted here, otherwise it lives on as a child of the
// HttpServer. An address can have one listener, plain or TLS, because ports and URL schemes are
// looked up by address alone.
bool HttpServer::addListener(QTcpServer *server, const QHostAddress &address, bool tls)
{
    if (!address.isLoopback()) {
        qWarning("HttpServer listens on loopback addresses only, not on %s",
                 qPrintable(address.toString()));
        delete server;
        return false;
    }
    if (listenerFor(address)) {
        delete server;
        return false;
    }
    server->setListenBacklogSize(1024);
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!server->listen(address, 0)) {
        qWarning("HttpServer cannot listen on %s: %s", qPrintable(address.toString()),
                 qPrintable(server->errorString()));
        delete server;
        return false;
    }
    // Emitted for a TLS connection only once its handshake is done.
    connect(server, &QTcpServer::pendingConnectionAvailable, this,
            [this, server, address] { acceptConnections(server, address); });
    m_listeners.append({address, server, tls});
    return true;
}

void HttpServer::acceptConnections(QTcpServer *server, const QHostAddress &address)
{
    // One signal may stand for several waiting sockets, so the queue is emptied. Each Connection
    // is a child of the server and deletes itself after closing.
    while (QTcpSocket *socket = server->nextPendingConnection())
        new Connection(this, socket, address);
}

QList<QHostAddress> HttpServer::addresses() const
{
    QList<QHostAddress> result;
    for (const Listener &listener : m_listeners)
        result.append(listener.address);
    return result;
}

quint16 HttpServer::port() const
{
    return m_listeners.isEmpty() ? 0 : m_listeners.front().server->serverPort();
}

quint16 HttpServer::port(const QHostAddress &address) const
{
    const Listener *listener = listenerFor(address);
    return listener ? listener->server->serverPort() : 0;
}

QString HttpServer::urlFor(const QString &path) const
{
    return m_listeners.isEmpty() ? QString() : urlFor(m_listeners.front().address, path);
}

QString HttpServer::urlFor(const QHostAddress &address, const QString &path) const
{
    const QString slash = path.startsWith(u'/') ? QString() : u"/"_s;
    const Listener *listener = listenerFor(address);
    // An address without a listener gets an http URL with port 0.
    const QString scheme = listener && listener->tls ? u"https://"_s : u"http://"_s;
    return scheme + QString::fromLatin1(hostHeaderFor(address)) + slash + path;
}

QByteArray HttpServer::hostHeaderFor(const QHostAddress &address) const
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    return host.toLatin1() + ':' + QByteArray::number(port(address));
}

// The key is compared byte for byte with the request line, so percent-escapes must be written as
// the client sends them.
void HttpServer::setRoute(const QString &path, const Response &response)
{
    m_routes.insert(path.toUtf8(), response);
}

void HttpServer::removeRoute(const QString &path)
{
    m_routes.remove(path.toUtf8());
}

void HttpServer::setResponseDelay(int ms)
{
    m_defaultDelay = std::max(ms, 0);
}

QByteArray HttpServer::gzip(const QByteArray &data, int level)
{
    // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header, the raw deflate data
    // and a 4-byte Adler-32. gzip wants the same deflate data between its own header and trailer.
    QByteArray deflate("\x03\x00", 2); // an empty final block, for empty data
    if (!data.isEmpty()) {
        const QByteArray zlib = qCompress(data, level);
        // Drops 4 + 2 bytes in front and 4 at the end: 30 bytes from qCompress() leave 20 of
        // deflate data.
        deflate = zlib.mid(6, zlib.size() - 6 - 4);
    }
    // The explicit length is needed because the literal contains zero bytes.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += deflate;
    appendLittleEndian32(out, crc32(data));
    // gzip stores the uncompressed length modulo 2^32, which is what the cast yields.
    appendLittleEndian32(out, quint32(data.size()));
    return out;
}

// Counts are kept without the query: requests for "/a?x=1" and "/a?x=2" both count for "/a".
int HttpServer::requestCount(const QString &path) const
{
    return m_requestsPerPath.value(path.toUtf8());
}

HttpServer::Request HttpServer::lastRequest() const
{
    return m_requests.isEmpty() ? Request() : m_requests.back();
}

// The key is the whole Host header with its port, in the form hostHeaderFor() builds.
int HttpServer::maxOpenRequestsForHost(const QByteArray &hostHeader) const
{
    return m_requestsPerHost.value(hostHeader.toLower()).max;
}

int HttpServer::maxOpenRequestsOn(const QHostAddress &address) const
{
    return m_requestsPerAddress.value(addressText(address)).max;
}

int HttpServer::maxOpenConnectionsOn(const QHostAddress &address) const
{
    return m_connectionsPerAddress.value(addressText(address)).max;
}

int HttpServer::openConnectionCountOn(const QHostAddress &address) const
{
    return m_connectionsPerAddress.value(addressText(address)).open;
}

// Open counts are kept, because requests and connections still in progress will lower them later;
// zeroing them would lead to negative numbers. Peaks restart from what is open now: with 3 open
// and a peak of 7, the peak becomes 3.
void HttpServer::resetStatistics()
{
    m_requestCount = 0;
    m_requestsPerPath.clear();
    m_requests.clear();
    m_bodyBytesSent = 0;
    m_droppedRequests = 0;
    m_maxOpenRequests = m_openRequests;
    for (Counter &counter : m_requestsPerHost)
        counter.max = counter.open;
    for (Counter &counter : m_requestsPerAddress)
        counter.max = counter.open;
    for (Counter &counter : m_connectionsPerAddress)
        counter.max = counter.open;
}

HttpServer::Response HttpServer::responseFor(const Request &request) const
{
    // A route for the exact target, query included, goes before one for the bare path.
    if (const auto route = m_routes.constFind(request.target); route != m_routes.cend())
        return *route;
    if (const auto route = m_routes.constFind(request.path); route != m_routes.cend())
        return *route;
    return Response::withStatus(404, "Not Found", "text/plain");
}

namespace {
void countUp(auto &counter)
{
    ++counter.open;
    counter.max = std::max(counter.max, counter.open);
}
} // namespace

void HttpServer::requestOpened(const Request &request)
{
    ++m_requestCount;
    ++m_requestsPerPath[request.path];
    m_requests.append(request);
    ++m_openRequests;
    m_maxOpenRequests = std::max(m_maxOpenRequests, m_openRequests);
    countUp(m_requestsPerHost[request.header("host").toLower()]);
    countUp(m_requestsPerAddress[addressText(request.localAddress)]);
}

// Must get the same request as requestOpened(), since its Host header and local address choose the
// counters to lower.
void HttpServer::requestClosed(const Request &request)
{
    --m_openRequests;
    --m_requestsPerHost[request.header("host").toLower()].open;
    --m_requestsPerAddress[addressText(request.localAddress)].open;
}

void HttpServer::connectionOpened(const QHostAddress &address)
{
    ++m_openConnections;
    countUp(m_connectionsPerAddress[addressText(address)]);
}

void HttpServer::connectionClosed(const QHostAddress &address)
{
    --m_openConnections;
    --m_connectionsPerAddress[addressText(address)].open;
}

// The pointer leads into m_listeners, so use it before another listener is added.
const HttpServer::Listener *HttpServer::listenerFor(const QHostAddress &address) const
{
    const auto found = std::find_if(m_listeners.cbegin(), m_listeners.cend(),
                                    [&](const Listener &l) { return l.address == address; });
    return found == m_listeners.cend() ? nullptr : &*found;
}

} // namespace Velmora::TestSupport
