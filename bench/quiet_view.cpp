/*
 * Answers each question of a check run with yes and keeps its messages, dead rows and progress as
 * plain values that a benchmark can read afterwards.
 */
#include "bench/quiet_view.h"

namespace Velmora::Bench {

bool QuietView::confirm(const QString &)
{
    return true;
}

void QuietView::tell(const QString &message)
{
    messages.append(message);
}

void QuietView::playCue(Engine::RunCue) {}
void QuietView::enterBusyState() {}
void QuietView::enterIdleState() {}
void QuietView::setNormalPointer() {}
void QuietView::setFileViewEnabled(bool) {}
void QuietView::setFileViewVisible(bool) {}
void QuietView::setTextlink(const QString &) {}
void QuietView::selectInTextlink(qsizetype, qsizetype) {}
void QuietView::setStatus(const QString &) {}
void QuietView::setProgressMaximum(qint64) {}

void QuietView::setProgressValue(qint64 value)
{
    // A value of 0 sets lastProgress but is no step: 0, 1, 2, 0 leave progressSteps at 2.
    if (value > 0) {
        ++progressSteps;
    }
    lastProgress = value;
}

void QuietView::appendDeadRow(const QString &)
{
    ++deadRows;
}

void QuietView::showDeadList() {}

QString QuietView::pathBoxText()
{
    return m_path;
}

void QuietView::documentReloaded() {}

} // namespace Velmora::Bench
