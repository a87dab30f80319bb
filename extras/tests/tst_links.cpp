// The three shell requests: what each hands over, with which owner, and what it shows when the
// shell reports a failure. The link labels are clicked in the real about and tips windows.
#include "engine/program_folder.h"
#include "extras/about_window.h"
#include "extras/links.h"
#include "extras/tips_window.h"
#include "testsupport/gui/scripted_prompter.h"
#include "testsupport/gui/scripted_shell.h"
#include "ui/link_label.h"
#include "ui/shell.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

namespace {

// The ways a user can reach a shell request; run() turns each value into the matching call or
// click.
enum class Handler { HelpMenu, AboutDownload, AboutSupport, TipsDownload, TipsSupport };

// Spelled out here and not taken from links.h, so that an accidental change of an address or a
// message there fails a test.
const QString MailTarget = u"mailto:support@velmora.example"_s;
const QString DownloadTarget = u"http://www.velmora.example/download/"_s;
const QString HelpMessage =
    u"ブラウザが起動できません。\nヘルプはこのプログラムと同じフォルダにある[help.html]です。"_s;
// The gap before the address is the ideographic space U+3000, not a blank; the comparison is
// exact.
const QString MailMessage =
    u"メールソフトが起動できません。\nサポート・要望　support@velmora.example"_s;
const QString DownloadMessage =
    u"ブラウザが起動できません。\n最新版　http://www.velmora.example/download/"_s;

} // namespace

// Lets a Handler be stored in a test data column. It has to stand outside any namespace and before
// the first use of the type as a column.
Q_DECLARE_METATYPE(Handler)

class LinksTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void handlers_data();
    void handlers();
    void helpPathIsAppendedPlainly_data();
    void helpPathIsAppendedPlainly();
    void linkLabelsOpenFromTheKeyboard_data();
    void linkLabelsOpenFromTheKeyboard();
    void releasingOutsideALinkTakesTheClickBack();
    void mainWindowIsForm1AmongOtherWindows();
    void shellTargetUrls_data();
    void shellTargetUrls();
    void desktopShellRefusesATargetThatIsNoAddress();

private:
    void run(Handler handler);

    // Lives as long as the test object, while the three pointers below are filled anew by init()
    // for each test row.
    QTemporaryDir m_folder;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TestSupport::ScriptedShell> m_shell;
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;
};

void LinksTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A failure here makes QtTest skip all the test functions, so none of them runs without a
    // folder.
    QVERIFY(m_folder.isValid());
}

// QtTest calls this before every data row, which is why the tests can expect exactly one request
// in the list.
void LinksTest::init()
{
    // Makes the help target predictable, wherever the test program itself lies.
    Engine::setProgramFolderOverride(m_folder.path());
    m_main = std::make_unique<QWidget>();
    // mainWindow() searches for this name; without it the requests would have no owner.
    m_main->setObjectName(u"Form1"_s);
    m_main->show();
    m_shell = std::make_unique<TestSupport::ScriptedShell>();
    m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
}

void LinksTest::cleanup()
{
    // Releases in the reverse order of init(). Some tests have already reset one of these
    // pointers, and a second reset() does nothing.
    m_prompter.reset();
    m_shell.reset();
    m_main.reset();
    Engine::setProgramFolderOverride(QString());
}

// Clicks the link as a user would, in a window shown over the main window.
void LinksTest::run(Handler handler)
{
    // A QVERIFY in the lambda returns from the lambda only. The failure is still recorded, but
    // run() and its caller carry on.
    const auto click = [](QDialog &window, const QString &name) {
        window.show();
        auto *link = window.findChild<Ui::LinkLabel *>(name);
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QVERIFY2(window.isVisible(), "a link click leaves its window open");
    };
    switch (handler) {
    case Handler::HelpMenu:
        // Passes no asker, so a failure message belongs over the main window.
        Extras::openHelpPage();
        break;
    case Handler::AboutDownload:
    case Handler::AboutSupport: {
        // Lives on the stack although it has a parent: it is destroyed at the end of this block,
        // before the main window, and then leaves the parent's list of children.
        Extras::AboutWindow about(m_main.get());
        // Both windows use Label3 for the download link and Label2 for the support link, so the
        // same choice serves the tips window below.
        click(about, handler == Handler::AboutDownload ? u"Label3"_s : u"Label2"_s);
        break;
    }
    case Handler::TipsDownload:
    case Handler::TipsSupport: {
        Extras::TipsWindow tips(m_main.get());
        click(tips, handler == Handler::TipsDownload ? u"Label3"_s : u"Label2"_s);
        break;
    }
    }
}

