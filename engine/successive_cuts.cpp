#include "engine/successive_cuts.h"

#include <algorithm>
#include <limits>

namespace Velmora::Engine {
namespace {

constexpr qsizetype NoStart = std::numeric_limits<qsizetype>::max();

// "<" up to its only ">": every occurrence of such a needle ends at the first ">" after its
// start, so the text's windows from each "<" to the next ">" are all it can be.
bool isTag(QStringView needle)
{
    return needle.size() >= 2 && needle.front() == u'<' &&
           needle.indexOf(u'>') == needle.size() - 1;
}

// A hash under which texts that differ only in letter case meet: every code point folded as the
// case-insensitive comparison folds it.
quint64 foldedHash(QStringView text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            c = (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            c = QChar::toCaseFolded(QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode()));
            ++i;
        } else {
            c = QChar::toCaseFolded(c);
        }
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

SuccessiveCuts::SuccessiveCuts(const QString &text, const QStringList &needles)
    : m_text(text)
    , m_needles(needles)
{
    QHash<QString, qsizetype> byFoldedText;
    for (const QString &needle : needles) {
        if (needle.isEmpty()) {
            m_needleOf.append(-1);
            continue;
        }
        const QString folded = needle.toCaseFolded();
        auto known = byFoldedText.constFind(folded);
        if (known == byFoldedText.cend()) {
            known = byFoldedText.insert(folded, m_distinct.size());
            Needle distinct;
            distinct.text = needle;
            m_distinct.append(std::move(distinct));
            m_allTags = m_allTags && isTag(needle);
        }
        m_needleOf.append(*known);
    }
    if (!m_allTags) {
        m_plain.setText(text);
        return;
    }
    for (qsizetype i = 0; i < m_distinct.size(); ++i) {
        m_byHash.insert(foldedHash(m_distinct[i].text), i);
        m_longestTag = std::max(m_longestTag, m_distinct[i].text.size());
    }
    m_tagLength.assign(m_longestTag + 1, false);
    for (const Needle &needle : std::as_const(m_distinct)) {
        m_tagLength[needle.text.size()] = true;
    }
    findTagStarts();
}

bool SuccessiveCuts::cutNext(qsizetype count)
{
    for (; count > 0 && m_next < m_needles.size(); --count, ++m_next) {
        const qsizetype which = m_needleOf[m_next];
        const QString &listed = m_needles[m_next];
        if (which < 0) {
            continue;
        }
        if (m_allTags) {
            cutFirst(m_distinct[which], listed);
        } else if (m_plain.find(listed, 0) >= 0) {
            // A search without a match keeps the old selection: only a match is deleted.
            m_plain.deleteSelection();
        }
    }
    return !isDone();
}

void SuccessiveCuts::findTagStarts()
{
    const QStringView text(m_text);
    qsizetype end = -1; // the first ">" at or after the start at hand
    for (qsizetype start = findCharacter(text, u'<'); start >= 0;
         start = findCharacter(text, u'<', start + 1)) {
        if (end < start) {
            end = findCharacter(text, u'>', start);
            if (end < 0) {
                return;
            }
        }
        const qsizetype length = end + 1 - start;
        if (length <= m_longestTag && m_tagLength[length]) {
            addStart(start, text.sliced(start, length), false);
        }
    }
}

void SuccessiveCuts::addStart(qsizetype start, QStringView window, bool acrossCut)
{
    const quint64 hash = foldedHash(window);
    for (auto it = m_byHash.constFind(hash); it != m_byHash.cend() && it.key() == hash; ++it) {
        Needle &needle = m_distinct[it.value()];
        if (needle.text.size() != window.size()) {
            continue;
        }
        if (acrossCut) {
            needle.startsAcrossCuts.push(start);
        } else {
            needle.starts.append(start);
        }
    }
}

void SuccessiveCuts::cutFirst(Needle &needle, const QString &listed)
{
    // Every place the needle occurs in the text as it stands is among its starts, so the first
    // start that still holds it is its first occurrence. A start that does not is dropped: should
    // later cuts make it hold the needle after all, the seam they leave finds it again.
    for (;;) {
        const qsizetype inText =
            needle.nextStart < needle.starts.size() ? needle.starts[needle.nextStart] : NoStart;
        const qsizetype acrossCut =
            needle.startsAcrossCuts.empty() ? NoStart : needle.startsAcrossCuts.top();
        const qsizetype start = std::min(inText, acrossCut);
        if (start == NoStart) {
            return;
        }
        if (inText <= acrossCut) {
            ++needle.nextStart;
        } else {
            needle.startsAcrossCuts.pop();
        }
        if (occursAt(start, listed)) {
            cutAt(start, listed.size());
            return;
        }
    }
}

bool SuccessiveCuts::occursAt(qsizetype start, const QString &needle) const
{
    const std::optional<TextRange> cut = m_removals.rangeAtOrAfter(start);
    if (cut && cut->start <= start) {
        return false;
    }
    if (!cut || cut->start >= start + needle.size()) {
        // Nothing is cut inside: the window stands in the text as it was.
        return start + needle.size() <= m_text.size() &&
               findIgnoringCase(QStringView(m_text).sliced(start, needle.size()), needle) == 0;
    }
    const QString window = leftText(start, needle.size());
    return window.size() == needle.size() && findIgnoringCase(window, needle) == 0;
}

void SuccessiveCuts::cutAt(qsizetype start, qsizetype length)
{
    m_removals.recordDeletion(m_removals.currentPosition(start), length);
    const qsizetype lastBefore = lastLeftBefore(start);
    const qsizetype firstAfter = firstLeftFrom(start);
    if (lastBefore >= 0 && firstAfter < m_text.size()) {
        findTagsAcrossSeam(lastBefore, firstAfter);
    }
}

// How many characters after the seam lead up to the first ">" and take it in, or 0 when no tag
// could reach that far.
qsizetype SuccessiveCuts::firstGreaterThanAfter(qsizetype firstAfter) const
{
    const qsizetype budget = m_longestTag - 1; // a tag across the seam has a character before it
    qsizetype counted = 0;
    for (qsizetype at = firstAfter; counted < budget && at < m_text.size();) {
        const std::optional<TextRange> cut = m_removals.rangeAtOrAfter(at);
        if (cut && cut->start <= at) {
            at = cut->end();
            continue;
        }
        const qsizetype stretchEnd =
            std::min(cut ? cut->start : m_text.size(), at + budget - counted);
        const qsizetype found = findCharacter(QStringView(m_text).first(stretchEnd), u'>', at);
        if (found >= 0) {
            return counted + found - at + 1;
        }
        counted += stretchEnd - at;
        at = stretchEnd;
    }
    return 0;
}

void SuccessiveCuts::findTagsAcrossSeam(qsizetype lastBefore, qsizetype firstAfter)
{
    // A tag that now runs across the seam starts at a "<" before it with no ">" between, and
    // ends at the first ">" after it.
    const qsizetype afterSeam = firstGreaterThanAfter(firstAfter);
    if (afterSeam == 0) {
        return;
    }
    qsizetype beforeSeam = 0;
    for (qsizetype at = lastBefore; at >= 0 && beforeSeam + afterSeam < m_longestTag;) {
        const std::optional<TextRange> cut = m_removals.rangeBefore(at + 1);
        if (cut && cut->end() > at) {
            at = cut->start - 1;
            continue;
        }
        const qsizetype stretchStart =
            std::max(cut ? cut->end() : 0, at + 1 - (m_longestTag - afterSeam - beforeSeam));
        for (; at >= stretchStart; --at) {
            const QChar c = m_text[at];
            ++beforeSeam;
            if (c == u'>') {
                return;
            }
            const qsizetype length = beforeSeam + afterSeam;
            if (c == u'<' && m_tagLength[length]) {
                addStart(at, leftText(at, length), true);
            }
        }
    }
}

qsizetype SuccessiveCuts::firstLeftFrom(qsizetype position) const
{
    const std::optional<TextRange> cut = m_removals.rangeAtOrAfter(position);
    // Cut ranges never touch, so the character after one is still there.
    return cut && cut->start <= position ? cut->end() : position;
}

qsizetype SuccessiveCuts::lastLeftBefore(qsizetype position) const
{
    const std::optional<TextRange> cut = m_removals.rangeBefore(position);
    return cut && cut->end() >= position ? cut->start - 1 : position - 1;
}

QString SuccessiveCuts::leftText(qsizetype from, qsizetype length) const
{
    QString text;
    text.reserve(length);
    for (qsizetype at = from; text.size() < length && at < m_text.size();) {
        const std::optional<TextRange> cut = m_removals.rangeAtOrAfter(at);
        if (cut && cut->start <= at) {
            at = cut->end();
            continue;
        }
        const qsizetype stretchEnd = cut ? cut->start : m_text.size();
        const qsizetype taken = std::min(stretchEnd - at, length - text.size());
        text.append(QStringView(m_text).sliced(at, taken));
        at += taken;
    }
    return text;
}

} // namespace Velmora::Engine
