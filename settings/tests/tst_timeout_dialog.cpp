/*
 * Drives the timeout window through its child controls, found by object name, and checks what
 * arrives in the fetch component, the program state and the settings store. A test opens the
 * window with openWindow(), types into a box, presses a button and reads the result back; texts
 * told to the user are read from the prompter's message list. QTest runs init() and cleanup()
 * around every data row, so a row starts with a new WebFetch, default program state and emptied
 * settings. The window is deleted before the objects it works with.
 */
#include "engine/web_fetch.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "settings/timeout_dialog.h"
#include "testsupport/gui/scripted_prompter.h"
#include "ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::WebFetch;
using Velmora::Settings::TimeoutDialog;
namespace Settings = Velmora::Settings;

class TimeoutDialogTest final : public QObject {
    Q_OBJECT

private:
    // Searches the whole widget tree for a control with both this type and this object name.
    // qFatal() ends the test program, so callers use the result without a null check.
    template<typename T>
    static T *child(QWidget *window, const QString &name)
    {
        auto *found = window->findChild<T *>(name);
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    static QLineEdit *entry(QWidget *window) { return child<QLineEdit>(window, u"Text1"_s); }
    static void click(QWidget *window, const QString &button)
    {
        QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    }
    // Waits until the window is on screen, so that the clicks and keys that follow have a shown
    // window to go to. Running out of time only gives a warning and the test carries on with the
    // same window.
    TimeoutDialog *openWindow()
    {
        TimeoutDialog *window = TimeoutDialog::open(*m_inet, nullptr);
        if (!QTest::qWaitForWindowExposed(window)) {
            qWarning("the timeout window was not shown");
        }
        return window;
    }
    // setText() replaces the whole content, so this can be called repeatedly on one window. The
    // click runs the window's confirm() before it returns, which lets the caller check the outcome
    // on its next line.
    void enterAndConfirm(TimeoutDialog *window, const QString &text)
    {
        entry(window)->setText(text);
        click(window, u"Command1"_s);
    }

    // The window keeps only a QPointer to this object, so the test owns it and must keep it alive
    // while OK is to have an effect.
    std::unique_ptr<WebFetch> m_inet;
    std::unique_ptr<Velmora::TestSupport::ScriptedPrompter> m_prompter;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The temporary writes the cleared state back when it is destroyed at the end of this
        // statement, so a count stored by an earlier row cannot show up in a later one.
        QSettings(u"Velmora"_s, u"Velmora"_s).clear();
        // The state is one object shared through a reference, so it has to be put back by
        // assignment; its default count of 16 is what badEntryTellsWhyAndKeepsTheValue() expects.
        Settings::programState() = Settings::ProgramState{};
        m_inet = std::make_unique<WebFetch>();
        m_prompter = std::make_unique<Velmora::TestSupport::ScriptedPrompter>();
    }

    void cleanup()
    {
        // Deleting directly, not with close(), destroys the window at once and empties the pointer
        // behind instance(). A window left over would be handed out again by the next open(), with
        // its old text and a fetch component that no longer exists. Without a window this deletes
        // nullptr, which does nothing.
        delete TimeoutDialog::instance();
        m_prompter.reset();
        m_inet.reset();
    }

    void showsTheTimeoutInForce_data()
    {
        QTest::addColumn<qint32>("seconds");
        QTest::addColumn<QString>("shown");
        // The cast gives the cell exactly the column's type, which QTest requires.
        QTest::newRow("right after start-up") << qint32(WebFetch::DefaultRequestTimeout) << u"90"_s;
        QTest::newRow("changed") << 1234 << u"1234"_s;
        QTest::newRow("negative") << -7 << u"-7"_s;
    }

    void showsTheTimeoutInForce()
    {
        QFETCH(qint32, seconds);
        QFETCH(QString, shown);
        // The first row leaves the setter alone, so its 90 comes from a newly built WebFetch and
        // not from a value the test has put there.
        if (seconds != WebFetch::DefaultRequestTimeout) {
            m_inet->setRequestTimeout(seconds);
        }
        TimeoutDialog *window = openWindow();
        QCOMPARE(window->objectName(), u"Form2"_s);
        QCOMPARE(window->windowTitle(), u"タイムアウトの設定"_s);
        QCOMPARE(entry(window)->text(), shown);
        QVERIFY(!window->isModal());
    }

