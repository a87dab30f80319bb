/*
 * Drives the sound settings window with recording players and a scripted file dialog, so that
 * nothing is heard and no real dialog waits for input. Four paths are followed through three
 * places: the text boxes, programState().sounds and the "sound" keys of the store. startUp()
 * brings store and defaults into the slots, opening the window copies the slots into the boxes,
 * and OK copies the boxes into slots and store. Previews take the text of a box as it stands and
 * store nothing. init() resets store, state, players and prompter before a window opens, and
 * cleanup() deletes the window before its helpers go.
 */
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "settings/sound_dialog.h"
#include "settings/sound_player.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"
#include "ui/twips.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Settings;
using Velmora::Engine::RunCue;
namespace TestSupport = Velmora::TestSupport;

namespace {

// There is no trailing slash, because the default file names are appended with a slash of their
// own.
const QString Folder = u"/opt/velmora"_s;

// Gives the expected paths in slot order: html start, html finish, link start, link finish. For
// "/opt/velmora" the first is "/opt/velmora/htmls.wav".
SoundSlots defaultsIn(const QString &folder)
{
    return {folder + u"/htmls.wav"_s, folder + u"/htmlf.wav"_s, folder + u"/links.wav"_s,
            folder + u"/linkf.wav"_s};
}

// What start-up and the main window's load step do with the store.
SoundSlots startUp(const QString &folder = Folder)
{
    // Loading comes first, since the defaults are applied according to what the first slot holds
    // after the load: on an empty store that is "not", and all four slots are filled.
    loadProgramState(programState());
    applyDefaultSounds(programState().sounds, folder);
    return programState().sounds;
}

// Reads the four keys straight from the store, past the program state, so a test can tell what was
// written from what is merely in memory.
SoundSlots stored()
{
    SoundSlots sounds;
    for (RunCue cue :
         {RunCue::HtmlStart, RunCue::HtmlFinish, RunCue::LinkStart, RunCue::LinkFinish}) {
        // An emptied sound is stored as an empty text, so the fallback must be something other
        // than empty to mark a key that was never written.
        sounds[cue] = readSetting(u"sound"_s, cueKey(cue), u"(missing)"_s);
    }
    return sounds;
}

// The result of stored() when no OK has gone through.
const SoundSlots NothingStored{u"(missing)"_s, u"(missing)"_s, u"(missing)"_s, u"(missing)"_s};

} // namespace

