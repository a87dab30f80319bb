/*
 * Checks how the name of a cleaned copy is formed and how listed tags are cut out, down to the
 * bytes on disk. Table-driven cases go through cleanedFile(), which writes a page, loads it, cuts
 * the rows from hmirror, saves the copy and reads it back. Other tests work on a bare TextBuffer
 * to isolate the search from loading and saving. One compares the separately computed copy and its
 * cuts with the result of cutting the buffer itself.
 */
#include "engine/file_text.h"
#include "engine/html_document.h"
#include "report/cleaned_copy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::FileText;
using Velmora::Engine::HtmlDocument;
using Velmora::Engine::TextBuffer;
using Velmora::Report::cutListedTags;
using Velmora::Report::withHtmlExtension;

class CleanedCopyTest final : public QObject {
    Q_OBJECT

private:
    // Shared by the tests of this run, so the helpers reuse the same two file names and must clear
    // what an earlier case left.
    QTemporaryDir m_dir;

    // Returns an empty path when the file cannot be opened or is written short, so a truncated
    // page is not taken for the fixture. Truncate removes the tail of a longer earlier page.
    QString writeFixture(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"page.htm"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            return QString();
        }
        return path;
    }

    // The marker text keeps a file that cannot be opened apart from one that is empty.
    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Loads `input` from a real file, cuts `rows` and writes the copy; returns what was written
    // and, in `cutText`, the text left in hmirror decoded back as the written bytes would be.
    QByteArray cleanedFile(const QByteArray &input, const QStringList &rows,
                           QString *cutText = nullptr, QString *writtenText = nullptr)
    {
        HtmlDocument document;
        QString error;
        if (!document.load(writeFixture(input), &error)) {
            qWarning("load failed: %s", qPrintable(error));
            // QCOMPARE and QVERIFY return without a value, so they cannot be used in this
            // function. A marker in place of the bytes makes the caller's comparison fail and
            // shows which step went wrong.
            return "<load failed>";
        }
        cutListedTags(document.hmirror, rows);
        // Taken before saving, so it is the state left by the cuts alone.
        if (cutText) {
            *cutText = document.hmirror.text();
        }
        const QString out = m_dir.filePath(u"out.html"_s);
        // Without this, a save that wrote nothing could pass on the copy left by the previous
        // case.
        QFile::remove(out);
        if (!document.saveCleanedCopy(out, &error)) {
            qWarning("save failed: %s", qPrintable(error));
            return "<save failed>";
        }
        const QByteArray written = readBytes(out);
        // Decoded with the encoding found at load, which makes it comparable with the text in
        // hmirror.
        if (writtenText) {
            *writtenText = FileText::decodeAs(written, document.file().encoding).text;
        }
        return written;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The cases fit a case-sensitive search for ".htm" anywhere in the path: "page.htmx" and a
    // folder "old.htm.files" count as having the extension, while "page.HTM" gets ".html" added.
    void nameRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << u"C:\\site\\page"_s << u"C:\\site\\page.html"_s;
        QTest::newRow(".htm") << u"C:\\site\\page.htm"_s << u"C:\\site\\page.htm"_s;
        QTest::newRow(".html") << u"C:\\site\\page.html"_s << u"C:\\site\\page.html"_s;
        QTest::newRow("upper case .HTM") << u"C:\\site\\page.HTM"_s << u"C:\\site\\page.HTM.html"_s;
        QTest::newRow(".htm inside the name") << u"/site/page.htmx"_s << u"/site/page.htmx"_s;
        QTest::newRow("other extension") << u"/site/page.txt"_s << u"/site/page.txt.html"_s;
        QTest::newRow("folder with .htm, Windows")
            << u"C:\\old.htm.files\\page"_s << u"C:\\old.htm.files\\page"_s;
        QTest::newRow("folder with .htm") << u"/old.htm.files/page"_s << u"/old.htm.files/page"_s;
        QTest::newRow("htm without the dot") << u"/site/pagehtm"_s << u"/site/pagehtm.html"_s;
    }

    void nameRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(withHtmlExtension(chosen), saved);
    }

    void cutsListedTags_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("link text and closing tag stay")
            << QByteArray("<p>see <a href=\"http://dead.example/\">dead</a> and "
                          "<a href=\"http://live.example/\">live</a></p>\n")
            << QStringList{u"<a href=\"http://dead.example/\">"_s}
            << QByteArray("<p>see dead</a> and <a href=\"http://live.example/\">live</a></p>\n");
        // A blank row stands for an entry the user blanked with Delete: it cuts nothing, and the
        // rows after it still count.
        QTest::newRow("blank rows skipped")
            << QByteArray("<a href=\"http://1/\">1</a><a href=\"http://2/\">2</a>"
                          "<a href=\"http://3/\">3</a>")
            << QStringList{u"<a href=\"http://1/\">"_s, QString(), u"<a href=\"http://3/\">"_s}
            << QByteArray("1</a><a href=\"http://2/\">2</a>3</a>");
        QTest::newRow("only blank rows")
            << QByteArray("<a href=\"http://1/\">1</a>") << QStringList{QString(), QString()}
            << QByteArray("<a href=\"http://1/\">1</a>");
        QTest::newRow("header only: unchanged")
            << QByteArray("<html><a href=\"http://1/\">1</a></html>\n") << QStringList{}
            << QByteArray("<html><a href=\"http://1/\">1</a></html>\n");
        // The search is plain text, not HTML: the first occurrence is cut even inside a comment,
        // and the real link after it stays.
        QTest::newRow("earlier occurrence in a comment goes first")
            << QByteArray("<!-- old: <a href=\"http://x/\"> -->\n<a href=\"http://x/\">x</a>")
            << QStringList{u"<a href=\"http://x/\">"_s}
            << QByteArray("<!-- old:  -->\n<a href=\"http://x/\">x</a>");
        // Matching ignores letter case, but what is kept retains its own, as "</A>" shows.
        QTest::newRow("other letter case")
            << QByteArray("<P><A HREF=\"HTTP://Dead.Example/\">x</A></P>")
            << QStringList{u"<a href=\"http://dead.example/\">"_s} << QByteArray("<P>x</A></P>");
        // Each row cuts one occurrence, the first still present, so two equal rows take the first
        // two of three.
        QTest::newRow("two equal rows remove the first two occurrences")
            << QByteArray("<a href=\"http://d/\">1</a><a href=\"http://d/\">2</a>"
                          "<a href=\"http://d/\">3</a>")
            << QStringList{u"<a href=\"http://d/\">"_s, u"<a href=\"http://d/\">"_s}
            << QByteArray("1</a>2</a><a href=\"http://d/\">3</a>");
        QTest::newRow("row that does not occur after a match")
            << QByteArray("<a href=\"http://d/\">d</a> <a href=\"http://e/\">e</a>")
            << QStringList{u"<a href=\"http://d/\">"_s, u"<a href=\"http://gone/\">"_s}
            << QByteArray("d</a> <a href=\"http://e/\">e</a>");
        QTest::newRow("a removal joins text to a later tag")
            << QByteArray("<a <a href=\"http://x/\">href=\"http://y/\">y</a>")
            << QStringList{u"<a href=\"http://x/\">"_s, u"<a href=\"http://y/\">"_s}
            << QByteArray("y</a>");
        QTest::newRow("a tag found across an earlier cut")
            << QByteArray("<b>x</b><a href=\"http://y/\" <a href=\"http://x/\">>tail")
            << QStringList{u"<a href=\"http://x/\">"_s, u"<a href=\"http://y/\" >"_s}
            << QByteArray("<b>x</b>tail");
    }

    void cutsListedTags()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, expected);
        QString cutText;
        QCOMPARE(cleanedFile(input, rows, &cutText), expected);
        // These inputs are plain ASCII, so fromLatin1 gives the same text as decoding the file
        // would.
        QCOMPARE(cutText, QString::fromLatin1(expected));
    }

    // cleanedCopy() must work out the bytes and the cuts without touching hmirror, so that the
    // cuts can be made later. The rows include a tag that spans an earlier cut, and the page has a
    // multi-byte character, where byte and character positions differ.
    void cleanedCopyChangesNothingAndGivesTheSameBytes()
    {
        HtmlDocument document;
        QVERIFY(document.load(
            writeFixture("<b>x</b><a href=\"http://y/\" <a href=\"http://x/\">>tail \xe3\x81\x82"
                         "<a href=\"http://z/\">z</a><a href=\"http://w/\">w</a>")));
        // An earlier save that failed left its cut in hmirror.
        cutListedTags(document.hmirror, {u"<a href=\"http://w/\">"_s});
        // Read after the w tag was cut. The expected bytes lack that tag too, so the copy builds
        // on hmirror as it stands, not on the page as loaded.
        const QString before = document.hmirror.text();
        const QStringList rows{u"<a href=\"http://x/\">"_s, u"<a href=\"http://y/\" >"_s,
                               u"<a href=\"http://z/\">"_s};

        const Velmora::Report::CleanedCopy copy =
            Velmora::Report::cleanedCopy(document.file(), document.hmirror, rows);
        QCOMPARE(document.hmirror.text(), before);
        QCOMPARE(copy.bytes, QByteArray("<b>x</b>tail \xe3\x81\x82z</a>w</a>"));
        // Applied to the unchanged hmirror, the reported cuts must lead to the very bytes that
        // were computed beforehand.
        document.hmirror.removeRanges(copy.cuts);
        QCOMPARE(document.cleanedBytes(), copy.bytes);
        QCOMPARE(document.hmirror.text(), u"<b>x</b>tail あz</a>w</a>"_s);
    }

    void noMatchKeepsAnEarlierSelection()
    {
        // Whatever was selected before must not be taken by a search that finds nothing.
        TextBuffer buffer;
        buffer.setText(u"<p>text</p><a href=\"http://x/\">x</a>"_s);
        // Start 3 and length 4 select the word "text". If a failed search still deleted the
        // selection, that word would be lost.
        buffer.setSelStart(3);
        buffer.setSelLength(4);
        cutListedTags(buffer, {u"<a href=\"http://nowhere/\">"_s});
        QCOMPARE(buffer.text(), u"<p>text</p><a href=\"http://x/\">x</a>"_s);
    }

    void searchesTheWholeTextWhateverTheSelection()
    {
        TextBuffer buffer;
        buffer.setText(u"<a href=\"http://x/\">1</a> <a href=\"http://x/\">2</a>"_s);
        // The tag is 20 characters long, so the second one starts at 26 and position 30 lies
        // inside it. A search starting from the selection would miss both, yet the first must be
        // cut.
        buffer.setSelStart(30);
        cutListedTags(buffer, {u"<a href=\"http://x/\">"_s});
        QCOMPARE(buffer.text(), u"1</a> <a href=\"http://x/\">2</a>"_s);
    }

    void walksMoreRowsThanASixteenBitCounter()
    {
        // A signed 16-bit counter ends at 32767, so 40000 rows would overflow it. With one tag cut
        // per row, only "end" is left.
        constexpr int count = 40000;
        const QString tag = u"<a href=\"http://d/\">"_s;
        TextBuffer buffer;
        buffer.setText(tag.repeated(count) + u"end"_s);
        QStringList rows;
        for (int i = 0; i < count; ++i) {
            rows.append(tag);
        }
        cutListedTags(buffer, rows);
        QCOMPARE(buffer.text(), u"end"_s);
    }

    void writesTheFileBytesExactly_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QByteArray>("expected");

        // あいう in each encoding; the tags carry Japanese text too.
        QTest::newRow("UTF-8")
            << QByteArray(
                   "<p>\xe3\x81\x82\xe3\x81\x84</p><a href=\"http://d/\" title=\"\xe3\x81\x86\">"
                   "\xe3\x81\x82</a>\n")
            << QStringList{u"<a href=\"http://d/\" title=\"う\">"_s}
            << QByteArray("<p>\xe3\x81\x82\xe3\x81\x84</p>\xe3\x81\x82</a>\n");
        // The byte order mark is no part of the text but must still head the copy.
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xef\xbb\xbf<p>\xe3\x81\x82</p><a href=\"http://d/\">x</a>")
            << QStringList{u"<a href=\"http://d/\">"_s}
            << QByteArray("\xef\xbb\xbf<p>\xe3\x81\x82</p>x</a>");
        QTest::newRow("Shift_JIS")
            << QByteArray("<p>\x82\xa0\x82\xa2\x82\xa4</p><a href=\"http://d/\" title=\"\x82\xa0\">"
                          "\x82\xa2</a>")
            << QStringList{u"<a href=\"http://d/\" title=\"あ\">"_s}
            << QByteArray("<p>\x82\xa0\x82\xa2\x82\xa4</p>\x82\xa2</a>");
        QTest::newRow("EUC-JP")
            << QByteArray("<p>\xa4\xa2\xa4\xa4\xa4\xa6</p><a href=\"http://d/\" title=\"\xa4\xa2\">"
                          "\xa4\xa4</a>")
            << QStringList{u"<a href=\"http://d/\" title=\"あ\">"_s}
            << QByteArray("<p>\xa4\xa2\xa4\xa4\xa4\xa6</p>\xa4\xa4</a>");
        // The row carries the line break just as the file has it. Converting CRLF to LF on either
        // side would make the match fail or alter the breaks that are kept.
        QTest::newRow("CRLF, also inside the tag")
            << QByteArray("<p>\r\n<a href=\"http://d/\"\r\n class=\"x\">d</a>\r\n</p>\r\n")
            << QStringList{u"<a href=\"http://d/\"\r\n class=\"x\">"_s}
            << QByteArray("<p>\r\nd</a>\r\n</p>\r\n");
        QTest::newRow("lone CR") << QByteArray(
                                        "<p>\r<a href=\"http://d/\"\rclass=\"x\">d</a>\r</p>\r")
                                 << QStringList{u"<a href=\"http://d/\"\rclass=\"x\">"_s}
                                 << QByteArray("<p>\rd</a>\r</p>\r");
        // The lone \xe9 is not valid UTF-8, yet it must come back as the same byte while the
        // characters around it decode normally.
        QTest::newRow("UTF-8 with a stray byte")
            << QByteArray(
                   "<p>caf\xe9 \xe3\x81\x82</p><a href=\"http://d/\" title=\"\xe3\x81\x86\">x</a>")
            << QStringList{u"<a href=\"http://d/\" title=\"う\">"_s}
            << QByteArray("<p>caf\xe9 \xe3\x81\x82</p>x</a>");
        // <p>あ</p><a href="http://d/">x</a> in UTF-16LE, then one byte too many.
        const QByteArray le = QByteArray::fromHex(
            "fffe3c0070003e0042303c002f0070003e003c006100200068007200650066003d002200680074007400"
            "70003a002f002f0064002f0022003e0078003c002f0061003e0041");
        // The mark takes 2 bytes and "<p>あ</p>" 8 units of 2, so the tag starts at byte 18. Its 20
        // units make 40 bytes, and the copy resumes at 58. The odd last byte is in that second
        // slice and must survive.
        QTest::newRow("UTF-16LE") << le << QStringList{u"<a href=\"http://d/\">"_s}
                                  << le.first(18) + le.sliced(18 + 2 * 20);
        QTest::newRow("invalid bytes")
            << QByteArray("<p>\xff\x80\xfd</p>\r\n<a href=\"http://d/\">\x82\xa0</a>\xff")
            << QStringList{u"<a href=\"http://d/\">"_s}
            << QByteArray("<p>\xff\x80\xfd</p>\r\n\x82\xa0</a>\xff");
    }

    void writesTheFileBytesExactly()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, expected);
        QString cutText;
        QString writtenText;
        QCOMPARE(cleanedFile(input, rows, &cutText, &writtenText), expected);
        // The text left in the buffer must equal what the written bytes decode to, so buffer and
        // file agree in each encoding tested.
        QCOMPARE(cutText, writtenText);
    }
};

// These tests need neither widgets nor an event loop, so no application object is created.
QTEST_APPLESS_MAIN(CleanedCopyTest)
#include "tst_cleaned_copy.moc"
