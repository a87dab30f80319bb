#pragma once

#include "engine/removal_map.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::Engine {
struct FileText;
class TextBuffer;
} // namespace Velmora::Engine

namespace Velmora::Report {

// The name the cleaned copy is written under: ".html" is appended when the chosen path does not
// contain ".htm" anywhere, letter case respected, folders included.
QString withHtmlExtension(const QString &chosenPath);

// Cuts the first occurrence of every listed tag out of `hmirror`, in list order, letter case
// ignored, occurrences across earlier cuts included. Blank rows are skipped; a row that does not
// occur removes nothing. Any number of rows can be walked, in about linear time (the work itself
// is Engine::SuccessiveCuts, which a window can also run off its thread or in slices).
void cutListedTags(Engine::TextBuffer &hmirror, const QStringList &rows);

// The same save apart from any window and without changing anything, for a window that runs it
// on another thread: where the rows cut the text of `hmirror` (hmirror.removeRanges(cuts) makes
// them), and the bytes of the copy then written.
struct CleanedCopy {
    QList<Engine::TextRange> cuts; // ranges of hmirror's text as it stands
    QByteArray bytes;
};
CleanedCopy cleanedCopy(const Engine::FileText &file, const Engine::TextBuffer &hmirror,
                        const QStringList &rows);

} // namespace Velmora::Report
