/*
 * Drives a real main window through its buttons, menu actions and openFile(), then reads the
 * result from its child widgets, its document and its list of broken links. A scripted prompter
 * stands in for file dialogs, questions and messages, a local HTTP server answers the links, and
 * recording players log the sounds. init() rebuilds these and the global program state before each
 * test, and only then may a window be made. Answers and file names have to be queued before the
 * click or trigger that asks for them. A check that fetches links goes on in the event loop, so
 * tests wait for its finished signal or for the server's count of open requests.
 */
#include "app/main_window.h"
#include "app/status_panel.h"
#include "engine/program_folder.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "settings/program_state.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"
#include "testsupport/http_server.h"
#include "ui/twips.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using TestSupport::HttpServer;

namespace {

// The pattern is in the last parentheses: *.htm* matches both .htm and .html, while the first pair
// is part of the caption the user reads.
const QString OpenFilter = u"HTMLファイル(*.htm,*.html) (*.htm*)"_s;

} // namespace

class MainWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void loadStepPreparesTheWindow();
    void tipsMenuMarkFollowsShowTips_data();
    void tipsMenuMarkFollowsShowTips();
    void openingAFileFillsTheBuffers();
    void menuItemOpensLikeTheButton();
    void cancellingTheDialogChangesNothing();
    void openDialogStartsInTheFolderOfThePathBox_data();
    void openDialogStartsInTheFolderOfThePathBox();
    void unreadableCharactersAreToldOnce_data();
    void unreadableCharactersAreToldOnce();
    void unreadableFileIsToldAndChangesNothing_data();
    void unreadableFileIsToldAndChangesNothing();
    void answeringNoLeavesTheViewDisabled();
    void completedRunThroughTheWindow();
    void busyStateDisablesEverythingButAbort();
    void fileWithoutAnchorsPlaysOnlyTheFirstCue();
    void closingDuringARunEndsAtOnce();
    void finishTellsInJapaneseWhyTheFileCannotBeReadAgain_data();
    void finishTellsInJapaneseWhyTheFileCannotBeReadAgain();
    void clockShowsDateAndTime();
    void resizingFollowsTheRules();
    void layoutFollowsTheOuterSizeFromTheStart_data();
    void layoutFollowsTheOuterSizeFromTheStart();

private:
    std::unique_ptr<App::MainWindow> makeWindow();
    QString writeFile(const QByteArray &bytes, const QString &name = u"page.html"_s);
    std::unique_ptr<App::MainWindow> windowWaitingOnAHangingLink(const QString &path);
    QAction *action(App::MainWindow &window, const QString &name);
    template<typename T>
    T *child(QWidget &window, const QString &name)
    {
        // Matches the type as well as the object name, so a child with the right name but another
        // class counts as missing. Callers use the result at once, so the warning is what names
        // the culprit.
        T *found = window.findChild<T *>(name);
        if (!found) {
            qWarning("no child %s", qPrintable(name));
        }
        return found;
    }

    // One folder serves the whole run and is not emptied between tests. A later test may overwrite
    // page.html, but what it doesn't touch, such as folder.html, stays.
    QTemporaryDir m_dir;
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<HttpServer> m_server;
    // Counts calls of the hook set in makeWindow(); closing during a run must make exactly one.
    int m_processEnds = 0;
};

void MainWindowTest::initTestCase()
{
    // Keeps the standard paths away from the user's own files. Both settings are global and have
    // to be in place before the first window is built.
    QStandardPaths::setTestModeEnabled(true);
    Engine::setProgramFolderOverride(m_dir.path());
}

void MainWindowTest::init()
{
    // Has to come before any window: loading one already sets up a player, as the sound log in
    // loadStepPreparesTheWindow() shows.
    TestSupport::installRecordingSoundPlayers();
    m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    m_server->setRoute(u"/alive"_s, HttpServer::Response::page("<p>fine</p>"));
    // Served with the same call as the live page. Only its text differs, and that is enough for
    // the check to list the link.
    m_server->setRoute(u"/dead"_s, HttpServer::Response::page("We can't find your page"));
    // Holds its request open, which keeps a check busy for as long as a test needs; the run then
    // ends only by abort or by closing the window.
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    Settings::programState() = {};
    // Four distinct names, so that the list of played sounds tells which cue played and in what
    // order.
    Settings::programState().sounds = {u"/s/1.wav"_s, u"/s/2.wav"_s, u"/s/3.wav"_s, u"/s/4.wav"_s};
    m_processEnds = 0;
}

