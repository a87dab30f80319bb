#include "report/broken_link_list.h"

#include "report/broken_link_window.h"
#include "report/cleaned_copy_save.h"
#include "report/run_summary_text.h"
#include "ui/failure_reason.h"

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

void BrokenLinkList::save()
{
    QPointer<BrokenLinkWindow> window = m_window;
    if (window && saveCleanedCopyFromList(*window, m_document) && window == m_window) {
        reset();
    }
}

} // namespace Velmora::Report
