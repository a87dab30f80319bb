/*
 * Runs the program's start-up against a settings store that each test fills first, and looks at
 * the main window it returns and the program state it loads. The order matters: init() clears the
 * store, the test writes its keys, and only then comes App::startUp(). Where the tips window is to
 * open, a driver must be waiting beforehand, because start-up doesn't return until that window is
 * closed.
 */
#include "app/main_window.h"
#include "app/startup.h"
#include "engine/program_folder.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "testsupport/gui/modal_driver.h"
#include "testsupport/gui/recording_sound_player.h"

#include <QAction>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

class StartupTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tipsWindowOpensOverTheMainWindow_data();
    void tipsWindowOpensOverTheMainWindow();
    void eachSoundKeyGoesIntoItsOwnSlot();
    void emptyStoreBringsTheDefaultSounds();

private:
    // Returned by start-up and owned by the test from then on; cleanup() deletes it even when a
    // check has failed.
    App::MainWindow *m_window = nullptr;
};

void StartupTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    Engine::setProgramFolderOverride(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR));
}

void StartupTest::init()
{
    // The store outlasts a test, so keys written by one would otherwise reach the next.
    QSettings(u"Velmora"_s, u"Velmora"_s).clear();
    TestSupport::installRecordingSoundPlayers();
}

void StartupTest::cleanup()
{
    if (m_window) {
        // Takes the real process end out before the window goes, so that deleting it can't end the
        // test run.
        m_window->setProcessEnd([] {});
        delete m_window;
        m_window = nullptr;
    }
    TestSupport::uninstallRecordingSoundPlayers();
}

void StartupTest::tipsWindowOpensOverTheMainWindow_data()
{
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<bool>("tipsOpen");
    // Tips open when nothing is stored or when the value is 1; other numbers and text that is no
    // number count as off.
    QTest::newRow("empty store") << QString() << true;
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("2") << u"2"_s << false;
    QTest::newRow("-1") << u"-1"_s << false;
    QTest::newRow("not a number") << u"yes"_s << false;
}

void StartupTest::tipsWindowOpensOverTheMainWindow()
{
    QFETCH(QString, stored);
    QFETCH(bool, tipsOpen);
    if (!stored.isNull()) {
        QVERIFY(Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey, stored));
    }
    bool mainWindowShownUnderTips = false;
    bool tipsSeen = false;
    // Registered before start-up for the rows without tips as well, so that a window opened by
    // mistake is closed and noticed.
    TestSupport::whenModalOpens(u"frmTip"_s, [&](QWidget *tips) {
        tipsSeen = true;
        auto *main = qobject_cast<App::MainWindow *>(tips->parentWidget());
        mainWindowShownUnderTips = main && main->isVisible();
        tips->close();
    });
    m_window = App::startUp();
    QVERIFY(m_window->isVisible());
    if (tipsOpen) {
        QVERIFY(tipsSeen);
        QVERIFY(mainWindowShownUnderTips);
    } else {
        // A tips window opened by mistake would have held start-up until the driver closed it.
        QVERIFY(!tipsSeen);
    }
    QCOMPARE(m_window->findChild<QAction *>(u"opoint"_s)->isChecked(), tipsOpen);
}

void StartupTest::eachSoundKeyGoesIntoItsOwnSlot()
{
    // Switches the tips off, since this test has no driver to close their window.
    QVERIFY(Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey, u"0"_s));
    const QStringList keys{u"htmlstart"_s, u"htmlfinish"_s, u"linkstart"_s, u"linkfinish"_s};
    for (const QString &key : keys) {
        // Each value contains its own key, so two slots mixed up would show at once.
        QVERIFY(
            Settings::writeSetting(Settings::SoundSection, key, u"/sounds/"_s + key + u".wav"_s));
    }
    m_window = App::startUp();
    const Settings::SoundSlots &slots = Settings::programState().sounds;
    QCOMPARE(slots.htmlstart, u"/sounds/htmlstart.wav"_s);
    QCOMPARE(slots.htmlfinish, u"/sounds/htmlfinish.wav"_s);
    QCOMPARE(slots.linkstart, u"/sounds/linkstart.wav"_s);
    QCOMPARE(slots.linkfinish, u"/sounds/linkfinish.wav"_s);
}

void StartupTest::emptyStoreBringsTheDefaultSounds()
{
    QVERIFY(Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey, u"0"_s));
    m_window = App::startUp();
    // The defaults lie in the program folder, which initTestCase() has set to this same path.
    const QString folder = QStringLiteral(VELMORA_BUILD_PROGRAM_DIR);
    const Settings::SoundSlots &slots = Settings::programState().sounds;
    QCOMPARE(slots.htmlstart, folder + u"/htmls.wav"_s);
    QCOMPARE(slots.htmlfinish, folder + u"/htmlf.wav"_s);
    QCOMPARE(slots.linkstart, folder + u"/links.wav"_s);
    QCOMPARE(slots.linkfinish, folder + u"/linkf.wav"_s);
    // Start-up writes nothing to the store.
    QVERIFY(!QSettings(u"Velmora"_s, u"Velmora"_s).contains(u"sound/htmlstart"_s));
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