class SoundDialogTest final : public QObject {
    Q_OBJECT

private:
    // Rows are numbered from 1, so row 1 is the frame "Frame1_1". A missing row ends the run, as
    // the callers use the pointer at once.
    static QGroupBox *row(QWidget *window, int number)
    {
        auto *frame = window->findChild<QGroupBox *>(u"Frame1_%1"_s.arg(number));
        if (!frame) {
            qFatal("no row %d", number);
        }
        return frame;
    }
    static QLineEdit *pathBox(QWidget *window, int number)
    {
        // The box has the same name in each row, so the search must start at the row's frame; from
        // the window it could find another row's box.
        return row(window, number)->findChild<QLineEdit *>(u"Text1"_s);
    }
    static void click(QWidget *parent, const QString &name)
    {
        // Callers pass a row for Command1 (play) and Command2 (browse), which exist once per row,
        // and the window for Command3 (OK) and Command4 (cancel).
        auto *button = parent->findChild<QPushButton *>(name);
        if (!button) {
            qFatal("no button %s", qPrintable(name));
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static SoundDialog *openWindow()
    {
        SoundDialog *window = SoundDialog::open(nullptr);
        if (!QTest::qWaitForWindowExposed(window)) {
            qWarning("the sound window was not shown");
        }
        return window;
    }
    // Closes the window the way a row of closeWays_data() names.
    static void closeBy(SoundDialog *window, const QString &way)
    {
        if (way == u"OK") {
            click(window, u"Command3"_s);
        } else if (way == u"Cancel") {
            click(window, u"Command4"_s);
        } else if (way == u"Escape") {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            // A way that matches none of the names above also ends here, as "close box" does.
            window->close();
        }
    }

    // Answers the file dialogs from its fileNames queue and records titles, filters and start
    // paths. It is made anew for each test, so no queued name or record is carried over.
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The temporary object is destroyed at the end of the statement, which writes the cleared
        // store out before the test goes on.
        QSettings(u"Velmora"_s, u"Velmora"_s).clear();
        programState() = ProgramState{};
        // This has to happen before a window opens, because the window creates its player while
        // opening.
        TestSupport::installRecordingSoundPlayers();
        m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
    }

    void cleanup()
    {
        // The window goes first, while the prompter and the recording players that it uses still
        // exist.
        delete SoundDialog::instance();
        m_prompter.reset();
        TestSupport::uninstallRecordingSoundPlayers();
    }

    void loadShowsTheSlots()
    {
        // The slots are set directly, without startUp(), so "not" is not replaced and must appear
        // in its box as plain text.
        programState().sounds = {u"/a/開始.wav"_s, QString(), u"not"_s, u"/d/end.wav"_s};
        SoundDialog *window = openWindow();
        QCOMPARE(window->objectName(), u"Form3"_s);
        QCOMPARE(window->windowTitle(), u"サウンドの設定"_s);
        // The main window stays usable while this one is open.
        QVERIFY(!window->isModal());
        QCOMPARE(pathBox(window, 1)->text(), u"/a/開始.wav"_s);
        QCOMPARE(pathBox(window, 2)->text(), QString());
        QCOMPARE(pathBox(window, 3)->text(), u"not"_s);
        QCOMPARE(pathBox(window, 4)->text(), u"/d/end.wav"_s);
        // The window's player is set up and plays nothing on its own.
        QCOMPARE(TestSupport::soundLog(), QStringList{u"player#1 setUp"_s});
    }

    void rowsCarryTheirCaptions()
    {
        SoundDialog *window = openWindow();
        QCOMPARE(row(window, 1)->title(), u"HTMLチェック開始時"_s);
        QCOMPARE(
            row(window, 2)->title(),
            u"HTMLチェック終了時（このチェックが終わると自動的にリンクチェックが開始されます）"_s);
        QCOMPARE(row(window, 3)->title(), u"リンクチェック開始時"_s);
        QCOMPARE(row(window, 4)->title(), u"リンクチェック終了時"_s);
        // The property ties a frame to its store key; checking the first and last row catches a
        // reversed or shifted order.
        QCOMPARE(row(window, 1)->property("cueKey").toString(), u"htmlstart"_s);
        QCOMPARE(row(window, 4)->property("cueKey").toString(), u"linkfinish"_s);
        for (int number = 1; number <= 4; ++number) {
            QCOMPARE(row(window, number)->findChild<QPushButton *>(u"Command2"_s)->text(),
                     u"..."_s);
            QCOMPARE(row(window, number)->findChild<QPushButton *>(u"Command1"_s)->text(),
                     u"再生"_s);
        }
        QVERIFY(window->findChild<QPushButton *>(u"Command3"_s)->isDefault());
        QCOMPARE(window->findChild<QPushButton *>(u"Command4"_s)->text(), u"キャンセル"_s);
    }

    void designedPlaces()
    {
        SoundDialog *window = openWindow();
        // The expected places are given in twips and converted for this window, so the test does
        // not depend on one screen resolution.
        const auto place = [window](int l, int t, int w, int h) {
            return Velmora::Ui::twipRect(l, t, w, h, window);
        };
        for (int number = 1; number <= 4; ++number) {
            // Rows are 1200 twips apart: row 1 starts at 120 and row 4 at 120 + 1200 * 3 = 3720,
            // ending at 4695, above the buttons at 4920.
            QCOMPARE(row(window, number)->geometry(),
                     place(240, 120 + 1200 * (number - 1), 6495, 975));
            // A widget's geometry is relative to its parent, so the same rectangle holds for the
            // box in each row.
            QCOMPARE(pathBox(window, number)->geometry(), place(240, 360, 4935, 375));
        }
        QCOMPARE(window->findChild<QPushButton *>(u"Command3"_s)->geometry(),
                 place(1680, 4920, 1335, 375));
        QCOMPARE(window->findChild<QPushButton *>(u"Command4"_s)->geometry(),
                 place(3840, 4920, 1335, 375));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
    }

    void firstStartShowsAndStoresTheDefaults()
    {
        // The store is empty here, so these paths exist in memory alone until OK is clicked below.
        QCOMPARE(startUp(), defaultsIn(Folder));
        SoundDialog *window = openWindow();
        QCOMPARE(pathBox(window, 2)->text(), Folder + u"/htmlf.wav"_s);
        click(window, u"Command3"_s);
        QCOMPARE(stored(), defaultsIn(Folder));
        // Stored paths are no longer recomputed: a moved program folder keeps the old ones.
        QCOMPARE(startUp(u"/moved/elsewhere"_s), defaultsIn(Folder));
    }

    void okStoresEveryRowAlsoUnchanged()
    {
        const SoundSlots kept{u"/a.wav"_s, u"/b.wav"_s, u"/c.wav"_s, u"/d.wav"_s};
        // The store stays empty, so the paths of the three unedited rows can get there through OK
        // and in no other way.
        programState().sounds = kept;
        SoundDialog *window = openWindow();
        pathBox(window, 3)->setText(u"/new/c.wav"_s);
        click(window, u"Command3"_s);
        const SoundSlots expected{u"/a.wav"_s, u"/b.wav"_s, u"/new/c.wav"_s, u"/d.wav"_s};
        QCOMPARE(programState().sounds, expected);
        QCOMPARE(stored(), expected);
    }

    void emptiedFirstRowStaysSilentAfterRestart()
    {
        startUp();
        SoundDialog *window = openWindow();
        // An empty first row means silence and differs from "not", which asks for the defaults.
        pathBox(window, 1)->clear();
        click(window, u"Command3"_s);
        QCOMPARE(programState().sounds.htmlstart, QString());
        // Getting the empty text and not the fallback shows that the key was written.
        QCOMPARE(readSetting(u"sound"_s, u"htmlstart"_s, u"(missing)"_s), QString());

        // The first slot is loaded as empty, not as "not", so no defaults are applied; linkstart
        // keeps the default path that OK stored.
        const SoundSlots restarted = startUp();
        QCOMPARE(restarted.htmlstart, QString());
        QCOMPARE(restarted.linkstart, Folder + u"/links.wav"_s);
    }

    void notInTheFirstRowBringsBackTheDefaults()
    {
        programState().sounds = {u"/a.wav"_s, u"/b.wav"_s, u"/c.wav"_s, u"/d.wav"_s};
        SoundDialog *window = openWindow();
        // Typing the marker by hand has the same effect as a store that never held the key.
        pathBox(window, 1)->setText(u"not"_s);
        click(window, u"Command3"_s);
        QCOMPARE(readSetting(u"sound"_s, u"htmlstart"_s, QString()), u"not"_s);
        // The first slot decides for all four: "/b.wav", "/c.wav" and "/d.wav" were stored as
        // well, and still give way to the defaults.
        QCOMPARE(startUp(), defaultsIn(Folder));
    }

    void closeWays_data()
    {
        // The texts are also the names that closeBy() compares with, so a changed spelling would
        // fall through to the close box.
        QTest::addColumn<QString>("way");
        QTest::newRow("OK") << u"OK"_s;
        QTest::newRow("Cancel") << u"Cancel"_s;
        QTest::newRow("Escape") << u"Escape"_s;
        QTest::newRow("close box") << u"close box"_s;
    }

    void closeWays()
    {
        QFETCH(QString, way);
        programState().sounds.htmlfinish = u"/b.wav"_s;
        QPointer<SoundDialog> window = openWindow();
        // Starts a sound first, so that closing has something to stop.
        click(row(window, 2), u"Command1"_s);
        closeBy(window, way);
        QTRY_VERIFY(window.isNull());
        // instance() must be null again, or a later open() would hand out a deleted window.
        QCOMPARE(SoundDialog::instance(), nullptr);
        // The log ends with "close" whichever way was taken: the window closes its player on the
        // way out. The setUp entry is not part of this log.
        QCOMPARE(TestSupport::playerLog(1), (QStringList{u"play /b.wav"_s, u"close"_s}));
    }

    // OK is left out, being the one way that stores the edits.
    void closingWithoutOkChangesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << u"Cancel"_s;
        QTest::newRow("Escape") << u"Escape"_s;
        QTest::newRow("close box") << u"close box"_s;
    }

