// The window 「調べる対象」 in the program: its menu item, and how its choices govern the next
// run, whose list window then shows the summary and the reason of every row.

#include "app/main_window.h"
#include "engine/program_folder.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "settings/program_state.h"
#include "settings/scope_dialog.h"
#include "settings/settings_store.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"
#include "testsupport/http_server.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using TestSupport::HttpServer;

namespace {

// Rich text goes in and the plain text a reader would see comes out, with tags removed and
// entities decoded. Line breaks end up as '\n', which lets the expected rows spell them that way.
QString shownText(const QString &tooltip)
{
    QTextDocument document;
    document.setHtml(tooltip);
    return document.toPlainText().replace(QChar::LineSeparator, u'\n');
}

} // namespace

// Each test, and each data row, gets fresh servers, a fresh prompter and emptied settings from
// init(). The temporary folder and the saved TLS configuration are shared by the whole run, so
// files written by one row are still there for the next.
class CheckScopeWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuItemEndsTheSettingsMenu();
    void busyStateDisablesTheItem();
    // Qt Test calls this once to fill the table, then runs the slot of the same name without
    // "_data" for each row, with init() and cleanup() around every one.
    void choicesGovernTheNextRun_data();
    void choicesGovernTheNextRun();

private:
    std::unique_ptr<App::MainWindow> makeWindow();
    void runToEnd(App::MainWindow &window);

    QTemporaryDir m_dir;
    QSslConfiguration m_systemTls;
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<HttpServer> m_tls;
};

void CheckScopeWindowTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    Engine::setProgramFolderOverride(m_dir.path());
    // Taken before the first init(), which makes the test servers' certificate trusted, so
    // cleanup() has an untouched configuration to put back.
    m_systemTls = QSslConfiguration::defaultConfiguration();
}

void CheckScopeWindowTest::init()
{
    TestSupport::installRecordingSoundPlayers();
    m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    m_server->setRoute(u"/alive"_s, HttpServer::Response::page("<p>fine</p>"));
    // A request that stays open holds a run in its busy state for as long as
    // busyStateDisablesTheItem() needs to look at it.
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    m_tls = std::make_unique<HttpServer>();
    QVERIFY(m_tls->listenTls());
    // Only the wording of this page marks the link as dead: the "https links" row expects it in
    // the list with the HTTP status box unticked.
    m_tls->setRoute(u"/dead"_s, HttpServer::Response::page("We can't find your page"));
    HttpServer::trustTlsCertificate();
    // The stored settings and the state in memory are separate, so both are emptied; otherwise the
    // choices of one row could carry over into the next.
    QSettings store(u"Velmora"_s, u"Velmora"_s);
    store.clear();
    store.sync();
    Settings::programState() = {};
}

void CheckScopeWindowTest::cleanup()
{
    // Deleting null does nothing, so this serves tests that leave the dialog open as well as those
    // that have closed it.
    delete Settings::ScopeDialog::instance();
    m_prompter.reset();
    m_server.reset();
    m_tls.reset();
    QSslConfiguration::setDefaultConfiguration(m_systemTls);
    TestSupport::uninstallRecordingSoundPlayers();
}

std::unique_ptr<App::MainWindow> CheckScopeWindowTest::makeWindow()
{
    auto window = std::make_unique<App::MainWindow>();
    window->setProcessEnd([] {});
    window->show();
    return window;
}

// Expects a file to be open in the window. The answer is queued and the spy attached before the
// action is triggered, because the run may ask or even finish inside trigger(). The spy is
// therefore checked before waiting: wait() looks for a further signal and would time out if the
// only one had already come.
void CheckScopeWindowTest::runToEnd(App::MainWindow &window)
{
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window.checkRun(), &Engine::CheckRun::finished);
    window.findChild<QAction *>(u"start"_s)->trigger();
    if (finished.isEmpty()) {
        QVERIFY(finished.wait(20000));
    }
}

void CheckScopeWindowTest::menuItemEndsTheSettingsMenu()
{
    auto window = makeWindow();
    auto *settings = window->findChild<QMenu *>(u"se"_s);
    QVERIFY(settings);
    QAction *item = settings->actions().last();
    QCOMPARE(item->objectName(), u"scope"_s);
    QCOMPARE(item->text(), u"調べる対象"_s);
    item->trigger();
    Settings::ScopeDialog *dialog = Settings::ScopeDialog::instance();
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    // Triggering the item again while the dialog is open must keep the same dialog, not make a
    // second one.
    item->trigger();
    QCOMPARE(Settings::ScopeDialog::instance(), dialog);
}

