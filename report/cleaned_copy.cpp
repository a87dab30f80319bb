/*
 * Turns the listed tags into ranges of hmirror's text, then cuts them from the buffer or from the
 * file's bytes. Both ways share one computation, so they agree.
 */
#include "report/cleaned_copy.h"

#include "engine/file_text.h"
#include "engine/successive_cuts.h"
#include "engine/text_buffer.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {
namespace {

QList<Engine::TextRange> cleanedCopyCuts(const Engine::TextBuffer &hmirror, const QStringList &rows)
{
    Engine::SuccessiveCuts cuts(hmirror.text(), rows);
    cuts.cutNext(rows.size());
    return cuts.removals().removedRanges();
}

} // namespace

QString withHtmlExtension(const QString &chosenPath)
{
    // "a.htm" stays as it is, while "a.HTM" becomes "a.HTM.html".
    return chosenPath.contains(u".htm"_s, Qt::CaseSensitive) ? chosenPath : chosenPath + u".html"_s;
}

void cutListedTags(Engine::TextBuffer &hmirror, const QStringList &rows)
{
    hmirror.removeRanges(cleanedCopyCuts(hmirror, rows));
}

CleanedCopy cleanedCopy(const Engine::FileText &file, const Engine::TextBuffer &hmirror,
                        const QStringList &rows)
{
    CleanedCopy copy;
    copy.cuts = cleanedCopyCuts(hmirror, rows);
    Engine::RemovalMap removals = hmirror.removals();
    // The cuts count positions in hmirror's present text, so they go on top of its earlier
    // removals before the file's bytes are picked.
    removals.recordDeletions(copy.cuts);
    copy.bytes = file.bytesWithout(removals.removedRanges());
    return copy;
}

} // namespace Velmora::Report
