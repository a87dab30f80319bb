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
#include "settings/settings_store.h"
#include "settings/sound_dialog.h"
#include "settings/sound_player.h"
#include "settings/timeout_dialog.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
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

using namespace Qt::Literals::StringLiterals;

namespace Velmora::App {
namespace {

constexpr int DesignedWidth = 7245;
constexpr int LoadHeight = 6000;
constexpr int StatusBarHeight = 330;

Settings::Cue settingsCue(Engine::RunCue cue)
{
    switch (cue) {
    case Engine::RunCue::HtmlStart:
        return Settings::Cue::HtmlStart;
    case Engine::RunCue::HtmlFinish:
        return Settings::Cue::HtmlFinish;
    case Engine::RunCue::LinkStart:
        return Settings::Cue::LinkStart;
    case Engine::RunCue::LinkFinish:
        break;
    }
    return Settings::Cue::LinkFinish;
}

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
    , m_inet(new Engine::WebFetch(this))
    , m_endProcess([] { QCoreApplication::exit(0); })
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Velmora"_s);
    setWindowIcon(Resources::programIcon());
    m_inet->setObjectName(u"Inet"_s);
    createControls();
    createMenus();
    createStatusBar();
    m_run = std::make_unique<Engine::CheckRun>(m_document, *m_inet,
                                               static_cast<Engine::CheckRunView &>(*this), this);
    m_list = std::make_unique<Report::BrokenLinkList>(m_document, this);
    runLoadStep();
}

MainWindow::~MainWindow()
{
    m_run->cancelSilently();
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    m_file = Ui::addTextBox(client, u"file"_s, m_layout.file);
    m_file->setAccessibleName(u"HTMLファイルのパス"_s);
    m_command1 = Ui::addButton(client, u"Command1"_s, u"..."_s, m_layout.command1);
    m_command1->setAccessibleName(u"HTMLファイルを開く"_s);
    m_command6 = Ui::addButton(client, u"Command6"_s, u"リンクチェック開始"_s, m_layout.command6);
    m_command6->setAccessibleName(u"リンクチェック開始"_s);

    m_html = named(new TextView(client), u"html"_s, u"HTMLファイルの内容"_s);
    m_html->setFont(Ui::gothicFont(10.5));

    m_label1 = Ui::addFittedLabel(client, u"Label1"_s, u"調査中"_s, 1320, 720);
    m_label1->setFont(Ui::minchoFont(72));
    m_label1->adjustSize();
    QPalette red = m_label1->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_label1->setPalette(red);
    m_label1->hide();

    // Two lines of the warning need more than its designed single line.
    m_label2 = Ui::addLabel(
        client, u"Label2"_s,
        u"なるべくブラウザなど他のインターネットアプリケーションは使わないようにして"
        u"ください。Velmoraの接続速度が遅くなりリンクチェックが失敗する場合があります。"_s,
        {240, 2280, 6735, 660});
    m_label2->setAccessibleDescription(u"注意"_s);
    m_label2->setWordWrap(true);
    m_label2->hide();

    m_textlink = Ui::addTextBox(client, u"textlink"_s, m_layout.textlink);
    m_textlink->setText(u"ファイルを開き、リンクチェックをしましょう。"_s);
    m_textlink->setAccessibleName(u"調査中のリンク"_s);
    m_textlink->setReadOnly(true);
    m_textlink->setEnabled(false);

    m_progress = named(new QProgressBar(client), u"Progress"_s, u"進み具合"_s);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_command4 = Ui::addButton(client, u"Command4"_s, u"中止"_s, m_layout.command4);
    m_command4->setAccessibleName(u"中止"_s);
    m_command4->setEnabled(false);

    connect(m_command1, &QPushButton::clicked, this, &MainWindow::openFileFromDialog);
    connect(m_command6, &QPushButton::clicked, this, &MainWindow::startCheck);
    connect(m_command4, &QPushButton::clicked, this, [this] { m_run->requestAbort(); });

    setTabOrder(m_file, m_command1);
    setTabOrder(m_command1, m_command6);
    setTabOrder(m_command6, m_html);
    setTabOrder(m_html, m_textlink);
    setTabOrder(m_textlink, m_command4);
}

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
    m_opoint = addMenuAction(se, u"opoint"_s, u"起動時にワンポイントを表示する"_s, Qt::Key_F11);
    m_opoint->setCheckable(true);
    QAction *sound = addMenuAction(se, u"sound"_s, u"サウンド"_s, {});
    QAction *timeout = addMenuAction(se, u"timeout"_s, u"タイムアウト"_s, {});

