#pragma once

#include <QString>
#include <QStringView>

namespace Velmora::Engine {

// Whether the file that a relative address names exists, found by one stat() and nothing else:
// nothing is opened, written or run.
struct LocalLookup {
    bool found = false;
    QString reason; // "alive", "no such file", or "cannot look up: <why>"
};

// Looks up the file a relative address names, resolved as a browser resolves it against a page
// in `folder`: the query and fragment cut off, percent-decoded (UTF-8 for the characters that are
// not encoded), backslashes read as slashes, and "." and ".." taken away by the text alone, so a
// path may leave the folder. An address that begins with "/" starts at the root. An address that
// names the page itself ("#top", "?q=1") is found. A path with a NUL byte names no file. An empty
// `folder` stands for the working folder.
LocalLookup lookUpLocalFile(QStringView address, const QString &folder);

} // namespace Velmora::Engine
