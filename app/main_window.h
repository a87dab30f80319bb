#pragma once

#include "app/main_layout.h"
#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Velmora::Report {
class BrokenLinkList;
}
namespace Velmora::Settings {
class SoundPlayer;
}

namespace Velmora::App {

class StatusPanel;
class TextView;

// The main window `Form1`: the path box and its buttons, the file view, the line with the anchor
// under test, the progress bar with the abort button, the status bar with the clock, and the
// menus. It owns the document buffers, the fetch component `Inet` and the cue player, and hosts
// the check run.
class MainWindow final : public QMainWindow, private Engine::CheckRunView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens a file through the open dialog (`Command1`, menu item `open`).
    void openFileFromDialog();
    // Opens the file at `path` as the dialog would after choosing it; false when it cannot be
    // read, which has been told to the user.
    bool openFile(const QString &path);

    Engine::HtmlDocument &document() { return m_document; }
    Engine::WebFetch &inet() { return *m_inet; }
    Engine::CheckRun &checkRun() { return *m_run; }
    Report::BrokenLinkList &brokenLinkList() { return *m_list; }
    const MainLayout &currentLayout() const { return m_layout; }

    // What ends the process once the window has closed; tests replace it.
    void setProcessEnd(std::function<void()> endProcess) { m_endProcess = std::move(endProcess); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createStatusBar();
    void openHelpPage();
    void startCheck();
    void runLoadStep();
    void applyLayout();
    void showClock();
    void setMenusEnabled(bool enabled);
    QAction *addMenuAction(QMenu *menu, const QString &name, const QString &caption,
                           const QKeySequence &shortcut);

    // The check run's view of this window.
    bool confirm(const QString &question) override;
    void tell(const QString &message) override;
    void playCue(Engine::RunCue cue) override;
    void enterBusyState() override;
    void enterIdleState() override;
    void setNormalPointer() override;
    void setFileViewEnabled(bool enabled) override;
    void setFileViewVisible(bool visible) override;
    void setTextlink(const QString &text) override;
    void selectInTextlink(qsizetype start, qsizetype length) override;
    void setStatus(const QString &message) override;
    void setProgressMaximum(qint64 maximum) override;
    void setProgressValue(qint64 value) override;
    void appendDeadRow(const QString &tag) override;
    void showDeadList() override;
    QString pathBoxText() override;
    void documentReloaded() override;

    Engine::HtmlDocument m_document;
    Engine::WebFetch *m_inet = nullptr;
    std::unique_ptr<Engine::CheckRun> m_run;
    std::unique_ptr<Report::BrokenLinkList> m_list;
    std::unique_ptr<Settings::SoundPlayer> m_cuePlayer;
    MainLayout m_layout;
    bool m_waitCursor = false;
    bool m_placed = false;
    std::function<void()> m_endProcess;

    QLineEdit *m_file = nullptr;
    QPushButton *m_command1 = nullptr;
    QPushButton *m_command6 = nullptr;
    TextView *m_html = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLineEdit *m_textlink = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_command4 = nullptr;
    StatusPanel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
    QLabel *m_panel3 = nullptr;
    QTimer *m_timer2 = nullptr;
    QList<QMenu *> m_menus;
    QAction *m_opoint = nullptr;
};

} // namespace Velmora::App
