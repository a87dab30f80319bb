#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::Engine {
class TextBuffer;
}

namespace Velmora::Report {

// The name the cleaned copy is written under: ".html" is appended when the chosen path does not
// contain ".htm" anywhere, letter case respected, folders included.
QString withHtmlExtension(const QString &chosenPath);

// Cuts the first occurrence of every listed tag out of `hmirror`, in list order, letter case
// ignored, occurrences across earlier cuts included. Blank rows are skipped; a row that does not
// occur removes nothing. Any number of rows can be walked, in about linear time (the work itself
// is Engine::SuccessiveCuts, which a window can also run off its thread or in slices).
void cutListedTags(Engine::TextBuffer &hmirror, const QStringList &rows);

} // namespace Velmora::Report
