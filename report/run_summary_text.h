#pragma once

#include "engine/run_summary.h"

#include <QString>

namespace Velmora::Report {

// The summary of a run as the list window shows it, in one or two lines: what was examined and
// found dead, then, when some anchors were not examined, how many and why, e.g.
// "調べたリンク 120 件・リンク切れ 6 件\n調べていないリンク 42 件（https 30 件、相対アドレス 12
// 件）".
QString summaryText(const Engine::RunSummary &summary);

// Why an anchor is dead, in Japanese, from the reason the run gives ("phrase 2",
// "empty (timed out)", "HTTP 404", "no such file" ...): the tooltip of its row. Details that come
// from outside (an error text) are kept as they are.
QString reasonText(const QString &reason);

} // namespace Velmora::Report
