#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

namespace Velmora::Engine {

// The status line and headers of a final (non-1xx) answer.
struct HttpResponseHead {
    int status = 0;
    int minorVersion = 1;                             // HTTP/1.minorVersion
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent, names as sent

    // The first value of the header `name` (letter case ignored), or an empty array.
    QByteArray header(QByteArrayView name) const;
    // Every comma-separated element of every `name` header, trimmed and in lower case.
    QList<QByteArray> tokens(QByteArrayView name) const;
};

// Reads one HTTP/1.1 response to a GET request from the bytes of its connection, in pieces of any
// size. It is strict where the framing is at stake and tolerant elsewhere, as browsers are:
// - the head (status line and header lines, with their line ends, of the final answer and of the
//   interim 1xx answers before it together) may hold at most MaxHeadBytes bytes in at most
//   MaxHeadLines lines; one byte or line more fails at once, however the bytes are split;
// - Content-Length headers that disagree, or are no number, fail; chunked bodies may carry
//   extensions and trailers; without either the body runs until the connection closes;
// - 1xx answers are skipped (101 fails: nothing asked to switch protocols); 204 and 304 have no
//   body; lines may end with LF alone; a header line without a colon is ignored.
// The body's own encoding (gzip ...) is left to the caller.
class HttpResponseParser {
public:
    static constexpr qsizetype MaxHeadBytes = 64 * 1024;
    static constexpr int MaxHeadLines = 200;
    // A chunk-size line with its extensions, and one trailer line.
    static constexpr qsizetype MaxChunkLine = 4096;

    enum class State { Head, Body, Complete, Failed };

    // Takes the next bytes of the connection and appends the body bytes among them, without
    // their framing, to `body`. Returns how many bytes were used: fewer than given only when the
    // response completed or failed before their end (bytes after a complete response are the
    // server's mistake; such a connection cannot carry another request).
    qsizetype feed(QByteArrayView bytes, QByteArray &body);
    // The connection has closed: this ends a body that runs until the close, and fails a
    // response that is not complete.
    void endOfInput();

    State state() const { return m_state; }
    bool headComplete() const { return m_state == State::Body || m_state == State::Complete; }
    const HttpResponseHead &head() const { return m_head; }
    QString errorText() const { return m_error; }
    // Whether any byte of the response has come.
    bool started() const { return m_started; }
    // Whether the connection may carry another request once the response is complete.
    bool keepAlive() const;
    // The codings of the body, in the order the server applied them: those of Transfer-Encoding
    // other than chunked, then those of Content-Encoding, without "identity".
    QList<QByteArray> contentCodings() const;

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    qsizetype feedHead(QByteArrayView bytes);
    bool takeHeadLine(QByteArrayView line);
    bool takeStatusLine(QByteArrayView line);
    void headEnded();
    bool chooseFraming();
    qsizetype feedBody(QByteArrayView bytes, QByteArray &body);
    qsizetype feedChunked(QByteArrayView bytes, QByteArray &body);
    bool takeChunkLine(QByteArrayView line);
    void complete();
    void fail(const QString &reason);

    State m_state = State::Head;
    QString m_error;
    bool m_started = false;
    HttpResponseHead m_head;
    bool m_statusSeen = false; // of the answer whose head is being read
    QByteArray m_line;         // a line of the head or of the chunked framing, until its LF
    qsizetype m_headBytes = 0;
    int m_headLines = 0;
    Framing m_framing = Framing::None;
    qint64 m_remaining = 0; // of a Content-Length body or of the current chunk
    ChunkStep m_chunkStep = ChunkStep::Size;
    qsizetype m_trailerBytes = 0;
    int m_trailerLines = 0;
};

} // namespace Velmora::Engine
