#pragma once

#include <QList>
#include <QtGlobal>

namespace Velmora::Engine {

// A range of text positions: [start, start + length).
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    bool operator==(const TextRange &) const = default;
};

// Which characters of an original text have been deleted, given deletions made one after
// another in the coordinates of the text as it stood at each moment. Keeps the removed parts as
// sorted, disjoint ranges of the original text.
class RemovalMap {
public:
    void clear() { m_removed.clear(); }
    void recordDeletion(qsizetype currentPosition, qsizetype count);
    const QList<TextRange> &removedRanges() const { return m_removed; }

    // The original position of the character now at `currentPosition`.
    qsizetype originalPosition(qsizetype currentPosition) const;

private:
    QList<TextRange> m_removed;
};

} // namespace Velmora::Engine
