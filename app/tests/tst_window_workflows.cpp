/*
 * Drives the real main window through its actions and buttons, found by object name, against a
 * test HTTP server. Scripted answers and file names are queued before the click that needs them,
 * and the end of a run is awaited through CheckRun::finished. The tests then compare the
 * broken-link list, the progress bar, the saved file and the document with what the generated HTML
 * must give. Server, prompter and program state are new for each test, while the temporary folder
 * is shared by all of them.
 */
#include "app/main_window.h"
#include "engine/program_folder.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "settings/program_state.h"
#include "settings/timeout_dialog.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"
#include "testsupport/http_server.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using TestSupport::HttpServer;

// Longer ways through the program: settings that govern a run, large files, runs in quick
// succession.
class WindowWorkflowsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void timeoutSetInTheWindowGovernsTheNextFetch();
    void timeoutWindowIsOneWindow();
    void hundredMegabyteFileOpensChecksAndSaves();
    void fortyThousandAnchorsShowCorrectProgress();
    void startAndAbortInQuickSuccessionLeaveNothingBehind();

private:
    std::unique_ptr<App::MainWindow> makeWindow();
    QString writeFile(const QString &name, const QByteArray &bytes);
    void runToEnd(App::MainWindow &window, int timeoutMs = 60000);

    QTemporaryDir m_dir;
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<HttpServer> m_server;
};

void WindowWorkflowsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    Engine::setProgramFolderOverride(m_dir.path());
}

void WindowWorkflowsTest::init()
{
    TestSupport::installRecordingSoundPlayers();
    m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    // A request to /hang gets no answer, so its fetch can end only by a time-out or an abort.
    // /dead does answer, with a page that the check is expected to count as a broken link.
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    m_server->setRoute(u"/dead"_s,
                       HttpServer::Response::page("There is an error with your selection"));
    // The program state outlives a test: without this reset a time-out set in one test would reach
    // the next, and the checks for 90 would depend on the order of the tests.
    Settings::programState() = {};
}

void WindowWorkflowsTest::cleanup()
{
    m_prompter.reset();
    m_server.reset();
    TestSupport::uninstallRecordingSoundPlayers();
}

std::unique_ptr<App::MainWindow> WindowWorkflowsTest::makeWindow()
{
    auto window = std::make_unique<App::MainWindow>();
    window->setProcessEnd([] {});
    window->show();
    return window;
}

// The file is closed, and so flushed, on return, and a window can open the path at once. WriteOnly
// truncates, which lets two tests reuse hang.html in the shared folder. A failed or short write is
// only logged; the path is returned all the same.
QString WindowWorkflowsTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qWarning("cannot write %s", qPrintable(path));
    }
    return path;
}

// The answer must be queued and the spy connected before the trigger. A run that ends inside
// trigger() is already recorded, and wait() would then sit out its whole time-out for a second
// signal, so it is called only when the spy is empty. A failed QVERIFY leaves just this helper:
// the calling test goes on, already marked as failed.
void WindowWorkflowsTest::runToEnd(App::MainWindow &window, int timeoutMs)
{
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    QSignalSpy finished(&window.checkRun(), &Engine::CheckRun::finished);
    window.findChild<QAction *>(u"start"_s)->trigger();
    if (finished.isEmpty()) {
        QVERIFY(finished.wait(timeoutMs));
    }
}

