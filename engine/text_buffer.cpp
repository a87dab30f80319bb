#include "engine/text_buffer.h"

#include <algorithm>
#include <cstring>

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

// A plain loop over the characters: for short needles that start with a character without case
// this beats a general search, which would start anew at every candidate.
qsizetype findAscii(QStringView haystack, QStringView needle, qsizetype from)
{
    const char16_t *text = haystack.utf16();
    const char16_t first = needle.front().unicode();
    const qsizetype length = needle.size();
    const qsizetype last = haystack.size() - length;
    for (qsizetype at = from; at <= last; ++at) {
        if (text[at] != first) {
            continue;
        }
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
