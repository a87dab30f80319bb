/*
 * Opens the real scope window, works its check boxes and buttons as a user would, and compares the
 * two places that hold the choices: programState().checks in memory and the Options keys in the
 * store. init() empties both before a test and cleanup() deletes a window that is still open, so
 * the tests do not depend on their order. Controls are found by object name, so renaming one
 * breaks the tests. OK must change memory and store together, while Cancel and the close box must
 * leave both untouched.
 */
#include "settings/program_state.h"
#include "settings/scope_dialog.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Settings::ScopeDialog;
namespace Settings = Velmora::Settings;

// addColumn() refuses a type that the meta-type system does not know. The macro has to stand at
// global scope, outside the Velmora namespaces.
Q_DECLARE_METATYPE(Velmora::Settings::CheckChoices)

// The window 「調べる対象」: what it shows, what OK stores, and what Cancel leaves alone.
class ScopeDialogTest final : public QObject {
    Q_OBJECT

private:
    template<typename T>
    static T *child(QWidget *window, const QString &name)
    {
        auto *found = window->findChild<T *>(name);
        // A missing control ends the whole run here, because the callers use the returned pointer
        // without a check.
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    // The order is https links, http status, local files, the same as the fields of CheckChoices
    // and the keys in stored().
    static QList<bool> ticks(QWidget *window)
    {
        return {child<QCheckBox>(window, u"Check1"_s)->isChecked(),
                child<QCheckBox>(window, u"Check2"_s)->isChecked(),
                child<QCheckBox>(window, u"Check3"_s)->isChecked()};
    }
    static QStringList stored()
    {
        QStringList texts;
        for (const QString &key :
             {u"Check HTTPS Links"_s, u"Check HTTP Status"_s, u"Check Local Files"_s}) {
            // The fallback text tells a key that was never written from one that holds "0".
            texts.append(Settings::readSetting(u"Options"_s, key, u"missing"_s));
        }
        return texts;
    }
    static ScopeDialog *openWindow()
    {
        ScopeDialog *window = ScopeDialog::open(nullptr);
        // Mouse and key events are sent to the window afterwards, so it has to be on screen first.
        if (!QTest::qWaitForWindowExposed(window)) {
            qWarning("the window was not shown");
        }
        return window;
    }

private Q_SLOTS:
    // Test mode moves the standard paths to a separate area, so that init() does not clear the
    // user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QSettings store(u"Velmora"_s, u"Velmora"_s);
        store.clear();
        store.sync();
        // The state outlives a single test, so choices set by one would show up in the next.
        Settings::programState() = {};
    }

    // A test that closed its window may leave null here, and deleting null does nothing.
    void cleanup() { delete ScopeDialog::instance(); }

    void showsTheChoicesInForce_data()
    {
        QTest::addColumn<Settings::CheckChoices>("choices");
        QTest::newRow("none, as after the first start") << Settings::CheckChoices{};
        // One choice at a time shows that no box is wired to another box's field.
        QTest::newRow("https only") << Settings::CheckChoices{true, false, false};
        QTest::newRow("status only") << Settings::CheckChoices{false, true, false};
        QTest::newRow("local files only") << Settings::CheckChoices{false, false, true};
        QTest::newRow("all") << Settings::CheckChoices{true, true, true};
    }

    void showsTheChoicesInForce()
    {
        QFETCH(Settings::CheckChoices, choices);
        // The state must be set before the window opens, since the boxes are filled from it then.
        Settings::programState().checks = choices;
        ScopeDialog *window = openWindow();
        QCOMPARE(window->objectName(), u"Form5"_s);
        QCOMPARE(window->windowTitle(), u"調べる対象"_s);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(ticks(window),
                 (QList<bool>{choices.httpsLinks, choices.httpStatus, choices.localFiles}));
    }

    void okStoresEachChoiceAndCloses()
    {
        // The QPointer turns null when the window is destroyed, which is how the test sees that
        // closing also deletes it.
        QPointer<ScopeDialog> window = openWindow();
        child<QCheckBox>(window, u"Check1"_s)->setChecked(true);
        child<QCheckBox>(window, u"Check3"_s)->setChecked(true);
        QTest::mouseClick(child<QPushButton>(window, u"Command1"_s), Qt::LeftButton);
        // Deletion may wait for the event loop, so the check is repeated while events are handled.
        QTRY_VERIFY(window.isNull());
        QVERIFY(Settings::programState().checks == (Settings::CheckChoices{true, false, true}));
        // Check2 was never touched, yet its key holds "0" and not "missing": OK writes all three
        // keys.
        QCOMPARE(stored(), (QStringList{u"1"_s, u"0"_s, u"1"_s}));

        // Opened again, the window shows what was stored; clearing all is stored too.
        window = openWindow();
        QCOMPARE(ticks(window), (QList<bool>{true, false, true}));
        child<QCheckBox>(window, u"Check1"_s)->setChecked(false);
        child<QCheckBox>(window, u"Check3"_s)->setChecked(false);
        QTest::keyClick(window, Qt::Key_Return); // OK is the default button
        QTRY_VERIFY(window.isNull());
        QCOMPARE(stored(), (QStringList{u"0"_s, u"0"_s, u"0"_s}));
        QVERIFY(Settings::programState().checks == Settings::CheckChoices{});
    }

    void cancelAndTheCloseBoxChangeNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("キャンセル") << false;
        QTest::newRow("close box") << true;
    }

    void cancelAndTheCloseBoxChangeNothing()
    {
        QFETCH(bool, closeBox);
        QPointer<ScopeDialog> window = openWindow();
        // A tick that differs from the stored state is needed, or a wrongly stored choice would go
        // unnoticed.
        child<QCheckBox>(window, u"Check2"_s)->setChecked(true);
        if (closeBox) {
            window->close();
        } else {
            QTest::mouseClick(child<QPushButton>(window, u"Command2"_s), Qt::LeftButton);
        }
        QTRY_VERIFY(window.isNull());
        QVERIFY(Settings::programState().checks == Settings::CheckChoices{});
        // "missing" rather than "0" shows that nothing was written at all, not even the old
        // values.
        QCOMPARE(stored(), (QStringList{u"missing"_s, u"missing"_s, u"missing"_s}));
    }

    void oneWindowWhileOpen()
    {
        ScopeDialog *first = openWindow();
        child<QCheckBox>(first, u"Check2"_s)->setChecked(true);
        // The second call must give back the same window and must not reload the boxes from the
        // state, which still has Check2 off.
        QCOMPARE(ScopeDialog::open(nullptr), first);
        QVERIFY(child<QCheckBox>(first, u"Check2"_s)->isChecked()); // what was ticked stays
    }
};

QTEST_MAIN(ScopeDialogTest)
#include "tst_scope_dialog.moc"
