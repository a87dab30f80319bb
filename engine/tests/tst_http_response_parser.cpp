/*
 * Runs HTTP/1.x responses through the parser's feed() and endOfInput() and compares the state,
 * status, body, keep-alive flag and error text that come out. Most cases are table rows: a _data
 * function fills the table, Qt Test calls the matching function once per row, and parse() builds a
 * new parser each time, so nothing carries over between rows. Both tables are run with the bytes
 * in one piece and one at a time, because the second way makes the parser keep half-read lines
 * between calls. The last three tests drive the parser directly, as they need feed()'s return
 * value or contentCodings().
 */
#include "engine/http_response_parser.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::HttpResponseParser;
using State = HttpResponseParser::State;

// The tables have State columns, and Qt Test stores and fetches their values through the meta
// type.
Q_DECLARE_METATYPE(HttpResponseParser::State)

namespace {

// How a response's bytes reach the parser.
enum class Split { Whole, ByteByByte };

struct Parsed {
    State state;
    // 0 while no valid status line has been read, as the row "not HTTP" expects.
    int status;
    QByteArray body;
    bool keepAlive;
    QString errorText;
};

// Feeds the bytes to a new parser and then, if `closed`, reports the end of the connection. What
// feed() returns is ignored, and feeding goes on after a failure, so rows with bytes behind the
// error also check that a failed parser adds nothing more to the body.
Parsed parse(const QByteArray &bytes, Split split, bool closed = false)
{
    HttpResponseParser parser;
    QByteArray body;
    if (split == Split::ByteByByte) {
        // Empty input makes no feed() call here but one call without bytes in the other branch;
        // "close before any byte" expects the same of both.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            parser.feed(bytes.sliced(i, 1), body);
    } else {
        parser.feed(bytes, body);
    }
    if (closed)
        parser.endOfInput();
    return {parser.state(), parser.head().status, body, parser.keepAlive(), parser.errorText()};
}

// A head of exactly `size` bytes with `lines` lines before the blank one: the status line, an
// empty body's length, headers and padding.
QByteArray headOf(qsizetype size, int lines)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    for (int i = 3; i < lines; ++i)
        head += "X-" + QByteArray::number(i) + ": v\r\n";
    const QByteArray name = "X-Pad: ";
    // The 4 stands for the two line ends after the padding. With 3 lines the head so far has 36
    // bytes and the name 7, so a size of 4096 takes 4049 padding bytes. The size must leave room
    // for the other lines: a negative count gives no padding and a head longer than asked for.
    head += name + QByteArray(size - head.size() - name.size() - 4, 'p') + "\r\n\r\n";
    return head;
}

} // namespace

class HttpResponseParserTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responses_data();
    void responses();
    void headLimits_data();
    void headLimits();
    void floodFailsBeforeItsEnd();
    void bytesAfterTheResponse();
    void contentCodings();
};

