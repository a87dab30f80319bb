// The twip layouts of all six windows, as the screen's fonts and dots per inch turn them into
// pixels: no caption is cut off, no control covers another and none reaches past its window.
// Run it with QT_SCALE_FACTOR set (1.5, 2), offscreen or under Xvfb, to check other screens.

#include "app/tests/open_windows.h"
#include "engine/program_folder.h"
#include "settings/program_state.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"
#include "testsupport/http_server.h"
#include "ui/japanese_interface.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using TestSupport::HttpServer;
using TestSupport::OpenWindow;

namespace {

QString describe(const QWidget *widget)
{
    return u"%1 (%2)"_s.arg(widget->objectName(),
                            QString::fromLatin1(widget->metaObject()->className()));
}

QString withoutMnemonic(QString text)
{
    text.replace(u"&&"_s, u"\x01"_s);
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractScrollArea *>(widget) ||
           qobject_cast<const QLabel *>(widget) || qobject_cast<const QProgressBar *>(widget) ||
           qobject_cast<const QGroupBox *>(widget);
}

// The controls of `window` that are on screen, parts of composite controls left out.
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window || !widget->isVisibleTo(window) || !isControl(widget) ||
            widget->objectName().startsWith(u"qt_"_s)) {
            continue;
        }
        bool part = false;
        for (const QWidget *parent = widget->parentWidget(); parent && parent != window;
             parent = parent->parentWidget()) {
            part = part || qobject_cast<const QAbstractScrollArea *>(parent) ||
                   qobject_cast<const QAbstractSpinBox *>(parent);
        }
        if (!part) {
            controls.append(widget);
        }
    }
    return controls;
}

// Why the caption of `widget` does not fit, or nothing when it does.
QString captionProblem(QWidget *widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    const QSize size = widget->size();
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        const QSize needed = box->sizeHint();
        if (needed.width() > size.width() || needed.height() > size.height()) {
            return u"needs %1 x %2"_s.arg(needed.width()).arg(needed.height());
        }
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        const int width = metrics.horizontalAdvance(withoutMnemonic(button->text()));
        if (width > size.width() - 2 * frame || metrics.height() > size.height() - 2 * frame) {
            return u"text needs %1 x %2 inside the frame"_s.arg(width).arg(metrics.height());
        }
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().isEmpty()) {
            return {};
        }
        const int height =
            label->wordWrap() ? label->heightForWidth(size.width()) : label->sizeHint().height();
        const int width = label->wordWrap() ? size.width() : label->sizeHint().width();
        if (width > size.width() || height > size.height()) {
            return u"text needs %1 x %2"_s.arg(width).arg(height);
        }
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        if (!group->rect().contains(title) ||
            metrics.horizontalAdvance(group->title()) > title.width()) {
            return u"title needs %1"_s.arg(metrics.horizontalAdvance(group->title()));
        }
    } else if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)) {
        if (metrics.height() > size.height() - 2 * frame) {
            return u"a line of text needs %1"_s.arg(metrics.height());
        }
    }
    return {};
}

// What `widget` paints, in its parent's coordinates. A label or a check box draws its text
// aligned inside its box and leaves the rest of the box empty, and a one-line label inks less
// than its line height (the big red "調査中" has much room above and below its glyphs): only
// what is drawn has to keep clear of other controls and of the window's edge.
QRect paintedRect(const QWidget *widget)
{
    QSize content;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (label && !label->text().isEmpty()) {
        content = label->wordWrap() ? QSize(widget->width(), label->heightForWidth(widget->width()))
                                    : label->sizeHint();
        alignment = label->alignment();
    } else if (qobject_cast<const QCheckBox *>(widget)) {
        content = widget->sizeHint();
    } else {
        return widget->geometry();
    }
    QRect drawn = QStyle::alignedRect(widget->layoutDirection(), alignment,
                                      content.boundedTo(widget->size()), widget->rect());
    if (label && !label->wordWrap() && !label->text().contains(u'\n')) {
        const QFontMetrics metrics = label->fontMetrics();
        const int baseline =
            drawn.top() + (drawn.height() - metrics.height()) / 2 + metrics.ascent();
        drawn &= metrics.tightBoundingRect(label->text()).translated(drawn.left(), baseline);
    }
    return drawn.translated(widget->pos());
}

