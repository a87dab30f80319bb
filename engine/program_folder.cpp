/*
 * Builds shipped-file paths from the executable's folder, or from a process-wide override while
 * one is set.
 */
#include "engine/program_folder.h"

#include <QCoreApplication>

namespace Velmora::Engine {
namespace {
QString overrideFolder;
}

QString programFolder()
{
    // Without an override, this needs an existing QCoreApplication.
    return overrideFolder.isEmpty() ? QCoreApplication::applicationDirPath() : overrideFolder;
}

QString shippedFilePath(const QString &fileName)
{
    return programFolder() + u'/' + fileName;
}

void setProgramFolderOverride(const QString &folder)
{
    overrideFolder = folder;
}

} // namespace Velmora::Engine
