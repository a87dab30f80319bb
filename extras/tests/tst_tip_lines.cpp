// Reading a tips file: decoding and the split into tips.
#include "extras/tip_lines.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

namespace {

// Takes unsigned values because a constant such as 0x95 in braces would be a narrowing error where
// char is signed.
QByteArray shiftJis(std::initializer_list<unsigned char> bytes)
{
    QByteArray data;
    for (unsigned char byte : bytes) {
        data.append(char(byte));
    }
    return data;
}

} // namespace

class TipLinesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readTipLines_data();
    void readTipLines();
};

void TipLinesTest::readTipLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("tips");

    // No characters means no line at all, not one empty tip.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // The first CR LF takes positions 5 and 6, so the next line starts at 7, where another CR
    // stands: a line of length 0. It compares equal to the null QString().
    QTest::newRow("three lines, the middle one empty")
        << "first\r\n\r\nthird"_ba << QStringList{u"first"_s, QString(), u"third"_s};
    // After the second CR LF the start position is 10, the length of the text, so nothing is left
    // to append.
    QTest::newRow("final CR LF starts no further tip")
        << "one\r\ntwo\r\n"_ba << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("last line without a line end")
        << "one\r\ntwo"_ba << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("lone CR ends a line") << "one\rtwo\r"_ba << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("lone LF ends a line") << "one\ntwo\n"_ba << QStringList{u"one"_s, u"two"_s};
    // Only CR followed by LF counts as one line end. Here LF ends "one" at 3 and CR ends an empty
    // line at 4.
    QTest::newRow("LF then CR are two line ends")
        << "one\n\rtwo"_ba << QStringList{u"one"_s, QString(), u"two"_s};
    QTest::newRow("a line end alone is one empty tip") << "\r\n"_ba << QStringList{QString()};
    QTest::newRow("two line ends are two empty tips")
        << "\r\n\r\n"_ba << QStringList{QString(), QString()};
    QTest::newRow("blanks kept, nothing trimmed")
        << "  indented\t \r\n\u3000全角空白\u3000"_ba
        << QStringList{u"  indented\t "_s, u"\u3000全角空白\u3000"_s};
    QTest::newRow("markup kept as it is") << "<b>x</b>"_ba << QStringList{u"<b>x</b>"_s};
    QTest::newRow("UTF-8") << "ファイルを開く\r\nリンク切れ"_ba
                           << QStringList{u"ファイルを開く"_s, u"リンク切れ"_s};
    // The decoder drops the mark, so the first tip starts with its first real character.
    QTest::newRow("UTF-8 with byte order mark") << "\xEF\xBB\xBF"
                                                   "最初の一行\nnext"_ba
                                                << QStringList{u"最初の一行"_s, u"next"_s};
    // 「表示」 in Shift_JIS: the second byte of 表 is 0x5C, a backslash in ASCII.
    QTest::newRow("Shift_JIS") << shiftJis(
                                      {0x95, 0x5C, 0x8E, 0xA6, 0x0D, 0x0A, 0x82, 0xA0, 0x0D, 0x0A})
                               << QStringList{u"表示"_s, u"あ"_s};
    // 0xC3 0xB7 alone would pass as UTF-8, but 0xBD cannot start a sequence, and that forces the
    // fallback.
    QTest::newRow("Shift_JIS half-width katakana and code page 932 signs")
        << shiftJis({0xC3, 0xB7, 0xBD, 0xC4, 0x0D, 0x87, 0x40, 0x81, 0x60})
        << QStringList{u"ﾃｷｽﾄ"_s, u"①～"_s};
    // 0xE3 announces three bytes and only two are there. The whole text is decoded again, and "ok"
    // reads the same in both encodings.
    QTest::newRow("UTF-8 cut short in the last character falls back to Shift_JIS")
        << "ok\r\n\xE3\x81"_ba << QStringList{u"ok"_s, u"縺"_s};
}

void TipLinesTest::readTipLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, tips);
    // The qualifier is needed, since the plain name finds the test slot inside this class.
    QCOMPARE(Extras::readTipLines(bytes), tips);
}

QTEST_APPLESS_MAIN(TipLinesTest)
#include "tst_tip_lines.moc"
