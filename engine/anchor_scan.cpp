#include "engine/anchor_scan.h"

#include <QList>

namespace Velmora::Engine {
namespace {

constexpr QStringView HttpPrefix = u"http://";
constexpr QStringView HttpsPrefix = u"https://";
constexpr QStringView GifSuffix = u".gif";

bool endsUnquotedUrl(QChar c)
{
    return c == u'\'' || c == u'>' || c.isSpace();
}

// Deletes every anchor start from `text`, again and again from the front, as the counting pass
// does with anchor starts that have no ">" after them: a deletion can join the text around it
// into a new anchor start, which then goes too. One pass with a stack of kept characters does
// the same in linear time.
QString withoutAnchorStarts(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        kept.append(c);
        if (kept.size() >= AnchorStart.size() &&
            findIgnoringCase(QStringView(kept).last(AnchorStart.size()), AnchorStart) == 0) {
            kept.chop(AnchorStart.size());
        }
    }
    return kept;
}

// The URL from the first exact `prefix` up to the first double quote after it, or where no
// double quote follows, up to the first single quote, white space or ">".
TagAnalysis cutUrl(QStringView tag, QStringView prefix)
{
    TagAnalysis analysis;
    const qsizetype start = findExact(tag, prefix);
    if (start < 0) {
        analysis.outcome = TagAnalysis::Outcome::NoHttp;
        return analysis;
    }
    analysis.httpPosition = start + 1;
    analysis.urlStart = start;
    qsizetype end = findCharacter(tag, u'"', start);
    if (end < 0) {
        end = start + prefix.size();
        while (end < tag.size() && !endsUnquotedUrl(tag[end])) {
            ++end;
        }
    }
    analysis.urlLength = end - start;
    analysis.url = tag.sliced(start, analysis.urlLength).toString();
    analysis.outcome =
        analysis.url.endsWith(GifSuffix) ? TagAnalysis::Outcome::Gif : TagAnalysis::Outcome::Probe;
    return analysis;
}

} // namespace

TagAnalysis analyzeTag(QStringView tag)
{
    return cutUrl(tag, HttpPrefix);
}

TagAnalysis analyzeHttpsTag(QStringView tag)
{
    return cutUrl(tag, HttpsPrefix);
}

QStringView hrefValue(QStringView tag)
{
    if (tag.size() < AnchorStart.size()) {
        return {};
    }
    QStringView rest = tag.sliced(AnchorStart.size());
    if (rest.endsWith(u'>')) {
        rest.chop(1);
    }
    qsizetype end = 0;
    if (!rest.isEmpty() && (rest.front() == u'"' || rest.front() == u'\'')) {
        const QChar quote = rest.front();
        rest = rest.sliced(1);
        end = findCharacter(rest, quote);
    } else {
        while (end < rest.size() && !rest[end].isSpace()) {
            ++end;
        }
    }
    return rest.first(end < 0 ? rest.size() : end).trimmed();
}

qint64 countAnchors(TextBuffer &hlinksu)
{
    qint64 count = 0;
    const QStringView text = hlinksu.view();
    qsizetype consumed = 0; // everything before this has been deleted from the front
    for (;;) {
        const qsizetype start = findIgnoringCase(text, AnchorStart, consumed);
        if (start < 0) {
            break;
        }
        const qsizetype tagEnd = findCharacter(text, u'>', start + AnchorStart.size());
        if (tagEnd < 0) {
            // No ">" follows any more: the remaining anchor starts are deleted without being
            // counted, and the buffer keeps the rest.
            const QString rest = withoutAnchorStarts(text.sliced(consumed));
            hlinksu.setText(rest);
            return count;
        }
        ++count;
        consumed = tagEnd + 1;
    }
    hlinksu.setSelStart(0);
    hlinksu.setSelLength(consumed);
    hlinksu.deleteSelection();
    return count;
}

bool probeStep(TextBuffer &html, ProbeStep &step)
{
    step = {};
    const qsizetype start = html.find(AnchorStart, 0);
    if (start < 0) {
        return false;
    }
    html.setSelStart(0);
    html.setSelLength(start);
    html.deleteSelection();

    const qsizetype tagEnd = html.find(u">", 0);
    if (tagEnd < 0) {
        // Only the anchor start goes at the end of the iteration, and nothing is probed.
        html.setSelStart(0);
        html.setSelLength(AnchorStart.size());
        step.analysis.outcome = TagAnalysis::Outcome::NoTagEnd;
        return true;
    }
    html.setSelStart(0);
    html.setSelLength(tagEnd + 1);
    step.tag = html.selText();
    step.analysis = analyzeTag(step.tag);
    return true;
}

void endIteration(TextBuffer &html)
{
    html.deleteSelection();
}

bool AnchorCursor::next(ProbeStep &step)
{
    step = {};
    const QStringView text(m_text);
    const qsizetype start = findIgnoringCase(text, AnchorStart, m_position);
    if (start < 0) {
        m_position = text.size();
        return false;
    }
    const qsizetype tagEnd = findCharacter(text, u'>', start + AnchorStart.size());
    if (tagEnd < 0) {
        step.analysis.outcome = TagAnalysis::Outcome::NoTagEnd;
        m_position = start + AnchorStart.size();
        return true;
    }
    step.tag = text.sliced(start, tagEnd + 1 - start).toString();
    step.analysis = analyzeTag(step.tag);
    m_position = tagEnd + 1;
    return true;
}

} // namespace Velmora::Engine
