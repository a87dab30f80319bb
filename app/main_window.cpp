/*
 * Builds the main window and connects three things: the user's actions, the loaded document and
 * the check run. Buttons and menu items lead to openFile or startCheck; the run then drives the
 * window back through the CheckRunView overrides, which switch between busy and idle, show
 * progress and pass dead links to the list. Size changes all go through followOuterSize, which
 * lets relayout compute the places in twips and applyLayout convert them to pixels. The
 * constructor creates the widgets first, then the run and the list, and ends with the load step,
 * which uses them.
 */
#include "app/main_window.h"

#include "app/status_panel.h"
#include "app/text_view.h"
#include "engine/program_folder.h"
#include "extras/about_window.h"
#include "extras/links.h"
#include "extras/tips_menu.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "resources/pictures.h"
#include "settings/program_state.h"
#include "settings/scope_dialog.h"
#include "settings/settings_store.h"
#include "settings/sound_dialog.h"
#include "settings/sound_player.h"
#include "settings/timeout_dialog.h"
#include "ui/controls.h"
#include "ui/failure_reason.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::App {
namespace {

constexpr int DesignedWidth = 7245;
// Fits MainLayout::afterLoad: relayout puts the progress bar at 6000 - 1450 = 4550, the top that
// afterLoad gives it.
constexpr int LoadHeight = 6000;
constexpr int StatusBarHeight = 330;

// Every control carries its designed name as object name, and what it is for as the name a
// screen reader announces.
template<typename Widget>
Widget *named(Widget *widget, const QString &name, const QString &accessibleName = QString())
{
    widget->setObjectName(name);
    if (!accessibleName.isEmpty()) {
        widget->setAccessibleName(accessibleName);
    }
    return widget;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_webFetch(new Engine::WebFetch(this))
    , m_endProcess([] { QCoreApplication::exit(0); })
    , m_frameMargins([this] {
        // While the window has no frame, both rectangles are the same and all four margins come
        // out as zero. That is why the margins are asked for again at each layout rather than
        // stored.
        const QRect outer = frameGeometry();
        const QRect client = geometry();
        return QMargins(client.left() - outer.left(), client.top() - outer.top(),
                        outer.right() - client.right(), outer.bottom() - client.bottom());
    })
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Velmora"_s);
    setWindowIcon(Resources::programIcon());
    m_webFetch->setObjectName(u"Inet"_s);
    createControls();
    createMenus();
    createStatusBar();
    // CheckRunView is a private base, which make_unique could not convert to from outside the
    // class, so the cast is made here, where the base is accessible.
    m_run = std::make_unique<Engine::CheckRun>(m_document, *m_webFetch,
                                               static_cast<Engine::CheckRunView &>(*this), this);
    m_list = std::make_unique<Report::BrokenLinkList>(m_document, this);
    // Comes last because it sets the status panel and the tips action and prepares the list, all
    // of which must exist by then.
    runLoadStep();
}

MainWindow::~MainWindow()
{
    // The run reports through this window, so it is cancelled while the widgets and members it
    // calls on still exist.
    m_run->cancelSilently();
    // The override cursor belongs to the whole application and would outlast the window if it were
    // closed during a check.
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    m_pathBox = Ui::addTextBox(client, u"file"_s, m_layout.pathBox);
    m_pathBox->setAccessibleName(u"HTMLファイルのパス"_s);
    m_openButton = Ui::addButton(client, u"Command1"_s, u"..."_s, m_layout.openButton);
    m_openButton->setAccessibleName(u"HTMLファイルを開く"_s);
    m_startButton =
        Ui::addButton(client, u"Command6"_s, u"リンクチェック開始"_s, m_layout.startButton);
    m_startButton->setAccessibleName(u"リンクチェック開始"_s);

    m_fileView = named(new TextView(client), u"html"_s, u"HTMLファイルの内容"_s);
    m_fileView->setFont(Ui::gothicFont(10.5));

    m_runningLabel = Ui::addFittedLabel(client, u"Label1"_s, u"調査中"_s, 1320, 720);
    m_runningLabel->setFont(Ui::minchoFont(72));
    // The label was fitted to its text before it got the large font, so its size has to be taken
    // again.
    m_runningLabel->adjustSize();
    QPalette red = m_runningLabel->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_runningLabel->setPalette(red);
    m_runningLabel->hide();

    // Two lines of the warning need more than its designed single line.
    m_runningNotice = Ui::addLabel(
        client, u"Label2"_s,
        u"なるべくブラウザなど他のインターネットアプリケーションは使わないようにして"
        u"ください。Velmoraの接続速度が遅くなりリンクチェックが失敗する場合があります。"_s,
        {240, 2280, 6735, 660});
    m_runningNotice->setAccessibleDescription(u"注意"_s);
    m_runningNotice->setWordWrap(true);
    m_runningNotice->hide();

    m_anchorBox = Ui::addTextBox(client, u"textlink"_s, m_layout.anchorBox);
    m_anchorBox->setText(u"ファイルを開き、リンクチェックをしましょう。"_s);
    m_anchorBox->setAccessibleName(u"調査中のリンク"_s);
    m_anchorBox->setReadOnly(true);
    m_anchorBox->setEnabled(false);

    m_progressBar = named(new QProgressBar(client), u"Progress"_s, u"進み具合"_s);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_abortButton = Ui::addButton(client, u"Command4"_s, u"中止"_s, m_layout.abortButton);
    m_abortButton->setAccessibleName(u"中止"_s);
    m_abortButton->setEnabled(false);

    connect(m_openButton, &QPushButton::clicked, this, &MainWindow::openFileFromDialog);
    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::startCheck);
    // m_run is still null at this point, as the constructor creates it after the controls. The
    // lambda reads it only when the button is clicked.
    connect(m_abortButton, &QPushButton::clicked, this, [this] { m_run->requestAbort(); });

