/*
 * Checks decoding of HTML bytes to text, and that places in the text lead back to the exact bytes
 * they came from. Most tests decode bytes, look at the chosen encoding, the text and the count of
 * invalid bytes, and then ask for the bytes again, whole or with a range cut out. The encoding is
 * either detected from the bytes and a charset declaration or forced by the caller. The last two
 * tests load files into a document and check its buffers after success and after failure.
 */
#include "engine/file_text.h"
#include "engine/html_document.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::FileText;
using Velmora::Engine::TextEncoding;

// Lets the encoding be the type of a test data column.
Q_DECLARE_METATYPE(Velmora::Engine::TextEncoding)

namespace {
// The anchor tag every fixture holds once, between text of its own encoding.
const QString Tag = u"<a href=\"http://x.example/\">"_s;

// The encoder writes no byte order mark by default, so rows that need one put it in front
// themselves. An encoding other than Utf16BE gives little-endian bytes.
QByteArray utf16(const QString &text, TextEncoding encoding)
{
    return QStringEncoder(encoding == TextEncoding::Utf16BE ? QStringConverter::Utf16BE
                                                            : QStringConverter::Utf16LE)
        .encode(text);
}

// The tag is plain ASCII, so its 28 characters are the same 28 bytes in UTF-8, Shift_JIS and
// EUC-JP. Only UTF-16 differs, with 56 bytes.
QByteArray encodedTag(TextEncoding encoding)
{
    const bool wide = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    return wide ? utf16(Tag, encoding) : Tag.toLatin1();
}
} // namespace

class FileTextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAndCutsByteExactly_data();
    void decodesAndCutsByteExactly();
    void declarationBreaksTies_data();
    void declarationBreaksTies();
    void forcedEncoding_data();
    void forcedEncoding();
    void encodingNames_data();
    void encodingNames();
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
    // Counts invalid input bytes, in the text before the tag and after it together.
    QTest::addColumn<qsizetype>("invalid");

    const auto le = [](const QString &text) { return utf16(text, TextEncoding::Utf16LE); };
    const auto be = [](const QString &text) { return utf16(text, TextEncoding::Utf16BE); };

    QTest::newRow("UTF-8") << QByteArray("\xe3\x81\x82 ") << QByteArray("\xe3\x81\x84</a>")
                           << TextEncoding::Utf8 << u"あ "_s << qsizetype(0);
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf\xe3\x81\x82") << QByteArray("x")
                                    << TextEncoding::Utf8 << u"あ"_s << qsizetype(0);
    // Only the first mark is set aside. The second is content and stays in the text as U+FEFF.
    QTest::newRow("UTF-8 with two BOMs")
        << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << QByteArray("x") << TextEncoding::Utf8
        << u"\ufeff"_s << qsizetype(0);
    // The character before the tag takes four bytes but two UTF-16 units, so the tag stands at 2
    // in the text and at 4 in the bytes.
    QTest::newRow("UTF-8 outside the BMP")
        << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x81") << TextEncoding::Utf8
        << u"😀"_s << qsizetype(0);
    QTest::newRow("UTF-8 with a stray Latin-1 byte")
        << QByteArray("<p title=\"\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xaf\xe9\x9b\x86\">caf\xe9</p>")
        << QByteArray("\xe3\x81\x82") << TextEncoding::Utf8
        << u"<p title=\"リンク集\">caf\ufffd</p>"_s << qsizetype(1);
    // The cut sequence E3 81 counts as two invalid bytes and gives two replacement characters, one
    // for each byte.
    QTest::newRow("UTF-8 with a sequence cut short")
        << QByteArray("\xe3\x81\x82\xe3\x81 ") << QByteArray("\xe3\x81\x84") << TextEncoding::Utf8
        << u"あ\ufffd\ufffd "_s << qsizetype(2);
    // A replacement character that is really in the file is valid input, so the count stays 0
    // although the text contains one.
    QTest::newRow("UTF-8 holding U+FFFD itself")
        << QByteArray("\xef\xbf\xbd") << QByteArray() << TextEncoding::Utf8 << u"\ufffd"_s
        << qsizetype(0);
    QTest::newRow("UTF-16LE with BOM") << "\xff\xfe" + le(u"あ😀"_s) << le(u"い</a>"_s)
                                       << TextEncoding::Utf16LE << u"あ😀"_s << qsizetype(0);
    QTest::newRow("UTF-16BE with BOM") << "\xfe\xff" + be(u"あ"_s) << be(u"\r\n"_s)
                                       << TextEncoding::Utf16BE << u"あ"_s << qsizetype(0);
    // The odd byte after the last full unit is the one invalid byte. It comes after the tag, so
    // textBefore does not show it.
    QTest::newRow("UTF-16LE with an odd last byte")
        << "\xff\xfe" + le(u"a"_s) << le(u"b"_s) + "\x42" << TextEncoding::Utf16LE << u"a"_s
        << qsizetype(1);
    // The length is given because the literal starts with a NUL. The unit is U+D800, and the tag's
    // '<' that follows cannot complete the pair.
    QTest::newRow("UTF-16LE with a lone surrogate")
        << "\xff\xfe" + le(u"a"_s) + QByteArray("\x00\xd8", 2) << le(u"b"_s)
        << TextEncoding::Utf16LE << u"a\ufffd"_s << qsizetype(1);
    // The bytes after the tag end in 5C, which alone would be an ASCII backslash. Here it is the
    // second half of a character.
    QTest::newRow("Shift_JIS") << QByteArray("\x82\xa0\x82\xa2\x83\x65") << QByteArray("\x95\x5c")
                               << TextEncoding::ShiftJis << u"あいテ"_s << qsizetype(0);
    QTest::newRow("Shift_JIS half-width kana")
        << QByteArray("\xb1\xb2\x82\xa0") << QByteArray() << TextEncoding::ShiftJis << u"ｱｲあ"_s
        << qsizetype(0);
    // The same bytes spell two EUC-JP kanji without an invalid byte.
    QTest::newRow("Shift_JIS in half-width katakana only")
        << QByteArray("\xb1\xb2\xb3\xb4") << QByteArray() << TextEncoding::ShiftJis << u"ｱｲｳｴ"_s
        << qsizetype(0);
    QTest::newRow("EUC-JP") << QByteArray("\xa4\xa2\xa4\xa4\xa5\xc6\xa5\xb9\xa5\xc8")
                            << QByteArray("\xb4\xc1") << TextEncoding::EucJp << u"あいテスト"_s
                            << qsizetype(0);
    QTest::newRow("CR LF line ends") << QByteArray("a\r\nb\r\n") << QByteArray("\r\nc")
                                     << TextEncoding::Utf8 << u"a\r\nb\r\n"_s << qsizetype(0);
    QTest::newRow("lone CR line ends") << QByteArray("a\rb\r") << QByteArray("\rc")
                                       << TextEncoding::Utf8 << u"a\rb\r"_s << qsizetype(0);
    // Lengths are given explicitly, as a QByteArray made from a bare literal would stop at the
    // first NUL.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0", 4) << QByteArray("\0", 1)
                               << TextEncoding::Utf8 << u"a\u0000b\u0000"_s << qsizetype(0);
    // Fewer invalid bytes in Shift_JIS (4) than in UTF-8 or EUC-JP (6 each).
    QTest::newRow("invalid bytes") << QByteArray("\xff\x82\xa0\x80") << QByteArray("\xfe\x81")
                                   << TextEncoding::ShiftJis << u"\ufffdあ\ufffd"_s << qsizetype(4);
}

