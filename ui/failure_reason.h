#pragma once

#include <QString>

namespace Velmora::Ui {

// Why a file could not be opened, read again or saved, or a shell request could not be made, as
// the windows say it: in Japanese for the causes a user meets and can mend (no such file or
// folder, no permission, a full disk or quota, a folder, a read-only file system, a file too
// large), in the system's own words for anything else. The windows get their reasons from the
// engine in the system's words, or already in Japanese, which is kept as it is.

// The reason for an errno value; `systemText` is what is shown for any other value.
QString japaneseReason(int systemError, const QString &systemText);

// The reason for a failure that arrives as text: Qt's or the C library's words for an errno value
// (what QFile::errorString() holds after a failed call) give the Japanese text; any other text,
// such as a reason already in Japanese, is returned as it is.
QString japaneseReason(const QString &reason);

// A message that gives its reason on a line of its own, as the check run words the notice of its
// finish: each line that is the system's words for a common cause is given in Japanese.
QString withJapaneseReasons(const QString &message);

} // namespace Velmora::Ui
