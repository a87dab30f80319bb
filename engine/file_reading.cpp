#include "engine/file_reading.h"

#include "engine/failure_words.h"

#include "engine/large_buffers.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

constexpr qsizetype StreamChunk = 64 * 1024;
constexpr qsizetype CompareChunk = 1024 * 1024;

ReadFailure failureOf(ReadFailure::Kind kind)
{
    ReadFailure failure;
    failure.kind = kind;
    return failure;
}

ReadFailure systemFailure(int error)
{
    ReadFailure failure;
    failure.kind = ReadFailure::Kind::System;
    failure.systemError = error;
    failure.systemText = QString::fromLocal8Bit(std::strerror(error));
    return failure;
}

ReadFailure tooLarge(qint64 limit)
{
    ReadFailure failure = failureOf(ReadFailure::Kind::TooLarge);
    failure.limit = limit;
    return failure;
}

// A descriptor that closes itself.
class Descriptor {
public:
    Descriptor() = default;
    Q_DISABLE_COPY_MOVE(Descriptor)
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    void reset(int fd)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

bool refuseUnlessRegular(const struct stat &status, ReadFailure &failure)
{
    if (S_ISREG(status.st_mode)) {
        return true;
    }
    failure = failureOf(S_ISDIR(status.st_mode) ? ReadFailure::Kind::Folder
                                                : ReadFailure::Kind::NotRegularFile);
    return false;
}

// Opens `path` when it is a regular file. Its kind is looked at before it is opened, since
// opening a FIFO waits for a writer and opening a device may act on it, and again on the open
// descriptor, in case the path was replaced in between. O_NONBLOCK keeps that open from waiting;
// it has no effect on reading a regular file.
bool openRegularFile(const QString &path, Descriptor &file, struct stat &status,
                     ReadFailure &failure)
{
    if (path.isEmpty()) {
        failure = failureOf(ReadFailure::Kind::NoName);
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) != 0) {
        failure = systemFailure(errno);
        return false;
    }
    if (!refuseUnlessRegular(status, failure)) {
        return false;
    }
    file.reset(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        failure = systemFailure(errno);
        return false;
    }
    if (::fstat(file.get(), &status) != 0) {
        failure = systemFailure(errno);
        return false;
    }
    return refuseUnlessRegular(status, failure);
}

// Reads up to `size` bytes into `data`; the count read, shorter at the end of the file, or -1
// with errno set.
qint64 readFully(int fd, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size_t(size - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// Reads on from `fd` to its end after what `bytes` holds. Nothing tells how much will come,
// so it reads in pieces and gives up as soon as the limit is passed.
bool readToEnd(int fd, QByteArray &bytes, qint64 maxBytes, ReadFailure &failure)
{
    QByteArray piece(StreamChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 room = std::min<qint64>(StreamChunk, maxBytes + 1 - bytes.size());
        const qint64 read = readFully(fd, piece.data(), room);
        if (read < 0) {
            failure = systemFailure(errno);
            return false;
        }
        if (bytes.size() + read > maxBytes) {
            failure = tooLarge(maxBytes);
            return false;
        }
        bytes.append(piece.constData(), read);
        if (read < room) {
            return true;
        }
    }
}

} // namespace

QString sizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    if (bytes > 0 && bytes % (KiB * KiB * KiB) == 0) {
        return u"%1 GiB"_s.arg(bytes / (KiB * KiB * KiB));
    }
    if (bytes > 0 && bytes % (KiB * KiB) == 0) {
        return u"%1 MiB"_s.arg(bytes / (KiB * KiB));
    }
    if (bytes > 0 && bytes % KiB == 0) {
        return u"%1 KiB"_s.arg(bytes / KiB);
    }
    return u"%1 B"_s.arg(bytes);
}

QString japaneseText(const ReadFailure &failure)
{
    switch (failure.kind) {
    case ReadFailure::Kind::NoName:
        return u"ファイル名がありません。"_s;
    case ReadFailure::Kind::Folder:
        return japaneseSystemReason(EISDIR);
    case ReadFailure::Kind::NotRegularFile:
        return u"通常のファイルではありません（パイプ、デバイスまたはソケットです）。"_s;
    case ReadFailure::Kind::TooLarge:
        return u"ファイルが大きすぎます（%1まで）。"_s.arg(sizeText(failure.limit));
    case ReadFailure::Kind::System:
        break;
    }
    const QString japanese = japaneseSystemReason(failure.systemError);
    return japanese.isEmpty() ? failure.systemText : japanese;
}

bool readWholeFile(const QString &path, QByteArray &contents, ReadFailure &failure, qint64 maxBytes)
{
    Descriptor file;
    struct stat status {};
    if (!openRegularFile(path, file, status, failure)) {
        return false;
    }
    const qint64 size = status.st_size;
    if (size > maxBytes) {
        failure = tooLarge(maxBytes);
        return false;
    }
    QByteArray bytes = uninitializedBytes(size);
    const qint64 read = readFully(file.get(), bytes.data(), size);
    if (read < 0) {
        failure = systemFailure(errno);
        return false;
    }
    bytes.truncate(read); // the file shrank while it was read
    // A file that grew meanwhile, or one that tells no size (under /proc), goes on to its end.
    if (read == size && !readToEnd(file.get(), bytes, maxBytes, failure)) {
        return false;
    }
    contents = std::move(bytes);
    return true;
}

bool readWholeStream(int fd, QByteArray &contents, ReadFailure &failure, qint64 maxBytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        failure = systemFailure(errno);
        return false;
    }
    const bool terminal = S_ISCHR(status.st_mode) && ::isatty(fd);
    if (S_ISDIR(status.st_mode)) {
        failure = failureOf(ReadFailure::Kind::Folder);
        return false;
    }
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode) &&
        !terminal) {
        failure = failureOf(ReadFailure::Kind::NotRegularFile);
        return false;
    }
    if (S_ISREG(status.st_mode) && status.st_size > maxBytes) {
        failure = tooLarge(maxBytes);
        return false;
    }
    QByteArray bytes;
    if (!readToEnd(fd, bytes, maxBytes, failure)) {
        return false;
    }
    contents = std::move(bytes);
    return true;
}

FileComparison compareFile(const QString &path, const QByteArray &bytes, ReadFailure &failure)
{
    Descriptor file;
    struct stat status {};
    if (!openRegularFile(path, file, status, failure)) {
        return FileComparison::Unreadable;
    }
    if (status.st_size != bytes.size()) {
        return FileComparison::Different;
    }
    QByteArray piece(std::min<qsizetype>(CompareChunk, bytes.size()), Qt::Uninitialized);
    for (qsizetype offset = 0; offset < bytes.size();) {
        const qint64 wanted = std::min<qint64>(piece.size(), bytes.size() - offset);
        const qint64 read = readFully(file.get(), piece.data(), wanted);
        if (read < 0) {
            failure = systemFailure(errno);
            return FileComparison::Unreadable;
        }
        if (read < wanted ||
            std::memcmp(piece.constData(), bytes.constData() + offset, size_t(read)) != 0) {
            return FileComparison::Different;
        }
        offset += read;
    }
    // A file that grew after it was looked at holds more than the checked bytes.
    char extra = 0;
    return readFully(file.get(), &extra, 1) == 0 ? FileComparison::Same : FileComparison::Different;
}

} // namespace Velmora::Engine
