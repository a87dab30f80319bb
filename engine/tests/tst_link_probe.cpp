/*
 * Checks how judgePage() tells a dead page from a living one by its text. One table takes each of
 * the 18 phrases on its own and checks that the page is dead, that the right number is reported
 * and that a shortened phrase no longer counts. The other covers the matching itself: letter case,
 * line breaks, surrounding text, order and the empty page.
 */
#include "engine/link_probe.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::judgePage;

class LinkProbeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachPhraseMakesAPageDead_data();
    void eachPhraseMakesAPageDead();
    void verdict_data();
    void verdict();
};

void LinkProbeTest::eachPhraseMakesAPageDead_data()
{
    // The phrases as written, not read from the code under test: a phrase deleted, mistyped or
    // moved in the list fails its row.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("1") << 1 << u"The requested URL could not be retrieved"_s;
    QTest::newRow("2") << 2 << u"The page you requested was not found"_s;
    QTest::newRow("3") << 3 << u"HTTP 404 - ファイル未検出"_s;
    QTest::newRow("4") << 4 << u"それでもページが開けない場合は、 Internet Explorer の"_s;
    QTest::newRow("5") << 5 << u"リクエストされましたファイルはサーバー内にはございません。"_s;
    QTest::newRow("6") << 6 << u"お問い合わせのファイルが見つかりません"_s;
    QTest::newRow("7") << 7 << u"検索中のページは現在、利用できません。"_s;
    // The blank at the end belongs to the phrase; a row of the second table depends on it too.
    QTest::newRow("8") << 8 << u"If you feel that this is a configuration error "_s;
    QTest::newRow("9") << 9 << u"The requested file does not exist"_s;
    QTest::newRow("10") << 10 << u"The web page you were seeking does not exist on this server"_s;
    QTest::newRow("11") << 11 << u"Maybe you should try searching"_s;
    QTest::newRow("12") << 12 << u"あるいは、URLが間違っています。ご不明な点があれば"_s;
    QTest::newRow("13")
        << 13 << u"ホームページを開設していないか一時的にクローズしている場合があります"_s;
    QTest::newRow("14") << 14
                        << u"Sorry, but the page or file that you're looking for is not here"_s;
    QTest::newRow("15") << 15 << u"There is an error with your selection"_s;
    QTest::newRow("16") << 16 << u"We can't find your page"_s;
    QTest::newRow("17") << 17 << u"Sorry dudes but the page your trying to get to doesn't exist"_s;
    QTest::newRow("18") << 18 << u"The requested URL /index.shtml was not found on this server"_s;
}

void LinkProbeTest::eachPhraseMakesAPageDead()
{
    QFETCH(int, number);
    QFETCH(QString, phrase);
    // Puts markup on both sides, so a phrase is found only by a search inside the page, not by
    // comparing the whole text.
    const auto page = [](const QString &text) {
        return u"<html><body><p>"_s + text + u"</p></body></html>"_s;
    };
    const auto verdict = judgePage(page(phrase));
    QVERIFY(verdict.dead);
    // Numbers count from 1 in list order, so a phrase moved within the list reports another
    // number.
    QCOMPARE(verdict.phrase, number);

    // The whole phrase is needed: without its first or its last character the page is alive.
    QCOMPARE(judgePage(page(phrase.mid(1))).dead, false);
    // This also requires that the shortened text contains no other phrase of the list.
    QCOMPARE(judgePage(page(phrase.chopped(1))).dead, false);
}

void LinkProbeTest::verdict_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<int>("phrase");

    // Dead without any phrase: 0 means that none matched, not that the page is alive, so callers
    // must look at `dead`.
    QTest::newRow("empty page") << QString() << true << 0;
    QTest::newRow("a page of one blank") << u" "_s << false << 0;
    QTest::newRow("phrase 1 in small letters")
        << u"error: the requested url could not be retrieved"_s << true << 1;
    QTest::newRow("phrase inside longer text")
        << u"<h1>Why 'We can't find your page' is bad wording</h1>"_s << true << 16;
    // White space is not folded: the line break does not match the blank in the phrase.
    QTest::newRow("phrase split by a line break")
        << u"The requested URL could not\nbe retrieved"_s << false << 0;
    // The usual words of an error page aren't enough; only the listed phrases count.
    QTest::newRow("404 page with other wording") << u"<h1>404 Not Found</h1>"_s << false << 0;
    QTest::newRow("phrase 8 needs its final blank")
        << u"If you feel that this is a configuration error."_s << false << 0;
    QTest::newRow("Japanese phrase with full-width punctuation")
        << u"<p>検索中のページは現在、利用できません。</p>"_s << true << 7;
    // Phrase 11 comes first in the text, but phrase 2 comes first in the list and is the one
    // reported.
    QTest::newRow("first phrase in the list order wins")
        << u"Maybe you should try searching. The page you requested was not found"_s << true << 2;
    QTest::newRow("an ordinary page") << u"<html><body>Welcome</body></html>"_s << false << 0;
}

void LinkProbeTest::verdict()
{
    QFETCH(QString, page);
    QFETCH(bool, dead);
    QFETCH(int, phrase);
    const auto verdict = judgePage(page);
    QCOMPARE(verdict.dead, dead);
    QCOMPARE(verdict.phrase, phrase);
}

QTEST_APPLESS_MAIN(LinkProbeTest)
#include "tst_link_probe.moc"
