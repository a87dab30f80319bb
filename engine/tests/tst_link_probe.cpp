#include "engine/link_probe.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::deadPagePhrases;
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
    QTest::addColumn<int>("number");
    for (int i = 1; i <= int(deadPagePhrases().size()); ++i) {
        QTest::addRow("phrase %d", i) << i;
    }
}

void LinkProbeTest::eachPhraseMakesAPageDead()
{
    QFETCH(int, number);
    const QString page =
        u"<html><body><p>"_s + deadPagePhrases().at(number - 1) + u"</p></body></html>"_s;
    const auto verdict = judgePage(page);
    QVERIFY(verdict.dead);
    QCOMPARE(verdict.phrase, number);
}

void LinkProbeTest::verdict_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<int>("phrase");

    QTest::newRow("empty page") << QString() << true << 0;
    QTest::newRow("a page of one blank") << u" "_s << false << 0;
    QTest::newRow("phrase 1 in small letters")
        << u"error: the requested url could not be retrieved"_s << true << 1;
    QTest::newRow("phrase inside longer text")
        << u"<h1>Why 'We can't find your page' is bad wording</h1>"_s << true << 16;
    QTest::newRow("phrase split by a line break")
        << u"The requested URL could not\nbe retrieved"_s << false << 0;
    QTest::newRow("404 page with other wording") << u"<h1>404 Not Found</h1>"_s << false << 0;
    QTest::newRow("phrase 8 needs its final blank")
        << u"If you feel that this is a configuration error."_s << false << 0;
    QTest::newRow("Japanese phrase with full-width punctuation")
        << u"<p>検索中のページは現在、利用できません。</p>"_s << true << 7;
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
