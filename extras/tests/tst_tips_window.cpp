// The tips window: reading the tips file from the program folder, the random choice, the
// missing-file text, the start-up box, and the way to the about window.
#include "engine/program_folder.h"
#include "extras/tips_window.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "testsupport/gui/modal_driver.h"
#include "testsupport/gui/scripted_prompter.h"
#include "testsupport/gui/scripted_shell.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

namespace {

// Written out in full instead of calling missingTipsFileText(), so a changed wording there makes
// the comparisons fail.
const QString MissingFileText =
    u"ﾌｧｲﾙ TIPOFDAY.TXT が見つかりませんでした。 \n\n"
    u"「メモ帳」を使用して、1 行に 1 つのﾜﾝﾎﾟｲﾝﾄという形式でﾃｷｽﾄ ﾌｧｲﾙを作成し、"
    u"TIPOFDAY.TXT という名前で保存してください。 "
    u"その後、そのﾌｧｲﾙをｱﾌﾟﾘｹｰｼｮﾝと同じﾌｫﾙﾀﾞに保存してください。"_s;

QString storedShowTips()
{
    return Settings::readSetting(Settings::OptionsSection, Settings::ShowTipsKey, u"(none)"_s);
}

} // namespace

class TipsWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readsTheTipsFile_data();
    void readsTheTipsFile();
    void missingFileTextStaysOnNextTip();
    void loadTipsReadsNothingForNoOrdinaryFile_data();
    void loadTipsReadsNothingForNoOrdinaryFile();
    void drawsEveryTipAndNoOther();
    void drawingTheEmptyTipBlanksTheTipArea();
    void oneTipIsAlwaysThatTip();
    void tipsAreShownAsPlainText();
    void tipsAreReadAtEveryOpening();
    void showsTheDesignedTexts();
    void loadTicksTheBoxAndStoresOne();
    void theBoxStoresOnlyTheSetting();
    void closesWith_data();
    void closesWith();
    void versionButtonClosesTipsForGood();

private:
    void writeTipsFile(const QByteArray &bytes);
    QLabel *tipText(Extras::TipsWindow &window);

    // Optional so that init() can make a fresh folder for each test and cleanup() can remove it
    // from disk.
    std::optional<QTemporaryDir> m_folder;
    // Parent of the windows under test. Those built on the stack end with their test function,
    // before cleanup() deletes this parent; otherwise it would delete them as its children.
    std::unique_ptr<QWidget> m_main;
};

void TipsWindowTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TipsWindowTest::init()
{
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    Engine::setProgramFolderOverride(m_folder->path());
    m_main = std::make_unique<QWidget>();
    m_main->setObjectName(u"Form1"_s);
    m_main->show();
    Settings::programState().showTips = 1;
}

void TipsWindowTest::cleanup()
{
    // The parent goes first, then the override, and the folder last, so the override never names a
    // folder that is already removed.
    m_main.reset();
    Engine::setProgramFolderOverride(QString());
    m_folder.reset();
}

// Opening with WriteOnly empties an existing file, so a second call replaces the tips. The file is
// closed on return, and a window built afterwards reads the complete content.
void TipsWindowTest::writeTipsFile(const QByteArray &bytes)
{
    QFile file(m_folder->filePath(u"TIPOFDAY.TXT"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QLabel *TipsWindowTest::tipText(Extras::TipsWindow &window)
{
    return window.findChild<QLabel *>(u"lblTipText"_s);
}

void TipsWindowTest::readsTheTipsFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("tips");

    // The file counts as found, so there is no missing-file text. With 0 tips the draw gives index
    // 1, which is out of range, and the label stays empty.
    QTest::newRow("empty file: found, no tip") << true << QByteArray() << QStringList();
    QTest::newRow("three lines, the middle one empty")
        << true << "first\r\n\r\nthird"_ba << QStringList{u"first"_s, QString(), u"third"_s};
    QTest::newRow("final CR LF") << true << "one\r\ntwo\r\n"_ba << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("no final line end")
        << true << "one\r\ntwo"_ba << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("lone CR") << true << "one\rtwo"_ba << QStringList{u"one"_s, u"two"_s};
    // The length is given because the bytes are not text in this source's encoding: 4 for the
    // first tip, 2 for CR LF, 2 for the second tip.
    QTest::newRow("Shift_JIS") << true << QByteArray("\x95\x5C\x8E\xA6\r\n\x82\xA0", 8)
                               << QStringList{u"表示"_s, u"あ"_s};
    // The bytes column is unused in this row, as no file is written.
    QTest::newRow("no tips file") << false << QByteArray() << QStringList();
}

void TipsWindowTest::readsTheTipsFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, tips);
    if (exists) {
        writeTipsFile(bytes);
    }

    // The constructor already loads the file and draws a tip, so the window need not be shown.
    Extras::TipsWindow window(m_main.get());

    QCOMPARE(window.TipLines(), tips);
    if (!exists) {
        QCOMPARE(tipText(window)->text(), MissingFileText);
    } else if (tips.isEmpty()) {
        QCOMPARE(tipText(window)->text(), QString());
    } else {
        // TipIndex() counts from 1 while the list counts from 0, hence the - 1 in the next
        // comparison.
        QVERIFY(window.TipIndex() >= 1 && window.TipIndex() <= tips.size());
        QCOMPARE(tipText(window)->text(), tips.at(window.TipIndex() - 1));
    }
}

