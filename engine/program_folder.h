#pragma once

#include <QString>

namespace Velmora::Engine {

// The folder that holds the program's executable, where the files that ship beside the program
// live. Shipped file paths are this text, "/", then the file name, with no check of how the
// folder text ends.
QString programFolder();
QString shippedFilePath(const QString &fileName);

// Tests point the program folder at the build's program folder; an empty text undoes it.
void setProgramFolderOverride(const QString &folder);

} // namespace Velmora::Engine
