#include "engine/removal_map.h"

#include <algorithm>

namespace Velmora::Engine {

qsizetype RemovalMap::originalPosition(qsizetype currentPosition) const
{
    qsizetype original = currentPosition;
    for (const TextRange &range : m_removed) {
        if (range.start > original) {
            break;
        }
        original += range.length;
    }
    return original;
}

void RemovalMap::recordDeletion(qsizetype currentPosition, qsizetype count)
{
    if (count <= 0) {
        return;
    }
    // The current characters [p, p + count) are the kept originals from first to last; removing
    // the whole original span between them also covers the ranges removed before inside it.
    const qsizetype first = originalPosition(currentPosition);
    const qsizetype last = originalPosition(currentPosition + count - 1);
    TextRange merged{first, last + 1 - first};

    auto begin = std::lower_bound(m_removed.begin(), m_removed.end(), first,
                                  [](const TextRange &r, qsizetype p) { return r.end() < p; });
    auto end = begin;
    while (end != m_removed.end() && end->start <= merged.end()) {
        const qsizetype newStart = std::min(merged.start, end->start);
        const qsizetype newEnd = std::max(merged.end(), end->end());
        merged = {newStart, newEnd - newStart};
        ++end;
    }
    const auto index = begin - m_removed.begin();
    m_removed.erase(begin, end);
    m_removed.insert(index, merged);
}

} // namespace Velmora::Engine