void HttpResponseParserTest::responses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closed"); // the connection closes after the bytes
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keepAlive");

    // The typed parameters turn literals into QByteArray first. Streamed directly, a literal would
    // be stored as a QString, which doesn't fit a QByteArray column.
    const auto row = [](const char *name, const QByteArray &bytes, bool closed, State state,
                        int status, const QByteArray &body, bool keepAlive) {
        QTest::newRow(name) << bytes << closed << state << status << body << keepAlive;
    };
    row("Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false,
        State::Complete, 200, "hello", true);
    row("LF line ends, no reason phrase", "HTTP/1.1 404\nContent-Length: 2\n\nno", false,
        State::Complete, 404, "no", true);
    row("the same length twice, and as a list",
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3, 3\r\n\r\nabc", false,
        State::Complete, 200, "abc", true);
    // Equal lengths are merged, different ones fail. The status stays 200 because its line was
    // read before the error; keep-alive is false in each row that fails.
    row("different lengths",
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false,
        State::Failed, 200, "", false);
    row("a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\nabc", false,
        State::Failed, 200, "", false);
    row("a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, State::Failed,
        200, "", false);
    // Twenty nines exceed even an unsigned 64-bit integer, so the value must be refused, not
    // wrapped.
    row("a length beyond any body",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false, State::Failed,
        200, "", false);
    // The guard against a body cut short by an orderly close.
    row("close before the whole length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", true,
        State::Failed, 200, "half", false);
    row("close before the headers end", "HTTP/1.1 200 OK\r\nContent-Len", true, State::Failed, 200,
        "", false);
    row("close before any byte", "", true, State::Failed, 0, "", false);
    // With neither a length nor chunks only endOfInput() can complete the body, and the connection
    // can't be used again. The next row has the same form without the close and stays in Body.
    row("body until the close", "HTTP/1.1 200 OK\r\n\r\nto the end", true, State::Complete, 200,
        "to the end", false);
    row("body until the close, still open", "HTTP/1.1 200 OK\r\n\r\nso far", false, State::Body,
        200, "so far", false);
    // Sizes are hexadecimal: E is 14, which covers " in", two line ends and "chunks." (3 + 4 + 7).
    // Line ends inside a chunk are therefore data, while extensions and trailers stay out of the
    // body.
    row("chunked, extensions and trailers",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;a=1\r\nWiki\r\n5 ;b=\"x y\"\r\n"
        "pedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nExpires: never\r\n\r\n",
        false, State::Complete, 200, "Wikipedia in\r\n\r\nchunks.", true);
    row("chunked beats Content-Length",
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: "
        "chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
        false, State::Complete, 200, "ok", true);
    // After the 2 bytes "ok" a line end must follow, but "ay" does. The bytes taken before the
    // error stay in the body.
    row("chunk longer than its size",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokay\r\n0\r\n\r\n", false,
        State::Failed, 200, "ok", false);
    row("chunk size no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        false, State::Failed, 200, "", false);
    // This is 2 to the power of 60, which still fits a 64-bit integer, so a check for overflow
    // alone would not fail this row.
    row("chunk size too large",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n", false,
        State::Failed, 200, "", false);
    row("close in a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\npart", true,
        State::Failed, 200, "part", false);
    // Without chunked the coding gives no end of its own, so the close ends the body; the bytes
    // are passed on undecoded.
    row("gzip transfer coding ends at the close",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nraw", true, State::Complete, 200, "raw",
        false);
    // The 100 and 103 heads are skipped, and the status reported is that of the final answer.
    row("interim answers",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: <a>\r\n"
        "\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
        false, State::Complete, 200, "x", true);
    // Unlike other interim answers, 101 isn't skipped: what follows it would no longer be
    // HTTP/1.x.
    row("switching protocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", false,
        State::Failed, 101, "", false);
    // Complete right after the blank line; waiting for the 9 bytes would leave the parser in the
    // body.
    row("204 ignores its length", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false,
        State::Complete, 204, "", true);
    row("304", "HTTP/1.1 304 Not Modified\r\n\r\n", false, State::Complete, 304, "", true);
    row("Connection: close",
        "HTTP/1.1 200 OK\r\nConnection: Keep-Alive, close\r\nContent-Length: 0\r\n\r\n", false,
        State::Complete, 200, "", false);
    row("HTTP/1.0 closes by default", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", false,
        State::Complete, 200, "", false);
    row("HTTP/1.0 with keep-alive",
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n", false,
        State::Complete, 200, "", true);
    row("blank lines before the status line",
        "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false, State::Complete, 200, "x",
        true);
    row("folded header, line without colon",
        "HTTP/1.1 200 OK\r\nX-Folded: a\r\n  b\r\nno colon here\r\nContent-Length: 1\r\n\r\nx",
        false, State::Complete, 200, "x", true);
    // If the header counted, the close after 4 of 99 bytes would be a failure. As it doesn't, the
    // body runs until the close.
    row("a blank inside a header name hides it",
        "HTTP/1.1 200 OK\r\nContent-Length : 99\r\n\r\nbody", true, State::Complete, 200, "body",
        false);
    row("not HTTP", "<html>hello</html>\r\n\r\n", false, State::Failed, 0, "", false);
    row("HTTP/2 status line", "HTTP/2 200\r\n\r\n", false, State::Failed, 0, "", false);
    row("status 099", "HTTP/1.1 099 Odd\r\n\r\n", false, State::Failed, 0, "", false);
    // Without an explicit size the array would end before the NUL.
    row("NUL in a header", QByteArray("HTTP/1.1 200 OK\r\nX-A: \0\r\n\r\n", 26), false,
        State::Failed, 200, "", false);
}

