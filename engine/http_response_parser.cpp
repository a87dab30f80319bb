/*
 * Turns the bytes of a connection into a response head and body by running a small state machine
 * that can stop and resume at any byte. Feeding it moves through the head line by line, then picks
 * how the body is delimited, then copies body bytes out until that framing says it is over. A line
 * split between two pieces waits in m_line, which the head and the chunked framing share.
 * Completion and failure are both final: from then on no more bytes are consumed. The caller has
 * to report the close of the connection too, because some bodies end only there.
 */
#include "engine/http_response_parser.h"

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView withoutCarriageReturn(QByteArrayView line)
{
    // Removes one CR at most, so lines ending in CRLF and in a bare LF look the same to the code
    // after this.
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// The position of the next LF at or after `from`, or -1.
qsizetype nextLineFeed(QByteArrayView bytes, qsizetype from)
{
    const void *found = std::memchr(bytes.data() + from, '\n', size_t(bytes.size() - from));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

} // namespace

QByteArray HttpResponseHead::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> HttpResponseHead::tokens(QByteArrayView name) const
{
    QList<QByteArray> result;
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Elements of repeated headers join one list in the order sent, so "a, B" followed by "c"
        // gives a, b, c. The split knows nothing of quoted strings, which suits headers that are
        // plain lists of names or numbers.
        for (const QByteArray &part : value.split(',')) {
            const QByteArray token = part.trimmed().toLower();
            if (!token.isEmpty())
                result.append(token);
        }
    }
    return result;
}

// One call can pass from the head into the body, since the state is looked at again after each
// step. For a piece holding the head, a 5-byte body and 3 more bytes, the loop stops at Complete
// and the result is 3 less than the size given.
qsizetype HttpResponseParser::feed(QByteArrayView bytes, QByteArray &body)
{
    if (!bytes.isEmpty())
        m_started = true;
    qsizetype used = 0;
    while (used < bytes.size()) {
        if (m_state == State::Head)
            used += feedHead(bytes.sliced(used));
        else if (m_state == State::Body)
            used += feedBody(bytes.sliced(used), body);
        else
            break;
    }
    return used;
}

void HttpResponseParser::endOfInput()
{
    switch (m_state) {
    case State::Head:
        // The two messages tell a connection that closed without a single byte from one that broke
        // off midway.
        fail(m_started ? u"The connection closed before the headers were complete"_s
                       : u"The connection closed without an answer"_s);
        return;
    case State::Body:
        if (m_framing == Framing::UntilClose)
            complete();
        else if (m_framing == Framing::Length)
            fail(u"The connection closed before the whole body had come"_s);
        else
            fail(u"The connection closed in the middle of a chunked body"_s);
        return;
    case State::Complete:
    case State::Failed:
        return;
    }
}

bool HttpResponseParser::keepAlive() const
{
    // A body that ran until the close has used up its connection, whatever the headers say.
    if (m_state != State::Complete || m_framing == Framing::UntilClose)
        return false;
    const QList<QByteArray> connection = m_head.tokens("Connection");
    // HTTP/1.1 connections persist unless "close" is sent; HTTP/1.0 ones persist only when
    // "keep-alive" is sent.
    return m_head.minorVersion >= 1 ? !connection.contains("close")
                                    : connection.contains("keep-alive");
}

// The result is in the order applied, so decoding has to undo it from the back. "chunked" is left
// out because feedChunked() has already removed it.
QList<QByteArray> HttpResponseParser::contentCodings() const
{
    QList<QByteArray> codings;
    for (const QByteArray &coding : m_head.tokens("Transfer-Encoding")) {
        if (coding != "chunked" && coding != "identity")
            codings.append(coding);
    }
    for (const QByteArray &coding : m_head.tokens("Content-Encoding")) {
        if (coding != "identity")
            codings.append(coding);
    }
    return codings;
}

// Takes bytes up to the end of the head. The limits count every byte as it comes, so a head
// without line ends fails as soon as it is too long.
qsizetype HttpResponseParser::feedHead(QByteArrayView bytes)
{
    qsizetype used = 0;
    while (used < bytes.size() && m_state == State::Head) {
        const qsizetype lineFeed = nextLineFeed(bytes, used);
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed + 1;
        // Checked before anything is stored, so m_line cannot outgrow the limit. Bytes of an
        // unfinished line were counted when they came, so only the new ones are added here.
        if (m_headBytes + (end - used) > MaxHeadBytes) {
            fail(u"The response headers are longer than %1 bytes"_s.arg(MaxHeadBytes));
            return used;
        }
        m_headBytes += end - used;
        if (lineFeed < 0) {
            m_line.append(bytes.sliced(used));
            return bytes.size();
        }
        QByteArrayView line = bytes.sliced(used, lineFeed - used);
        // A line lying whole within this piece is parsed in place without a copy. Otherwise its
        // end joins the stored start, and the view then points into m_line, which is why m_line is
        // cleared only after takeHeadLine() returns.
        if (!m_line.isEmpty()) {
            m_line.append(line);
            line = m_line;
        }
        used = end;
        const bool taken = takeHeadLine(withoutCarriageReturn(line));
        m_line.clear();
        if (!taken)
            return used;
    }
    return used;
}