void FileTextTest::decodesAndCutsByteExactly()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, textBefore);
    QFETCH(qsizetype, invalid);

    // Joins the three parts into one file, so the tag's position in the bytes is known to be
    // before.size().
    const FileText file = FileText::decode(before + encodedTag(encoding) + after);
    QCOMPARE(file.encoding, encoding);
    QCOMPARE(file.invalidSequences, invalid);
    // At least, not exactly: a file may also hold U+FFFD as a character of its own.
    QCOMPARE(file.text.count(QChar(0xFFFD)) >= invalid, true);
    QVERIFY2(file.text.startsWith(textBefore), qPrintable(file.text));
    const qsizetype tagAt = file.text.indexOf(Tag);
    QCOMPARE(tagAt, textBefore.size());
    // Offsets count from the start of the file, with the byte order mark. In the row "UTF-8 with
    // BOM" the tag is at 1 in the text and at 3 + 3 = 6 in the bytes.
    QCOMPARE(file.byteOffsetOf(tagAt), before.size());

    // The range is a start and a length in text units. What remains must be the original bytes on
    // both sides, including those that did not decode.
    const QByteArray cut = file.bytesWithout({{tagAt, Tag.size()}});
    QCOMPARE(cut, before + after);
    QCOMPARE(file.bytesWithout({}), before + encodedTag(encoding) + after);
}

