/*
 * Tests a decoder that undoes HTTP content codings piece by piece and stops at a limit on the
 * decoded size. decodeInPieces() drives a new decoder for each call: it feeds slices until the
 * input ends, a slice is rejected or the decoder reports more text than the limit allows, and then
 * asks finish() whether the streams were complete. One table checks that the verdicts do not
 * depend on how the input is sliced, the other that the limit counts decoded bytes and not
 * received ones.
 */
#include "engine/content_decoder.h"
#include "testsupport/http_server.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::ContentDecoder;
using Velmora::TestSupport::HttpServer;

namespace {

// In UTF-8 this is 12 + 200 * 27 + 14 = 5426 bytes, more than the largest fixed piece of 4096, so
// even the uncoded row gets split. Smaller pieces also cut through the middle of characters.
const QByteArray Page =
    "<html><body>" + QByteArray("圧縮されたページ。").repeated(200) + "</body></html>";

QByteArray zlibStream(const QByteArray &data)
{
    return qCompress(data, 9).mid(4); // qCompress puts a 4-byte length first
}

QByteArray rawDeflate(const QByteArray &data)
{
    const QByteArray zlib = zlibStream(data);
    return zlib.mid(2, zlib.size() - 2 - 4); // without the zlib header and the Adler-32
}

// The flags are separate because a body can decode without an error and still lack its end: ok
// with finished false means cut short, ok false means rejected.
struct Decoded {
    bool ok;
    bool finished;
    QByteArray text;
    bool hasMore;
};

Decoded decodeInPieces(const QList<QByteArray> &codings, const QByteArray &bytes,
                       qsizetype pieceSize, qsizetype limit)
{
    ContentDecoder decoder(codings);
    Decoded result{true, false, {}, false};
    // An empty body skips the loop, so finish() alone judges it. The std::min() keeps the last
    // slice inside the input: 10 bytes in pieces of 7 go in as 7 and 3.
    for (qsizetype at = 0; at < bytes.size() && result.ok && !decoder.hasMore(); at += pieceSize)
        result.ok =
            decoder.decode(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)),
                           result.text, limit);
    result.hasMore = decoder.hasMore();
    // After a rejected piece finish() is not called, and finished stays false.
    result.finished = result.ok && decoder.finish();
    return result;
}

} // namespace

class ContentDecoderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codings_data();
    void codings();
    void limitCountsDecodedBytes_data();
    void limitCountsDecodedBytes();
};

void ContentDecoderTest::codings_data()
{
    QTest::addColumn<QList<QByteArray>>("codings");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");       // every piece decoded
    QTest::addColumn<bool>("finished"); // and the streams came to their end
    QTest::addColumn<QByteArray>("text");

    const QByteArray gzip = HttpServer::gzip(Page);
    QTest::newRow("gzip") << QList<QByteArray>{"gzip"} << gzip << true << true << Page;
    QTest::newRow("x-gzip") << QList<QByteArray>{"x-gzip"} << gzip << true << true << Page;
    // A gzip body may consist of several members in a row; their texts are joined.
    QTest::newRow("two gzip members")
        << QList<QByteArray>{"gzip"} << gzip + HttpServer::gzip("tail") << true << true
        << Page + "tail";
    // Bytes after a complete member that do not start another one are ignored and do not spoil the
    // page.
    QTest::newRow("junk after the gzip end")
        << QList<QByteArray>{"gzip"} << gzip + "\r\n junk" << true << true << Page;
    QTest::newRow("deflate in zlib format")
        << QList<QByteArray>{"deflate"} << zlibStream(Page) << true << true << Page;
    QTest::newRow("deflate raw, as some servers send it")
        << QList<QByteArray>{"deflate"} << rawDeflate(Page) << true << true << Page;
    // The codings stand in the order in which they were applied, so the decoder has to undo them
    // from the last to the first.
    QTest::newRow("deflate, then gzip over it")
        << QList<QByteArray>{"deflate", "gzip"} << HttpServer::gzip(zlibStream(Page)) << true
        << true << Page;
    QTest::newRow("no coding") << QList<QByteArray>{} << Page << true << true << Page;
    QTest::newRow("a coding nobody asked for stays as it is")
        << QList<QByteArray>{"br"} << "\x0b\x02\x80raw"_ba << true << true << "\x0b\x02\x80raw"_ba;
    // No bytes at all count as a complete empty body, although they are no valid gzip stream.
    QTest::newRow("empty body") << QList<QByteArray>{"gzip"} << QByteArray() << true << true
                                << QByteArray();
    QByteArray corrupt = gzip;
    // XOR with a nonzero mask changes the byte whatever its value, so the damage does not depend
    // on how the page was compressed.
    corrupt[20] = char(corrupt[20] ^ 0x55);
    corrupt[21] = char(corrupt[21] ^ 0xAA);
    QTest::newRow("corrupt gzip") << QList<QByteArray>{"gzip"} << corrupt << false << false
                                  << QByteArray();
    // Every piece is good as far as it goes; only finish() can tell that the end is missing.
    QTest::newRow("gzip cut short") << QList<QByteArray>{"gzip"} << gzip.first(gzip.size() / 2)
                                    << true << false << QByteArray();
    QTest::newRow("not gzip at all")
        << QList<QByteArray>{"gzip"} << "plain text"_ba << false << false << QByteArray();
}

