#pragma once

#include "engine/check_scope.h"

#include <QString>

namespace Velmora::Engine {

// How one anchor was judged, for reports outside the window.
struct AnchorReport {
    QString tag;
    QString url; // empty when the anchor was skipped before a URL was cut
    bool probed = false;
    bool dead = false;
    QString reason; // "alive", "empty", "phrase N", "HTTP 404", "skipped: no http://", ...
    SkipCause cause = SkipCause::None; // why it was not examined

    qsizetype tagPosition = 0; // 0-based position of the tag's "<" in the checked text
    int httpStatus = 0;        // of the last answer to the fetch; 0 when none came
};

} // namespace Velmora::Engine
