// What a screen reader and a keyboard-only user get from every window: a name for each control,
// a Tab order that follows the layout and reaches every control, and the access keys.

#include "app/tests/open_windows.h"
#include "engine/program_folder.h"
#include "settings/program_state.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using TestSupport::OpenWindow;

namespace {

// A part of a composite control (the line edit inside a spin box, the scroll bars and viewport
// of a list) is announced as part of that control, not on its own.
bool isPartOfAnotherControl(const QWidget *widget, const QWidget *window)
{
    if (widget->objectName().startsWith(u"qt_"_s)) {
        return true;
    }
    for (const QWidget *parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(parent) ||
            qobject_cast<const QAbstractSpinBox *>(parent)) {
            return true;
        }
    }
    return false;
}

// The controls of `window` that a screen reader lists: everything that takes input or shows
// text or a picture. Other windows that hang off this one are not part of it.
QList<QWidget *> controlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *widget : children) {
        if (widget->window() != window || isPartOfAnotherControl(widget, window)) {
            continue;
        }
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
            qobject_cast<QAbstractSpinBox *>(widget) ||
            qobject_cast<QAbstractScrollArea *>(widget) || qobject_cast<QLabel *>(widget) ||
            qobject_cast<QProgressBar *>(widget) || qobject_cast<QGroupBox *>(widget)) {
            controls.append(widget);
        }
    }
    return controls;
}

QString spokenName(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QString();
}

QString accessKey(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Accelerator) : QString();
}

// A name that says something: "..." on a button tells a listener nothing.
bool saysSomething(const QString &name)
{
    static const QRegularExpression letterOrDigit(u"[\\p{L}\\p{N}]"_s);
    return name.contains(letterOrDigit);
}

QString describe(const QWidget *widget)
{
    return u"%1 (%2)"_s.arg(widget->objectName(),
                            QString::fromLatin1(widget->metaObject()->className()));
}

bool takesTab(const QWidget *widget, const QWidget *window)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
           widget->isVisibleTo(window) && !isPartOfAnotherControl(widget, window);
}

// Reading order: by rows from top to bottom, left to right within a row.
bool readsBefore(const QWidget *a, const QWidget *b, const QWidget *window)
{
    const QPoint pa = a->mapTo(window, QPoint(0, 0));
    const QPoint pb = b->mapTo(window, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
}

QStringList namesOf(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets) {
        names.append(widget->objectName());
    }
    return names;
}

// The widgets the Tab key visits from the current focus until it comes back round.
QList<QWidget *> tabCycle()
{
    QList<QWidget *> visited;
    QWidget *start = QApplication::focusWidget();
    QWidget *current = start;
    while (current && visited.size() < 64) {
        visited.append(current);
        QTest::keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
        if (current == start) {
            break;
        }
    }
    return visited;
}

} // namespace

class AccessibilityTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyControlHasAName_data() { TestSupport::addWindowRows(); }
    void everyControlHasAName();
    void labelTextsAreRead_data() { TestSupport::addWindowRows(); }
    void labelTextsAreRead();
    void menuItemsHaveNames();
    void tabFollowsTheLayout_data() { TestSupport::addWindowRows(); }
    void tabFollowsTheLayout();
    void mainWindowTabOrder();
    void tipsWindowAccessKeys();
    void scopeWindowAccessKeys();
    void fileViewIsReadByLines();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;
};

void AccessibilityTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_folder.isValid());
    QFile tips(m_folder.filePath(u"TIPOFDAY.TXT"_s));
    QVERIFY(tips.open(QIODevice::WriteOnly));
    tips.write("F6 starts a check.\r\n");
    tips.close();
    Engine::setProgramFolderOverride(m_folder.path());
}

void AccessibilityTest::init()
{
    TestSupport::installRecordingSoundPlayers();
    m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
    Settings::programState() = {};
}

void AccessibilityTest::cleanup()
{
    m_prompter.reset();
    TestSupport::uninstallRecordingSoundPlayers();
}

