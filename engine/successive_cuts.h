#pragma once

#include "engine/kept_positions.h"
#include "engine/removal_map.h"
#include "engine/text_buffer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <queue>
#include <vector>

namespace Velmora::Engine {

// Cuts the first occurrence of each needle in turn out of a text, letter case ignored as
// TextBuffer::find() ignores it, exactly as a search from the start and a deletion for each
// needle would; an occurrence may run across an earlier cut. Empty needles cut nothing.
//
// Where every needle is a tag ("<" up to its only ">", the way anchors are listed), the whole work
// takes about linear time: the possible starts of every needle are found in one pass over the
// text, and after each cut only the text around the new seam is looked at again, for tags that
// now run across it. Other needles are searched from the start each time.
//
// It works on its own copy of the text and touches nothing else, so it can run on another thread
// or a few needles at a time; TextBuffer::removeRanges() applies what it found.
class SuccessiveCuts {
public:
    SuccessiveCuts(const QString &text, const QStringList &needles);

    // Cuts for up to `count` further needles; false once every needle has had its turn.
    bool cutNext(qsizetype count);
    bool isDone() const { return m_next == m_needles.size(); }

    // What has been cut so far, as ranges of the text given.
    const RemovalMap &removals() const { return m_allTags ? m_removals : m_plain.removals(); }

private:
    // One needle, whatever the letter case it is listed in, and where it may start: positions
    // of the text found at the start and across cuts made since, each checked when its turn comes.
    struct Needle {
        QString text;
        QList<qsizetype> starts; // ascending
        qsizetype nextStart = 0;
        std::priority_queue<qsizetype, std::vector<qsizetype>, std::greater<>> startsAcrossCuts;
    };

    void findTagStarts();
    void addStart(qsizetype start, QStringView window, bool acrossCut);
    void cutFirst(Needle &needle, const QString &listed);
    bool occursAt(qsizetype start, const QString &needle) const;
    void cutAt(qsizetype start, qsizetype length);
    void findTagsAcrossSeam(qsizetype lastBefore, qsizetype firstAfter);

    // The text as the cuts left it, addressed by positions of the text given.
    qsizetype firstLeftFrom(qsizetype position) const;
    qsizetype lastLeftBefore(qsizetype position) const;
    QString leftText(qsizetype from, qsizetype length) const;

    QString m_text;
    QStringList m_needles;
    qsizetype m_next = 0;
    RemovalMap m_removals;
    bool m_allTags = true;
    TextBuffer m_plain; // where not every needle is a tag
    QList<Needle> m_distinct;
    QList<qsizetype> m_needleOf; // index into m_distinct for each needle, -1 for an empty one
    QMultiHash<quint64, qsizetype> m_byHash; // folded needle -> index into m_distinct
    std::vector<bool> m_tagLength;           // by length: some needle is that long
    std::vector<qsizetype> m_lengths;        // the needles' lengths, ascending
    qsizetype m_longestTag = 0;
    KeptPositions m_tagStarts; // every "<" of the text
    KeptPositions m_tagEnds;   // every ">"
};

} // namespace Velmora::Engine
