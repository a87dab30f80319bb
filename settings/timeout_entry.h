#pragma once

#include <QString>

namespace Velmora::Settings {

// The time-out typed into the timeout window, read as a decimal number of seconds.
struct TimeoutEntry {
    enum class Problem {
        None,        // `seconds` holds the value to apply
        Empty,       // nothing but blanks
        NotANumber,  // letters, two points, an exponent ...
        TooLarge,    // beyond the 32-bit signed range once rounded
        NotPositive, // zero or less once rounded
    };
    Problem problem = Problem::None;
    qint32 seconds = 0;
};

// Full-width digits, signs and full stop count as their ASCII forms, and blanks around the text
// (full-width ones too) are ignored; a fraction goes to the nearest whole number and a value
// exactly halfway to the even one (90.5 gives 90, 91.5 gives 92). The digits are rounded as
// written, so no binary fraction can tip a value over or under the half.
TimeoutEntry readTimeoutEntry(const QString &text);

// What to tell the user about an entry that cannot be applied, with the text as typed and the
// value that stays in force.
QString timeoutEntryMessage(TimeoutEntry::Problem problem, const QString &typed,
                            qint32 secondsInForce);

} // namespace Velmora::Settings