void AccessibilityTest::everyControlHasAName()
{
    QFETCH(QString, kind);
    const OpenWindow open(kind);
    QWidget *window = open.window();
    QVERIFY(window);
    QCOMPARE(window->objectName(), kind);
    QVERIFY(saysSomething(spokenName(window)));

    const QList<QWidget *> controls = controlsOf(window);
    QVERIFY(!controls.isEmpty());
    QStringList unnamed;
    for (QWidget *control : controls) {
        const QString name = spokenName(control);
        if (!saysSomething(name)) {
            unnamed.append(describe(control) + u": \""_s + name + u'"');
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"without a name: "_s + unnamed.join(u", "_s)));
}

// A label's own text is what a listener needs: a name given to the label replaces the text
// that a screen reader reads, so the text has to be in the name or the description.
void AccessibilityTest::labelTextsAreRead()
{
    QFETCH(QString, kind);
    const OpenWindow open(kind);
    QWidget *window = open.window();
    QVERIFY(window);
    QStringList unread;
    for (QWidget *control : controlsOf(window)) {
        auto *label = qobject_cast<QLabel *>(control);
        if (!label || label->text().isEmpty()) {
            continue;
        }
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(interface);
        const QString heard = interface->text(QAccessible::Name) + u'\n' +
                              interface->text(QAccessible::Description) + u'\n' +
                              interface->text(QAccessible::Value);
        // A message cut to fit its panel is read whole.
        QString shown = label->text();
        if (shown.endsWith(u'…')) {
            shown.chop(1);
        }
        if (!heard.contains(shown)) {
            unread.append(describe(label));
        }
    }
    QVERIFY2(unread.isEmpty(), qPrintable(u"text not read: "_s + unread.join(u", "_s)));
}

void AccessibilityTest::menuItemsHaveNames()
{
    const OpenWindow open(u"Form1"_s);
    QMenuBar *bar = open.mainWindow().menuBar();
    QAccessibleInterface *barInterface = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(barInterface);
    QCOMPARE(barInterface->childCount(), 4);
    QStringList unnamed;
    for (QAction *menuAction : bar->actions()) {
        QVERIFY(menuAction->menu());
        const QList<QAction *> items = menuAction->menu()->actions();
        QVERIFY(!items.isEmpty());
        for (QAction *item : items) {
            if (item->isSeparator()) {
                continue;
            }
            // What the menu announces for the item.
            QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(menuAction->menu());
            QVERIFY(menu);
            QAccessibleInterface *entry = menu->child(int(items.indexOf(item)));
            QVERIFY(entry);
            if (!saysSomething(entry->text(QAccessible::Name))) {
                unnamed.append(item->objectName());
            }
        }
    }
    QVERIFY2(unnamed.isEmpty(),
             qPrintable(u"menu items without a name: "_s + unnamed.join(u", "_s)));
}

// Tab reaches every enabled control of the window and visits them as they are laid out, so a
// keyboard user meets them in the order a reader sees them.
void AccessibilityTest::tabFollowsTheLayout()
{
    QFETCH(QString, kind);
    const OpenWindow open(kind);
    QWidget *window = open.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == window);

    QList<QWidget *> expected;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() == window && takesTab(widget, window)) {
            expected.append(widget);
        }
    }
    std::sort(expected.begin(), expected.end(),
              [window](const QWidget *a, const QWidget *b) { return readsBefore(a, b, window); });
    QVERIFY(!expected.isEmpty());

    QList<QWidget *> visited = tabCycle();
    QCOMPARE(QApplication::focusWidget(), visited.value(0));
    // The cycle starts wherever the window put the focus; read it from the first control.
    const qsizetype first = visited.indexOf(expected.first());
    QVERIFY2(first >= 0, qPrintable(u"Tab never reaches "_s + describe(expected.first())));
    std::rotate(visited.begin(), visited.begin() + first, visited.end());
    QCOMPARE(namesOf(visited), namesOf(expected));
}

