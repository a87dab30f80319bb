#include "report/cleaned_copy_save.h"

#include "engine/file_replacement.h"
#include "engine/html_document.h"
#include "report/broken_link_window.h"
#include "report/cleaned_copy.h"
#include "ui/failure_reason.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {
namespace {

QString failureMessage(const QString &path, const QString &reason)
{
    QString message = u"ファイルを保存できませんでした。\n"_s + path;
    if (!reason.isEmpty()) {
        message += u'\n' + Ui::japaneseReason(reason);
    }
    return message;
}

} // namespace

// What the worker thread owns while it runs: copies of the file and of hmirror, which share
// their data with the document's until the cuts are made in the copy, the rows, and what came
// of the write.
struct CleanedCopySave::Work {
    Engine::FileText file;
    Engine::TextBuffer hmirror;
    QStringList rows;
    QString path;
    bool written = false;
    QString reason;

    void run()
    {
        const CleanedCopy copy = cleanedCopy(file, hmirror, rows);
        hmirror.removeRanges(copy.cuts);
        written = Engine::replaceFileContents(path, copy.bytes, &reason);
    }
};

CleanedCopySave::CleanedCopySave(BrokenLinkWindow &window, Engine::HtmlDocument &document,
                                 QObject *parent)
    : QObject(parent)
    , m_window(&window)
    , m_document(document)
{}

CleanedCopySave::~CleanedCopySave()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        QApplication::restoreOverrideCursor();
    }
}

bool CleanedCopySave::start()
{
    // A fresh window's dialog offers no name and starts in the folder of the opened file.
    const QString startPath = m_window->dialogFileName().isEmpty() ? Ui::folderOf(m_document.path())
                                                                   : m_window->dialogFileName();
    const QString chosen =
        Ui::prompter().saveFileName(m_window, u"Velmora"_s, Ui::HtmlFileFilter, startPath);
    // The dialog waits in an event loop of its own; the window may have gone meanwhile.
    if (chosen.isEmpty() || !m_window) {
        return false;
    }
    const QString path = withHtmlExtension(chosen);
    m_window->setDialogFileName(path);

    m_work = std::make_unique<Work>();
    m_work->file = m_document.file();
    m_work->hmirror = m_document.hmirror;
    m_work->rows = m_window->entries();
    m_work->path = path;
    // The walk over the rows has always left the last entry current.
    m_window->setRow(m_window->Rows() - 1);
    m_window->setSaving(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_thread = QThread::create([work = m_work.get()] { work->run(); });
    connect(m_thread, &QThread::finished, this, &CleanedCopySave::applyResult);
    m_thread->start();
    return true;
}

void CleanedCopySave::applyResult()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    QApplication::restoreOverrideCursor();
    // Nothing but a save edits hmirror, so unless it was loaded again the cut copy is what the
    // cuts would make of it.
    if (!m_documentReloaded) {
        m_document.hmirror = std::move(m_work->hmirror);
    }
    if (m_window) {
        m_window->setSaving(false);
    }
    if (!m_work->written) {
        Ui::prompter().tell(m_window, failureMessage(m_work->path, m_work->reason));
    }
    Q_EMIT finished(m_work->written);
}

} // namespace Velmora::Report
