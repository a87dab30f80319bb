// The two menu items of the start-up preference: "ワンポイント" (F2) and the checkable
// "起動時にワンポイントを表示する" (F11), against the stored setting and ShowTips.
#include "engine/program_folder.h"
#include "extras/tips_menu.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "testsupport/gui/modal_driver.h"

#include <QAction>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

namespace {

// The fallback "(none)" keeps a setting that was never stored apart from "0" and "1".
QString storedShowTips()
{
    return Settings::readSetting(Settings::OptionsSection, Settings::ShowTipsKey, u"(none)"_s);
}

void storeShowTips(const QString &text)
{
    QVERIFY(Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey, text));
}

} // namespace

class TipsMenuTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void tipsNowWithThePreferenceOff();
    void startupItemTwiceFromChecked();
    void clearedBoxIsTickedAgainAtTheNextOpening();

private:
    QTemporaryDir m_folder;
    // A widget as a member needs the application object first; QTEST_MAIN creates it before the
    // test object.
    QWidget m_main;
};

void TipsMenuTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_folder.isValid());
    // The folder stays empty, so the tips window opens with its missing-file text. These tests
    // look only at the preference.
    Engine::setProgramFolderOverride(m_folder.path());
    m_main.setObjectName(u"Form1"_s);
    m_main.show();
}

// Runs before each test, so a 0 left by one test does not reach the next.
void TipsMenuTest::init()
{
    storeShowTips(u"1"_s);
    Settings::programState().showTips = 1;
}

void TipsMenuTest::tipsNowWithThePreferenceOff()
{
    storeShowTips(u"0"_s);
    Settings::programState().showTips = 0;
    QAction startupItem(u"起動時にワンポイントを表示する"_s);
    startupItem.setCheckable(true);
    // The item is connected as in the menu, so the last check can show that showTipsNow does not
    // touch its mark.
    connect(&startupItem, &QAction::triggered, &Extras::applyStartupTipsChoice);
    QString storedWhileOpen;
    // Neither 0 nor 1, so the comparison fails if the callback never runs.
    qint32 showTipsWhileOpen = -1;
    // Registered before the window opens, because showTipsNow returns only after it is closed.
    // Reading the values inside the callback shows that they are set by then, not just after
    // closing.
    TestSupport::whenModalOpens(u"frmTip"_s, [&](QWidget *tips) {
        storedWhileOpen = storedShowTips();
        showTipsWhileOpen = Settings::programState().showTips;
        tips->close();
    });

    Extras::showTipsNow(&m_main);

    QCOMPARE(showTipsWhileOpen, 1);
    QCOMPARE(storedWhileOpen, u"1"_s);
    QCOMPARE(storedShowTips(), u"1"_s);
    QCOMPARE(Settings::programState().showTips, 1);
    QVERIFY(!startupItem.isChecked());
}

void TipsMenuTest::startupItemTwiceFromChecked()
{
    QAction startupItem(u"起動時にワンポイントを表示する"_s);
    startupItem.setCheckable(true);
    startupItem.setChecked(true);
    connect(&startupItem, &QAction::triggered, &Extras::applyStartupTipsChoice);

    // trigger() flips the mark before it emits triggered, so the handler receives false here and
    // stores "0".
    startupItem.trigger();
    QVERIFY(!startupItem.isChecked());
    QCOMPARE(storedShowTips(), u"0"_s);
    QCOMPARE(Settings::programState().showTips, 0);

    startupItem.trigger();
    QVERIFY(startupItem.isChecked());
    QCOMPARE(storedShowTips(), u"1"_s);
    QCOMPARE(Settings::programState().showTips, 1);
}

void TipsMenuTest::clearedBoxIsTickedAgainAtTheNextOpening()
{
    QString storedAfterClearing;
    TestSupport::whenModalOpens(u"frmTip"_s, [&](QWidget *tips) {
        // The click goes through the box's toggled handler, which writes the setting and leaves
        // showTips alone.
        tips->findChild<QCheckBox *>(u"chkLoadTipsAtStartup"_s)->click();
        storedAfterClearing = storedShowTips();
        tips->close();
    });
    Extras::showTipsNow(&m_main);
    QCOMPARE(storedAfterClearing, u"0"_s);
    QCOMPARE(storedShowTips(), u"0"_s);
    // Clearing the box takes effect at the next start only.
    QCOMPARE(Settings::programState().showTips, 1);

    bool tickedAgain = false;
    TestSupport::whenModalOpens(u"frmTip"_s, [&](QWidget *tips) {
        tickedAgain = tips->findChild<QCheckBox *>(u"chkLoadTipsAtStartup"_s)->isChecked();
        tips->close();
    });
    // The stored "0" does not carry over: showTipsNow stores "1" first, and the window ticks its
    // box while loading.
    Extras::showTipsNow(&m_main);
    QVERIFY(tickedAgain);
    QCOMPARE(storedShowTips(), u"1"_s);
}

QTEST_MAIN(TipsMenuTest)
#include "tst_tips_menu.moc"
