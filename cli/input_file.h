#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Cli {

// Reads the FILE named on the command line once, or standard input for "-". False, with the
// reason in English, when it cannot be read.
bool readInputFile(const QString &name, QByteArray &bytes, QString &reason);

// How the command line's messages name the file: "standard input" for "-".
QString displayName(const QString &name);

} // namespace Velmora::Cli
