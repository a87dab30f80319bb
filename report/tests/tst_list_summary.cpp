// What the list window shows of a run besides its rows: the summary under the list and the
// reason of each row as its tooltip.

#include "engine/html_document.h"
#include "engine/run_summary.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "report/run_summary_text.h"
#include "ui/failure_reason.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using Report::BrokenLinkList;
using Report::BrokenLinkWindow;

namespace {

// The place of every control of the window, by name.
QMap<QString, QRect> placesOf(const QWidget *window)
{
    QMap<QString, QRect> places;
    for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty()) {
            places.insert(child->objectName(), child->geometry());
        }
    }
    return places;
}

// What a tooltip shows: its markup rendered to text.
QString shownText(const QString &tooltip)
{
    QTextDocument document;
    document.setHtml(tooltip);
    return document.toPlainText().replace(QChar::LineSeparator, u'\n');
}

Engine::RunSummary summaryWithSkips(int examined, int https, int relative)
{
    Engine::RunSummary summary;
    Engine::AnchorReport report;
    report.probed = true;
    for (int i = 0; i < examined; ++i) {
        summary.count(report);
    }
    report.probed = false;
    report.cause = Engine::SkipCause::Https;
    for (int i = 0; i < https; ++i) {
        summary.count(report);
    }
    report.cause = Engine::SkipCause::Relative;
    for (int i = 0; i < relative; ++i) {
        summary.count(report);
    }
    return summary;
}

} // namespace

class ListSummaryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void summaryGrowsTheWindowDownwards();
    void everyRunShowsItsOwnSummary();
    void grownWindowStaysOnTheScreen();
    void rowTipsArePlainText_data();
    void rowTipsArePlainText();
    void systemReasonsInJapanese();

private:
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<Engine::HtmlDocument> m_document;
    std::unique_ptr<BrokenLinkList> m_list;
};

void ListSummaryTest::init()
{
    m_main = std::make_unique<QWidget>();
    m_main->show();
    m_document = std::make_unique<Engine::HtmlDocument>();
    m_list = std::make_unique<BrokenLinkList>(*m_document, m_main.get());
    m_list->prepare();
}

void ListSummaryTest::cleanup()
{
    m_list.reset();
    m_main.reset();
}

void ListSummaryTest::summaryGrowsTheWindowDownwards()
{
    BrokenLinkWindow *window = m_list->window();
    const QSize designed = window->size();
    const QMap<QString, QRect> places = placesOf(window);
    QVERIFY(!window->findChild<QLabel *>(u"Label4"_s)); // no summary before a run

    m_list->show(summaryWithSkips(120, 30, 12));
    QCOMPARE(window->summary(), u"調べたリンク 120 件・リンク切れ 0 件\n"
                                "調べていないリンク 42 件（https 30 件、相対アドレス 12 件）"_s);
    QMap<QString, QRect> shown = placesOf(window);
    const QRect summary = shown.take(u"Label4"_s);
    QCOMPARE(shown, places); // every designed control where it was
    QCOMPARE(window->width(), designed.width());
    QVERIFY(window->height() > designed.height());
    const QRect buttons = places.value(u"Command1"_s).united(places.value(u"Command2"_s));
    QVERIFY(summary.top() > buttons.bottom());
    QVERIFY(summary.bottom() < window->height());
    QVERIFY(window->findChild<QLabel *>(u"Label4"_s)->isVisible());

    window->setSummary(QString());
    QCOMPARE(window->size(), designed);
    QCOMPARE(placesOf(window), places);
}

// A run's summary replaces the one before; a fresh list, after an answer, has none.
// Placed near the bottom of the screen when it was prepared, the window that grew for its summary
// is moved up so that none of it lies off the screen.
void ListSummaryTest::grownWindowStaysOnTheScreen()
{
    BrokenLinkWindow *window = m_list->window();
    const QRect available = window->screen()->availableGeometry();
    window->move(available.left() + 40, available.bottom() + 1 - window->frameGeometry().height());
    m_list->show(summaryWithSkips(3, 1, 1));
    QVERIFY(window->isVisible());
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(u"%1,%2 %3x%4"_s.arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())));
    QCOMPARE(window->frameGeometry().left(), available.left() + 40); // moved up, not sideways
}

void ListSummaryTest::everyRunShowsItsOwnSummary()
{
    m_list->show(summaryWithSkips(3, 0, 0));
    m_list->show(summaryWithSkips(5, 1, 0));
    QCOMPARE(m_list->window()->summary(),
             u"調べたリンク 5 件・リンク切れ 0 件\n調べていないリンク 1 件（https 1 件）"_s);
    m_list->reset();
    QCOMPARE(m_list->window()->summary(), QString());
}

void ListSummaryTest::rowTipsArePlainText_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("a phrase") << u"phrase 16"_s;
    QTest::newRow("timed out") << u"empty (timed out)"_s;
    QTest::newRow("markup in an error text")
        << u"empty (failed: <b>bold</b> &amp; <a href=\"x\">link</a>)"_s;
    QTest::newRow("an unknown reason that looks like markup") << u"<qt><h1>big</h1></qt>"_s;
    QTest::newRow("HTTP 404") << u"HTTP 404"_s;
}

// A detail in the system's words for a common cause is given in Japanese, like every other
// failure the windows tell.
void ListSummaryTest::systemReasonsInJapanese()
{
    m_list->append(u"<a href=\"locked/x.html\">"_s, u"cannot look up: Permission denied"_s);
    QCOMPARE(shownText(m_list->window()->rowTip(1)),
             u"ファイルを調べられませんでした。\nアクセスする権限がありません。"_s);
}

void ListSummaryTest::rowTipsArePlainText()
{
    QFETCH(QString, reason);
    m_list->append(u"<a href=\"http://a.example/\">"_s, reason);
    m_list->append(u"<a href=\"http://b.example/\">"_s);
    BrokenLinkWindow *window = m_list->window();
    QCOMPARE(shownText(window->rowTip(1)), Ui::withJapaneseReasons(Report::reasonText(reason)));
    QCOMPARE(window->rowTip(2), QString()); // no reason given, no tooltip
    QCOMPARE(window->rowTip(0), QString()); // the header has none
}

QTEST_MAIN(ListSummaryTest)
#include "tst_list_summary.moc"
