#pragma once

#include "engine/text_buffer.h"

#include <QString>
#include <QStringView>

namespace Velmora::Engine {

// Anchors are found by their text alone: "<a href=" in any letter case, ended by the first ">"
// after it. Nothing else of HTML is understood.
inline constexpr QStringView AnchorStart = u"<a href=";

// What the probing step found in one anchor tag.
struct TagAnalysis {
    enum class Outcome {
        Probe,    // `url` is to be fetched
        NoHttp,   // no "http://" in the tag: skipped
        Gif,      // the URL ends in ".gif": skipped
        NoTagEnd, // an anchor start without a later ">": skipped
    };
    Outcome outcome = Outcome::NoHttp;
    QString url;
    qsizetype httpPosition = 0; // 1-based position of "http://" in the tag, 0 when absent
    qsizetype urlStart = 0;     // 0-based start of the URL in the tag
    qsizetype urlLength = 0;

    bool hasUrl() const { return httpPosition > 0; }
};

// Cuts the URL out of a tag: from the first "http://" (exact letter case) up to the first
// double quote after it. Where no double quote follows, the URL ends at the first single quote,
// white space or ">" instead, so that the link is still judged on its own.
TagAnalysis analyzeTag(QStringView tag);
// The same for the first "https://" of the tag, for a check that takes https links too.
TagAnalysis analyzeHttpsTag(QStringView tag);

// The address of an anchor tag as a browser reads it: the value after "<a href=", up to its
// closing quote when it is quoted, else up to white space or the tag's end, without the blanks
// around it. Empty for `<a href="">` and for a tag without a value.
QStringView hrefValue(QStringView tag);

// The counting pass over `hlinksu`: the number of anchor starts that have a ">" after them.
// It consumes the buffer as it goes, which ends up holding what followed the last counted tag.
qint64 countAnchors(TextBuffer &hlinksu);

// One probing step over `html`: cuts everything before the next anchor start, selects the anchor
// tag and analyses it. Returns false when no anchor start is left (the scan is over). The tag
// stays selected in `html` until endIteration().
struct ProbeStep {
    QString tag; // empty for an anchor start without a later ">"
    TagAnalysis analysis;
};
bool probeStep(TextBuffer &html, ProbeStep &step);

// The end-of-iteration deletion: the selected tag is removed from `html`.
void endIteration(TextBuffer &html);

// Walks the same anchors as probeStep() without changing any buffer, so that the check can look
// ahead at the URLs it will need.
class AnchorCursor {
public:
    explicit AnchorCursor(const QString &text)
        : m_text(text)
    {}
    bool next(ProbeStep &step);

private:
    QString m_text; // shares the buffer's characters; never written
    qsizetype m_position = 0;
};

} // namespace Velmora::Engine
