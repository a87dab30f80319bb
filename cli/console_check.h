#pragma once

#include "cli/command_line.h"

#include <QTextStream>

namespace Velmora::Cli {

// Runs one check of `options.file` with the engine the window uses, printing to `out` and
// `err`; returns the exit status (0 no dead link, 1 dead links, 2 the file cannot be read or
// the copy cannot be written).
int runCheck(const Options &options, QTextStream &out, QTextStream &err, bool progressToErr);

} // namespace Velmora::Cli
