/*
 * Answers nearest-neighbour queries over a sorted list while entries are struck out of it. A query
 * binary-searches the whole list for a starting index, then follows links in one direction to an
 * entry that links to itself. Removal only redirects links, so indices stay stable. Positions must
 * be appended in ascending order, or the binary searches break.
 */
#include "engine/kept_positions.h"

#include <algorithm>

namespace Velmora::Engine {

void KeptPositions::append(qsizetype position)
{
    m_before.push_back(size());
    m_after.push_back(size());
    m_positions.push_back(position);
}

qsizetype KeptPositions::keptAtOrBefore(qsizetype index)
{
    qsizetype kept = index;
    while (kept >= 0 && m_before[kept] != kept) {
        kept = m_before[kept];
    }
    // Points every entry walked straight at the result: with 3, 4 and 5 removed and 2 kept, a
    // lookup from 5 leaves all three linked to 2.
    while (index >= 0 && m_before[index] != index) {
        const qsizetype next = m_before[index];
        m_before[index] = kept;
        index = next;
    }
    return kept;
}

qsizetype KeptPositions::keptAtOrAfter(qsizetype index)
{
    qsizetype kept = index;
    while (kept < size() && m_after[kept] != kept) {
        kept = m_after[kept];
    }
    while (index < size() && m_after[index] != index) {
        const qsizetype next = m_after[index];
        m_after[index] = kept;
        index = next;
    }
    return kept;
}

qsizetype KeptPositions::lastAtOrBefore(qsizetype position)
{
    const auto after = std::upper_bound(m_positions.begin(), m_positions.end(), position);
    // When every position is greater, the index is -1 and passes through unchanged.
    const qsizetype kept = keptAtOrBefore(qsizetype(after - m_positions.begin()) - 1);
    return kept < 0 ? -1 : m_positions[kept];
}

qsizetype KeptPositions::firstAtOrAfter(qsizetype position)
{
    const auto at = std::lower_bound(m_positions.begin(), m_positions.end(), position);
    const qsizetype kept = keptAtOrAfter(qsizetype(at - m_positions.begin()));
    return kept == size() ? -1 : m_positions[kept];
}

void KeptPositions::removeWithin(qsizetype first, qsizetype last)
{
    const auto from = std::lower_bound(m_positions.begin(), m_positions.end(), first);
    // Stepping by kept entries skips those already removed, so their shortened links are not
    // reset.
    for (qsizetype index = keptAtOrAfter(qsizetype(from - m_positions.begin()));
         index < size() && m_positions[index] <= last; index = keptAtOrAfter(index + 1)) {
        m_before[index] = index - 1;
        m_after[index] = index + 1;
    }
}

} // namespace Velmora::Engine