void WindowWorkflowsTest::timeoutSetInTheWindowGovernsTheNextFetch()
{
    auto window = makeWindow();
    window->findChild<QAction *>(u"timeout"_s)->trigger();
    Settings::TimeoutDialog *dialog = Settings::TimeoutDialog::instance();
    QVERIFY(dialog);
    auto *entry = dialog->findChild<QLineEdit *>(u"Text1"_s);
    QCOMPARE(entry->text(), u"90"_s);
    entry->setText(u" 1 "_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
    QCOMPARE(window->inet().RequestTimeout(), 1);

    const QByteArray tag = "<a href=\"" + m_server->urlFor(u"/hang"_s).toUtf8() + "\">";
    QVERIFY(window->openFile(writeFile(u"hang.html"_s, tag)));
    QElapsedTimer clock;
    clock.start();
    runToEnd(*window, 10000);
    // The limit of 8 s leaves room above the 1 s time-out, yet stays below the 10 s wait in
    // runToEnd() and far below the default of 90 s.
    QVERIFY2(clock.elapsed() < 8000, "the one-second time-out did not end the fetch");
    QCOMPARE(window->brokenLinkList().window()->entries(), QStringList{QString::fromUtf8(tag)});
}

void WindowWorkflowsTest::timeoutWindowIsOneWindow()
{
    auto window = makeWindow();
    QAction *timeout = window->findChild<QAction *>(u"timeout"_s);
    timeout->trigger();
    QPointer<Settings::TimeoutDialog> first = Settings::TimeoutDialog::instance();
    first->findChild<QLineEdit *>(u"Text1"_s)->setText(u"45"_s);
    timeout->trigger();
    QCOMPARE(Settings::TimeoutDialog::instance(), first.data());
    QCOMPARE(first->findChild<QLineEdit *>(u"Text1"_s)->text(), u"45"_s); // edits kept
    first->close();
    // Deletion may have to wait for the event loop, hence the retry. The QPointer turns null by
    // itself where a plain pointer would dangle. The 45 was never confirmed with the button, so
    // the next dialog must start from 90 again.
    QTRY_VERIFY(first.isNull());
    timeout->trigger();
    QCOMPARE(Settings::TimeoutDialog::instance()->findChild<QLineEdit *>(u"Text1"_s)->text(),
             u"90"_s);
}

void WindowWorkflowsTest::hundredMegabyteFileOpensChecksAndSaves()
{
    // Big paragraphs of Japanese text with a relative anchor between them, and one dead link.
    QByteArray block;
    while (block.size() < 100 * 1024) {
        block += "<p>"
                 "\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xaf\xe3\x81\xae\xe3\x83\x86\xe3\x82\xb9\xe3\x83"
                 "\x88 text</p>\r\n";
    }
    block += "<a href=\"page.html\">rel</a>\r\n";
    QByteArray file;
    file.reserve(101 * 1024 * 1024);
    const QByteArray dead = "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\">";
    file += dead + "dead</a>\r\n";
    while (file.size() < 100 * 1024 * 1024) {
        file += block;
    }
    const QString path = writeFile(u"big.html"_s, file);
    auto window = makeWindow();
    QVERIFY(window->openFile(path));
    runToEnd(*window, 120000);
    // "dead</a>" and its line break take 10 bytes, so what follows them is whole blocks and the
    // division is exact. A block is 2926 paragraphs of 35 bytes plus a 29-byte anchor line, 102439
    // bytes; 1024 of them pass 100 MB, which gives 1 + 1024 = 1025 anchors. Changing the text
    // after the dead tag means changing the 10.
    const qint64 anchors = 1 + (file.size() - dead.size() - 10) / block.size();
    QCOMPARE(window->findChild<QProgressBar *>(u"Progress"_s)->maximum(), int(anchors));
    QCOMPARE(window->findChild<QProgressBar *>(u"Progress"_s)->value(), int(anchors));
    QCOMPARE(window->brokenLinkList().window()->entries(), QStringList{QString::fromUtf8(dead)});

    const QString out = m_dir.filePath(u"clean.html"_s);
    m_prompter->fileNames.enqueue(out);
    QSignalSpy saved(&window->brokenLinkList(), &Report::BrokenLinkList::saveFinished);
    QTest::mouseClick(window->brokenLinkList().window()->findChild<QPushButton *>(u"Command1"_s),
                      Qt::LeftButton);
    QVERIFY(saved.wait(60000));
    QCOMPARE(saved.at(0).at(0).toBool(), true);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Only the opening tag of the dead link may be gone: its text, its closing tag and every byte
    // after them must come back unchanged.
    QVERIFY(written.readAll() == file.mid(dead.size()));
    QVERIFY(m_prompter->messages.isEmpty());
}

void WindowWorkflowsTest::fortyThousandAnchorsShowCorrectProgress()
{
    QByteArray html;
    for (int i = 0; i < 40000; ++i) {
        html += "<a href=\"p" + QByteArray::number(i) + ".html\">x</a>\n";
    }
    auto window = makeWindow();
    QVERIFY(window->openFile(writeFile(u"many.html"_s, html)));
    QList<int> values;
    auto *progress = window->findChild<QProgressBar *>(u"Progress"_s);
    connect(progress, &QProgressBar::valueChanged, this, [&values](int v) { values.append(v); });
    runToEnd(*window);
    QCOMPARE(progress->maximum(), 40000);
    QCOMPARE(progress->value(), 40000);
    // A bar moved in larger steps would also end at 40000, but with fewer signals. Index 32767
    // holds the 32768th change, the first value too large for a signed 16-bit number.
    QCOMPARE(values.size(), 40000);
    QCOMPARE(values.at(32767), 32768);
}

void WindowWorkflowsTest::startAndAbortInQuickSuccessionLeaveNothingBehind()
{
    const QByteArray tag = "<a href=\"" + m_server->urlFor(u"/hang"_s).toUtf8() + "\">";
    auto window = makeWindow();
    QVERIFY(window->openFile(writeFile(u"hang.html"_s, tag + tag + tag)));
    auto *abort = window->findChild<QPushButton *>(u"Command4"_s);
    for (int run = 1; run <= 5; ++run) {
        m_prompter->answers.enqueue(Ui::Answer::Yes);
        QSignalSpy finished(&window->checkRun(), &Engine::CheckRun::finished);
        window->findChild<QPushButton *>(u"Command6"_s)->click();
        // Waiting until the server holds a request makes the abort hit a fetch in progress. The
        // wait for 0 at the end of the loop is the counterpart: a request left over from this run
        // could otherwise satisfy this check in the next one.
        QTRY_VERIFY(m_server->openRequestCount() >= 1);
        m_prompter->answers.enqueue(Ui::Answer::Yes);
        abort->click();
        QVERIFY(finished.wait(10000));
        QTRY_COMPARE(m_server->openRequestCount(), 0);
    }
    QVERIFY(!window->checkRun().isRunning());
    QVERIFY(!abort->isEnabled());
    QVERIFY(window->findChild<QPushButton *>(u"Command6"_s)->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // One anchor under test per run, all kept in the list, which no answer has reset.
    QCOMPARE(window->brokenLinkList().window()->Rows(), 1 + 5);
    QCOMPARE(window->document().html.text(), QString::fromUtf8(tag + tag + tag));
}

QTEST_MAIN(WindowWorkflowsTest)
#include "tst_window_workflows.moc"
