#pragma once

#include "engine/removal_map.h"

#include <QString>
#include <QStringView>

namespace Velmora::Engine {

// One of the program's text buffers (`html`, `hmirror`, `hlinksu`, `opurl`): a text with a
// selection, searched without regard to letter case, edited by deleting the selection.
//
// Deleting at the front only moves the start of the live text, and a deletion near the front
// moves the few characters before it, so the scanning passes, which delete every anchor from
// the front, stay linear in the size of the file. The text is shared with the other buffers
// loaded from the same file until one of them is edited away from the front.
class TextBuffer {
public:
    TextBuffer() = default;

    // Replaces the whole content; nothing is selected afterwards and the record of removals
    // starts afresh.
    void setText(const QString &text);
    QString text() const;
    QStringView view() const { return QStringView(m_data).mid(m_begin); }
    qsizetype length() const { return m_data.size() - m_begin; }
    bool isEmpty() const { return length() == 0; }

    // Searches from the 0-based `start` to the end, ignoring letter case. A match becomes the
    // selection and its position is returned; without a match the selection stays and -1 is
    // returned.
    qsizetype find(QStringView needle, qsizetype start = 0);

    void setSelStart(qsizetype start);
    void setSelLength(qsizetype length);
    qsizetype selStart() const { return m_selStart; }
    qsizetype selLength() const { return m_selLength; }
    QString selText() const;
    QStringView selView() const { return view().mid(m_selStart, m_selLength); }

    // `SelText` := empty text: deletes the selection; nothing is selected afterwards.
    void deleteSelection();

    // Deletes many ranges of the current text at once (sorted, disjoint), in time linear in the
    // length of the text; nothing is selected afterwards.
    void removeRanges(const QList<TextRange> &ranges);

    // Every deletion since the last setText(), as ranges of the text that setText() gave; kept
    // only by a buffer told to, since only the source of the cleaned copy needs it.
    void setTracksRemovals(bool tracks) { m_tracksRemovals = tracks; }
    const RemovalMap &removals() const { return m_removals; }

private:
    void remove(qsizetype position, qsizetype count);

    QString m_data;
    qsizetype m_begin = 0; // the live text is m_data from here on
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
    RemovalMap m_removals;
    bool m_tracksRemovals = true;
};

// The first `c` at or after `from`, or -1: a search without the set-up of a general one, for the
// scanning passes, which search millions of times in short stretches of text.
qsizetype findCharacter(QStringView text, QChar c, qsizetype from = 0);

// The first exact occurrence of `needle` at or after `from`, or -1, without the set-up of a
// general search, which costs more than the search itself in a tag of a few dozen characters.
qsizetype findExact(QStringView text, QStringView needle, qsizetype from = 0);

// Case-insensitive search as the buffers do it, on any text.
qsizetype findIgnoringCase(QStringView haystack, QStringView needle, qsizetype from = 0);

} // namespace Velmora::Engine