void TipsWindowTest::missingFileTextStaysOnNextTip()
{
    // A folder with the file's name exists on disk but is no ordinary file, so it is treated as
    // missing.
    QVERIFY(QDir(m_folder->path()).mkdir(u"TIPOFDAY.TXT"_s));
    Extras::TipsWindow window(m_main.get());
    QCOMPARE(tipText(window)->text(), MissingFileText);

    // With an empty list the draw gives index 1, above the size 0, so DisplayCurrentTip leaves the
    // label as it was.
    window.findChild<QPushButton *>(u"cmdNextTip"_s)->click();

    QCOMPARE(tipText(window)->text(), MissingFileText);
    QVERIFY(window.TipLines().isEmpty());
}

void TipsWindowTest::loadTipsReadsNothingForNoOrdinaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("folder") << u"folder"_s << false;
    // The leading dot is what hides a file on Unix systems.
    QTest::newRow("hidden file") << u".hidden-tips"_s << false;
    QTest::newRow("no such file") << u"absent.txt"_s << false;
    QTest::newRow("ordinary file") << u"tips.txt"_s << true;
}

void TipsWindowTest::loadTipsReadsNothingForNoOrdinaryFile()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QVERIFY(QDir(m_folder->path()).mkdir(u"folder"_s));
    for (const QString &file : {u".hidden-tips"_s, u"tips.txt"_s}) {
        QFile tips(m_folder->filePath(file));
        QVERIFY(tips.open(QIODevice::WriteOnly));
        tips.write("a tip\r\n");
    }
    // The window loads this file while it is built, so one tip is in the list before LoadTips is
    // called below.
    writeTipsFile("shipped tip");
    Extras::TipsWindow window(m_main.get());
    // An empty name has to stay an empty path; filePath() would turn it into a path in the
    // temporary folder.
    const QString path = name.isEmpty() ? QString() : m_folder->filePath(name);

    QCOMPARE(window.LoadTips(path), found);

    // LoadTips appends to the list instead of replacing it, so the ordinary file gives two tips
    // and a refused path leaves the one.
    const QStringList expected =
        found ? QStringList{u"shipped tip"_s, u"a tip"_s} : QStringList{u"shipped tip"_s};
    QCOMPARE(window.TipLines(), expected);
}

void TipsWindowTest::drawsEveryTipAndNoOther()
{
    writeTipsFile("one\r\ntwo\r\nthree\r\n");
    Extras::TipsWindow window(m_main.get());
    auto *next = window.findChild<QPushButton *>(u"cmdNextTip"_s);
    QSet<qint32> drawn;
    // The chance that 300 draws miss a given one of three tips is (2/3)^300, less than 1 in 10^50,
    // so the random seed does not matter in practice.
    for (int i = 0; i < 300; ++i) {
        next->click();
        QVERIFY2(window.TipIndex() >= 1 && window.TipIndex() <= 3,
                 qPrintable(QString::number(window.TipIndex())));
        QCOMPARE(tipText(window)->text(), window.TipLines().at(window.TipIndex() - 1));
        drawn.insert(window.TipIndex());
    }
    // The index is floor(r * 3 + 1) with r in [0, 1): 0 gives 1, 0.5 gives 2, and values just
    // below 1 give 3.
    QCOMPARE(drawn, (QSet<qint32>{1, 2, 3}));
}