// Whatever the pieces the bytes come in, the text is the same.
void ContentDecoderTest::codings()
{
    QFETCH(QList<QByteArray>, codings);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(bool, finished);
    QFETCH(QByteArray, text);

    // The first size passes everything in one call, and its + 1 keeps the step above zero for the
    // empty body, where the loop would otherwise have a piece size of 0. Size 1 splits headers and
    // trailers at every byte.
    for (const qsizetype piece : {bytes.size() + 1, qsizetype(1), qsizetype(7), qsizetype(4096)}) {
        const Decoded decoded = decodeInPieces(codings, bytes, piece, 1 << 20);
        QCOMPARE(decoded.ok, ok);
        QCOMPARE(decoded.finished, finished);
        // What a broken stream yields before it fails is left open, so the text column of those
        // rows is only a filler.
        if (finished)
            QCOMPARE(decoded.text, text);
        QVERIFY(!decoded.hasMore);
    }
}

void ContentDecoderTest::limitCountsDecodedBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("codings");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<qsizetype>("decodedSize");
    QTest::addColumn<bool>("hasMore");

    // Deflate shrinks a run of one letter about a thousandfold, so these 64 MiB take up roughly 64
    // KiB.
    const QByteArray bomb = HttpServer::gzip(QByteArray(64 * 1024 * 1024, 'z'));
    QTest::newRow("a bomb stops at the limit")
        << QList<QByteArray>{"gzip"} << bomb << qsizetype(1000) << qsizetype(1000) << true;
    // The limit applies to the text left after both layers are undone.
    QTest::newRow("a bomb inside a bomb")
        << QList<QByteArray>{"gzip", "gzip"} << HttpServer::gzip(bomb) << qsizetype(5000)
        << qsizetype(5000) << true;
    // The pair of rows fixes the edge: with 5426 bytes allowed the page fits and nothing remains,
    // with 5425 one byte is left over and hasMore must say so.
    QTest::newRow("exactly the limit") << QList<QByteArray>{"gzip"} << HttpServer::gzip(Page)
                                       << Page.size() << Page.size() << false;
    QTest::newRow("one byte over") << QList<QByteArray>{"gzip"} << HttpServer::gzip(Page)
                                   << Page.size() - 1 << Page.size() - 1 << true;
    QTest::newRow("plain, one byte over")
        << QList<QByteArray>{} << Page << Page.size() - 1 << Page.size() - 1 << true;
}

void ContentDecoderTest::limitCountsDecodedBytes()
{
    QFETCH(QList<QByteArray>, codings);
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, limit);
    QFETCH(qsizetype, decodedSize);
    QFETCH(bool, hasMore);

    const Decoded decoded = decodeInPieces(codings, bytes, 64 * 1024, limit);
    // Reaching the limit is not an error. The finished flag is not checked, since the decoder may
    // have stopped in mid-stream.
    QVERIFY(decoded.ok);
    QCOMPARE(decoded.text.size(), decodedSize);
    QCOMPARE(decoded.hasMore, hasMore);
}

QTEST_APPLESS_MAIN(ContentDecoderTest)
#include "tst_content_decoder.moc"
