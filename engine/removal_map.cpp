#include "engine/removal_map.h"

#include <algorithm>

namespace Velmora::Engine {

void RemovalMap::clear()
{
    m_nodes.clear();
    m_unused.clear();
    m_root = None;
}

void RemovalMap::update(Index node)
{
    Node &n = m_nodes[node];
    n.total = totalOf(n.left) + n.range.length + totalOf(n.right);
}

RemovalMap::Index RemovalMap::newNode(TextRange range)
{
    // xorshift32: the priorities only need to look random to keep the tree balanced.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    Node node;
    node.range = range;
    node.total = range.length;
    node.priority = m_random;
    if (!m_unused.empty()) {
        const Index reused = m_unused.back();
        m_unused.pop_back();
        m_nodes[reused] = node;
        return reused;
    }
    m_nodes.push_back(node);
    return Index(m_nodes.size() - 1);
}

void RemovalMap::release(Index subtree)
{
    if (subtree == None) {
        return;
    }
    release(m_nodes[subtree].left);
    release(m_nodes[subtree].right);
    m_unused.push_back(subtree);
}

void RemovalMap::split(Index node, qsizetype start, Index &before, Index &rest)
{
    if (node == None) {
        before = None;
        rest = None;
        return;
    }
    Node &n = m_nodes[node];
    if (n.range.start < start) {
        split(n.right, start, n.right, rest);
        before = node;
    } else {
        split(n.left, start, before, n.left);
        rest = node;
    }
    update(node);
}

RemovalMap::Index RemovalMap::join(Index before, Index after)
{
    if (before == None) {
        return after;
    }
    if (after == None) {
        return before;
    }
    if (m_nodes[before].priority > m_nodes[after].priority) {
        m_nodes[before].right = join(m_nodes[before].right, after);
        update(before);
        return before;
    }
    m_nodes[after].left = join(before, m_nodes[after].left);
    update(after);
    return after;
}

RemovalMap::Index RemovalMap::rightmost(Index node) const
{
    while (node != None && m_nodes[node].right != None) {
        node = m_nodes[node].right;
    }
    return node;
}

qsizetype RemovalMap::originalPosition(qsizetype currentPosition) const
{
    // The ranges wholly before the character are a prefix of the sorted ranges; the descent
    // adds up their length.
    qsizetype skipped = 0; // removed length before the subtree at hand
    for (Index at = m_root; at != None;) {
        const Node &node = m_nodes[at];
        const TextRange &range = node.range;
        // Where the character would be if only the ranges before this one were removed.
        const qsizetype original = currentPosition + skipped + totalOf(node.left);
        if (range.start > original) {
            at = node.left;
        } else {
            skipped += totalOf(node.left) + range.length;
            at = node.right;
        }
    }
    return currentPosition + skipped;
}

qsizetype RemovalMap::currentPosition(qsizetype originalPosition) const
{
    qsizetype removed = 0;
    for (Index at = m_root; at != None;) {
        const Node &node = m_nodes[at];
        if (node.range.start < originalPosition) {
            removed += totalOf(node.left) +
                       std::min(node.range.length, originalPosition - node.range.start);
            at = node.right;
        } else {
            at = node.left;
        }
    }
    return originalPosition - removed;
}

std::optional<TextRange> RemovalMap::rangeAtOrAfter(qsizetype originalPosition) const
{
    std::optional<TextRange> found;
    for (Index at = m_root; at != None;) {
        const Node &node = m_nodes[at];
        if (node.range.end() > originalPosition) {
            found = node.range;
            at = node.left;
        } else {
            at = node.right;
        }
    }
    return found;
}

std::optional<TextRange> RemovalMap::rangeBefore(qsizetype originalPosition) const
{
    std::optional<TextRange> found;
    for (Index at = m_root; at != None;) {
        const Node &node = m_nodes[at];
        if (node.range.start < originalPosition) {
            found = node.range;
            at = node.right;
        } else {
            at = node.left;
        }
    }
    return found;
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

    Index before = None;
    Index rest = None;
    split(m_root, first, before, rest);
    // A range that ends right where the deletion starts joins it.
    if (const Index touching = rightmost(before);
        touching != None && m_nodes[touching].range.end() == first) {
        merged = {m_nodes[touching].range.start, merged.end() - m_nodes[touching].range.start};
        Index dropped = None;
        split(before, merged.start, before, dropped);
        release(dropped);
    }
    // So do the ranges inside the deleted span and one that starts right after it.
    Index inside = None;
    Index after = None;
    split(rest, merged.end() + 1, inside, after);
    if (const Index lastInside = rightmost(inside); lastInside != None) {
        merged.length = std::max(merged.end(), m_nodes[lastInside].range.end()) - merged.start;
    }
    release(inside);
    m_root = join(join(before, newNode(merged)), after);
}

void RemovalMap::recordDeletions(const QList<TextRange> &currentRanges)
{
    // From the last range to the first, so that each one's current position is still the one
    // given.
    for (auto range = currentRanges.crbegin(); range != currentRanges.crend(); ++range) {
        recordDeletion(range->start, range->length);
    }
}

QList<TextRange> RemovalMap::removedRanges() const
{
    QList<TextRange> ranges;
    std::vector<Index> path;
    for (Index at = m_root; at != None || !path.empty();) {
        if (at != None) {
            path.push_back(at);
            at = m_nodes[at].left;
        } else {
            at = path.back();
            path.pop_back();
            ranges.append(m_nodes[at].range);
            at = m_nodes[at].right;
        }
    }
    return ranges;
}

} // namespace Velmora::Engine
