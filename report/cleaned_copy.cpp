#include "report/cleaned_copy.h"

#include "engine/successive_cuts.h"
#include "engine/text_buffer.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {

QString withHtmlExtension(const QString &chosenPath)
{
    return chosenPath.contains(u".htm"_s, Qt::CaseSensitive) ? chosenPath : chosenPath + u".html"_s;
}

void cutListedTags(Engine::TextBuffer &hmirror, const QStringList &rows)
{
    Engine::SuccessiveCuts cuts(hmirror.text(), rows);
    cuts.cutNext(rows.size());
    hmirror.removeRanges(cuts.removals().removedRanges());
}

} // namespace Velmora::Report
