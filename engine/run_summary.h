#pragma once

#include "engine/anchor_report.h"

#include <array>

namespace Velmora::Engine {

// What one check run found, counted from its anchor reports as they come: every anchor is
// either examined or not examined for one cause. An anchor start without a ">" is no anchor
// and is not counted, so a complete run finds as many anchors as its counting pass.
struct RunSummary {
    qint64 anchors = 0;
    qint64 examined = 0;
    qint64 dead = 0;

    qint64 notExamined() const { return anchors - examined; }
    qint64 notExamined(SkipCause cause) const;
    void count(const AnchorReport &report);

private:
    std::array<qint64, SkipCauseCount> m_skipped{}; // SkipCause::Https first
};

// The causes the summary counts, in the order it names them.
inline constexpr std::array<SkipCause, SkipCauseCount> CountedSkipCauses = {
    SkipCause::Https, SkipCause::OtherScheme, SkipCause::Relative,
    SkipCause::Gif,   SkipCause::NoAddress,   SkipCause::Excluded,
};

} // namespace Velmora::Engine