    QMenu *he = menuBar()->addMenu(u"ヘルプ"_s);
    he->setObjectName(u"he"_s);
    QAction *help = addMenuAction(he, u"help"_s, u"ヘルプ"_s, Qt::Key_F1);
    QAction *onepoint = addMenuAction(he, u"onepoint"_s, u"ワンポイント"_s, Qt::Key_F2);
    he->addSeparator()->setObjectName(u"bo3"_s);
    QAction *version = addMenuAction(he, u"version"_s, u"バージョン情報"_s, Qt::Key_F3);
    m_menus = {fi, li, se, he};

    connect(open, &QAction::triggered, this, &MainWindow::openFileFromDialog);
    connect(end, &QAction::triggered, this, &QWidget::close);
    connect(start, &QAction::triggered, this, &MainWindow::startCheck);
    connect(m_opoint, &QAction::triggered, this, &Extras::applyStartupTipsChoice);
    connect(sound, &QAction::triggered, this, [this] { Settings::SoundDialog::open(this); });
    connect(timeout, &QAction::triggered, this, [this] {
        Settings::TimeoutDialog *dialog = Settings::TimeoutDialog::open(*m_inet, this);
        connect(dialog, &Settings::TimeoutDialog::helpRequested, this, &MainWindow::openHelpPage,
                Qt::UniqueConnection);
    });
    connect(help, &QAction::triggered, this, &MainWindow::openHelpPage);
    connect(onepoint, &QAction::triggered, this, [this] { Extras::showTipsNow(this); });
    connect(version, &QAction::triggered, this, [this] { Extras::AboutWindow::showModal(this); });
}

