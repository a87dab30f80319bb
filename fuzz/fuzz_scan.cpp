// The two scanning passes and the look-ahead cursor over any file: they agree on every anchor,
// and every tag and URL they cut has the shape the scanner promises.

#include "engine/anchor_scan.h"
#include "engine/file_text.h"
#include "engine/text_buffer.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;

namespace {

bool sameStep(const ProbeStep &a, const ProbeStep &b)
{
    return a.tag == b.tag && a.analysis.outcome == b.analysis.outcome &&
           a.analysis.url == b.analysis.url && a.analysis.httpPosition == b.analysis.httpPosition &&
           a.analysis.urlStart == b.analysis.urlStart &&
           a.analysis.urlLength == b.analysis.urlLength;
}

void checkTag(const ProbeStep &step)
{
    const TagAnalysis &analysis = step.analysis;
    if (analysis.outcome == TagAnalysis::Outcome::NoTagEnd) {
        FUZZ_CHECK(step.tag.isEmpty() && analysis.url.isEmpty());
        return;
    }
    const QString &tag = step.tag;
    FUZZ_CHECK(tag.startsWith(u"<a href="_s, Qt::CaseInsensitive));
    FUZZ_CHECK(tag.endsWith(u'>') && tag.indexOf(u'>') == tag.size() - 1);

    const qsizetype http = tag.indexOf(u"http://"_s);
    FUZZ_CHECK(analysis.httpPosition == http + 1);
    if (http < 0) {
        FUZZ_CHECK(analysis.outcome == TagAnalysis::Outcome::NoHttp && analysis.url.isEmpty());
        return;
    }
    const QString &url = analysis.url;
    FUZZ_CHECK(url.startsWith(u"http://"_s));
    FUZZ_CHECK(analysis.urlStart == http && url == tag.sliced(http, analysis.urlLength));
    const qsizetype quote = tag.indexOf(u'"', http);
    if (quote >= 0) {
        FUZZ_CHECK(analysis.urlLength == quote - http);
    } else {
        const bool ends = std::any_of(
            url.begin(), url.end(), [](QChar c) { return c == u'>' || c == u'\'' || c.isSpace(); });
        FUZZ_CHECK(!ends);
    }
    const bool gif = url.endsWith(u".gif"_s, Qt::CaseSensitive);
    FUZZ_CHECK(analysis.outcome == (gif ? TagAnalysis::Outcome::Gif : TagAnalysis::Outcome::Probe));
}

// The counting pass as written out: delete the first anchor start, then everything through the
// next ">", again and again from the front. Quadratic, so only for small texts.
QString naiveCountingRest(QString text, qint64 &count)
{
    count = 0;
    for (;;) {
        const qsizetype start = text.indexOf(u"<a href="_s, 0, Qt::CaseInsensitive);
        if (start < 0) {
            return text;
        }
        text.remove(start, 8);
        const qsizetype tagEnd = text.indexOf(u'>', start);
        if (tagEnd >= 0) {
            text.remove(0, tagEnd + 1);
            ++count;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = FileText::decode(bytes).text;

    TextBuffer hlinksu;
    hlinksu.setText(text);
    const qint64 count = countAnchors(hlinksu);
    if (text.size() <= 4096) {
        qint64 naiveCount = 0;
        FUZZ_CHECK(hlinksu.text() == naiveCountingRest(text, naiveCount));
        FUZZ_CHECK(count == naiveCount);
    }

    TextBuffer html;
    html.setText(text);
    AnchorCursor cursor(text);
    qint64 tags = 0;
    ProbeStep step;
    ProbeStep ahead;
    for (;;) {
        const bool more = probeStep(html, step);
        FUZZ_CHECK(cursor.next(ahead) == more);
        if (!more) {
            break;
        }
        checkTag(step);
        FUZZ_CHECK(sameStep(step, ahead));
        FUZZ_CHECK(html.selStart() == 0);
        if (step.tag.isEmpty()) {
            // Only the anchor start goes, so the scan moves on.
            FUZZ_CHECK(html.selText().compare(u"<a href="_s, Qt::CaseInsensitive) == 0);
        } else {
            ++tags;
            FUZZ_CHECK(html.selText() == step.tag);
        }
        endIteration(html);
        // Every deletion of the pass is at the front: the buffer is always a tail of the text.
        FUZZ_CHECK(html.view() == QStringView(text).last(html.length()));
    }
    FUZZ_CHECK(tags == count);
    FUZZ_CHECK(!html.view().contains(u"<a href="_s, Qt::CaseInsensitive));
    FUZZ_CHECK(!cursor.next(ahead));
    return 0;
}
