/*
 * Sorts each anchor report into examined, with dead ones counted among them, or not examined,
 * tallied by cause.
 */
#include "engine/run_summary.h"

namespace Velmora::Engine {
namespace {

int indexOf(SkipCause cause)
{
    return int(cause) - int(SkipCause::Https);
}

} // namespace

qint64 RunSummary::notExamined(SkipCause cause) const
{
    const int index = indexOf(cause);
    return index >= 0 && index < SkipCauseCount ? m_skipped[size_t(index)] : 0;
}

void RunSummary::count(const AnchorReport &report)
{
    if (report.cause == SkipCause::Unfinished) {
        return;
    }
    ++anchors;
    if (report.probed) {
        ++examined;
        dead += report.dead ? 1 : 0;
        return;
    }
    // A cause outside the counted range still raises anchors, so only notExamined() without a
    // cause includes it.
    const int index = indexOf(report.cause);
    if (index >= 0 && index < SkipCauseCount) {
        ++m_skipped[size_t(index)];
    }
}

} // namespace Velmora::Engine