void MainWindowTest::cleanup()
{
    // Windows are locals of the tests and are gone by now. One kept beyond its test would outlive
    // the prompter and the server it works with.
    m_prompter.reset();
    m_server.reset();
    TestSupport::uninstallRecordingSoundPlayers();
}

std::unique_ptr<App::MainWindow> MainWindowTest::makeWindow()
{
    auto window = std::make_unique<App::MainWindow>();
    // Puts a counter in place of the real end of the process, so a test can close the window and
    // carry on.
    window->setProcessEnd([this] { ++m_processEnds; });
    window->show();
    return window;
}

QString MainWindowTest::writeFile(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // The bytes go out unconverted, which the encoding tests rely on, and an existing file is
    // replaced. A failure only warns and the path is still returned, so the caller's own checks
    // have to catch it. Folders are not created: the caller makes "site" before writing
    // "site/page.html".
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qWarning("cannot write %s", qPrintable(path));
    }
    return path;
}

QAction *MainWindowTest::action(App::MainWindow &window, const QString &name)
{
    auto *found = window.findChild<QAction *>(name);
    if (!found) {
        qWarning("no action %s", qPrintable(name));
    }
    return found;
}

void MainWindowTest::loadStepPreparesTheWindow()
{
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), u"Velmora"_s);
    QCOMPARE(child<App::StatusPanel>(*window, u"Panel1"_s)->message(),
             u"[...]ボタンクリックし、HTMLファイルを開いてください。"_s);
    QVERIFY(!child<QPushButton>(*window, u"Command4"_s)->isEnabled());
    QVERIFY(!child<QLabel>(*window, u"Label1"_s)->isVisible());
    QVERIFY(!child<QLabel>(*window, u"Label2"_s)->isVisible());
    QCOMPARE(child<QLineEdit>(*window, u"textlink"_s)->text(),
             u"ファイルを開き、リンクチェックをしましょう。"_s);
    // The list window exists, hidden and empty.
    Report::BrokenLinkWindow *list = window->brokenLinkList().window();
    QVERIFY(list);
    QVERIFY(!list->isVisible());
    // An empty list has one row, so a row count is one more than the number of links listed: one
    // dead link gives 2.
    QCOMPARE(list->Rows(), 1);
    // Default sounds only come in when htmlstart was never stored.
    QCOMPARE(Settings::programState().sounds.htmlstart, u"/s/1.wav"_s);
    QCOMPARE(TestSupport::soundLog(), QStringList{u"player#1 setUp"_s});
    // Shortcuts as the menus give them.
    QCOMPARE(action(*window, u"open"_s)->shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(action(*window, u"end"_s)->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(action(*window, u"start"_s)->shortcut(), QKeySequence(Qt::Key_F6));
    QCOMPARE(action(*window, u"opoint"_s)->shortcut(), QKeySequence(Qt::Key_F11));
    QCOMPARE(action(*window, u"help"_s)->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(action(*window, u"onepoint"_s)->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(action(*window, u"version"_s)->shortcut(), QKeySequence(Qt::Key_F3));
}

void MainWindowTest::tipsMenuMarkFollowsShowTips_data()
{
    QTest::addColumn<qint32>("showTips");
    QTest::addColumn<bool>("checked");
    // Only the value 1 sets the mark. 2 and -1 are there because a plain test for non-zero would
    // accept them.
    QTest::newRow("1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("-1") << -1 << false;
}

void MainWindowTest::tipsMenuMarkFollowsShowTips()
{
    QFETCH(qint32, showTips);
    QFETCH(bool, checked);
    Settings::programState().showTips = showTips;
    auto window = makeWindow();
    QCOMPARE(action(*window, u"opoint"_s)->isChecked(), checked);
}

void MainWindowTest::openingAFileFillsTheBuffers()
{
    const QString path = writeFile("<a href=\"http://x.example/\">x</a>");
    auto window = makeWindow();
    // Queued before the click, because the dialog is asked and answered inside it.
    m_prompter->fileNames.enqueue(path);
    QTest::mouseClick(child<QPushButton>(*window, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(m_prompter->dialogTitles, QStringList{u"Velmora"_s});
    QCOMPARE(m_prompter->dialogFilters, QStringList{OpenFilter});
    QCOMPARE(child<QLineEdit>(*window, u"file"_s)->text(), path);
    const QString text = u"<a href=\"http://x.example/\">x</a>"_s;
    // Opening puts the same whole text in all three buffers; a check starts from there.
    QCOMPARE(window->document().html.text(), text);
    QCOMPARE(window->document().hmirror.text(), text);
    QCOMPARE(window->document().hlinksu.text(), text);
    QCOMPARE(child<App::StatusPanel>(*window, u"Panel1"_s)->message(),
             u"[リンクチェック開始]ボタンを押し、リンク切れチェックをしてください。"_s);
}

void MainWindowTest::menuItemOpensLikeTheButton()
{
    const QString path = writeFile("<p>menu</p>");
    auto window = makeWindow();
    m_prompter->fileNames.enqueue(path);
    action(*window, u"open"_s)->trigger();
    QCOMPARE(child<QLineEdit>(*window, u"file"_s)->text(), path);
    QCOMPARE(window->document().html.text(), u"<p>menu</p>"_s);
}

void MainWindowTest::cancellingTheDialogChangesNothing()
{
    const QString path = writeFile("<p>first</p>");
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    const QString status = child<App::StatusPanel>(*window, u"Panel1"_s)->message();
    action(*window, u"open"_s)->trigger(); // no file name scripted: the dialog is cancelled
    // The one title comes from the menu action and proves that the dialog was really asked for.
    // openFile() takes its path directly and adds none.
    QCOMPARE(m_prompter->dialogTitles.size(), 1);
    QCOMPARE(child<QLineEdit>(*window, u"file"_s)->text(), path);
    QCOMPARE(window->document().hmirror.text(), u"<p>first</p>"_s);
    QCOMPARE(child<App::StatusPanel>(*window, u"Panel1"_s)->message(), status);
    QVERIFY(m_prompter->messages.isEmpty());
}

void MainWindowTest::openDialogStartsInTheFolderOfThePathBox_data()
{
    QTest::addColumn<QString>("pathBox"); // relative to the test folder; empty: an empty box
    QTest::addColumn<QString>("startFolder");
    QTest::newRow("empty path box: the working folder") << QString() << QString();
    QTest::newRow("the opened file") << u"page.html"_s << u"."_s;
    QTest::newRow("a typed path in a subfolder") << u"sub/other.html"_s << u"sub"_s;
    QTest::newRow("a typed path that does not exist") << u"gone/x.html"_s << u"gone"_s;
}

void MainWindowTest::openDialogStartsInTheFolderOfThePathBox()
{
    QFETCH(QString, pathBox);
    QFETCH(QString, startFolder);
    auto window = makeWindow();
    // In this row the window fills the path box itself by opening the file. The other paths are
    // only typed in, so they need not exist: "gone/x.html" must still give the folder "gone".
    if (pathBox == u"page.html"_s) {
        QVERIFY(window->openFile(writeFile("<p>x</p>")));
    } else if (!pathBox.isEmpty()) {
        child<QLineEdit>(*window, u"file"_s)->setText(m_dir.filePath(pathBox));
    }
    action(*window, u"open"_s)->trigger();
    // cleanPath() drops the "/." that the "." row leaves behind, so the expected folder is spelled
    // as the dialog gets it. An empty box must pass an empty start path, not the test folder.
    const QString expected =
        startFolder.isEmpty() ? QString() : QDir::cleanPath(m_dir.filePath(startFolder));
    QCOMPARE(m_prompter->dialogStartPaths, QStringList{expected});
}

void MainWindowTest::unreadableCharactersAreToldOnce_data()
{
    QTest::addColumn<QByteArray>("text"); // before the file's one link, to a dead page
    QTest::addColumn<int>("unreadable");  // how many parts the notice counts; 0: no notice
    QTest::newRow("UTF-8") << QByteArray("<p>\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xaf</p>") << 0;
    // These bytes are not valid UTF-8, yet no notice is expected: a file readable in the other
    // encoding has no unreadable parts.
    QTest::newRow("Shift_JIS") << QByteArray("<p>\x83\x8a\x83\x93\x83\x4e</p>") << 0;
    QTest::newRow("UTF-8 with a stray byte")
        << QByteArray("<p>\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xaf\xe9\x9b\x86 \xff</p>") << 1;
    // The count is of parts, not bytes. \xe3\x83 begins a three-byte character that the space cuts
    // short and counts once; the lone \x80 counts once more, which makes 2.
    QTest::newRow("UTF-8 with a cut character and a stray byte")
        << QByteArray("<p>\xe3\x83\xaa\xe3\x83 \xe3\x82\xaf\xe9\x9b\x86 \x80</p>") << 2;
}

// The window says it when the file is opened; the finish of a check, which puts the same text
// back, says it no more.
void MainWindowTest::unreadableCharactersAreToldOnce()
{
    QFETCH(QByteArray, text);
    QFETCH(int, unreadable);
    const QString path =
        writeFile(text + "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\">d</a>");
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    const QStringList notice{
        u"このファイルには、文字として読めない部分があります（%1か所）。\n"
        u"その部分は、保存するファイルには元のまま残ります。"_s.arg(unreadable)};
    QCOMPARE(m_prompter->messages, unreadable > 0 ? notice : QStringList());

    // Answers the question whether to go on, which each start of a check asks first.
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
    action(*window, u"start"_s)->trigger();
    QVERIFY(finished.wait(10000));
    QCOMPARE(window->brokenLinkList().window()->Rows(), 2);
    // Compares the whole list again, so a second notice, or any other message during the check,
    // would fail here.
    QCOMPARE(m_prompter->messages, unreadable > 0 ? notice : QStringList());
}

void MainWindowTest::unreadableFileIsToldAndChangesNothing_data()
{
    QTest::addColumn<QString>("name"); // in the test folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << u"missing.html"_s
                                  << u"そのようなファイルやフォルダはありません。"_s;
    // page.html is a plain file here, so the path can't be followed. The reason must read the same
    // as for a missing file.
    QTest::newRow("a path through a file")
        << u"page.html/inner.html"_s << u"そのようなファイルやフォルダはありません。"_s;
    QTest::newRow("a folder") << u"folder.html"_s << u"フォルダです。"_s;
}

void MainWindowTest::unreadableFileIsToldAndChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = writeFile("<p>first</p>");
    QVERIFY(QDir(m_dir.path()).mkpath(u"folder.html"_s));
    auto window = makeWindow();
    // Opens a good file first, so that there is a path and a text for the failed open to leave
    // alone.
    QVERIFY(window->openFile(path));
    const QString unreadable = m_dir.filePath(name);
    m_prompter->fileNames.enqueue(unreadable);
    action(*window, u"open"_s)->trigger();
    // One message of three lines: what failed, the full path, and the reason in Japanese.
    QCOMPARE(m_prompter->messages,
             QStringList{u"ファイルを開けませんでした。\n"_s + unreadable + u'\n' + reason});
    QCOMPARE(child<QLineEdit>(*window, u"file"_s)->text(), path);
    QCOMPARE(window->document().html.text(), u"<p>first</p>"_s);
}

void MainWindowTest::answeringNoLeavesTheViewDisabled()
{
    const QString path = writeFile("<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\">");
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    // With No the click ends the matter, so everything below is checked without waiting: no run,
    // no sound, no request.
    m_prompter->answers.enqueue(Ui::Answer::No);
    QTest::mouseClick(child<QPushButton>(*window, u"Command6"_s), Qt::LeftButton);
    QCOMPARE(m_prompter->questions,
             QStringList{u"調査にはインターネットに接続する必要があります\r\n続けますか？"_s});
    QVERIFY(!window->checkRun().isRunning());
    QCOMPARE(child<QProgressBar>(*window, u"Progress"_s)->value(), 0);
    QVERIFY(!window->findChild<QWidget *>(u"html"_s)->isEnabled());
    QVERIFY(child<QPushButton>(*window, u"Command6"_s)->isEnabled());
    QVERIFY(TestSupport::playedSounds().isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
}

void MainWindowTest::completedRunThroughTheWindow()
{
    // Only the opening tag, without the link text, because that is what the list is expected to
    // hold, character for character as in the file.
    const QByteArray dead = "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\">";
    const QString path = writeFile("<p>" + dead + "d</a><a href=\"" +
                                   m_server->urlFor(u"/alive"_s).toUtf8() + "\">a</a></p>");
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
    action(*window, u"start"_s)->trigger();
    // wait() counts only signals that arrive after it is called. This works because a check with
    // links to fetch finishes later, from the event loop, and not inside trigger().
    QVERIFY(finished.wait(10000));

    auto *progress = child<QProgressBar>(*window, u"Progress"_s);
    // The bar's range is the number of links: two anchors, so it ends at 2 of 2 although one of
    // them is dead.
    QCOMPARE(progress->maximum(), 2);
    QCOMPARE(progress->value(), 2);
    // Looked up as a plain QWidget, since only its visible and enabled states matter. It is shown
    // again after the run but stays disabled.
    auto *html = window->findChild<QWidget *>(u"html"_s);
    QVERIFY(html->isVisible());
    QVERIFY(!html->isEnabled());
    Report::BrokenLinkWindow *list = window->brokenLinkList().window();
    QVERIFY(list->isVisible());
    QCOMPARE(list->entries(), QStringList{QString::fromUtf8(dead)});
    QCOMPARE(child<App::StatusPanel>(*window, u"Panel1"_s)->message(),
             u"リンクチェックが完了しました。他のHTMLファイルを開いてください。"_s);
    QVERIFY(child<QPushButton>(*window, u"Command6"_s)->isEnabled());
    QCOMPARE(TestSupport::playedSounds(),
             (QStringList{u"/s/1.wav"_s, u"/s/2.wav"_s, u"/s/3.wav"_s, u"/s/4.wav"_s}));
}

void MainWindowTest::busyStateDisablesEverythingButAbort()
{
    const QString path = writeFile("<a href=\"" + m_server->urlFor(u"/hang"_s).toUtf8() + "\">");
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QTest::mouseClick(child<QPushButton>(*window, u"Command6"_s), Qt::LeftButton);
    // Once the request has reached the server the run is surely under way, and it can't finish by
    // itself while the states below are checked.
    QTRY_COMPARE(m_server->openRequestCount(), 1);

    for (const QString &name : {u"Command1"_s, u"Command6"_s}) {
        QVERIFY2(!child<QPushButton>(*window, name)->isEnabled(), qPrintable(name));
    }
    QVERIFY(!child<QLineEdit>(*window, u"file"_s)->isEnabled());
    QVERIFY(child<QPushButton>(*window, u"Command4"_s)->isEnabled());
    QVERIFY(child<QLabel>(*window, u"Label1"_s)->isVisible());
    for (const QString &name :
         {u"open"_s, u"end"_s, u"start"_s, u"opoint"_s, u"help"_s, u"onepoint"_s, u"version"_s}) {
        QVERIFY2(!action(*window, name)->isEnabled(), qPrintable(name));
    }
    // F6 while busy starts nothing: no second question is asked.
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_prompter->questions.size(), 1);

    // Queued only now, after F6 was shown to ask nothing, so it is the abort question that takes
    // this answer.
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
    QTest::mouseClick(child<QPushButton>(*window, u"Command4"_s), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_prompter->questions.last(), u"リンクチェックを中止しますか"_s);
    QCOMPARE(child<QProgressBar>(*window, u"Progress"_s)->value(), 0);
    // One row more than an empty list: a link that was still waiting at the abort leaves an entry
    // too.
    QCOMPARE(window->brokenLinkList().window()->Rows(), 2);
    QVERIFY(action(*window, u"start"_s)->isEnabled());
    // The abort has to drop the open connection as well; this may reach the server a little after
    // the finished signal, hence the retry.
    QTRY_COMPARE(m_server->openRequestCount(), 0);
}

void MainWindowTest::fileWithoutAnchorsPlaysOnlyTheFirstCue()
{
    const QString path = writeFile("<p>no anchors</p>");
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    // With no links nothing has to be fetched: the run ends inside trigger(), so there is no
    // signal to wait for.
    action(*window, u"start"_s)->trigger();
    QCOMPARE(m_prompter->messages, QStringList{u"このファイルにはリンクがありません"_s});
    QCOMPARE(TestSupport::playedSounds(), QStringList{u"/s/1.wav"_s});
    QCOMPARE(child<App::StatusPanel>(*window, u"Panel1"_s)->message(),
             u"このHTMLファイルにはリンクがありません。他のファイルを開いてください。"_s);
    QVERIFY(window->findChild<QWidget *>(u"html"_s)->isVisible());
    QVERIFY(!child<QLabel>(*window, u"Label1"_s)->isVisible());
}

// Opens `path`, written with one link that never answers, and starts a check, which then waits.
std::unique_ptr<App::MainWindow> MainWindowTest::windowWaitingOnAHangingLink(const QString &path)
{
    writeFile("<a href=\"" + m_server->urlFor(u"/hang"_s).toUtf8() + "\">", path);
    auto window = makeWindow();
    // QVERIFY returns without a value and can't be used in a function that returns a window.
    // Trouble is therefore only warned about, and the caller's checks fail later.
    if (!window->openFile(m_dir.filePath(path))) {
        qWarning("cannot open %s", qPrintable(path));
    }
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    action(*window, u"start"_s)->trigger();
    if (!QTest::qWaitFor([this] { return m_server->openRequestCount() == 1; })) {
        qWarning("the check did not fetch its link");
    }
    // The check is still running at this point; the caller has to close the window or abort the
    // run.
    return window;
}

void MainWindowTest::closingDuringARunEndsAtOnce()
{
    auto window = windowWaitingOnAHangingLink(u"page.html"_s);
    QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
    window->close();
    // Checked straight after close() with no event handling between, so the process end and the
    // stop of the run must happen within close() itself.
    QCOMPARE(m_processEnds, 1);
    QVERIFY(!window->checkRun().isRunning());
    QTRY_COMPARE(m_server->openRequestCount(), 0);
    // Comes after the retry above on purpose: that has run the event loop, so a finished signal
    // sent late would have been caught.
    QCOMPARE(finished.size(), 0);
    QVERIFY(!window->brokenLinkList().window()->isVisible());
    QCOMPARE(TestSupport::playedSounds().size(), 3); // linkfinish never plays
}

void MainWindowTest::finishTellsInJapaneseWhyTheFileCannotBeReadAgain_data()
{
    QTest::addColumn<bool>("fileForFolder"); // its folder is replaced by a file, or it is removed
    QTest::newRow("removed") << false;
    // Has to stay the last row: it leaves a plain file named "site" in the shared folder, and
    // mkpath() would fail on that in a row after it.
    QTest::newRow("its folder replaced by a file") << true;
}

void MainWindowTest::finishTellsInJapaneseWhyTheFileCannotBeReadAgain()
{
    QFETCH(bool, fileForFolder);
    QVERIFY(QDir(m_dir.path()).mkpath(u"site"_s));
    auto window = windowWaitingOnAHangingLink(u"site/page.html"_s);
    const QString path = m_dir.filePath(u"site/page.html"_s);
    // The check reads the file again when it finishes, so removing it in mid-run provokes the
    // error. It also empties the folder, without which rmdir() below would refuse.
    QVERIFY(QFile::remove(path));
    if (fileForFolder) {
        QVERIFY(QDir(m_dir.path()).rmdir(u"site"_s));
        writeFile("a file where the folder was", u"site"_s);
    }
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
    // Aborting is the quick way to the finish, as the link never answers. An aborted run reads the
    // file again just as a completed one does.
    QTest::mouseClick(child<QPushButton>(*window, u"Command4"_s), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_prompter->messages.size(), 1);
    const QStringList lines = m_prompter->messages.first().split(u'\n');
    QCOMPARE(lines.value(0), u"ファイルを読み込み直せませんでした。"_s);
    QCOMPARE(lines.value(1), path);
    QCOMPARE(lines.value(2), u"そのようなファイルやフォルダはありません。"_s);
}

void MainWindowTest::clockShowsDateAndTime()
{
    auto window = makeWindow();
    auto *date = child<QLabel>(*window, u"Panel2"_s);
    auto *time = child<QLabel>(*window, u"Panel3"_s);
    QVERIFY(!date->text().isEmpty());
    const QString first = time->text();
    // Two colons mean that seconds are shown, so the text changes every second; 2500 ms leaves
    // room for a late tick.
    QVERIFY(first.count(u':') == 2);
    QTRY_VERIFY_WITH_TIMEOUT(time->text() != first, 2500);
}

void MainWindowTest::resizingFollowsTheRules()
{
    auto window = makeWindow();
    // At 96 dots per inch a pixel is 15 twips: 100 x 100 is 1500 x 1500 before any frame, under
    // the limits of 2780 and 3150, while 900 x 700 is 13500 x 10500.
    const App::MainLayout before = window->currentLayout();
    window->resize(100, 100); // below the limits: nothing moves
    QCOMPARE(window->currentLayout(), before);
    window->resize(900, 700);
    QTRY_VERIFY(window->currentLayout().fileView.height > before.fileView.height);
    auto *progress = child<QProgressBar>(*window, u"Progress"_s);
    auto *abort = child<QPushButton>(*window, u"Command4"_s);
    // The two touch in twips by the layout rule; here they must still touch after each has been
    // rounded to pixels.
    QCOMPARE(abort->x(), progress->x() + progress->width());
}

void MainWindowTest::layoutFollowsTheOuterSizeFromTheStart_data()
{
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<bool>("framedAfterShow");
    QTest::newRow("no frame") << QMargins() << false;
    QTest::newRow("frame known when shown") << QMargins(1, 20, 1, 5) << false;
    // A reparenting window manager frames the window after it is shown and then exposes it.
    QTest::newRow("frame put on after the window is shown") << QMargins(1, 20, 1, 5) << true;
}

// The layout of a freshly shown window is the one the resize rule gives for its outer size, so
// the first resize, even back to the same size, moves nothing.
void MainWindowTest::layoutFollowsTheOuterSizeFromTheStart()
{
    QFETCH(QMargins, frame);
    QFETCH(bool, framedAfterShow);
    // The window reads this through a reference, so changing it later changes the frame the window
    // sees. It is declared before the window and so outlives it.
    QMargins known = framedAfterShow ? QMargins() : frame;
    // Built by hand and not with makeWindow(), which shows the window before the margins could be
    // set.
    auto window = std::make_unique<App::MainWindow>();
    window->setProcessEnd([this] { ++m_processEnds; });
    window->setFrameMargins([&known] { return known; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (framedAfterShow) {
        known = frame;
        QWindow *handle = window->windowHandle();
        // Plays the part of the window manager: sendEvent() delivers the exposure before it
        // returns, so the window has had its chance to lay itself out anew.
        QExposeEvent exposure{QRegion(QRect(QPoint(), handle->size()))};
        QCoreApplication::sendEvent(handle, &exposure);
    }

    // Adds the frame on all sides: margins of 1, 20, 1 and 5 make a 500 x 400 window 502 x 425
    // outside.
    const QSize outer = window->size().grownBy(frame);
    App::MainLayout expected = App::MainLayout::afterLoad();
    QVERIFY(App::relayout(expected, Ui::pixelsToTwips(outer.width(), window.get()),
                          Ui::pixelsToTwips(outer.height(), window.get())));
    QCOMPARE(window->currentLayout(), expected);
    auto *progress = child<QProgressBar>(*window, u"Progress"_s);
    QCOMPARE(progress->geometry(), Ui::twipRect(expected.progressBar, window.get()));

    const QSize shown = window->size();
    // A detour through another size, because resizing to the current size would send no resize
    // event and prove nothing.
    window->resize(shown + QSize(40, 30));
    QTRY_VERIFY(window->currentLayout() != expected);
    window->resize(shown);
    QTRY_COMPARE(window->currentLayout(), expected);
    QCOMPARE(progress->geometry(), Ui::twipRect(expected.progressBar, window.get()));
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