    // A chain has to be set pair by pair, each one starting with the widget that ended the pair
    // before it.
    setTabOrder(m_pathBox, m_openButton);
    setTabOrder(m_openButton, m_startButton);
    setTabOrder(m_startButton, m_fileView);
    setTabOrder(m_fileView, m_anchorBox);
    setTabOrder(m_anchorBox, m_abortButton);
}

// The name becomes the object name and the caption is what the user sees. An empty shortcut,
// passed as {}, leaves the item without a key.
QAction *MainWindow::addMenuAction(QMenu *menu, const QString &name, const QString &caption,
                                   const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

void MainWindow::createMenus()
{
    QMenu *fi = menuBar()->addMenu(u"ファイル"_s);
    fi->setObjectName(u"fi"_s);
    QAction *open = addMenuAction(fi, u"open"_s, u"HTMLファイルを開く"_s, Qt::Key_F4);
    fi->addSeparator()->setObjectName(u"bo"_s);
    QAction *end = addMenuAction(fi, u"end"_s, u"終了"_s, Qt::Key_F5);

    QMenu *li = menuBar()->addMenu(u"リンクチェック"_s);
    li->setObjectName(u"li"_s);
    QAction *start = addMenuAction(li, u"start"_s, u"開始"_s, Qt::Key_F6);

    QMenu *se = menuBar()->addMenu(u"設定"_s);
    se->setObjectName(u"se"_s);
    m_tipsAtStartupAction =
        addMenuAction(se, u"opoint"_s, u"起動時にワンポイントを表示する"_s, Qt::Key_F11);
    m_tipsAtStartupAction->setCheckable(true);
    QAction *sound = addMenuAction(se, u"sound"_s, u"サウンド"_s, {});
    QAction *timeout = addMenuAction(se, u"timeout"_s, u"タイムアウト"_s, {});
    QAction *scope = addMenuAction(se, u"scope"_s, u"調べる対象"_s, {});

    QMenu *he = menuBar()->addMenu(u"ヘルプ"_s);
    he->setObjectName(u"he"_s);
    QAction *help = addMenuAction(he, u"help"_s, u"ヘルプ"_s, Qt::Key_F1);
    QAction *onepoint = addMenuAction(he, u"onepoint"_s, u"ワンポイント"_s, Qt::Key_F2);
    he->addSeparator()->setObjectName(u"bo3"_s);
    QAction *version = addMenuAction(he, u"version"_s, u"バージョン情報"_s, Qt::Key_F3);
    // Kept for setMenusEnabled. A menu left out of this list would stay usable, shortcuts
    // included, while a check runs.
    m_menus = {fi, li, se, he};

    connect(open, &QAction::triggered, this, &MainWindow::openFileFromDialog);
    // Goes through close(), so that closeEvent cancels the run and the fetches just as for the
    // window's own close button.
    connect(end, &QAction::triggered, this, &QWidget::close);
    connect(start, &QAction::triggered, this, &MainWindow::startCheck);
    // triggered is sent for the user's choice and not for setChecked, so the load step can set the
    // tick without running this.
    connect(m_tipsAtStartupAction, &QAction::triggered, this, &Extras::applyStartupTipsChoice);
    connect(sound, &QAction::triggered, this, [this] { Settings::SoundDialog::open(this); });
    connect(timeout, &QAction::triggered, this, [this] {
        Settings::TimeoutDialog *dialog = Settings::TimeoutDialog::open(*m_webFetch, this);
        // If open() hands back a dialog that is already connected, the second connection is
        // refused, and one request opens the help page once. Qt can tell such duplicates only for
        // member functions, so a lambda would not do here.
        connect(dialog, &Settings::TimeoutDialog::helpRequested, this, &MainWindow::openHelpPage,
                Qt::UniqueConnection);
    });
    connect(scope, &QAction::triggered, this, [this] { Settings::ScopeDialog::open(this); });
    connect(help, &QAction::triggered, this, &MainWindow::openHelpPage);
    connect(onepoint, &QAction::triggered, this, [this] { Extras::showTipsNow(this); });
    connect(version, &QAction::triggered, this, [this] { Extras::AboutWindow::showModal(this); });
}

void MainWindow::startCheck()
{
    // The settings are read anew at each start, so a change made in a dialog counts from the next
    // check on. The number of parallel fetches and the scope have to be set before start().
    const Settings::ProgramState &state = Settings::programState();
    m_run->setParallelFetches(state.parallelFetches);
    Engine::CheckScope scope;
    scope.httpsLinks = state.checks.httpsLinks;
    scope.httpStatus = state.checks.httpStatus;
    scope.localFiles = state.checks.localFiles;
    // Local links are looked up from the folder of the loaded document, not from whatever the path
    // box holds by now.
    scope.localFolder = QFileInfo(m_document.path()).absolutePath();
    m_run->setScope(scope);
    m_run->start();
}

void MainWindow::openHelpPage()
{
    Extras::openHelpPage(this);
}

void MainWindow::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(u"StatusBar1"_s);
    bar->setSizeGripEnabled(true);
    bar->setFixedHeight(Ui::twipsToPixels(StatusBarHeight, this));
    m_messagePanel = named(new StatusPanel(bar), u"Panel1"_s);
    m_messagePanel->setAccessibleDescription(u"メッセージ"_s);
    m_datePanel = named(new QLabel(bar), u"Panel2"_s);
    m_datePanel->setAccessibleDescription(u"日付"_s);
    m_timePanel = named(new QLabel(bar), u"Panel3"_s);
    m_timePanel->setAccessibleDescription(u"時刻"_s);
    for (QLabel *panel :
         std::initializer_list<QLabel *>{m_messagePanel, m_datePanel, m_timePanel}) {
        // Keeps text with angle brackets from being shown as markup.
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    // The date and time panels keep their designed widths unless the user's formats need more.
    const QFontMetrics metrics(m_datePanel->font());
    const QLocale locale = QLocale::system();
    const int padding = 2 * metrics.horizontalAdvance(u' ') + 4;
    // A date with a two-digit day and month stands for a wide one. The larger of its width and the
    // designed width is taken, so long formats are not cut off.
    m_datePanel->setFixedWidth(std::max(
        Ui::twipsToPixels(1000, this),
        metrics.horizontalAdvance(locale.toString(QDate(2000, 12, 28), QLocale::ShortFormat)) +
            padding));
    m_timePanel->setFixedWidth(std::max(Ui::twipsToPixels(700, this),
                                        metrics.horizontalAdvance(u"00:00:00 PM"_s) + padding));
    m_datePanel->setAlignment(Qt::AlignCenter);
    m_timePanel->setAlignment(Qt::AlignCenter);
    // The stretch of 1 gives the message panel all the width that the two fixed panels leave.
    bar->addWidget(m_messagePanel, 1);
    bar->addPermanentWidget(m_datePanel);
    bar->addPermanentWidget(m_timePanel);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(u"Timer2"_s);
    m_clockTimer->setInterval(1000);
    // A coarse timer may be off by some per cent of its interval, which would make the seconds
    // shown skip now and then.
    m_clockTimer->setTimerType(Qt::PreciseTimer);
    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::showClock);
    m_clockTimer->start();
    // Fills the panels at once; the timer's first tick comes only after a second.
    showClock();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first showing places the window, so a later one leaves it where the user has moved
    // it. The event filter is also installed just once, and not earlier, because windowHandle() is
    // null until the native window exists.
    if (!m_placed) {
        // Centred on the screen when first shown.
        m_placed = true;
        // A reparenting window manager frames the window only after it is shown, and no event
        // tells when; the window's first exposure comes after it.
        windowHandle()->installEventFilter(this);
        if (const QScreen *screen = this->screen()) {
            // The whole frame is centred, not just the contents, and move() takes the frame's
            // corner for a top-level window. A frame 500 wide on an available width of 1920 starts
            // at 710.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void MainWindow::runLoadStep()
{
    // The frame is not known before the window is framed, so the size set is the window's own;
    // the layout follows the outer size, frame included, from the first appearance on.
    resize(Ui::twipsToPixels(DesignedWidth, this), Ui::twipsToPixels(LoadHeight, this));
    // Set and applied before the size is looked at, because relayout leaves the layout alone when
    // the window is too small. The controls then still have these places.
    m_layout = MainLayout::afterLoad();
    applyLayout();
    // A hidden window gets its resize event only when it is shown, so the layout is brought up to
    // date directly.
    followOuterSize();
    setStatus(u"[...]ボタンクリックし、HTMLファイルを開いてください。"_s);
    m_tipsAtStartupAction->setChecked(Settings::programState().showTips == 1);
    m_list->prepare();
    Settings::applyDefaultSounds(Settings::programState().sounds, Engine::programFolder());
    m_cuePlayer = Settings::createSoundPlayer();
    m_cuePlayer->setUp();
}

// Places the controls that follow the window's size. The running label and its notice are not
// among them and keep the places they were created with.
void MainWindow::applyLayout()
{
    const auto place = [this](QWidget *widget, const Ui::TwipRect &rect) {
        widget->setGeometry(Ui::twipRect(rect, this));
    };
    place(m_pathBox, m_layout.pathBox);
    place(m_openButton, m_layout.openButton);
    place(m_startButton, m_layout.startButton);
    place(m_fileView, m_layout.fileView);
    place(m_anchorBox, m_layout.anchorBox);
    place(m_progressBar, m_layout.progressBar);
    place(m_abortButton, m_layout.abortButton);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The exposure is only observed: the base class's answer is returned, so the window still
    // receives the event. Later exposures do no harm, since the layout depends on the size alone
    // and comes out the same.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        followOuterSize();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    followOuterSize();
}

// The resize rule works on the window's outer size, its frame included.
void MainWindow::followOuterSize()
{
    // A minimised window keeps its last layout instead of being laid out for a size nobody sees.
    if (isMinimized()) {
        return;
    }
    // With margins of 1, 30, 1 and 1, a window of 483 by 400 pixels counts as 485 by 431.
    const QSize outer = size().grownBy(m_frameMargins());
    if (relayout(m_layout, Ui::pixelsToTwips(outer.width(), this),
                 Ui::pixelsToTwips(outer.height(), this))) {
        applyLayout();
    }
}

void MainWindow::showClock()
{
    const QLocale locale = QLocale::system();
    m_datePanel->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    // The user's time format, without the time zone that its long form may carry.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Taking out the "t" can leave a double space in the middle or a space at the end: "h:mm:ss AP
    // t" becomes "h:mm:ss AP" once trimmed.
    timeFormat.remove(u't').replace(u"  "_s, u" "_s);
    m_timePanel->setText(locale.toString(QTime::currentTime(), timeFormat.trimmed()));
}

void MainWindow::openFileFromDialog()
{
    // The dialog starts in the folder of the file named in the path box.
    const QString path = Ui::prompter().openFileName(this, u"Velmora"_s, Ui::HtmlFileFilter,
                                                     Ui::folderOf(m_pathBox->text()));
    // An empty path means that the dialog was cancelled; the open document stays.
    if (path.isEmpty()) {
        return;
    }
    openFile(path);
}

bool MainWindow::openFile(const QString &path)
{
    QString reason;
    // On failure the function returns before the path box, the list and the file view are touched,
    // so they go on showing what they showed before.
    if (!m_document.load(path, &reason)) {
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // calls, a file named "a%2.html" would have the reason put into its name.
        Ui::prompter().tell(
            this, u"ファイルを開けませんでした。\n%1\n%2"_s.arg(path, Ui::japaneseReason(reason)));
        return false;
    }
    // The list holds on to m_document, so it is told of the new content before anything else is
    // shown.
    m_list->documentReloaded();
    m_pathBox->setText(path);
    m_fileView->setText(m_document.html.text());
    setStatus(u"[リンクチェック開始]ボタンを押し、リンク切れチェックをしてください。"_s);
    tellOfUnreadableCharacters();
    return true;
}

// Said when the file is opened and only then: the finish of a check puts the same text back.
void MainWindow::tellOfUnreadableCharacters()
{
    const qsizetype unreadable = m_document.file().invalidSequences;
    if (unreadable > 0) {
        Ui::prompter().tell(
            this, u"このファイルには、文字として読めない部分があります（%1か所）。\n"
                  u"その部分は、保存するファイルには元のまま残ります。"_s.arg(unreadable));
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_run->cancelSilently();
    m_webFetch->Cancel();
    event->accept();
    // By default this ends the event loop with 0, even if other windows are still open.
    m_endProcess();
}

void MainWindow::setMenusEnabled(bool enabled)
{
    for (QMenu *menu : std::as_const(m_menus)) {
        menu->menuAction()->setEnabled(enabled);
        // A disabled menu does not stop the shortcuts of its items, so they go off one by one.
        for (QAction *action : menu->actions()) {
            // Enabling turns on every item whatever its state was before, so an item meant to stay
            // disabled would need handling of its own.
            action->setEnabled(enabled);
        }
    }
}

bool MainWindow::confirm(const QString &question)
{
    // Any answer other than Yes counts as a refusal.
    return Ui::prompter().ask(this, question) == Ui::Answer::Yes;
}

void MainWindow::tell(const QString &message)
{
    // A reason in the run's messages comes in the system's words.
    Ui::prompter().tell(this, Ui::withJapaneseReasons(message));
}

void MainWindow::playCue(Engine::RunCue cue)
{
    // The sound is looked up when the cue is played, so a new choice counts from the next cue on.
    m_cuePlayer->play(Settings::programState().sounds[cue]);
}

void MainWindow::enterBusyState()
{
    // Together with the menus, this closes the ways in this window to open another file or start a
    // second check while one runs; abort is the one control switched on.
    m_openButton->setEnabled(false);
    m_startButton->setEnabled(false);
    m_pathBox->setEnabled(false);
    m_abortButton->setEnabled(true);
    setMenusEnabled(false);
    // Override cursors are stacked. The flag keeps a repeated call from pushing a second one,
    // which the single restore would leave behind.
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
}

void MainWindow::enterIdleState()
{
    m_openButton->setEnabled(true);
    m_startButton->setEnabled(true);
    m_pathBox->setEnabled(true);
    m_abortButton->setEnabled(false);
    setMenusEnabled(true);
    // Does nothing if the run has already restored the pointer by itself.
    setNormalPointer();
}

void MainWindow::setNormalPointer()
{
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void MainWindow::setFileViewEnabled(bool enabled)
{
    m_fileView->setEnabled(enabled);
}

void MainWindow::setFileViewVisible(bool visible)
{
    // The label and the notice lie over the file view's area, so they are shown exactly while it
    // is hidden.
    m_fileView->setVisible(visible);
    m_runningLabel->setVisible(!visible);
    m_runningNotice->setVisible(!visible);
}

void MainWindow::setTextlink(const QString &text)
{
    m_anchorBox->setText(text);
}

void MainWindow::selectInTextlink(qsizetype start, qsizetype length)
{
    m_anchorBox->setSelection(int(start), int(length));
}

void MainWindow::setStatus(const QString &message)
{
    m_messagePanel->setMessage(message);
}

void MainWindow::setProgressMaximum(qint64 maximum)
{
    // The bar counts in int, so larger numbers are capped: 3000000000 becomes 2147483647. A
    // maximum of 0 makes the range empty, which Qt shows as a busy indicator.
    m_progressBar->setMaximum(int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
}

void MainWindow::setProgressValue(qint64 value)
{
    // QProgressBar ignores a value above its maximum, so the maximum has to be set first.
    m_progressBar->setValue(int(std::min<qint64>(value, std::numeric_limits<int>::max())));
}

void MainWindow::appendDeadRow(const QString &tag)
{
    m_list->append(tag);
}

void MainWindow::appendDeadRow(const QString &tag, const QString &reason)
{
    m_list->append(tag, reason);
}

void MainWindow::showDeadList()
{
    m_list->show(m_run->summary());
}

QString MainWindow::pathBoxText()
{
    return m_pathBox->text();
}

void MainWindow::documentReloaded()
{
    // The same refresh as in openFile, but without touching the path box or repeating the message
    // about unreadable characters.
    m_list->documentReloaded();
    m_fileView->setText(m_document.html.text());
}

} // namespace Velmora::App
