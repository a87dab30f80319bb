#pragma once

#include <QtGlobal>

#include <vector>

namespace Velmora::Engine {

// The positions of one character in a text, ascending, from which cuts take some away. Finds the
// nearest position still kept on either side of any point in near constant time: each removed
// entry points past itself, and every lookup shortens the paths it walks (union-find).
class KeptPositions {
public:
    void append(qsizetype position);

    // The last kept position at or before `position`, or -1.
    qsizetype lastAtOrBefore(qsizetype position);
    // The first kept position at or after `position`, or -1.
    qsizetype firstAtOrAfter(qsizetype position);
    // Takes away every position in [first, last].
    void removeWithin(qsizetype first, qsizetype last);

private:
    qsizetype keptAtOrBefore(qsizetype index); // an index, or -1
    qsizetype keptAtOrAfter(qsizetype index);  // an index, or size()
    qsizetype size() const { return qsizetype(m_positions.size()); }

    std::vector<qsizetype> m_positions;
    std::vector<qsizetype> m_before; // itself while kept, else an index further back (or -1)
    std::vector<qsizetype> m_after;  // itself while kept, else an index further on (or size())
};

} // namespace Velmora::Engine