// Every row gives the same result however its bytes are split.
void HttpResponseParserTest::responses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closed);
    QFETCH(State, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keepAlive);

    // A failing QCOMPARE returns from the function, so a row that fails in one piece is not tried
    // byte by byte.
    for (const Split split : {Split::Whole, Split::ByteByByte}) {
        const Parsed parsed = parse(bytes, split, closed);
        QCOMPARE(parsed.state, state);
        QCOMPARE(parsed.status, status);
        QCOMPARE(parsed.body, body);
        QCOMPARE(parsed.keepAlive, keepAlive);
        // An error text is present exactly when the parser failed.
        QCOMPARE(parsed.errorText.isEmpty(), state != State::Failed);
    }
}

void HttpResponseParserTest::headLimits_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<State>("state");

    constexpr qsizetype Max = HttpResponseParser::MaxHeadBytes;
    constexpr int Lines = HttpResponseParser::MaxHeadLines;
    QTest::newRow("64 KiB exactly") << headOf(Max, 3) << State::Complete;
    QTest::newRow("one byte more") << headOf(Max + 1, 3) << State::Failed;
    // 4096 bytes are far below the byte limit, so only the number of lines decides here.
    QTest::newRow("200 lines") << headOf(4096, Lines) << State::Complete;
    QTest::newRow("201 lines") << headOf(4096, Lines + 1) << State::Failed;
    // Interim answers count towards the limits of the final one.
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    // The interim answer has 25 bytes, so the final head gets 25 fewer than the limit.
    QTest::newRow("with an interim answer, at the limit")
        << interim + headOf(Max - interim.size(), 3) << State::Complete;
    QTest::newRow("with an interim answer, over the limit")
        << interim + headOf(Max - interim.size() + 1, 3) << State::Failed;
    QByteArray trailers = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n";
    // The loop includes `Lines` itself and so adds one trailer line more than the limit.
    for (int i = 0; i <= Lines; ++i)
        trailers += "T: v\r\n";
    QTest::newRow("too many trailer lines") << trailers + "\r\n" << State::Failed;
}

void HttpResponseParserTest::headLimits()
{
    QFETCH(QByteArray, head);
    QFETCH(State, state);
    QCOMPARE(parse(head, Split::Whole).state, state);
    QCOMPARE(parse(head, Split::ByteByByte).state, state);
}

// A head without line ends, or a chunk line without end, fails when it passes the limit, not
// when (if ever) its line ends; nothing beyond the limit is taken.
void HttpResponseParserTest::floodFailsBeforeItsEnd()
{
    for (const QByteArray &start :
         {"HTTP/1.1 200 OK\r\nX-Endless: "_ba,
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;ext="_ba}) {
        HttpResponseParser parser;
        QByteArray body;
        QCOMPARE(parser.feed(start, body), start.size());
        const QByteArray flood(1024, 'f');
        qsizetype fed = start.size();
        // The second condition ends the loop if the parser never fails; the check after it then
        // reports that.
        while (parser.state() != State::Failed && fed < 4 * HttpResponseParser::MaxHeadBytes) {
            parser.feed(flood, body);
            fed += flood.size();
        }
        QCOMPARE(parser.state(), State::Failed);
        // Failure shows only after a whole block, so up to one block may be fed beyond the limit.
        // `start` is allowed on top because the chunk line begins only near its end.
        QVERIFY(fed <= HttpResponseParser::MaxHeadBytes + flood.size() + start.size());
        // A failed parser takes no more bytes.
        QCOMPARE(parser.feed(flood, body), 0);
    }
}

// feed() stops at the end of the response and returns 40 of the 55 bytes; the other 15, the start
// of a next response, are left to the caller.
void HttpResponseParserTest::bytesAfterTheResponse()
{
    HttpResponseParser parser;
    QByteArray body;
    const QByteArray response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    QCOMPARE(parser.feed(response + "HTTP/1.1 200 OK", body), response.size());
    QCOMPARE(parser.state(), State::Complete);
    QCOMPARE(body, "ok"_ba);
}

void HttpResponseParserTest::contentCodings()
{
    HttpResponseParser parser;
    QByteArray body;
    parser.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n"
                "Content-Encoding: identity, Deflate\r\ncontent-encoding: x-gzip\r\n\r\n",
                body);
    // Transfer codings come first, then content codings in header order. Names are put in lower
    // case, repeated headers are joined, and chunked and identity are left out.
    QCOMPARE(parser.contentCodings(), (QList<QByteArray>{"gzip", "deflate", "x-gzip"}));
}

QTEST_APPLESS_MAIN(HttpResponseParserTest)
#include "tst_http_response_parser.moc"
