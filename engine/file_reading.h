#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Engine {

// Larger files are refused before any memory is taken for them.
constexpr qint64 DefaultMaxFileBytes = qint64(2) * 1024 * 1024 * 1024;

// Why a file could not be read; each caller words it in its own language.
struct ReadFailure {
    enum class Kind {
        NoName,         // the path is empty
        Folder,         // the path names a folder
        NotRegularFile, // a FIFO, a device or a socket: reading one may block or never end
        TooLarge,       // more than the limit
        System,         // the system refused; `systemError` and `systemText` say why
    };
    Kind kind = Kind::System;
    int systemError = 0; // the errno value
    QString systemText;  // the system's own words for it
    qint64 limit = 0;    // the limit that a TooLarge file passed
};

// A size in the largest binary unit that divides it: "2 GiB", "512 KiB", "10 B".
QString sizeText(qint64 bytes);

// The reason in the words of the windows.
QString japaneseText(const ReadFailure &failure);

// Reads the whole regular file `path` of at most `maxBytes`. Anything else is refused without
// waiting on it, and a larger file is refused before any memory is taken.
bool readWholeFile(const QString &path, QByteArray &contents, ReadFailure &failure,
                   qint64 maxBytes = DefaultMaxFileBytes);

// Reads the open descriptor `fd` (standard input) to its end, at most `maxBytes`: a regular file,
// a pipe, a socket or a terminal. Other devices are refused.
bool readWholeStream(int fd, QByteArray &contents, ReadFailure &failure,
                     qint64 maxBytes = DefaultMaxFileBytes);

enum class FileComparison { Same, Different, Unreadable };

// Whether the regular file `path` holds exactly `bytes`. It is read piece by piece, so no second
// copy of a large file is held.
FileComparison compareFile(const QString &path, const QByteArray &bytes, ReadFailure &failure);

} // namespace Velmora::Engine