bool HttpResponseParser::takeHeadLine(QByteArrayView line)
{
    if (line.contains('\0')) {
        fail(u"The response headers hold a NUL byte"_s);
        return false;
    }
    if (line.isEmpty()) {
        if (m_statusSeen)
            headEnded();
        // headEnded() may have failed on the status or the framing, so the state decides the
        // result.
        return m_state != State::Failed; // blank lines before a status line are skipped
    }
    // Empty lines return before this and count only towards the byte limit.
    if (++m_headLines > MaxHeadLines) {
        fail(u"The response headers have more than %1 lines"_s.arg(MaxHeadLines));
        return false;
    }
    if (!m_statusSeen)
        return takeStatusLine(line);
    // Has to come before the search for a colon, or a continuation such as " a:b" would be taken
    // for a new header. With no header stored yet, the line is dropped.
    if (isBlank(line.front())) {
        // An old-style continuation of the previous header's value.
        if (!m_head.headers.isEmpty())
            m_head.headers.back().second += ' ' + line.trimmed().toByteArray();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return true;
    const QByteArrayView name = line.first(colon);
    // A blank in the name, as in "Content-Length : 5", drops the whole line, so it has no say in
    // the framing.
    if (std::any_of(name.begin(), name.end(), isBlank))
        return true;
    m_head.headers.append({name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    return true;
}

// "HTTP/1.1 200 OK"; the reason phrase may be missing.
bool HttpResponseParser::takeStatusLine(QByteArrayView line)
{
    // "HTTP/1.1 200" is exactly 12 bytes: the minor version is at index 7 and the status at 9 to
    // 11. Anything after that must be set off by a blank, so "HTTP/1.1 2000" is refused.
    const bool wellFormed = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line[7]) &&
                            line[8] == ' ' && isDigit(line[9]) && isDigit(line[10]) &&
                            isDigit(line[11]) && (line.size() == 12 || isBlank(line[12]));
    // A leading zero is refused, which keeps the status at 100 or above.
    if (!wellFormed || line[9] == '0') {
        fail(u"The answer is not HTTP/1.x"_s);
        return false;
    }
    m_head.minorVersion = line[7] - '0';
    m_head.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    m_statusSeen = true;
    return true;
}

void HttpResponseParser::headEnded()
{
    if (m_head.status == 101) {
        fail(u"The server switched protocols, which nothing asked for"_s);
        return;
    }
    // m_headBytes and m_headLines are not reset with the head, so a server sending interim answers
    // without end still runs into the limits. The state stays Head, ready for the next status
    // line.
    if (m_head.status < 200) {
        // An interim answer: the final one follows on the same connection.
        m_head = {};
        m_statusSeen = false;
        return;
    }
    if (!chooseFraming())
        return;
    // An empty body must complete here: feedBody() runs only when more bytes come, and after such
    // a response there may be none.
    if (m_framing == Framing::None || (m_framing == Framing::Length && m_remaining == 0))
        complete();
    else
        m_state = State::Body;
}

// The order of the checks is the precedence: the status first, then Transfer-Encoding, which
// overrides any Content-Length, then Content-Length, and last the close of the connection.
bool HttpResponseParser::chooseFraming()
{
    if (m_head.status == 204 || m_head.status == 304) {
        m_framing = Framing::None;
        return true;
    }
    if (const QList<QByteArray> codings = m_head.tokens("Transfer-Encoding"); !codings.isEmpty()) {
        // Chunked framing counts only as the outermost coding: "gzip, chunked" is read in chunks,
        // while "chunked, gzip" runs until the close.
        m_framing = codings.back() == "chunked" ? Framing::Chunked : Framing::UntilClose;
        return true;
    }
    const QList<QByteArray> lengths = m_head.tokens("Content-Length");
    if (lengths.isEmpty()) {
        m_framing = Framing::UntilClose;
        return true;
    }
    for (const QByteArray &length : lengths) {
        // Eighteen digits always fit a qint64, so the conversion below cannot overflow. A sign
        // fails the digit test.
        if (length.size() > 18 || !std::all_of(length.begin(), length.end(), isDigit)) {
            fail(u"The Content-Length is not a number: %1"_s.arg(QString::fromLatin1(length)));
            return false;
        }
        // Compared as text: "5, 5" passes, while "5" and "05" conflict.
        if (length != lengths.front()) {
            fail(u"The response has conflicting Content-Length headers"_s);
            return false;
        }
    }
    m_framing = Framing::Length;
    m_remaining = lengths.front().toLongLong();
    return true;
}

qsizetype HttpResponseParser::feedBody(QByteArrayView bytes, QByteArray &body)
{
    switch (m_framing) {
    case Framing::Length: {
        const qsizetype take = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
        body.append(bytes.first(take));
        m_remaining -= take;
        if (m_remaining == 0)
            complete();
        return take;
    }
    case Framing::UntilClose:
        body.append(bytes);
        return bytes.size();
    case Framing::Chunked:
        return feedChunked(bytes, body);
    case Framing::None:
        break;
    }
    // Completing matters here: returning 0 with the state still Body would make the loop in feed()
    // spin forever.
    complete();
    return 0;
}

// Steps through Size, Data and DataEnd for each chunk, and Trailer after the last. For "5",
// "hello", "", "0", "" as lines, the size sets m_remaining to 5, the data empties it, the blank
// line leads back to Size, 0 leads to Trailer, and the final blank line completes.
qsizetype HttpResponseParser::feedChunked(QByteArrayView bytes, QByteArray &body)
{
    qsizetype used = 0;
    while (used < bytes.size() && m_state == State::Body) {
        // Data is taken by count before any search for a line end, since it may itself contain LF
        // bytes.
        if (m_chunkStep == ChunkStep::Data) {
            const qsizetype take = qsizetype(std::min<qint64>(m_remaining, bytes.size() - used));
            body.append(bytes.sliced(used, take));
            used += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_chunkStep = ChunkStep::DataEnd;
            continue;
        }
        const qsizetype lineFeed = nextLineFeed(bytes, used);
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed + 1;
        if (m_line.size() + (end - used) > MaxChunkLine) {
            fail(u"A line of the chunked body is longer than %1 bytes"_s.arg(MaxChunkLine));
            return used;
        }
        if (lineFeed < 0) {
            m_line.append(bytes.sliced(used));
            return bytes.size();
        }
        m_line.append(bytes.sliced(used, lineFeed - used));
        used = end;
        const bool taken = takeChunkLine(withoutCarriageReturn(m_line));
        m_line.clear();
        if (!taken)
            return used;
    }
    return used;
}

bool HttpResponseParser::takeChunkLine(QByteArrayView line)
{
    switch (m_chunkStep) {
    case ChunkStep::Size: {
        qsizetype digits = 0;
        qint64 size = 0;
        while (digits < line.size() && hexValue(line[digits]) >= 0) {
            // Fifteen hex digits stay below 2^60, so `size` cannot overflow. A sixteenth fails
            // even if the leading ones are zeros.
            if (digits == 15) {
                fail(u"A chunk is too large"_s);
                return false;
            }
            size = size * 16 + hexValue(line[digits++]);
        }
        // Blanks may stand between the size and an extension: "1A ;x=1" gives 26, and the
        // extension is ignored.
        qsizetype rest = digits;
        while (rest < line.size() && isBlank(line[rest]))
            ++rest;
        if (digits == 0 || (rest < line.size() && line[rest] != ';')) {
            fail(u"A chunk size is not a number"_s);
            return false;
        }
        m_remaining = size;
        m_chunkStep = size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        return true;
    }
    case ChunkStep::DataEnd:
        if (!line.isEmpty()) {
            fail(u"A chunk is longer than its size"_s);
            return false;
        }
        m_chunkStep = ChunkStep::Size;
        return true;
    case ChunkStep::Trailer:
        if (line.isEmpty()) {
            complete();
            return true;
        }
        // Trailer lines are counted but not kept. The 2 stands for the line end, which the view no
        // longer holds.
        m_trailerBytes += line.size() + 2;
        if (m_trailerBytes > MaxHeadBytes || ++m_trailerLines > MaxHeadLines) {
            fail(u"The trailers of the chunked body are too long"_s);
            return false;
        }
        return true;
    case ChunkStep::Data:
        break;
    }
    return true;
}

// The line being parsed may be a view into m_line, so after this or fail() the callers return
// without reading it again.
void HttpResponseParser::complete()
{
    m_state = State::Complete;
    m_line.clear();
}

void HttpResponseParser::fail(const QString &reason)
{
    m_state = State::Failed;
    m_error = reason;
    m_line.clear();
}

} // namespace Velmora::Engine
