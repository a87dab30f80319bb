#pragma once

#include "engine/anchor_report.h"
#include "engine/file_text.h"
#include "engine/run_summary.h"

#include <QString>

namespace Velmora::Cli {

// The records velmora-check writes. `file` is the path as given, named only when several files
// are checked (a null text otherwise).

// One examined anchor as one JSON line: tag, url (null unless examined), dead, reason, line
// (1-based, of the tag's "<" in the file) and status (of the last HTTP answer, or null).
QString anchorRecord(const Engine::AnchorReport &report, qsizetype line, const QString &file);

// A dead anchor for --verbose: "LINE: TAG  REASON", escaped for the terminal.
QString verboseLine(const Engine::AnchorReport &report, qsizetype line);

// The run's counts as the last JSON line of its file: {"summary": {...}}, with the encoding the
// file was read in (a name --encoding takes) and how many of its byte sequences were unreadable.
QString summaryRecord(const Engine::RunSummary &summary, const Engine::FileText &file,
                      const QString &fileName);

// The same as one line of text: "12 anchors: 2 examined, 1 dead; 10 not examined: 1 https, ...",
// and, only when some were, "; 3 unreadable byte sequences as Shift_JIS".
QString summaryLine(const Engine::RunSummary &summary, const Engine::FileText &file);

} // namespace Velmora::Cli
