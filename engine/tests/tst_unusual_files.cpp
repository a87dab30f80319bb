/*
 * Takes files that are hardly text through the whole path: load, check the links against a local
 * server, cut the dead anchors, save a copy. The check reports dead tags to a view, SuccessiveCuts
 * turns them into ranges, and the document removes those before saving. What is written must equal
 * the original bytes without the dead tag, so any byte changed by decoding and encoding again
 * fails the row.
 */
#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/successive_cuts.h"
#include "engine/web_fetch.h"
#include "engine/windowless_view.h"
#include "testsupport/http_server.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;
using Velmora::TestSupport::HttpServer;

// Makes the enum known to Qt's meta types, through which QTest stores a column's values and QFETCH
// reads them back.
Q_DECLARE_METATYPE(Velmora::Engine::TextEncoding)

namespace {

// A view without a window that keeps the dead rows.
class DeadRows final : public WindowlessView {
public:
    using WindowlessView::WindowlessView;
    void appendDeadRow(const QString &tag) override { rows.append(tag); }
    QStringList rows;
};

QByteArray encoded(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        // The encoder writes no byte order mark by default, so the rows put one in front
        // themselves.
        return QStringEncoder(encoding == TextEncoding::Utf16BE ? QStringConverter::Utf16BE
                                                                : QStringConverter::Utf16LE)
            .encode(text);
    }
    // Enough for the other encodings here because the tags and addresses are plain ASCII, which
    // has the same bytes in UTF-8.
    return text.toLatin1();
}

QByteArray randomBytes(quint32 seed, qsizetype size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        byte = char(random.bounded(256));
    }
    // Needs a size of at least one.
    bytes[0] = 'x'; // no byte order mark by chance
    return bytes;
}

} // namespace

// Files that are no ordinary text: each opens, is checked and saves byte for byte.
class UnusualFilesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensChecksAndSavesByteExactly_data();
    void opensChecksAndSavesByteExactly();
};

void UnusualFilesTest::opensChecksAndSavesByteExactly_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("anchors"); // a dead and a live anchor between before and after
    QTest::addColumn<TextEncoding>("anchorEncoding");

    const QByteArray none;
    // Without anchors the middle part is empty, so the file is just these two pieces and the
    // encoding has no effect.
    QTest::newRow("empty file") << none << none << false << TextEncoding::Utf8;
    QTest::newRow("only a UTF-8 BOM")
        << QByteArray("\xef\xbb\xbf") << none << false << TextEncoding::Utf8;
    QTest::newRow("only a UTF-16LE BOM")
        << QByteArray("\xff\xfe") << none << false << TextEncoding::Utf16LE;
    QTest::newRow("only a UTF-16BE BOM")
        << QByteArray("\xfe\xff") << none << false << TextEncoding::Utf16BE;
    // The single byte at the end is half a UTF-16 unit. It stands for no character, yet it has to
    // be in the saved copy.
    QTest::newRow("UTF-16LE with an odd number of bytes")
        << "\xff\xfe" + encoded(u"<p>"_s, TextEncoding::Utf16LE)
        << encoded(u"</p>"_s, TextEncoding::Utf16LE) + "\x0a" << true << TextEncoding::Utf16LE;
    QTest::newRow("UTF-16BE") << "\xfe\xff" + encoded(u"<p>"_s, TextEncoding::Utf16BE)
                              << encoded(u"</p>\r\n"_s, TextEncoding::Utf16BE) << true
                              << TextEncoding::Utf16BE;
    // The sizes are needed because a QByteArray made from a plain literal ends at the first NUL,
    // which here is the first byte.
    QTest::newRow("NUL bytes") << QByteArray("\0<p>\0\0", 6) << QByteArray("\0</p>\0", 6) << true
                               << TextEncoding::Utf8;
    QTest::newRow("random binary")
        << randomBytes(1, 3000) << randomBytes(2, 3000) << true << TextEncoding::Utf8;
}

void UnusualFilesTest::opensChecksAndSavesByteExactly()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, anchors);
    QFETCH(TextEncoding, anchorEncoding);

    HttpServer server;
    QVERIFY(server.listen());
    // Both routes answer with status 200, so only the text of the page tells the dead link from
    // the live one.
    server.setRoute(u"/dead"_s, HttpServer::Response::page("The requested file does not exist"));
    server.setRoute(u"/alive"_s, HttpServer::Response::page("<html>welcome</html>"));
    const QString dead = u"<a href=\"%1\">"_s.arg(server.urlFor(u"/dead"_s));
    const QString alive = u"<a href=\"%1\">"_s.arg(server.urlFor(u"/alive"_s));
    const QString middle = anchors ? dead + u"dead</a> "_s + alive + u"alive</a>"_s : QString();
    // Only the opening tag of the dead link goes; its text and closing tag stay.
    const QString kept = anchors ? u"dead</a> "_s + alive + u"alive</a>"_s : QString();
    const QByteArray bytes = before + encoded(middle, anchorEncoding) + after;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.html"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    HtmlDocument document;
    QVERIFY(document.load(path));
    WebFetch inet;
    inet.setRequestTimeout(5);
    DeadRows view(path);
    CheckRun run(document, inet, view);
    QSignalSpy finished(&run, &CheckRun::finished);
    run.start();
    // A run with nothing to fetch may be over when start() returns. Its signal would have been
    // sent already, and waiting for it would time out.
    if (run.isRunning()) {
        QVERIFY(finished.wait(10000));
    }
    QCOMPARE(view.rows, anchors ? QStringList{dead} : QStringList{});

    SuccessiveCuts cuts(document.hmirror.text(), view.rows);
    cuts.cutNext(view.rows.size());
    // The ranges count in the text given to SuccessiveCuts, so they fit only as long as hmirror
    // has not been changed since.
    document.hmirror.removeRanges(cuts.removals().removedRanges());
    const QString copy = dir.filePath(u"copy.html"_s);
    QString reason;
    QVERIFY2(document.saveCleanedCopy(copy, &reason), qPrintable(reason));
    QFile written(copy);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Compared as raw bytes: reading both as text could hide a lost mark, NUL or odd last byte.
    QCOMPARE(written.readAll(), before + encoded(kept, anchorEncoding) + after);
}

QTEST_GUILESS_MAIN(UnusualFilesTest)
#include "tst_unusual_files.moc"