void TipsWindowTest::drawingTheEmptyTipBlanksTheTipArea()
{
    // The empty line is tip 2, the index both loops below look for.
    writeTipsFile("first\r\n\r\nthird");
    Extras::TipsWindow window(m_main.get());
    auto *next = window.findChild<QPushButton *>(u"cmdNextTip"_s);
    // Draw until a text tip is shown, then until the empty one comes up.
    for (int i = 0; i < 500 && window.TipIndex() == 2; ++i) {
        next->click();
    }
    // A text has to be showing first; otherwise the blank label at the end could be left over from
    // before the draw.
    QVERIFY(!tipText(window)->text().isEmpty());
    for (int i = 0; i < 500 && window.TipIndex() != 2; ++i) {
        next->click();
    }
    // The loops stop after 500 clicks at the latest, so an empty tip that never comes up fails
    // here instead of hanging the test.
    QCOMPARE(window.TipIndex(), 2);
    QCOMPARE(tipText(window)->text(), QString());
}

void TipsWindowTest::oneTipIsAlwaysThatTip()
{
    writeTipsFile("the only tip\r\n");
    Extras::TipsWindow window(m_main.get());
    auto *next = window.findChild<QPushButton *>(u"cmdNextTip"_s);
    // Checks come before the click, so the first pass covers the tip drawn by the constructor.
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(window.TipIndex(), 1);
        QCOMPARE(tipText(window)->text(), u"the only tip"_s);
        next->click();
    }
}

void TipsWindowTest::tipsAreShownAsPlainText()
{
    writeTipsFile("<b>x</b>");
    Extras::TipsWindow window(m_main.get());
    // text() returns the same string for any format, so this check is the one that rules out
    // markup.
    QCOMPARE(tipText(window)->textFormat(), Qt::PlainText);
    QCOMPARE(tipText(window)->text(), u"<b>x</b>"_s);
    QVERIFY(tipText(window)->wordWrap());
}

void TipsWindowTest::tipsAreReadAtEveryOpening()
{
    writeTipsFile("old tip");
    {
        // The inner block destroys the first window before the file is rewritten.
        Extras::TipsWindow first(m_main.get());
        QCOMPARE(first.TipLines(), QStringList{u"old tip"_s});
    }
    writeTipsFile("new tip");
    Extras::TipsWindow second(m_main.get());
    QCOMPARE(second.TipLines(), QStringList{u"new tip"_s});
}

void TipsWindowTest::showsTheDesignedTexts()
{
    // No tips file is written here; the texts checked below belong to the fixed controls.
    Extras::TipsWindow window(m_main.get());
    QCOMPARE(window.objectName(), u"frmTip"_s);
    QCOMPARE(window.windowTitle(), u"ワンポイント"_s);
    QCOMPARE(window.findChild<QLabel *>(u"Label1"_s)->text(), u"便利な使い方..."_s);
    QCOMPARE(window.findChild<QPushButton *>(u"cmdOK"_s)->text(), u"OK"_s);
    QCOMPARE(window.findChild<QPushButton *>(u"cmdNextTip"_s)->text(), u"次を表示(&N)"_s);
    QCOMPARE(window.findChild<QPushButton *>(u"Command1"_s)->text(), u"ﾊﾞｰｼﾞｮﾝ情報"_s);
    QCOMPARE(window.findChild<QLabel *>(u"Label3"_s)->text(), u"最新版"_s);
    QCOMPARE(window.findChild<QLabel *>(u"Label2"_s)->text(), u"サポート・要望"_s);
    QCOMPARE(window.findChild<QCheckBox *>(u"chkLoadTipsAtStartup"_s)->text(),
             u"起動時にﾜﾝﾎﾟｲﾝﾄを表示する(&S)"_s);
    QVERIFY(!window.windowIcon().isNull());
    // Sizes are designed in twips and scaled by the screen's dpi. At 96 dpi a pixel is 15 twips,
    // so the width 5415 becomes 361; at another dpi these numbers would not hold.
    if (window.logicalDpiX() == 96) {
        QCOMPARE(window.size(), QSize(361, 196)); // 5415 x 2940 twips
        QCOMPARE(window.findChild<QWidget *>(u"Picture1"_s)->geometry(), QRect(8, 8, 249, 165));
        // Relative to Picture1, the label's parent: 180, 720, 3255 and 1635 twips divided by 15.
        QCOMPARE(tipText(window)->geometry(), QRect(12, 48, 217, 109));
        QCOMPARE(window.findChild<QWidget *>(u"bulb"_s)->geometry(), QRect(0, 0, 32, 32));
        QCOMPARE(window.findChild<QWidget *>(u"chkLoadTipsAtStartup"_s)->geometry(),
                 QRect(8, 176, 217, 21));
        // The links are fitted to their text and must not run past the window's edge.
        for (const QString &name : {u"Label2"_s, u"Label3"_s}) {
            const QRect link = window.findChild<QLabel *>(name)->geometry();
            // right() is the last column inside the rectangle, so it has to be less than the
            // width.
            QVERIFY2(link.right() < window.width(), qPrintable(name));
        }
    }
}

