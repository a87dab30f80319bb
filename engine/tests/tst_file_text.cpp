#include "engine/file_text.h"
#include "engine/html_document.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::FileText;
using Velmora::Engine::TextEncoding;

Q_DECLARE_METATYPE(Velmora::Engine::TextEncoding)

namespace {
// The anchor tag every fixture holds once, between text of its own encoding.
const QByteArray Tag = "<a href=\"http://x.example/\">";
} // namespace

class FileTextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAndCutsByteExactly_data();
    void decodesAndCutsByteExactly();
    void untouchedTextGivesTheSameBytes();
    void largeFilesDecodeInPiecesLikeSmallOnes();
    void loadingAFileFillsThreeBuffers();
    void unreadableFileChangesNothing();
};

void FileTextTest::decodesAndCutsByteExactly_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("textBefore");

    QTest::newRow("UTF-8") << QByteArray("\xe3\x81\x82 ") << QByteArray("\xe3\x81\x84</a>")
                           << TextEncoding::Utf8 << u"あ "_s;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf\xe3\x81\x82") << QByteArray("x")
                                    << TextEncoding::Utf8 << u"あ"_s;
    QTest::newRow("UTF-8 with two BOMs") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf")
                                         << QByteArray("x") << TextEncoding::Utf8 << u"\ufeff"_s;
    QTest::newRow("UTF-8 outside the BMP")
        << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x81") << TextEncoding::Utf8
        << u"😀"_s;
    QTest::newRow("Shift_JIS") << QByteArray("\x82\xa0\x82\xa2\x83\x65") << QByteArray("\x95\x5c")
                               << TextEncoding::ShiftJis << u"あいテ"_s;
    QTest::newRow("Shift_JIS half-width kana")
        << QByteArray("\xb1\xb2\x82\xa0") << QByteArray() << TextEncoding::ShiftJis << u"ｱｲあ"_s;
    QTest::newRow("EUC-JP") << QByteArray("\xa4\xa2\xa4\xa4\xa5\xc6\xa5\xb9\xa5\xc8")
                            << QByteArray("\xb4\xc1") << TextEncoding::EucJp << u"あいテスト"_s;
    QTest::newRow("CR LF line ends")
        << QByteArray("a\r\nb\r\n") << QByteArray("\r\nc") << TextEncoding::Utf8 << u"a\r\nb\r\n"_s;
    QTest::newRow("lone CR line ends")
        << QByteArray("a\rb\r") << QByteArray("\rc") << TextEncoding::Utf8 << u"a\rb\r"_s;
    QTest::newRow("invalid bytes") << QByteArray("\xff\x82\xa0\x80") << QByteArray("\xfe\x81")
                                   << TextEncoding::ShiftJis << u"\ufffdあ\ufffd"_s;
}

void FileTextTest::decodesAndCutsByteExactly()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, textBefore);

    const FileText file = FileText::decode(before + Tag + after);
    QCOMPARE(file.encoding, encoding);
    QVERIFY2(file.text.startsWith(textBefore), qPrintable(file.text));
    const qsizetype tagAt = file.text.indexOf(QString::fromLatin1(Tag));
    QCOMPARE(tagAt, textBefore.size());
    QCOMPARE(file.byteOffsetOf(tagAt), before.size());

    const QByteArray cut = file.bytesWithout({{tagAt, qsizetype(Tag.size())}});
    QCOMPARE(cut, before + after);
}

void FileTextTest::untouchedTextGivesTheSameBytes()
{
    const QByteArray bytes("\xef\xbb\xbf<p>\r\n\xe3\x81\x82</p>\r");
    QCOMPARE(FileText::decode(bytes).bytesWithout({}), bytes);
    const QByteArray sjis("\x82\xa0\xff\r\n");
    QCOMPARE(FileText::decode(sjis).bytesWithout({}), sjis);
}

void FileTextTest::largeFilesDecodeInPiecesLikeSmallOnes()
{
    // Characters of one to four bytes, so that piece boundaries fall inside characters.
    const QByteArray unit = "a\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80<a href=\"http://x/\">";
    QByteArray bytes;
    while (bytes.size() < 20 * 1024 * 1024) {
        bytes += unit;
    }
    const FileText file = FileText::decode(bytes);
    QCOMPARE(file.encoding, TextEncoding::Utf8);
    QVERIFY(file.text == QString::fromUtf8(bytes));
    const qsizetype tag = file.text.lastIndexOf(u"<a href"_s);
    QCOMPARE(file.byteOffsetOf(tag), bytes.size() - 20);

    // One bad byte deep inside makes the whole file not UTF-8.
    QByteArray broken = bytes;
    broken[broken.size() / 2 + 1] = '\xff';
    QVERIFY(FileText::decode(broken).encoding != TextEncoding::Utf8);
    QCOMPARE(FileText::decode(broken).bytesWithout({}), broken);
}

void FileTextTest::loadingAFileFillsThreeBuffers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.html"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"http://a.example/\">a</a>");
    file.close();

    Velmora::Engine::HtmlDocument document;
    QVERIFY(document.load(path));
    const QString expected = u"<a href=\"http://a.example/\">a</a>"_s;
    QCOMPARE(document.html.text(), expected);
    QCOMPARE(document.hmirror.text(), expected);
    QCOMPARE(document.hlinksu.text(), expected);
}

void FileTextTest::unreadableFileChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.html"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("first");
    file.close();

    Velmora::Engine::HtmlDocument document;
    QVERIFY(document.load(path));
    QString reason;
    QVERIFY(!document.load(dir.filePath(u"missing.html"_s), &reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(!document.load(dir.path(), &reason));
    QCOMPARE(document.html.text(), u"first"_s);
    QCOMPARE(document.path(), path);
}

QTEST_APPLESS_MAIN(FileTextTest)
#include "tst_file_text.moc"