struct Problem {
    QString control; // object name
    QString text;
};

QList<Problem> layoutProblems(QWidget *window)
{
    QList<Problem> problems;
    const QList<QWidget *> controls = shownControls(window);
    for (QWidget *control : controls) {
        const QString caption = captionProblem(control);
        if (!caption.isEmpty()) {
            problems.append({control->objectName(), describe(control) + u" cut off: "_s + caption});
        }
        if (!control->parentWidget()->rect().contains(paintedRect(control))) {
            problems.append({control->objectName(), describe(control) + u" reaches past "_s +
                                                        describe(control->parentWidget())});
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget *a = controls[i];
            const QWidget *b = controls[j];
            // Neighbours that the design butts against each other may share a one-pixel edge
            // (the sound rows' path box runs 15 twips under its browse button).
            const QRect shared = paintedRect(a).intersected(paintedRect(b));
            if (a->parentWidget() == b->parentWidget() && shared.width() > 1 &&
                shared.height() > 1) {
                problems.append({a->objectName(), describe(a) + u" overlaps "_s + describe(b)});
            }
        }
    }
    return problems;
}

QString joined(const QList<Problem> &problems)
{
    QStringList texts;
    for (const Problem &problem : problems) {
        texts.append(problem.text);
    }
    return texts.join(u"; "_s);
}

} // namespace

class WindowFitTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everythingFits_data() { TestSupport::addWindowRows(); }
    void everythingFits();
    void mainWindowFitsDuringARun();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<TestSupport::ScriptedPrompter> m_prompter;
};

void WindowFitTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Measured with the face and the texts the program shows them in.
    QVERIFY(Ui::setUpJapaneseInterface());
    QVERIFY(m_folder.isValid());
    // The longest tip that ships decides whether the tip area is big enough.
    QFile shipped(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR "/TIPOFDAY.TXT"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray longest;
    for (const QByteArray &line : shipped.readAll().split('\n')) {
        if (line.size() > longest.size()) {
            longest = line;
        }
    }
    QFile tips(m_folder.filePath(u"TIPOFDAY.TXT"_s));
    QVERIFY(tips.open(QIODevice::WriteOnly));
    tips.write(longest);
    tips.close();
    Engine::setProgramFolderOverride(m_folder.path());
}

void WindowFitTest::init()
{
    TestSupport::installRecordingSoundPlayers();
    m_prompter = std::make_unique<TestSupport::ScriptedPrompter>();
    Settings::programState() = {};
    // Long paths in the sound rows, as after choosing files deep in a folder tree.
    Settings::programState().sounds = {
        u"/usr/share/sounds/velmora/htmls.wav"_s, u"/usr/share/sounds/velmora/htmlf.wav"_s,
        u"/usr/share/sounds/velmora/links.wav"_s, u"/usr/share/sounds/velmora/linkf.wav"_s};
}

void WindowFitTest::cleanup()
{
    m_prompter.reset();
    TestSupport::uninstallRecordingSoundPlayers();
}

void WindowFitTest::everythingFits()
{
    QFETCH(QString, kind);
    const OpenWindow open(kind);
    QWidget *window = open.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QList<Problem> problems = layoutProblems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
}

// During a run the file view gives way to the red label and the warning, and the anchor line
// and the abort button come to life.
void WindowFitTest::mainWindowFitsDuringARun()
{
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    const QString page = m_folder.filePath(u"page.html"_s);
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"" + server.urlFor(u"/hang"_s).toUtf8() + "\">x</a>");
    file.close();

    const OpenWindow open(u"Form1"_s);
    App::MainWindow &window = open.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openFile(page));
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    window.findChild<QPushButton *>(u"Command6"_s)->click();
    QTRY_COMPARE(server.openRequestCount(), 1);
    auto *abort = window.findChild<QPushButton *>(u"Command4"_s);
    QVERIFY(abort->isEnabled());
    QVERIFY(window.findChild<QLabel *>(u"Label1"_s)->isVisible());

    const QList<Problem> problems = layoutProblems(&window);

    QSignalSpy finished(&window.checkRun(), &Engine::CheckRun::finished);
    m_prompter->answers.enqueue(Ui::Answer::Yes);
    abort->click();
    QVERIFY(finished.wait(10000));
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
}

QTEST_MAIN(WindowFitTest)
#include "tst_window_fit.moc"