void TipsWindowTest::loadTicksTheBoxAndStoresOne()
{
    // With "0" stored beforehand, the "1" below can only come from the window. Its new box starts
    // unticked, so ticking it in load() fires the handler.
    QVERIFY(Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey, u"0"_s));
    Extras::TipsWindow window(m_main.get());
    QVERIFY(window.findChild<QCheckBox *>(u"chkLoadTipsAtStartup"_s)->isChecked());
    QCOMPARE(storedShowTips(), u"1"_s);
}

void TipsWindowTest::theBoxStoresOnlyTheSetting()
{
    // 7 matches neither state of the box, so a write of 0 or 1 to showTips would be noticed.
    for (qint32 before : {0, 1, 7}) {
        Settings::programState().showTips = before;
        Extras::TipsWindow window(m_main.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *box = window.findChild<QCheckBox *>(u"chkLoadTipsAtStartup"_s);

        // The point is near the left edge, at the check mark; a check box does not react to clicks
        // on the blank area beyond its label.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(!box->isChecked());
        QCOMPARE(storedShowTips(), u"0"_s);
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QCOMPARE(storedShowTips(), u"1"_s);
        QCOMPARE(Settings::programState().showTips, before);
    }
}

void TipsWindowTest::closesWith_data()
{
    QTest::addColumn<int>("key");
    // Enter presses the default button cmdOK, which accepts; Esc is handled by QDialog itself,
    // which rejects. Both end exec().
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TipsWindowTest::closesWith()
{
    QFETCH(int, key);
    bool driven = false;
    TestSupport::whenModalOpens(u"frmTip"_s, [&](QWidget *tips) {
        driven = true;
        QTest::keyClick(tips, Qt::Key(key));
    });

    Extras::TipsWindow::showModal(m_main.get());

    QVERIFY(driven);
    // The window was a child of m_main, so an empty list shows that showModal deleted it after
    // exec() returned.
    QVERIFY(m_main->findChildren<Extras::TipsWindow *>().isEmpty());
}

void TipsWindowTest::versionButtonClosesTipsForGood()
{
    QWidget *aboutParent = nullptr;
    bool tipsHiddenMeanwhile = false;
    bool aboutSeen = false;
    TestSupport::whenModalOpens(u"frmTip"_s, [&](QWidget *tips) {
        // Registered before the click that opens the about window. The pointer tips is a parameter
        // of the outer callback and is copied; the other captures refer to locals of the test,
        // which outlive both callbacks.
        TestSupport::whenModalOpens(u"form4"_s, [&, tips](QWidget *about) {
            aboutSeen = true;
            aboutParent = about->parentWidget();
            // openAboutWindow calls accept() first, so the tips window is hidden by the time the
            // about window opens.
            tipsHiddenMeanwhile = !tips->isVisible();
            QTest::keyClick(about, Qt::Key_Escape);
        });
        QTest::mouseClick(tips->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
    });

    Extras::TipsWindow::showModal(m_main.get());

    QVERIFY(aboutSeen);
    QVERIFY(tipsHiddenMeanwhile);
    // The about window belongs to the main window, not to the tips window, which is about to be
    // deleted.
    QCOMPARE(aboutParent, m_main.get());
    // showModal has returned: neither window is left behind.
    QVERIFY(m_main->findChildren<QDialog *>().isEmpty());
}

QTEST_MAIN(TipsWindowTest)
#include "tst_tips_window.moc"
