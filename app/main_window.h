#pragma once

#include "app/main_layout.h"
#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"

#include <QMainWindow>
#include <QMargins>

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
    Engine::WebFetch &inet() { return *m_webFetch; }
    Engine::CheckRun &checkRun() { return *m_run; }
    Report::BrokenLinkList &brokenLinkList() { return *m_list; }
    const MainLayout &currentLayout() const { return m_layout; }

    // What ends the process once the window has closed; tests replace it.
    void setProcessEnd(std::function<void()> endProcess) { m_endProcess = std::move(endProcess); }
    // What the window manager's frame adds around the window, as far as it is known; tests
    // replace it to simulate a frame.
    void setFrameMargins(std::function<QMargins()> frameMargins)
    {
        m_frameMargins = std::move(frameMargins);
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createStatusBar();
    void openHelpPage();
    void tellOfUnreadableCharacters();
    void startCheck();
    void runLoadStep();
    void followOuterSize();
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
    void appendDeadRow(const QString &tag, const QString &reason) override;
    void showDeadList() override;
    QString pathBoxText() override;
    void documentReloaded() override;

    Engine::HtmlDocument m_document;
    Engine::WebFetch *m_webFetch = nullptr; // Inet
    std::unique_ptr<Engine::CheckRun> m_run;
    std::unique_ptr<Report::BrokenLinkList> m_list;
    std::unique_ptr<Settings::SoundPlayer> m_cuePlayer; // MMControl1
    MainLayout m_layout;
    bool m_waitCursor = false;
    bool m_placed = false;
    std::function<void()> m_endProcess;
    std::function<QMargins()> m_frameMargins;

    QLineEdit *m_pathBox = nullptr;           // file
    QPushButton *m_openButton = nullptr;      // Command1
    QPushButton *m_startButton = nullptr;     // Command6
    TextView *m_fileView = nullptr;           // html
    QLabel *m_runningLabel = nullptr;         // Label1, "調査中" while the file view is hidden
    QLabel *m_runningNotice = nullptr;        // Label2, the warning shown with it
    QLineEdit *m_anchorBox = nullptr;         // textlink, the anchor under test
    QProgressBar *m_progressBar = nullptr;    // Progress
    QPushButton *m_abortButton = nullptr;     // Command4
    StatusPanel *m_messagePanel = nullptr;    // Panel1
    QLabel *m_datePanel = nullptr;            // Panel2
    QLabel *m_timePanel = nullptr;            // Panel3
    QTimer *m_clockTimer = nullptr;           // Timer2
    QList<QMenu *> m_menus;                   // fi, li, se, he
    QAction *m_tipsAtStartupAction = nullptr; // opoint
};

} // namespace Velmora::App
