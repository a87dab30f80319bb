#include "report/cleaned_copy.h"

#include "engine/text_buffer.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {

QString withHtmlExtension(const QString &chosenPath)
{
    return chosenPath.contains(u".htm"_s, Qt::CaseSensitive) ? chosenPath : chosenPath + u".html"_s;
}

void cutListedTags(Engine::TextBuffer &hmirror, const QStringList &rows)
{
    // Each search covers the whole text. A search without a match keeps the old selection, so
    // only a match is deleted, never whatever was selected before.
    for (const QString &row : rows) {
        if (row.isEmpty()) {
            continue;
        }
        if (hmirror.find(row, 0) >= 0) {
            hmirror.deleteSelection();
        }
    }
}

} // namespace Velmora::Report
