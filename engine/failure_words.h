#pragma once

#include <QString>

namespace Velmora::Engine {

// The windows' Japanese words for the causes of a failed read or write that a user meets and can
// mend: no such file or folder, no permission, a full disk or quota, a folder, a read-only file
// system, a file too large. Empty for any other errno value, whose system words are shown instead.
// The command line words failures in English from the system's own text.
QString japaneseSystemReason(int systemError);

} // namespace Velmora::Engine
