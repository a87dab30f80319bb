#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace Velmora::Engine {
class HtmlDocument;
struct RunSummary;
} // namespace Velmora::Engine

namespace Velmora::Report {

class BrokenLinkWindow;
class CleanedCopySave;

// The life of the broken-link list window: absent until first used and again after its close
// box, hidden after the main window's load step and after every answer, shown at the finish of
// a check run. The list lives exactly as long as its window.
class BrokenLinkList final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrokenLinkList)

public:
    // `mainWindow` owns this object and is the parent the list window stays above; the window
    // is still a top-level window of its own.
    BrokenLinkList(Engine::HtmlDocument &document, QWidget *mainWindow);
    ~BrokenLinkList() override;

    // The main window's load step: creates the window by showing it and hides it at once.
    void prepare();
    // One dead anchor's tag as a new last row, with why it is dead ("phrase 2", "HTTP 404" ...)
    // as its tooltip when given; creates the window hidden when it is absent.
    void append(const QString &tag, const QString &reason = QString());
    // The finish of a run: creates the window when absent, shows the run's summary under the
    // list, shows the window and gives it the focus.
    void show(const Engine::RunSummary &summary);
    void show();
    // Discards the window with its list and prepares a fresh, hidden one with the header alone.
    void reset();
    // The document's buffers were loaded again (a file opened, a run finished): a save in
    // progress leaves hmirror as loaded.
    void documentReloaded();

    // The window, or nullptr while it is absent.
    BrokenLinkWindow *window() const { return m_window; }

Q_SIGNALS:
    // A save that got past its dialog has ended; after a written copy the list has been reset.
    void saveFinished(bool written);

private:
    BrokenLinkWindow *ensureWindow();
    void discard();
    void save();
    void saveEnded(const QPointer<BrokenLinkWindow> &window, int savedRows, bool written);

    Engine::HtmlDocument &m_document;
    QPointer<QWidget> m_mainWindow;
    QPointer<BrokenLinkWindow> m_window;
    QPointer<CleanedCopySave> m_save; // while a save runs
};

} // namespace Velmora::Report