void CheckScopeWindowTest::busyStateDisablesTheItem()
{
    auto window = makeWindow();
    QAction *item = window->findChild<QAction *>(u"scope"_s);
    QFile file(m_dir.filePath(u"hang.html"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"" + m_server->urlFor(u"/hang"_s).toUtf8() + "\">");
    file.close();
    QVERIFY(window->openFile(file.fileName()));
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    window->findChild<QAction *>(u"start"_s)->trigger();
    // The request has to reach the server before the menu is examined; from then on the run is
    // surely under way.
    QTRY_COMPARE(m_server->openRequestCount(), 1);
    QVERIFY(!item->isEnabled());
    QVERIFY(!window->findChild<QMenu *>(u"se"_s)->menuAction()->isEnabled());

    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
    // The run is ended with the abort button, as the server will never answer; the menu item must
    // be usable again once the run has finished.
    window->findChild<QPushButton *>(u"Command4"_s)->click();
    QVERIFY(finished.wait(10000));
    QVERIFY(item->isEnabled());
}

// The page under test has five links: two http, one https and two relative. Each row ticks some
// boxes and gives the list rows and the summary expected from those same links.
void CheckScopeWindowTest::choicesGovernTheNextRun_data()
{
    QTest::addColumn<QList<bool>>("ticks"); // Check1 to Check3
    QTest::addColumn<QStringList>("rows");  // "TAG | TOOLTIP"
    QTest::addColumn<QString>("summary");

    // The servers' addresses are not known yet, since this runs before init() creates them. The
    // placeholders are filled in by the test itself.
    const QString https = u"<a href=\"{https}dead\">"_s;
    const QString missing = u"<a href=\"{http}missing\">"_s;
    const QString gone = u"<a href=\"gone.html\">"_s;
    const QString phrase =
        u"ページが見つからないことを示す文言がありました。\n「We can't find your page」"_s;
    // Both http links are examined, and the 404 of "missing" does not count as dead, hence 2
    // examined and 0 dead; 1 https and 2 relative links make the 3 left out.
    QTest::newRow("nothing ticked: the designed check")
        << QList<bool>{false, false, false} << QStringList{}
        << u"調べたリンク 2 件・リンク切れ 0 件\n調べていないリンク 3 件（https 1 件、相対アドレス 2 件）"_s;
    QTest::newRow("https links") << QList<bool>{true, false, false}
                                 << QStringList{https + u" | "_s + phrase}
                                 << u"調べたリンク 3 件・リンク切れ 1 件\n"
                                    "調べていないリンク 2 件（相対アドレス 2 件）"_s;
    // This box changes the verdict, not the number examined: still 2, but "missing" is now dead.
    QTest::newRow("HTTP status") << QList<bool>{false, true, false}
                                 << QStringList{missing +
                                                u" | サーバーがエラー（HTTP 404）を返しました。"_s}
                                 << u"調べたリンク 2 件・リンク切れ 1 件\n"
                                    "調べていないリンク 3 件（https 1 件、相対アドレス 2 件）"_s;
    // The two relative links join the two http ones, giving 4 examined; here.html exists, so only
    // gone.html is dead.
    QTest::newRow("local files")
        << QList<bool>{false, false, true} << QStringList{gone + u" | ファイルがありません。"_s}
        << u"調べたリンク 4 件・リンク切れ 1 件\n調べていないリンク 1 件（https 1 件）"_s;
    // With all 5 examined nothing is left out, and the summary has no second line.
    QTest::newRow("all three")
        << QList<bool>{true, true, true}
        << QStringList{https + u" | "_s + phrase,
                       missing + u" | サーバーがエラー（HTTP 404）を返しました。"_s,
                       gone + u" | ファイルがありません。"_s}
        << u"調べたリンク 5 件・リンク切れ 3 件"_s;
}

void CheckScopeWindowTest::choicesGovernTheNextRun()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(QStringList, rows);
    QFETCH(QString, summary);
    QFile(m_dir.filePath(u"here.html"_s)).open(QIODevice::WriteOnly);
    const QString page = u"<a href=\"{http}alive\">a</a>\r\n<a href=\"{https}dead\">b</a>\r\n"
                         "<a href=\"{http}missing\">c</a>\r\n<a href=\"here.html\">d</a>\r\n"
                         "<a href=\"gone.html\">e</a>\r\n"_s;
    // The closing brace keeps "{http}" from matching inside "{https}", so the order of the two
    // replacements does not matter.
    const auto expand = [this](QString text) {
        return text.replace(u"{http}"_s, m_server->urlFor(u"/"_s))
            .replace(u"{https}"_s, m_tls->urlFor(u"/"_s));
    };
    QFile file(m_dir.filePath(u"modern.html"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(expand(page).toUtf8());
    file.close();

    auto window = makeWindow();
    window->findChild<QAction *>(u"scope"_s)->trigger();
    Settings::ScopeDialog *dialog = Settings::ScopeDialog::instance();
    QVERIFY(dialog);
    for (int box = 0; box < 3; ++box) {
        dialog->findChild<QCheckBox *>(u"Check%1"_s.arg(box + 1))->setChecked(ticks.at(box));
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
    // The choices must be confirmed and the dialog gone before the run starts; its deletion may
    // need a turn of the event loop, hence the retry.
    QTRY_VERIFY(!Settings::ScopeDialog::instance());

    QVERIFY(window->openFile(file.fileName()));
    runToEnd(*window);
    Report::BrokenLinkWindow *list = window->brokenLinkList().window();
    QVERIFY(list->isVisible());
    QStringList seen;
    // Row 0 is passed over, as the links start at row 1. Text() takes no row number, so setRow()
    // has to come first.
    for (int row = 1; row < list->Rows(); ++row) {
        list->setRow(row);
        seen.append(list->Text() + u" | "_s + shownText(list->rowTip(row)));
    }
    for (QString &row : rows) {
        row = expand(row);
    }
    // Order counts as well as content: the rows must stand as their links do in the page.
    QCOMPARE(seen, rows);
    QCOMPARE(list->summary(), summary);
    QVERIFY(list->findChild<QLabel *>(u"Label4"_s)->isVisible());
}

QTEST_MAIN(CheckScopeWindowTest)
#include "tst_check_scope_window.moc"
