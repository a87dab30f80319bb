/*
 * Turns a FILE argument into the file's bytes, or into an English reason why there are none. The
 * engine does the reading, from a descriptor or by name, and describes a failure in a structure;
 * the wording is chosen here from its kind.
 */
#include "cli/input_file.h"

#include "cli/command_line.h"
#include "engine/file_reading.h"

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Cli {
namespace {

QString englishText(const Engine::ReadFailure &failure, bool standardInput)
{
    using Kind = Engine::ReadFailure::Kind;
    switch (failure.kind) {
    case Kind::NoName:
        return u"No file name"_s;
    case Kind::Folder:
        return u"Is a directory"_s;
    case Kind::NotRegularFile:
        return standardInput ? u"Not a file, a pipe or a terminal"_s
                             : u"Not a regular file; give - to read standard input"_s;
    case Kind::TooLarge:
        return u"Larger than %1"_s.arg(Engine::sizeText(failure.limit));
    case Kind::System:
        break;
    }
    // The other cases have returned by now, so what is left is System, whose text comes with the
    // failure.
    return failure.systemText;
}

} // namespace

QString displayName(const QString &name)
{
    return name == StandardInputName ? u"standard input"_s : name;
}

bool readInputFile(const QString &name, QByteArray &bytes, QString &reason)
{
    const bool standardInput = name == StandardInputName;
    Engine::ReadFailure failure;
    const bool read = standardInput ? Engine::readWholeStream(STDIN_FILENO, bytes, failure)
                                    : Engine::readWholeFile(name, bytes, failure);
    // reason is written only on failure; after a success it holds what the caller put there.
    if (!read) {
        reason = englishText(failure, standardInput);
    }
    return read;
}

} // namespace Velmora::Cli