void LinksTest::handlers_data()
{
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");

    // Taken from the folder object itself, since a data function runs before init() is called for
    // its rows.
    const QString help = m_folder.path() + u"/help.html"_s;
    const struct {
        const char *name;
        Handler handler;
        QString target;
        QString message;
    } rows[] = {
        {"help menu", Handler::HelpMenu, help, HelpMessage},
        {"about window, download link", Handler::AboutDownload, DownloadTarget, DownloadMessage},
        {"about window, support link", Handler::AboutSupport, MailTarget, MailMessage},
        {"tips window, download link", Handler::TipsDownload, DownloadTarget, DownloadMessage},
        {"tips window, support link", Handler::TipsSupport, MailTarget, MailMessage},
    };
    // Each entry gives two data rows, one where the shell accepts the request and one where it
    // fails, so the five entries make ten rows.
    for (const auto &row : rows) {
        QTest::addRow("%s, handed over", row.name)
            << row.handler << true << row.target << QString();
        QTest::addRow("%s, the shell reports a failure", row.name)
            << row.handler << false << row.target << row.message;
    }
}

// help.html is not in the program folder here: the shell is asked all the same, and a message
// comes up only when the shell reports that the request failed.
void LinksTest::handlers()
{
    QFETCH(Handler, handler);
    QFETCH(bool, succeeds);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // Set before run(), because the shell is asked during the click and its answer decides whether
    // a message appears.
    m_shell->succeeds = succeeds;

    run(handler);

    // Exactly one: a click handled twice would open the target twice.
    QCOMPARE(m_shell->requests.size(), 1);
    QCOMPARE(m_shell->requests.at(0).target, target);
    // The owner is the main window even when the click came from the about or tips window.
    QCOMPARE(m_shell->requests.at(0).owner.data(), m_main.get());
    // An empty message column stands for no message at all, not for a message with empty text.
    QCOMPARE(m_prompter->messages, message.isEmpty() ? QStringList() : QStringList{message});
}

void LinksTest::helpPathIsAppendedPlainly_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("target");
    // Tidying the joined path would break this row and the next: "/" and "/help.html" must give
    // "//help.html".
    QTest::newRow("root folder") << u"/"_s << u"//help.html"_s;
    QTest::newRow("folder text ending in a slash")
        << u"/opt/velmora/"_s << u"/opt/velmora//help.html"_s;
    QTest::newRow("folder with blanks and Japanese")
        << u"/home/利用者/my tools"_s << u"/home/利用者/my tools/help.html"_s;
}

void LinksTest::helpPathIsAppendedPlainly()
{
    QFETCH(QString, folder);
    QFETCH(QString, target);
    // Replaces the folder that init() has set; cleanup() takes the override back after each row.
    Engine::setProgramFolderOverride(folder);

    Extras::openHelpPage();

    QCOMPARE(m_shell->requests.size(), 1);
    QCOMPARE(m_shell->requests.at(0).target, target);
    QVERIFY(m_prompter->messages.isEmpty());
}

void LinksTest::linkLabelsOpenFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    // Qt has separate codes for the main and the keypad Enter key, so a label that checks just one
    // of them fails a row.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void LinksTest::linkLabelsOpenFromTheKeyboard()
{
    QFETCH(int, key);
    Extras::AboutWindow about(m_main.get());
    about.show();
    // Waits until the window is on screen, so that setting the focus and sending the key act on a
    // window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *link = about.findChild<Ui::LinkLabel *>(u"Label2"_s);
    QVERIFY(link);
    // StrongFocus lets a user reach the link with Tab as well as by clicking it.
    QCOMPARE(link->focusPolicy(), Qt::StrongFocus);
    link->setFocus();

    QTest::keyClick(link, Qt::Key(key));

    QCOMPARE(m_shell->requests.size(), 1);
    QCOMPARE(m_shell->requests.at(0).target, MailTarget);
    // OK is the default button, so a key press that the link passed on to the dialog would close
    // the window.
    QVERIFY2(about.isVisible(), "Enter on a focused link opens the link, not the OK button");
}

