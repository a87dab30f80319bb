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

// Needles whose case-insensitive matches are exactly their ASCII case variants: ASCII only,
// starting with a character that has no case, and free of 'k' and 's', which also match
// the Kelvin sign and the long s.
bool hasAsciiFastPath(QStringView needle)
{
    if (needle.isEmpty() || isAsciiLetter(needle.front().unicode())) {
        return false;
    }
    return std::all_of(needle.begin(), needle.end(), [](QChar c) {
        const char16_t u = asciiLower(c.unicode());
        return u < 0x80 && u != u'k' && u != u's';
    });
}

// The next `c` in text[from, end), or -1; eight characters at a time where the processor can.
qsizetype findUnit(const char16_t *text, qsizetype from, qsizetype end, char16_t c)
{
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; at + 8 <= end; at += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted));
        if (mask != 0) {
            return at + (__builtin_ctz(unsigned(mask)) >> 1);
        }
    }
#endif
    for (; at < end; ++at) {
        if (text[at] == c) {
            return at;
        }
    }
    return -1;
}

// For short needles that start with a character without case: jump from one occurrence of the
// first character to the next and compare the rest in place, with no call per candidate.
qsizetype findAscii(QStringView haystack, QStringView needle, qsizetype from)
{
    const char16_t *text = haystack.utf16();
    const char16_t first = needle.front().unicode();
    const qsizetype length = needle.size();
    const qsizetype last = haystack.size() - length;
    for (qsizetype at = findUnit(text, from, last + 1, first); at >= 0;
         at = findUnit(text, at + 1, last + 1, first)) {
        qsizetype i = 1;
        while (i < length && asciiLower(text[at + i]) == asciiLower(needle[i].unicode())) {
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
    if (hasAsciiFastPath(needle)) {
        return findAscii(haystack, needle, from);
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