// At idle the path box, its two buttons and the file view take Tab in that order; the anchor
// line and the abort button follow them in the chain and join it during a run.
void AccessibilityTest::mainWindowTabOrder()
{
    const OpenWindow open(u"Form1"_s);
    QWidget *window = open.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->findChild<QWidget *>(u"file"_s)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), u"file"_s);
    QCOMPARE(namesOf(tabCycle()),
             (QStringList{u"file"_s, u"Command1"_s, u"Command6"_s, u"html"_s}));

    QStringList chain;
    QWidget *start = window->findChild<QWidget *>(u"file"_s);
    for (QWidget *widget = start; chain.size() < 200; widget = widget->nextInFocusChain()) {
        if (widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) &&
            !isPartOfAnotherControl(widget, window)) {
            chain.append(widget->objectName());
        }
        if (widget->nextInFocusChain() == start) {
            break;
        }
    }
    QCOMPARE(chain, (QStringList{u"file"_s, u"Command1"_s, u"Command6"_s, u"html"_s, u"textlink"_s,
                                 u"Command4"_s}));
}

void AccessibilityTest::tipsWindowAccessKeys()
{
    const OpenWindow open(u"frmTip"_s);
    QWidget *window = open.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *next = window->findChild<QPushButton *>(u"cmdNextTip"_s);
    auto *startup = window->findChild<QCheckBox *>(u"chkLoadTipsAtStartup"_s);
    QVERIFY(next && startup);
    // The name is the caption; the access key is announced on its own.
    QCOMPARE(spokenName(next), u"次を表示"_s);
    QCOMPARE(spokenName(startup), u"起動時にﾜﾝﾎﾟｲﾝﾄを表示する"_s);
    QCOMPARE(accessKey(next), u"Alt+N"_s);
    QCOMPARE(accessKey(startup), u"Alt+S"_s);

    QSignalSpy nextClicks(next, &QPushButton::clicked);
    // An access key presses its button as a click would, after the button's brief press.
    QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(nextClicks.size(), 1);

    QVERIFY(startup->isChecked());
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!startup->isChecked());
    QCOMPARE(QApplication::focusWidget(), startup);
}

// Each check box of 「調べる対象」 has its access key, announced apart from its name.
void AccessibilityTest::scopeWindowAccessKeys()
{
    const OpenWindow open(u"Form5"_s);
    QWidget *window = open.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QList<std::tuple<QString, QString, Qt::Key>> boxes{
        {u"Check1"_s, u"https のリンクも調べる"_s, Qt::Key_H},
        {u"Check2"_s, u"HTTP のエラーもリンク切れにする"_s, Qt::Key_S},
        {u"Check3"_s, u"相対アドレスのファイルも調べる"_s, Qt::Key_L},
    };
    for (const auto &[name, caption, key] : boxes) {
        auto *box = window->findChild<QCheckBox *>(name);
        QVERIFY2(box, qPrintable(name));
        QCOMPARE(spokenName(box), caption);
        QCOMPARE(accessKey(box), QKeySequence(Qt::AltModifier | key).toString());
        QVERIFY(!box->isChecked());
        QTest::keyClick(window, key, Qt::AltModifier);
        QTRY_VERIFY(box->isChecked());
        QCOMPARE(QApplication::focusWidget(), box);
    }
}

// The file view hands its text to a screen reader line by line, starting at the first line on
// screen, without copying the whole file for each question.
void AccessibilityTest::fileViewIsReadByLines()
{
    const QString path = m_folder.filePath(u"lines.html"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>first</p>\r\n<a href=\"x.html\">second</a>\r\n<p>third</p>");
    file.close();
    const OpenWindow open(u"Form1"_s);
    QVERIFY(open.mainWindow().openFile(path));

    QAccessibleInterface *view =
        QAccessible::queryAccessibleInterface(open.mainWindow().findChild<QWidget *>(u"html"_s));
    QVERIFY(view);
    QVERIFY(view->state().readOnly);
    QCOMPARE(view->text(QAccessible::Value), u"<p>first</p>"_s);
    QAccessibleTextInterface *text = view->textInterface();
    QVERIFY(text);
    const QString whole = open.mainWindow().document().html.text();
    QCOMPARE(text->characterCount(), int(whole.size()));
    QCOMPARE(text->cursorPosition(), 0);
    int start = -1;
    int end = -1;
    const int inSecondLine = int(whole.indexOf(u"second"_s));
    QCOMPARE(text->textAtOffset(inSecondLine, QAccessible::LineBoundary, &start, &end),
             u"<a href=\"x.html\">second</a>\r\n"_s);
    QCOMPARE(start, int(whole.indexOf(u"<a href"_s)));
    QCOMPARE(text->text(start, start + 7), u"<a href"_s);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