void LinksTest::releasingOutsideALinkTakesTheClickBack()
{
    // Stands alone without a window around it; the clicks are counted directly and no shell
    // request is involved.
    Ui::LinkLabel link(u"最新版"_s);
    link.adjustSize();
    link.show();
    int clicks = 0;
    connect(&link, &Ui::LinkLabel::clicked, this, [&clicks] { ++clicks; });

    QTest::mousePress(&link, Qt::LeftButton, {}, link.rect().center());
    // The point lies 20 pixels beyond the corner in both directions, so the press that began on
    // the link ends outside it and must not count.
    QTest::mouseRelease(&link, Qt::LeftButton, {}, link.rect().bottomRight() + QPoint(20, 20));
    QCOMPARE(clicks, 0);
    // The right button must not count either, even when pressed and released on the link.
    QTest::mouseClick(&link, Qt::RightButton, {}, link.rect().center());
    QCOMPARE(clicks, 0);
    // Shows that the abandoned press has left the link working, and that a full click counts once.
    QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
    QCOMPARE(clicks, 1);
}

void LinksTest::mainWindowIsForm1AmongOtherWindows()
{
    // Adds other top-level windows, one made before the about window, so that taking just any
    // window from the list would not do.
    QWidget before;
    before.setObjectName(u"Form8"_s);
    before.show();
    Extras::AboutWindow about;
    about.show();
    QCOMPARE(Extras::mainWindow(), m_main.get());
    // Two other windows are still open here, and neither may be returned in place of the main
    // window.
    m_main.reset();
    QCOMPARE(Extras::mainWindow(), nullptr);
}

void LinksTest::shellTargetUrls_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("localFile");
    QTest::newRow("mail") << MailTarget << true << u"mailto"_s << QString();
    QTest::newRow("web page") << DownloadTarget << true << u"http"_s << QString();
    QTest::newRow("secure web page")
        << u"https://www.velmora.example/"_s << true << u"https"_s << QString();
    // Blanks and Japanese characters must survive the way into a file URL and back.
    QTest::newRow("local path with blanks") << u"/home/利用者/my tools/help.html"_s << true
                                            << u"file"_s << u"/home/利用者/my tools/help.html"_s;
    // A blank is not allowed in a host name, so no valid URL comes out of this text.
    QTest::newRow("malformed address")
        << u"http://www.velmora example/"_s << false << QString() << QString();
    QTest::newRow("nothing") << QString() << false << QString() << QString();
}

void LinksTest::shellTargetUrls()
{
    QFETCH(QString, target);
    QFETCH(bool, valid);
    QFETCH(QString, scheme);
    QFETCH(QString, localFile);

    const QUrl url = Ui::shellTargetUrl(target);

    QCOMPARE(url.isValid(), valid);
    if (valid) {
        QCOMPARE(url.scheme(), scheme);
        // An empty localFile column marks a row whose target is already an address; its URL must
        // then turn back into the very same text.
        if (!localFile.isEmpty()) {
            QCOMPARE(url.toLocalFile(), localFile);
        } else {
            QCOMPARE(url.toString(), target);
        }
    }
}

// The desktop's own shell: a target that forms no address cannot be handed over, and the
// handler then shows its message.
void LinksTest::desktopShellRefusesATargetThatIsNoAddress()
{
    // Removes the scripted shell, so that Ui::shell() answers with the desktop's own.
    m_shell.reset();
    // Both targets are among the invalid rows of shellTargetUrls_data(), so the test expects a
    // refusal and not an opened browser.
    QVERIFY(!Ui::shell().open(u"http://www.velmora example/"_s, m_main.get()));
    QVERIFY(!Ui::shell().open(QString(), m_main.get()));
}

QTEST_MAIN(LinksTest)
#include "tst_links.moc"