    void closingWithoutOkChangesNothing()
    {
        QFETCH(QString, way);
        // The defaults are now in the slots but not in the store, so a stray write of even
        // unchanged rows would show up in stored().
        const SoundSlots before = startUp();
        QPointer<SoundDialog> window = openWindow();
        pathBox(window, 1)->setText(u"/edited/one.wav"_s);
        pathBox(window, 4)->clear();
        click(row(window, 1), u"Command1"_s);
        // The name must be queued before the click, because the file dialog is answered while the
        // click is handled.
        m_prompter->fileNames.enqueue(u"/chosen/two.wav"_s);
        click(row(window, 2), u"Command2"_s);
        click(row(window, 2), u"Command1"_s);
        closeBy(window, way);
        QTRY_VERIFY(window.isNull());

        QCOMPARE(programState().sounds, before);
        QCOMPARE(stored(), NothingStored);
        // The previews did play the edited and the chosen file, which proves that the edits were
        // really in the boxes before they were dropped.
        QCOMPARE(TestSupport::playedSounds(),
                 (QStringList{u"/edited/one.wav"_s, u"/chosen/two.wav"_s}));
        // The next opening starts from the slots again.
        SoundDialog *again = openWindow();
        QCOMPARE(pathBox(again, 1)->text(), before.htmlstart);
    }

