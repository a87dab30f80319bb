#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>
#include <vector>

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
// sorted, disjoint ranges of the original text, in a balanced tree (a treap) that also knows the
// removed length of every subtree, so that each operation takes time logarithmic in the number
// of ranges, wherever the deletion falls.
class RemovalMap {
public:
    void clear();
    void recordDeletion(qsizetype currentPosition, qsizetype count);
    // Deletions made at once: sorted, disjoint ranges of the current text.
    void recordDeletions(const QList<TextRange> &currentRanges);

    // The removed ranges, sorted and disjoint; two ranges never touch.
    QList<TextRange> removedRanges() const;
    qsizetype removedCount() const { return totalOf(m_root); }
    bool isEmpty() const { return m_root == None; }

    // The original position of the character now at `currentPosition`.
    qsizetype originalPosition(qsizetype currentPosition) const;
    // How many characters before `originalPosition` are still there: the current position of
    // that character, or of the next one left when it was removed.
    qsizetype currentPosition(qsizetype originalPosition) const;

    // The removed range that holds `originalPosition` or comes first after it.
    std::optional<TextRange> rangeAtOrAfter(qsizetype originalPosition) const;
    // The last removed range that starts before `originalPosition`.
    std::optional<TextRange> rangeBefore(qsizetype originalPosition) const;

private:
    using Index = int;
    static constexpr Index None = -1;

    struct Node {
        TextRange range;
        qsizetype total = 0; // removed length in this subtree
        Index left = None;
        Index right = None;
        quint32 priority = 0;
    };

    qsizetype totalOf(Index node) const { return node == None ? 0 : m_nodes[node].total; }
    void update(Index node);
    Index newNode(TextRange range);
    void release(Index subtree);
    // Splits `node` into the ranges that start before `start` and the others.
    void split(Index node, qsizetype start, Index &before, Index &rest);
    Index join(Index before, Index after);
    Index rightmost(Index node) const;

    std::vector<Node> m_nodes;
    std::vector<Index> m_unused;
    Index m_root = None;
    quint32 m_random = 0x9E3779B9u;
};

} // namespace Velmora::Engine
