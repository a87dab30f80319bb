#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

namespace Velmora::Engine {
class HtmlDocument;
}

namespace Velmora::Report {

class BrokenLinkWindow;

// One press of "保存する": asks for the target file, then works out the cuts of every listed tag
// and writes the cleaned copy on a worker thread, so that the windows stay live however long
// the list is. The result is applied on the user-interface thread: the cuts are made in hmirror,
// as a save made at once would leave it, unless the buffers were loaded again meanwhile.
class CleanedCopySave final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CleanedCopySave)

public:
    CleanedCopySave(BrokenLinkWindow &window, Engine::HtmlDocument &document,
                    QObject *parent = nullptr);
    // Waits for a cut still running: the copy is either written whole or not at all.
    ~CleanedCopySave() override;

    // Shows the save dialog. False when the user cancelled it: nothing changed and nothing
    // follows. True when the save has started; finished() follows.
    bool start();

    // The document's buffers were loaded again: hmirror keeps what was loaded.
    void documentReloaded() { m_documentReloaded = true; }

Q_SIGNALS:
    // The copy was written, or it was not and the user has been told why (the window keeps its
    // list and the chosen name).
    void finished(bool written);

private:
    struct Work;
    void applyResult();

    QPointer<BrokenLinkWindow> m_window;
    Engine::HtmlDocument &m_document;
    std::unique_ptr<Work> m_work;
    QThread *m_thread = nullptr;
    bool m_documentReloaded = false;
};

} // namespace Velmora::Report