    void previewPlaysTheUnconfirmedTextOnTheWindowsOwnPlayer()
    {
        startUp();
        // Players are numbered in the order of creation, so this one is number 1 and the window's
        // own is number 2.
        const auto cuePlayer = createSoundPlayer(); // the main window's, made first
        SoundDialog *window = openWindow();
        // The two leading blanks must survive: the expected entry has three blanks after "play",
        // one from the log and two from the text.
        pathBox(window, 3)->setText(u"  /typed/never confirmed.wav"_s);
        click(row(window, 3), u"Command1"_s);
        click(row(window, 1), u"Command1"_s);

        QCOMPARE(TestSupport::recordingPlayerCount(), 2);
        QCOMPARE(TestSupport::playerLog(2), (QStringList{u"play   /typed/never confirmed.wav"_s,
                                                         u"play "_s + Folder + u"/htmls.wav"_s}));
        // The main window's player stays untouched by previews, so a preview cannot cut off a cue
        // that is playing there.
        QCOMPARE(TestSupport::playerLog(1), QStringList());
        QCOMPARE(programState().sounds.linkstart, Folder + u"/links.wav"_s);
        QCOMPARE(stored(), NothingStored);
    }

    void browseFillsTheRow()
    {
        programState().sounds = {u"/a.wav"_s, u"/b.wav"_s, u"/c.wav"_s, u"/音/d.wav"_s};
        SoundDialog *window = openWindow();
        m_prompter->fileNames.enqueue(u"/home/利用者/音/チャイム.wav"_s);
        click(row(window, 4), u"Command2"_s);
        QCOMPARE(pathBox(window, 4)->text(), u"/home/利用者/音/チャイム.wav"_s);
        // A neighbouring row keeps its text, although the browse buttons share one object name.
        QCOMPARE(pathBox(window, 3)->text(), u"/c.wav"_s);
        // The list holds a single title, so one click asked exactly once.
        QCOMPARE(m_prompter->dialogTitles, QStringList{u"開く"_s});
        QCOMPARE(m_prompter->dialogFilters, QStringList{u"サウンドファイル(*.wav) (*.wav)"_s});
        // It starts in the folder of the row's sound.
        QCOMPARE(m_prompter->dialogStartPaths, QStringList{u"/音"_s});
        QCOMPARE(programState().sounds.linkfinish, u"/音/d.wav"_s); // until OK
    }

    void cancelledBrowseLeavesTheRow()
    {
        programState().sounds = {u"/a.wav"_s, u"/b.wav"_s, u"/c.wav"_s, u"/d.wav"_s};
        SoundDialog *window = openWindow();
        pathBox(window, 2)->setText(u"/typed.wav"_s);
        click(row(window, 2), u"Command2"_s); // no file name queued: the dialog is cancelled
        // The dialog did open, so the text below survived a cancelled choice and not a click
        // without effect.
        QCOMPARE(m_prompter->dialogTitles.size(), 1);
        QCOMPARE(pathBox(window, 2)->text(), u"/typed.wav"_s);
    }

    void openingWhileOpenKeepsTheEdits()
    {
        SoundDialog *window = openWindow();
        pathBox(window, 1)->setText(u"/edit/kept.wav"_s);
        QCOMPARE(SoundDialog::open(nullptr), window);
        QCOMPARE(pathBox(window, 1)->text(), u"/edit/kept.wav"_s);
        // The second open() made no further player either; it just gave back the window that was
        // there.
        QCOMPARE(TestSupport::recordingPlayerCount(), 1);
    }
};

// The tests show widgets, so they need the full application object that this macro creates. The
// moc file is included below it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SoundDialogTest)
#include "tst_sound_dialog.moc"
