#include "engine/text_buffer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Engine {
namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// The one character outside ASCII that Qt's case folding takes to the ASCII letter `lower`: the
// Kelvin sign to 'k' and the long s to 's'; for any other letter the letter itself again.
char16_t foldingStranger(char16_t lower)
{
    return lower == u'k' ? u'\u212A' : lower == u's' ? u'\u017F' : lower;
}

// Characters that no other character matches without regard to case: ASCII other than letters,
// and the Japanese scripts (CJK punctuation, kana, ideographs, half-width forms).
bool isCaseless(char16_t c)
{
    return (c < 0x80 && !isAsciiLetter(c)) || (c >= 0x3000 && c <= 0x30FF) ||
           (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF61 && c <= 0xFF9F);
}

// Needles whose case-insensitive matches are known here exactly: ASCII letters match their two
// cases and their folding stranger, every other character only itself. All the dead-page phrases
// and the anchor start are such needles.
bool hasFoldedFastPath(QStringView needle)
{
    return !needle.isEmpty() && std::all_of(needle.begin(), needle.end(), [](QChar c) {
        return isAsciiLetter(c.unicode()) || isCaseless(c.unicode());
    });
}

bool unitMatches(char16_t text, char16_t needle)
{
    if (!isAsciiLetter(needle)) {
        return text == needle;
    }
    const char16_t lower = asciiLower(needle);
    return asciiLower(text) == lower || text == foldingStranger(lower);
}

// The next of `a`, `b` or `c` in text[from, end), or -1; eight characters at a time where the
// processor can.
qsizetype findAnyOf(const char16_t *text, qsizetype from, qsizetype end, char16_t a, char16_t b,
                    char16_t c)
{
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i wantedA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantedB = _mm_set1_epi16(static_cast<short>(b));
    const __m128i wantedC = _mm_set1_epi16(static_cast<short>(c));
    for (; at + 8 <= end; at += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, wantedA), _mm_cmpeq_epi16(chunk, wantedB)),
            _mm_cmpeq_epi16(chunk, wantedC));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            return at + (__builtin_ctz(unsigned(mask)) >> 1);
        }
    }
#endif
    for (; at < end; ++at) {
        if (text[at] == a || text[at] == b || text[at] == c) {
            return at;
        }
    }
    return -1;
}

qsizetype findUnit(const char16_t *text, qsizetype from, qsizetype end, char16_t c)
{
    return findAnyOf(text, from, end, c, c, c);
}

// Jumps from one occurrence of the needle's first character (in any of its forms) to the next
// and compares the rest in place, with no call per candidate.
qsizetype findFolded(QStringView haystack, QStringView needle, qsizetype from)
{
    const char16_t *text = haystack.utf16();
    const char16_t first = needle.front().unicode();
    const char16_t lower = asciiLower(first);
    const char16_t upper = asciiUpper(first);
    const char16_t stranger = isAsciiLetter(first) ? foldingStranger(lower) : first;
    const qsizetype length = needle.size();
    const qsizetype end = haystack.size() - length + 1;
    for (qsizetype at = findAnyOf(text, from, end, lower, upper, stranger); at >= 0;
         at = findAnyOf(text, at + 1, end, lower, upper, stranger)) {
        qsizetype i = 1;
        while (i < length && unitMatches(text[at + i], needle[i].unicode())) {
            ++i;
        }
        if (i == length) {
            return at;
        }
    }
    return -1;
}

} // namespace

qsizetype findCharacter(QStringView text, QChar c, qsizetype from)
{
    if (from < 0 || from >= text.size()) {
        return -1;
    }
    return findUnit(text.utf16(), from, text.size(), c.unicode());
}

qsizetype findExact(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty()) {
        return from >= 0 && from <= text.size() ? from : -1;
    }
    const QChar first = needle.front();
    for (qsizetype at = findCharacter(text, first, from); at >= 0;
         at = findCharacter(text, first, at + 1)) {
        if (text.sliced(at).startsWith(needle)) {
            return at;
        }
    }
    return -1;
}

qsizetype findIgnoringCase(QStringView haystack, QStringView needle, qsizetype from)
{
    if (from < 0 || from > haystack.size()) {
        return -1;
    }
    if (hasFoldedFastPath(needle)) {
        return needle.size() > haystack.size() - from ? -1 : findFolded(haystack, needle, from);
    }
    return haystack.indexOf(needle, from, Qt::CaseInsensitive);
}

void TextBuffer::setText(const QString &text)
{
    m_data = text;
    m_begin = 0;
    m_selStart = 0;
    m_selLength = 0;
    m_removals.clear();
}

QString TextBuffer::text() const
{
    return m_begin == 0 ? m_data : view().toString();
}

qsizetype TextBuffer::find(QStringView needle, qsizetype start)
{
    const qsizetype at = findIgnoringCase(view(), needle, start);
    if (at >= 0) {
        m_selStart = at;
        m_selLength = needle.size();
    }
    return at;
}

void TextBuffer::setSelStart(qsizetype start)
{
    m_selStart = std::clamp<qsizetype>(start, 0, length());
    m_selLength = 0;
}

void TextBuffer::setSelLength(qsizetype length)
{
    m_selLength = std::clamp<qsizetype>(length, 0, this->length() - m_selStart);
}

QString TextBuffer::selText() const
{
    return selView().toString();
}

void TextBuffer::deleteSelection()
{
    remove(m_selStart, m_selLength);
    m_selLength = 0;
}

void TextBuffer::removeRanges(const QList<TextRange> &ranges)
{
    if (ranges.isEmpty()) {
        return;
    }
    const QStringView current = view();
    QString kept;
    kept.reserve(current.size());
    qsizetype from = 0;
    for (const TextRange &range : ranges) {
        kept.append(current.sliced(from, range.start - from));
        from = range.end();
    }
    kept.append(current.sliced(from));
    if (m_tracksRemovals) {
        m_removals.recordDeletions(ranges);
    }
    m_data = std::move(kept);
    m_begin = 0;
    m_selStart = std::min(m_selStart, length());
    m_selLength = 0;
}

void TextBuffer::remove(qsizetype position, qsizetype count)
{
    if (count <= 0) {
        return;
    }
    if (m_tracksRemovals) {
        m_removals.recordDeletion(position, count);
    }
    if (position == 0) {
        m_begin += count;
        return;
    }
    const qsizetype after = length() - position - count;
    if (position <= after) {
        // Move the few characters before the deletion up to close the gap.
        QChar *data = m_data.data();
        std::memmove(data + m_begin + count, data + m_begin, position * sizeof(QChar));
        m_begin += count;
    } else {
        m_data.remove(m_begin + position, count);
    }
}

} // namespace Velmora::Engine
