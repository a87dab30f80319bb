#pragma once

#include "engine/anchor_scan.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace Velmora::Engine {

// What a check examines beyond the designed rule (absolute "http://" addresses, judged by their
// page text). Everything is off by default, and the check is then exactly the designed one.
struct CheckScope {
    bool httpsLinks = false; // a tag whose first web address is "https://": fetched the same way
    bool httpStatus = false; // an answer of 400 to 599 is dead, but 401, 403 and 429 stay alive
    bool localFiles = false; // a relative address is looked up on the disk
    QString localFolder;     // where relative addresses are looked up from
    QList<QRegularExpression> excluded; // an address that one of them matches is not examined
};

// Why an anchor was not examined. The first six are the causes the summary of a run counts.
enum class SkipCause {
    None,        // examined
    Https,       // an https:// link, with https links left out
    OtherScheme, // mailto:, javascript:, ftp: ... and network paths (//host/...)
    Relative,    // a relative address, with local files left out
    Gif,         // an address ending in ".gif"
    NoAddress,   // `<a href="">` or no value at all
    Excluded,    // matched an excluding expression
    Unfinished,  // an anchor start without a ">" after it: no anchor, not counted
};
inline constexpr int SkipCauseCount = 6; // Https to Excluded

// The address of a tag that holds neither "http://" nor "https://", by kind.
enum class AddressKind { None, OtherScheme, Relative };
// A scheme is two or more letters, digits, "+", "-" or "." before a ":", the first a letter; a
// single letter before ":" is a drive letter (C:/...) and reads as a path.
AddressKind addressKind(QStringView address);

// What a check does with one anchor.
struct AnchorPlan {
    enum class Action { Fetch, LookUp, Skip };
    Action action = Action::Skip;
    SkipCause cause = SkipCause::None; // for Skip
    QString address;   // the URL or relative address as far as it was cut; empty when none was
    TagAnalysis https; // the https cut, when an https link is fetched
};

// With https links, a tag whose first web address is "https://" has that address cut and
// fetched by the designed rules; every other tag follows the designed rule, and the options take
// in only anchors that it skips for lack of "http://". An address that an excluding expression
// matches anywhere is skipped.
AnchorPlan planAnchor(const ProbeStep &step, const CheckScope &scope);

// The same as far as looking ahead needs it: a Fetch plan as planAnchor() makes it, any other
// anchor a Skip without its cause, which saves reading its address.
AnchorPlan planFetch(const ProbeStep &step, const CheckScope &scope);

} // namespace Velmora::Engine
