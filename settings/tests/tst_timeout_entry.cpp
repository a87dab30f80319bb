/*
 * Checks the reading of a typed time-out and the message for an unusable one, as plain functions
 * without a window. Each test takes its rows from the function of the same name ending in _data.
 * The rows follow an entry through the reader: characters are converted to ASCII, blanks trimmed,
 * the form matched, the digits rounded and the result checked against the allowed range.
 */
#include "settings/timeout_entry.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Settings::readTimeoutEntry;
using Velmora::Settings::timeoutEntryMessage;
using Problem = Velmora::Settings::TimeoutEntry::Problem;

class TimeoutEntryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows with a problem carry 0 only to fill the column; readsTheEntry() does not compare it.
    void readsTheEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<qint32>("seconds");

        QTest::newRow("whole number") << u"30"_s << Problem::None << 30;
        QTest::newRow("blanks around") << u"  45\t"_s << Problem::None << 45;
        QTest::newRow("ideographic blanks around") << u"\u300060\u3000"_s << Problem::None << 60;
        // Leading zeros are dropped before the digits are counted, so they cannot make a small
        // number look too long.
        QTest::newRow("leading zeros") << u"0090"_s << Problem::None << 90;
        QTest::newRow("plus sign") << u"+12"_s << Problem::None << 12;
        QTest::newRow("90.5 to even") << u"90.5"_s << Problem::None << 90;
        QTest::newRow("91.5 to even") << u"91.5"_s << Problem::None << 92;
        // A double cannot tell this value from 90.5 and would round it to 90. The reader looks at
        // the digits: a 5 followed by anything other than zeros is above the half, which gives 91.
        QTest::newRow("just above half") << u"90.5000000000000000001"_s << Problem::None << 91;
        QTest::newRow("just below half") << u"90.4999999999999999999"_s << Problem::None << 90;
        // After the 5 there are only zeros, so this is an exact half and stays at the even 90.
        QTest::newRow("half with trailing zeros") << u"90.500"_s << Problem::None << 90;
        QTest::newRow("point without fraction") << u"7."_s << Problem::None << 7;
        // The missing whole part counts as 0, and the 6 rounds it up to 1.
        QTest::newRow("fraction without whole part") << u".6"_s << Problem::None << 1;
        QTest::newRow("1.5 to even") << u"1.5"_s << Problem::None << 2;
        QTest::newRow("largest") << u"2147483647"_s << Problem::None << 2147483647;
        QTest::newRow("largest with small fraction")
            << u"2147483647.4"_s << Problem::None << 2147483647;
        QTest::newRow("full-width digits") << u"９０"_s << Problem::None << 90;
        QTest::newRow("full-width digits in ideographic blanks")
            << u"\u3000\u3000１２０\u3000"_s << Problem::None << 120;
        // Characters are converted one by one, so both forms may occur in one number.
        QTest::newRow("full-width and ASCII digits mixed") << u"1２"_s << Problem::None << 12;
        QTest::newRow("full-width plus") << u"＋１５"_s << Problem::None << 15;
        QTest::newRow("full-width point, to even") << u"９０．５"_s << Problem::None << 90;
        QTest::newRow("full-width point, up") << u"９１．５"_s << Problem::None << 92;
        QTest::newRow("full-width largest")
            << u"２１４７４８３６４７"_s << Problem::None << 2147483647;

        QTest::newRow("empty") << QString() << Problem::Empty << 0;
        QTest::newRow("only blanks") << u"   "_s << Problem::Empty << 0;
        QTest::newRow("letters") << u"abc"_s << Problem::NotANumber << 0;
        QTest::newRow("number then letters") << u"30秒"_s << Problem::NotANumber << 0;
        QTest::newRow("blank inside") << u"3 0"_s << Problem::NotANumber << 0;
        QTest::newRow("two points") << u"1.2.3"_s << Problem::NotANumber << 0;
        QTest::newRow("exponent") << u"1e3"_s << Problem::NotANumber << 0;
        QTest::newRow("comma") << u"90,5"_s << Problem::NotANumber << 0;
        // The pattern wants at least one digit on one side of the point.
        QTest::newRow("lone point") << u"."_s << Problem::NotANumber << 0;
        QTest::newRow("lone sign") << u"-"_s << Problem::NotANumber << 0;
        QTest::newRow("full-width letters") << u"ａｂｃ"_s << Problem::NotANumber << 0;
        // Only the full-width digits ０ to ９ are converted. Other characters that stand for digits
        // stay as they are and fail the pattern.
        QTest::newRow("circled digit") << u"\u2460"_s << Problem::NotANumber << 0;
        QTest::newRow("superscript digit") << u"9\u00b2"_s << Problem::NotANumber << 0;
        QTest::newRow("hexadecimal") << u"0x10"_s << Problem::NotANumber << 0;

        QTest::newRow("one beyond 32 bits") << u"2147483648"_s << Problem::TooLarge << 0;
        // 2147483647 is odd, so the exact half goes up to 2147483648, one more than fits. With .4
        // instead, as in the row further up, it rounds down and is accepted.
        QTest::newRow("rounds beyond 32 bits") << u"2147483647.5"_s << Problem::TooLarge << 0;
        QTest::newRow("99999999999") << u"99999999999"_s << Problem::TooLarge << 0;
        // A whole part of more than ten digits is never converted, as these 30 digits would
        // overflow even 64 bits; it is reported as too large straight away.
        QTest::newRow("many digits")
            << u"123456789012345678901234567890"_s << Problem::TooLarge << 0;
        QTest::newRow("zero") << u"0"_s << Problem::NotPositive << 0;
        // 0 is even, so the half stays at 0, whereas .6 above becomes 1.
        QTest::newRow("half rounds to zero") << u"0.5"_s << Problem::NotPositive << 0;
        QTest::newRow("negative") << u"-5"_s << Problem::NotPositive << 0;
        QTest::newRow("minus zero") << u"-0"_s << Problem::NotPositive << 0;
        // The sign is looked at before the size, so a huge negative number counts as not positive
        // and not as too large.
        QTest::newRow("far below 32 bits") << u"-99999999999"_s << Problem::NotPositive << 0;
        QTest::newRow("full-width minus") << u"－５"_s << Problem::NotPositive << 0;
        // U+2212 is the mathematical minus sign, which is read like the ASCII hyphen.
        QTest::newRow("minus sign") << u"\u22125"_s << Problem::NotPositive << 0;
        QTest::newRow("full-width beyond 32 bits")
            << u"２１４７４８３６４８"_s << Problem::TooLarge << 0;
    }

    void readsTheEntry()
    {
        QFETCH(QString, text);
        QFETCH(Problem, problem);
        QFETCH(qint32, seconds);
        const auto entry = readTimeoutEntry(text);
        QCOMPARE(entry.problem, problem);
        if (problem == Problem::None) {
            QCOMPARE(entry.seconds, seconds);
        }
    }

    void messageSaysWhatWasTypedAndWhatStays_data()
    {
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << Problem::Empty << QString() << u"入力されていません"_s;
        // The blanks around the entry are left out of the quotation.
        QTest::newRow("letters") << Problem::NotANumber << u" abc "_s << u"「abc」は数値"_s;
        QTest::newRow("too large")
            << Problem::TooLarge << u"99999999999"_s << u"「99999999999」は大きすぎます"_s;
        QTest::newRow("zero") << Problem::NotPositive << u"0"_s << u"「0」は1秒未満"_s;
        // The typed text is inserted into its own sentence, and the sentences with the limit and
        // the current value are filled in separately before joining. Were arg() applied to the
        // joined text, the typed %1 would be replaced by a number.
        QTest::newRow("percent signs stay as typed")
            << Problem::NotANumber << u"%1%2"_s << u"「%1%2」"_s;
    }

    void messageSaysWhatWasTypedAndWhatStays()
    {
        QFETCH(Problem, problem);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        // 75 occurs in none of the typed texts, so finding it in the message proves that the value
        // in force was used.
        const QString message = timeoutEntryMessage(problem, typed, 75);
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(u"1から2147483647までの整数を秒で入力してください。"_s),
                 qPrintable(message));
        QVERIFY2(message.contains(u"（75秒）はそのままです"_s), qPrintable(message));
    }
};

// Only strings are handled, so no application object is created.
QTEST_APPLESS_MAIN(TimeoutEntryTest)
#include "tst_timeout_entry.moc"