// The number of invalid bytes decides first. A declaration counts only between encodings that are
// equally good, and without one plain ASCII is taken as UTF-8.
void FileTextTest::declarationBreaksTies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");

    const QByteArray halfWidth = "\xb1\xb2\xb3\xb4"; // ｱｲｳｴ, or two EUC-JP kanji
    QTest::newRow("ASCII only") << QByteArray("<p>plain</p>") << TextEncoding::Utf8;
    QTest::newRow("meta charset on ASCII")
        << QByteArray("<meta charset=\"Shift_JIS\"><p>plain</p>") << TextEncoding::ShiftJis;
    QTest::newRow("http-equiv Content-Type")
        << QByteArray("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=EUC-JP\">")
        << TextEncoding::EucJp;
    QTest::newRow("usual alias, single quotes and blanks")
        << QByteArray("<meta charset = 'x-sjis' >") << TextEncoding::ShiftJis;
    QTest::newRow("declaration decides between Shift_JIS and EUC-JP")
        << "<meta charset=euc-jp>" + halfWidth << TextEncoding::EucJp;
    // The four bytes are invalid in UTF-8, so the declared encoding is out. Shift_JIS and EUC-JP
    // both fit, and the declaration names neither, which leaves Shift_JIS.
    QTest::newRow("declared UTF-8 where Shift_JIS and EUC-JP tie")
        << "<meta charset=utf-8>" + halfWidth << TextEncoding::ShiftJis;
    // The tag starts at byte 1,020, so its label lies beyond the part that is searched.
    QTest::newRow("declaration past the first 1,024 bytes")
        << QByteArray(1020, ' ') + "<meta charset=shift_jis>" << TextEncoding::Utf8;
    QTest::newRow("unknown label") << QByteArray("<meta charset=iso-8859-1>") << TextEncoding::Utf8;
    QTest::newRow("charset outside a meta tag")
        << QByteArray("<p>charset=shift_jis</p>") << TextEncoding::Utf8;
    // あ< in UTF-8: its last byte leads a Shift_JIS pair that '<' cannot end.
    QTest::newRow("declaration against valid UTF-8")
        << QByteArray("<meta charset=shift_jis>\xe3\x81\x82<") << TextEncoding::Utf8;
    QTest::newRow("declaration against fewer invalid bytes")
        << QByteArray("<meta charset=utf-8>\x82\xa0\x82\xa2") << TextEncoding::ShiftJis;
}

void FileTextTest::declarationBreaksTies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    const FileText file = FileText::decode(bytes);
    QCOMPARE(file.encoding, encoding);
    QCOMPARE(file.bytesWithout({}), bytes);
}

// Here the caller names the encoding and it is kept, however badly the bytes fit.
void FileTextTest::forcedEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("invalid");

    QTest::newRow("Shift_JIS bytes as EUC-JP")
        << QByteArray("\x82\xa0") << TextEncoding::EucJp << u"\ufffd\ufffd"_s << qsizetype(2);
    QTest::newRow("half-width katakana as EUC-JP")
        << QByteArray("\xb1\xb2") << TextEncoding::EucJp << u"渦"_s << qsizetype(0);
    // The literal is split because a hexadecimal escape takes in all hexadecimal digits that
    // follow, and the 'a' would become part of \xbf.
    QTest::newRow("UTF-8 BOM set aside") << QByteArray("\xef\xbb\xbf"
                                                       "a")
                                         << TextEncoding::Utf8 << u"a"_s << qsizetype(0);
    QTest::newRow("UTF-8 BOM read as Shift_JIS")
        << QByteArray("\xef\xbb\xbf") << TextEncoding::ShiftJis << u"\ufffdｻｿ"_s << qsizetype(1);
    // The bytes 61 00 42 30 make the units U+0061 and U+3042. The length is needed because of the
    // NUL.
    QTest::newRow("UTF-16LE without BOM")
        << QByteArray("a\0\x42\x30", 4) << TextEncoding::Utf16LE << u"aあ"_s << qsizetype(0);
    // Read in the wrong order the mark becomes U+FFFE, which stays in the text and is not counted
    // as invalid.
    QTest::newRow("UTF-16BE BOM read as UTF-16LE")
        << QByteArray("\xfe\xff") << TextEncoding::Utf16LE << u"\ufffe"_s << qsizetype(0);
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff\xe3\x81") << TextEncoding::Utf8
                                   << u"a\ufffd\ufffd\ufffd"_s << qsizetype(3);
}

void FileTextTest::forcedEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(qsizetype, invalid);
    const FileText file = FileText::decodeAs(bytes, encoding);
    QCOMPARE(file.encoding, encoding);
    QCOMPARE(file.text, text);
    QCOMPARE(file.invalidSequences, invalid);
    QCOMPARE(file.bytesWithout({}), bytes);
}