    void explanationIsThreeSentences()
    {
        TimeoutDialog *window = openWindow();
        const QLabel *label = child<QLabel>(window, u"Label2"_s);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->wordWrap());
        // The text is cut at the ideographic space U+3000. Two of them give three parts; the last
        // part contains two full stops but still counts as one.
        const QStringList sentences = label->text().split(QChar(0x3000));
        QCOMPARE(sentences.size(), 3);
        QVERIFY(!label->text().contains(u'\n'));
        QVERIFY(sentences[0].startsWith(u"例えば\"http://"_s));
        QVERIFY(sentences[0].endsWith(u"\"に接続しようとします。"_s));
        QCOMPARE(sentences[1], u"しかし、いろいろな条件で接続できない場合があります。"_s);
        QCOMPARE(sentences[2],
                 u"その時にどのくらいの時間でそのリンクへの接続は不可と判定するかの時間の"
                 u"ことです。目安は90秒です。"_s);
        QCOMPARE(child<QLabel>(window, u"Label1"_s)->text(), u"タイムアウトとは・・・"_s);
        QCOMPARE(child<QLabel>(window, u"Label3"_s)->text(), u"タイムアウトの時間"_s);
        QCOMPARE(child<QLabel>(window, u"Label4"_s)->text(), u"秒"_s);
        QCOMPARE(child<QPushButton>(window, u"Command2"_s)->text(), u"キャンセル"_s);
        QCOMPARE(child<QPushButton>(window, u"Command3"_s)->text(), u"ヘルプ"_s);
    }

    void designedPlaces()
    {
        TimeoutDialog *window = openWindow();
        // Converts designed units with the same function and the same window as the dialog does,
        // so expected and actual pixels are rounded alike.
        const auto place = [window](int l, int t, int w, int h) {
            return Velmora::Ui::twipRect(l, t, w, h, window);
        };
        QCOMPARE(entry(window)->geometry(), place(2595, 1635, 735, 330));
        QCOMPARE(child<QLabel>(window, u"Label2"_s)->geometry(), place(240, 480, 4215, 975));
        // Only the position is compared, because the dialog calls adjustSize() on this caption and
        // its size then follows the text and font.
        QCOMPARE(child<QLabel>(window, u"Label3"_s)->pos(), place(975, 1710, 0, 0).topLeft());
        // The parallel-fetch row lies below the time-out row, the buttons one row lower.
        const QRect parallel = child<QSpinBox>(window, u"Text2"_s)->geometry();
        QCOMPARE(parallel.left(), entry(window)->geometry().left());
        QVERIFY(parallel.top() > entry(window)->geometry().bottom());
        const QRect ok = child<QPushButton>(window, u"Command1"_s)->geometry();
        QVERIFY(ok.top() > parallel.bottom());
        // Just the left edge and the size are fixed here; the top was checked above in relation to
        // the row over it.
        QCOMPARE(ok.left(), place(420, 0, 0, 0).left());
        QCOMPARE(ok.size(), place(0, 0, 1095, 375).size());
        QVERIFY(window->height() > ok.bottom());
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
    }

    void okAppliesAndKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint32>("applied");
        QTest::newRow("30") << u"30"_s << 30;
        QTest::newRow("blanks around") << u" 30 "_s << 30;
        QTest::newRow("90.5 to even") << u"90.5"_s << 90;
        QTest::newRow("91.5 to even") << u"91.5"_s << 92;
        QTest::newRow("largest") << u"2147483647"_s << 2147483647;
        QTest::newRow("full-width digits") << u"９０"_s << 90;
        QTest::newRow("full-width in ideographic blanks") << u"\u3000４５\u3000"_s << 45;
        QTest::newRow("full-width point") << u"９１．５"_s << 92;
    }

    void okAppliesAndKeepsTheWindowOpen()
    {
        QFETCH(QString, typed);
        QFETCH(qint32, applied);
        // No row expects 500, so an OK that did nothing would fail in every row. Starting from the
        // default of 90 would let the rows that expect 90 pass unnoticed.
        m_inet->setRequestTimeout(500);
        TimeoutDialog *window = openWindow();
        enterAndConfirm(window, typed);
        QCOMPARE(m_inet->RequestTimeout(), applied);
        QVERIFY(window->isVisible());
        QCOMPARE(entry(window)->text(), typed); // shown as typed until reopened
        QCOMPARE(m_prompter->messages, QStringList());
    }

    void okCanBePressedAgain()
    {
        TimeoutDialog *window = openWindow();
        enterAndConfirm(window, u"30"_s);
        enterAndConfirm(window, u"45"_s);
        QCOMPARE(m_inet->RequestTimeout(), 45);
    }

    // Return in the text box reaches OK because that is the dialog's default button; the window
    // must stay open here too.
    void returnKeyPressesOk()
    {
        TimeoutDialog *window = openWindow();
        entry(window)->setText(u"33"_s);
        entry(window)->setFocus();
        QTest::keyClick(entry(window), Qt::Key_Return);
        QCOMPARE(m_inet->RequestTimeout(), 33);
        QVERIFY(window->isVisible());
    }

    // Cancel is connected to close(), so both rows should end in the same deletion of the window.
    void closingKeepsWhatOkApplied_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }

    void closingKeepsWhatOkApplied()
    {
        QFETCH(bool, closeBox);
        // The window deletes itself after closing. A QPointer turns null at that moment, where a
        // plain pointer would dangle.
        QPointer<TimeoutDialog> window = openWindow();
        enterAndConfirm(window, u"30"_s);
        entry(window)->setText(u"77"_s); // typed but never confirmed
        if (closeBox) {
            window->close();
        } else {
            click(window, u"Command2"_s);
        }
        // The deletion is deferred to the event loop, so the check has to be retried while events
        // are processed; a plain QVERIFY right after closing could come too early.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(TimeoutDialog::instance(), nullptr);
        QCOMPARE(m_inet->RequestTimeout(), 30);

        // A new window is built and filled from the fetch component, so it shows the confirmed 30
        // and the typed 77 is gone.
        TimeoutDialog *again = openWindow();
        QCOMPARE(entry(again)->text(), u"30"_s);
    }

    // A second open() must not reload the boxes: the unconfirmed 12 survives while the value in
    // force is still 90.
    void openingWhileOpenKeepsTheWindow()
    {
        TimeoutDialog *window = openWindow();
        entry(window)->setText(u"12"_s);
        QCOMPARE(TimeoutDialog::open(*m_inet, nullptr), window);
        QCOMPARE(entry(window)->text(), u"12"_s);
        QCOMPARE(m_inet->RequestTimeout(), 90);
    }

    // The reasons are fragments looked for inside the longer message. They quote the entry as
    // typed: "－５" is read as -5 but appears in the message in its full-width form.
    void badEntryTellsWhyAndKeepsTheValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("letters") << u"abc"_s << u"「abc」は数値として読めません。"_s;
        QTest::newRow("empty") << QString() << u"入力されていません。"_s;
        QTest::newRow("beyond 32 bits") << u"99999999999"_s << u"「99999999999」は大きすぎます。"_s;
        QTest::newRow("zero") << u"0"_s << u"「0」は1秒未満"_s;
        QTest::newRow("negative") << u"-5"_s << u"「-5」は1秒未満"_s;
        QTest::newRow("full-width minus") << u"－５"_s << u"「－５」は1秒未満"_s;
        QTest::newRow("full-width letters")
            << u"ａｂｃ"_s << u"「ａｂｃ」は数値として読めません。"_s;
    }

    void badEntryTellsWhyAndKeepsTheValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        TimeoutDialog *window = openWindow();
        enterAndConfirm(window, u"45"_s);
        // The first OK applied 45 and stored the default count of 16. The 8 set here is still
        // pending when the bad entry is confirmed, so finding 8 afterwards would mean that half of
        // the input had been applied.
        child<QSpinBox>(window, u"Text2"_s)->setValue(8);
        enterAndConfirm(window, typed);

        QCOMPARE(m_inet->RequestTimeout(), 45);
        // Exactly one message also shows that the first, good OK raised none.
        QCOMPARE(m_prompter->messages.size(), 1);
        const QString message = m_prompter->messages.first();
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(u"（45秒）はそのままです"_s), qPrintable(message));
        QVERIFY(window->isVisible());
        QCOMPARE(entry(window)->text(), typed);
        // Nothing of this OK is applied: the count stays as it was confirmed before.
        QCOMPARE(Settings::programState().parallelFetches, 16);
        QCOMPARE(Settings::readSetting(u"Options"_s, u"Parallel Fetches"_s, u"unset"_s), u"16"_s);
    }

    void parallelFetchesShownAppliedAndStored()
    {
        // 24 differs from the default of 16, so the box can only show it by reading the program
        // state.
        Settings::programState().parallelFetches = 24;
        TimeoutDialog *window = openWindow();
        auto *count = child<QSpinBox>(window, u"Text2"_s);
        QCOMPARE(count->value(), 24);
        QCOMPARE(count->minimum(), 1);
        QCOMPARE(count->maximum(), 64);

        count->setValue(8);
        // "unset" is the fallback passed in by the test; getting it back means that the key does
        // not exist yet.
        QCOMPARE(Settings::readSetting(u"Options"_s, u"Parallel Fetches"_s, u"unset"_s),
                 u"unset"_s); // not before OK
        click(window, u"Command1"_s);
        QCOMPARE(Settings::programState().parallelFetches, 8);
        QCOMPARE(Settings::readParallelFetches(), 8);
        // The same OK also applied the untouched time-out text, which gives 90 again.
        QCOMPARE(m_inet->RequestTimeout(), 90);
        QCOMPARE(Settings::readSetting(u"Options"_s, u"Parallel Fetches"_s, u"unset"_s), u"8"_s);
    }

    // Help passes the click on as a signal and reads neither box, so the typed 10 must not reach
    // the fetch component.
    void helpAsksForTheHelpPage()
    {
        TimeoutDialog *window = openWindow();
        QSignalSpy help(window, &TimeoutDialog::helpRequested);
        entry(window)->setText(u"10"_s);
        click(window, u"Command3"_s);
        QCOMPARE(help.size(), 1);
        QVERIFY(window->isVisible());
        QCOMPARE(m_inet->RequestTimeout(), 90);
    }

    // Comparing the complete key list, not looking for one key, catches a time-out stored under
    // any name. The applied time-out lives only in the WebFetch object.
    void timeoutIsNotStored()
    {
        TimeoutDialog *window = openWindow();
        enterAndConfirm(window, u"30"_s);
        const QStringList keys = QSettings(u"Velmora"_s, u"Velmora"_s).allKeys();
        QCOMPARE(keys, QStringList{u"Options/Parallel Fetches"_s});
    }
};

// Widgets need an application object, which this macro creates. The class is declared in a source
// file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TimeoutDialogTest)
#include "tst_timeout_dialog.moc"