void MainWindow::startCheck()
{
    m_run->setParallelFetches(Settings::programState().parallelFetches);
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
    m_panel1 = named(new StatusPanel(bar), u"Panel1"_s);
    m_panel1->setAccessibleDescription(u"メッセージ"_s);
    m_panel2 = named(new QLabel(bar), u"Panel2"_s);
    m_panel2->setAccessibleDescription(u"日付"_s);
    m_panel3 = named(new QLabel(bar), u"Panel3"_s);
    m_panel3->setAccessibleDescription(u"時刻"_s);
    for (QLabel *panel : std::initializer_list<QLabel *>{m_panel1, m_panel2, m_panel3}) {
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    // The date and time panels keep their designed widths unless the user's formats need more.
    const QFontMetrics metrics(m_panel2->font());
    const QLocale locale = QLocale::system();
    const int padding = 2 * metrics.horizontalAdvance(u' ') + 4;
    m_panel2->setFixedWidth(std::max(
        Ui::twipsToPixels(1000, this),
        metrics.horizontalAdvance(locale.toString(QDate(2000, 12, 28), QLocale::ShortFormat)) +
            padding));
    m_panel3->setFixedWidth(std::max(Ui::twipsToPixels(700, this),
                                     metrics.horizontalAdvance(u"00:00:00 PM"_s) + padding));
    m_panel2->setAlignment(Qt::AlignCenter);
    m_panel3->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_panel1, 1);
    bar->addPermanentWidget(m_panel2);
    bar->addPermanentWidget(m_panel3);

    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(u"Timer2"_s);
    m_timer2->setInterval(1000);
    m_timer2->setTimerType(Qt::PreciseTimer);
    connect(m_timer2, &QTimer::timeout, this, &MainWindow::showClock);
    m_timer2->start();
    showClock();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_placed) {
        // Centred on the screen when first shown.
        m_placed = true;
        if (const QScreen *screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void MainWindow::runLoadStep()
{
    const int frameHeight = 0; // the window manager's frame is not known before the first show
    resize(Ui::twipsToPixels(DesignedWidth, this),
           Ui::twipsToPixels(LoadHeight, this) - frameHeight);
    m_layout = MainLayout::afterLoad();
    applyLayout();
    setStatus(u"[...]ボタンクリックし、HTMLファイルを開いてください。"_s);
    m_opoint->setChecked(Settings::programState().showTips == 1);
    m_list->prepare();
    Settings::applyDefaultSounds(Settings::programState().sounds, Engine::programFolder());
    m_cuePlayer = Settings::createSoundPlayer();
    m_cuePlayer->setUp();
}

void MainWindow::applyLayout()
{
    const auto place = [this](QWidget *widget, const Ui::TwipRect &rect) {
        widget->setGeometry(Ui::twipRect(rect, this));
    };
    place(m_file, m_layout.file);
    place(m_command1, m_layout.command1);
    place(m_command6, m_layout.command6);
    place(m_html, m_layout.html);
    place(m_textlink, m_layout.textlink);
    place(m_progress, m_layout.progress);
    place(m_command4, m_layout.command4);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized()) {
        return;
    }
    const QSize outer = frameGeometry().size();
    if (relayout(m_layout, Ui::pixelsToTwips(outer.width(), this),
                 Ui::pixelsToTwips(outer.height(), this))) {
        applyLayout();
    }
}

void MainWindow::showClock()
{
    const QLocale locale = QLocale::system();
    m_panel2->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    // The user's time format, without the time zone that its long form may carry.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't').replace(u"  "_s, u" "_s);
    m_panel3->setText(locale.toString(QTime::currentTime(), timeFormat.trimmed()));
}

void MainWindow::openFileFromDialog()
{
    const QString path =
        Ui::prompter().openFileName(this, u"Velmora"_s, u"HTMLファイル(*.htm,*.html) (*.htm*)"_s);
    if (path.isEmpty()) {
        return;
    }
    openFile(path);
}

bool MainWindow::openFile(const QString &path)
{
    QString reason;
    if (!m_document.load(path, &reason)) {
        Ui::prompter().tell(this, u"ファイルを開けませんでした。\n%1\n%2"_s.arg(path, reason));
        return false;
    }
    m_file->setText(path);
    m_html->setText(m_document.html.text());
    setStatus(u"[リンクチェック開始]ボタンを押し、リンク切れチェックをしてください。"_s);
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_run->cancelSilently();
    m_inet->Cancel();
    event->accept();
    m_endProcess();
}

void MainWindow::setMenusEnabled(bool enabled)
{
    for (QMenu *menu : std::as_const(m_menus)) {
        menu->menuAction()->setEnabled(enabled);
        // A disabled menu does not stop the shortcuts of its items, so they go off one by one.
        for (QAction *action : menu->actions()) {
            action->setEnabled(enabled);
        }
    }
}

bool MainWindow::confirm(const QString &question)
{
    return Ui::prompter().ask(this, question) == Ui::Answer::Yes;
}

void MainWindow::tell(const QString &message)
{
    Ui::prompter().tell(this, message);
}

void MainWindow::playCue(Engine::RunCue cue)
{
    m_cuePlayer->play(Settings::programState().sounds[settingsCue(cue)]);
}

void MainWindow::enterBusyState()
{
    m_command1->setEnabled(false);
    m_command6->setEnabled(false);
    m_file->setEnabled(false);
    m_command4->setEnabled(true);
    setMenusEnabled(false);
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
}

void MainWindow::enterIdleState()
{
    m_command1->setEnabled(true);
    m_command6->setEnabled(true);
    m_file->setEnabled(true);
    m_command4->setEnabled(false);
    setMenusEnabled(true);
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
    m_html->setEnabled(enabled);
}

void MainWindow::setFileViewVisible(bool visible)
{
    m_html->setVisible(visible);
    m_label1->setVisible(!visible);
    m_label2->setVisible(!visible);
}

void MainWindow::setTextlink(const QString &text)
{
    m_textlink->setText(text);
}

void MainWindow::selectInTextlink(qsizetype start, qsizetype length)
{
    m_textlink->setSelection(int(start), int(length));
}

void MainWindow::setStatus(const QString &message)
{
    m_panel1->setMessage(message);
}

void MainWindow::setProgressMaximum(qint64 maximum)
{
    m_progress->setMaximum(int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
}

void MainWindow::setProgressValue(qint64 value)
{
    m_progress->setValue(int(std::min<qint64>(value, std::numeric_limits<int>::max())));
}

void MainWindow::appendDeadRow(const QString &tag)
{
    m_list->append(tag);
}

void MainWindow::showDeadList()
{
    m_list->show();
}

QString MainWindow::pathBoxText()
{
    return m_file->text();
}

void MainWindow::documentReloaded()
{
    m_html->setText(m_document.html.text());
}

} // namespace Velmora::App