void FileTextTest::encodingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoding"); // -1: refused

    QTest::newRow("utf-8") << u"utf-8"_s << int(TextEncoding::Utf8);
    QTest::newRow("utf-16le") << u"utf-16le"_s << int(TextEncoding::Utf16LE);
    QTest::newRow("utf-16be") << u"utf-16be"_s << int(TextEncoding::Utf16BE);
    QTest::newRow("shift_jis") << u"shift_jis"_s << int(TextEncoding::ShiftJis);
    QTest::newRow("euc-jp") << u"euc-jp"_s << int(TextEncoding::EucJp);
    QTest::newRow("capitals") << u"Shift_JIS"_s << int(TextEncoding::ShiftJis);
    // Stricter than the charset declaration in a page, where an alias such as x-sjis is accepted.
    // Only letter case is forgiven here.
    QTest::newRow("alias") << u"sjis"_s << -1;
    QTest::newRow("without the hyphen") << u"utf8"_s << -1;
    QTest::newRow("byte order not named") << u"utf-16"_s << -1;
    QTest::newRow("other encoding") << u"iso-8859-1"_s << -1;
    QTest::newRow("blank around") << u" utf-8"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void FileTextTest::encodingNames()
{
    QFETCH(QString, name);
    QFETCH(int, encoding);
    const std::optional<TextEncoding> found = Velmora::Engine::encodingFromName(name);
    QCOMPARE(found ? int(*found) : -1, encoding);
    if (found) {
        // A name that was accepted must lead to an encoding whose own name leads back to it.
        QCOMPARE(Velmora::Engine::encodingFromName(Velmora::Engine::encodingName(*found)), found);
        // Qualified because this test function has the same name and would be found first. The
        // list holds lower-case names, hence toLower().
        QVERIFY(Velmora::Engine::encodingNames().contains(name.toLower()));
    }
}

void FileTextTest::untouchedTextGivesTheSameBytes()
{
    const QByteArray bytes("\xef\xbb\xbf<p>\r\n\xe3\x81\x82</p>\r");
    QCOMPARE(FileText::decode(bytes).bytesWithout({}), bytes);
    // The byte FF is invalid and appears in the text only as U+FFFD, yet it has to come back as
    // FF.
    const QByteArray sjis("\x82\xa0\xff\r\n");
    QCOMPARE(FileText::decode(sjis).bytesWithout({}), sjis);
}

void FileTextTest::largeFilesDecodeInPiecesLikeSmallOnes()
{
    // Characters of one to four bytes, so that piece boundaries fall inside characters.
    const QByteArray unit = "a\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80<a href=\"http://x/\">";
    QByteArray bytes;
    // A unit is 30 bytes, so the loop stops at 699,051 units or 20,971,530 bytes.
    while (bytes.size() < 20 * 1024 * 1024) {
        bytes += unit;
    }
    const FileText file = FileText::decode(bytes);
    QCOMPARE(file.encoding, TextEncoding::Utf8);
    QVERIFY(file.text == QString::fromUtf8(bytes));
    const qsizetype tag = file.text.lastIndexOf(u"<a href"_s);
    // The tag is the last 20 bytes of a unit, so the last one starts 20 bytes before the end.
    QCOMPARE(file.byteOffsetOf(tag), bytes.size() - 20);

    // One bad byte deep inside is one invalid byte of a UTF-8 file, decoded step by step.
    QByteArray broken = bytes;
    // Position 10,485,766 is byte 16 of its 30-byte unit, the 'f' of href. Replacing an ASCII
    // letter gives exactly one invalid byte. Inside a longer character the remaining bytes would
    // count as well, so a change to the unit or size needs this worked out again.
    broken[broken.size() / 2 + 1] = '\xff';
    const FileText brokenFile = FileText::decode(broken);
    QCOMPARE(brokenFile.encoding, TextEncoding::Utf8);
    QCOMPARE(brokenFile.invalidSequences, qsizetype(1));
    QVERIFY(brokenFile.text == QString::fromUtf8(broken));
    QCOMPARE(brokenFile.bytesWithout({}), broken);
}

void FileTextTest::loadingAFileFillsThreeBuffers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.html"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"http://a.example/\">a</a>");
    // Closing writes out what QFile still buffers, so load() finds the whole page.
    file.close();

    Velmora::Engine::HtmlDocument document;
    QVERIFY(document.load(path));
    const QString expected = u"<a href=\"http://a.example/\">a</a>"_s;
    QCOMPARE(document.html.text(), expected);
    QCOMPARE(document.hmirror.text(), expected);
    QCOMPARE(document.hlinksu.text(), expected);
}

// Fails in two ways, with a missing file and with a folder, after one good load. Text and path
// must still be those of the good load.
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

// Runs without an application object, as no test here waits on an event loop.
QTEST_APPLESS_MAIN(FileTextTest)
#include "tst_file_text.moc"
