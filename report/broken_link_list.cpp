#include "report/broken_link_list.h"

#include "report/broken_link_window.h"
#include "report/cleaned_copy_save.h"
#include "report/run_summary_text.h"
#include "ui/failure_reason.h"
#include "ui/fixed_dialog.h"

namespace Velmora::Report {

BrokenLinkList::BrokenLinkList(Engine::HtmlDocument &document, QWidget *mainWindow)
    : QObject(mainWindow)
    , m_document(document)
    , m_mainWindow(mainWindow)
{}

BrokenLinkList::~BrokenLinkList()
{
    delete m_window;
}

BrokenLinkWindow *BrokenLinkList::ensureWindow()
{
    if (m_window) {
        return m_window;
    }
    auto *window = new BrokenLinkWindow(m_mainWindow);
    connect(window, &BrokenLinkWindow::saveRequested, this, &BrokenLinkList::save);
    connect(window, &BrokenLinkWindow::declineRequested, this, &BrokenLinkList::reset);
    connect(window, &BrokenLinkWindow::closed, this, [this, window] {
        if (m_window == window) {
            m_window = nullptr;
        }
    });
    m_window = window;
    return window;
}

void BrokenLinkList::prepare()
{
    BrokenLinkWindow *window = ensureWindow();
    window->show();
    window->hide();
}

void BrokenLinkList::append(const QString &tag, const QString &reason)
{
    BrokenLinkWindow *window = ensureWindow();
    window->AddItem(tag);
    if (!reason.isEmpty()) {
        window->setRowTip(window->Rows() - 1, Ui::withJapaneseReasons(reasonText(reason)));
    }
}

void BrokenLinkList::show(const Engine::RunSummary &summary)
{
    ensureWindow()->setSummary(summaryText(summary));
    show();
}

void BrokenLinkList::show()
{
    BrokenLinkWindow *window = ensureWindow();
    // The summary may have made the window taller than where it was placed when prepared.
    Ui::keepOnScreen(window);
    window->show();
    window->raise();
    // Activation gives the focus to the control that had it last, at first to "保存する".
    window->activateWindow();
}

void BrokenLinkList::reset()
{
    discard();
    prepare();
}

void BrokenLinkList::discard()
{
    if (!m_window) {
        return;
    }
    // The reset may come from one of the window's own buttons, so the window goes once that
    // click is over; from now on it is out of reach.
    BrokenLinkWindow *old = m_window;
    m_window = nullptr;
    old->disconnect(this);
    old->hide();
    old->deleteLater();
}

void BrokenLinkList::documentReloaded()
{
    if (m_save) {
        m_save->documentReloaded();
    }
}

void BrokenLinkList::save()
{
    if (!m_window || m_save) {
        return;
    }
    auto *save = new CleanedCopySave(*m_window, m_document, this);
    if (!save->start()) {
        delete save;
        return;
    }
    m_save = save;
    connect(save, &CleanedCopySave::finished, this,
            [this, save, window = m_window, savedRows = m_window->Rows()](bool written) {
                m_save = nullptr;
                save->deleteLater();
                saveEnded(window, savedRows, written);
            });
}

void BrokenLinkList::saveEnded(const QPointer<BrokenLinkWindow> &window, int savedRows,
                               bool written)
{
    // The window's close box waits for the save; only a reset from outside discards it sooner.
    if (written && window && window == m_window) {
        // Entries that a run appended during the save come after the reset, as they would
        // have come after a save made at once.
        const QStringList later = window->entries(savedRows);
        reset();
        for (const QString &tag : later) {
            append(tag);
        }
    }
    Q_EMIT saveFinished(written);
}

} // namespace Velmora::Report
