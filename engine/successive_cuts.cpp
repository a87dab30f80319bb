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
    for (qsizetype length = 0; length <= m_longestTag; ++length) {
        if (m_tagLength[length]) {
            m_lengths.push_back(length);
        }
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
    for (qsizetype at = findCharacter(text, u'>'); at >= 0;
         at = findCharacter(text, u'>', at + 1)) {
        m_tagEnds.append(at);
    }
    for (qsizetype start = findCharacter(text, u'<'); start >= 0;
         start = findCharacter(text, u'<', start + 1)) {
        m_tagStarts.append(start);
        const qsizetype end = m_tagEnds.firstAtOrAfter(start);
        const qsizetype length = end + 1 - start;
        if (end >= 0 && length <= m_longestTag && m_tagLength[length]) {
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
    const qsizetype current = m_removals.currentPosition(start);
    const qsizetype last = m_removals.originalPosition(current + length - 1);
    m_removals.recordDeletion(current, length);
    m_tagStarts.removeWithin(start, last);
    m_tagEnds.removeWithin(start, last);
    const qsizetype lastBefore = lastLeftBefore(start);
    const qsizetype firstAfter = firstLeftFrom(start);
    if (lastBefore >= 0 && firstAfter < m_text.size()) {
        findTagsAcrossSeam(lastBefore, firstAfter);
    }
}

void SuccessiveCuts::findTagsAcrossSeam(qsizetype lastBefore, qsizetype firstAfter)
{
    // A tag that now runs across the seam ends at the first ">" after it and starts at a "<"
    // before it with no ">" between.
    const qsizetype end = m_tagEnds.firstAtOrAfter(firstAfter);
    if (end < 0) {
        return;
    }
    const qsizetype endCurrent = m_removals.currentPosition(end);
    if (endCurrent - m_removals.currentPosition(firstAfter) + 1 >= m_longestTag) {
        return;
    }
    const qsizetype fence = m_tagEnds.lastAtOrBefore(lastBefore);
    const auto lengthFrom = [&](qsizetype start) {
        return endCurrent - m_removals.currentPosition(start) + 1;
    };
    qsizetype start = m_tagStarts.lastAtOrBefore(lastBefore);
    for (int looked = 0; start > fence && looked < 64;
         ++looked, start = m_tagStarts.lastAtOrBefore(start - 1)) {
        const qsizetype length = lengthFrom(start);
        if (length > m_longestTag) {
            return;
        }
        if (m_tagLength[length]) {
            addStart(start, leftText(start, length), true);
        }
    }
    if (start <= fence) {
        return;
    }
    // A flood of "<": the rest only where the length of a needle puts its start.
    for (auto length = std::lower_bound(m_lengths.cbegin(), m_lengths.cend(), lengthFrom(start));
         length != m_lengths.cend() && *length <= endCurrent + 1; ++length) {
        const qsizetype position = m_removals.originalPosition(endCurrent + 1 - *length);
        if (position <= fence) {
            return;
        }
        if (m_text[position] == u'<') {
            addStart(position, leftText(position, *length), true);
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
