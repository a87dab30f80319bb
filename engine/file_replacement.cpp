#include "engine/file_replacement.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

bool fail(QString *errorText, const QString &reason)
{
    if (errorText) {
        *errorText = reason;
    }
    return false;
}

#ifdef Q_OS_UNIX
// Both the owner and the group as root, the group alone for a user who belongs to it; false when
// the copy stays the user's own.
bool keepOwnership(int descriptor, const struct stat &old)
{
    return ::fchown(descriptor, old.st_uid, old.st_gid) == 0 ||
           ::fchown(descriptor, uid_t(-1), old.st_gid) == 0;
}

// The temporary file is a new inode: it takes over what the user may keep of the old file's
// ownership and mode. chown clears the set-ID bits, so the mode comes after it.
void keepOwnershipAndMode(int descriptor, const struct stat &old)
{
    keepOwnership(descriptor, old);
    struct stat now {};
    if (::fstat(descriptor, &now) != 0) {
        return;
    }
    mode_t mode = old.st_mode & 07777;
    // A set-ID bit would otherwise lend the rights of whoever wrote the copy.
    if (now.st_uid != old.st_uid) {
        mode &= ~mode_t(S_ISUID);
    }
    if (now.st_gid != old.st_gid) {
        mode &= ~mode_t(S_ISGID);
    }
    ::fchmod(descriptor, mode);
}

// 0, or the errno value of the write or the flush that failed.
int writeAll(int descriptor, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t result =
            ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return result < 0 ? errno : EIO;
        }
        written += result;
    }
    // Errors of space that the file system only finds out when the data goes to the disk.
    if (::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS) {
        return errno;
    }
    return 0;
}

#endif

} // namespace

bool replaceFileContents(const QString &path, const QByteArray &bytes, QString *errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return fail(errorText, file.errorString());
    }
#ifdef Q_OS_UNIX
    // The same file that QSaveFile replaces: a symbolic link is followed to its target.
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        keepOwnershipAndMode(file.handle(), old);
    }
    if (const int error = writeAll(file.handle(), bytes)) {
        file.cancelWriting();
        return fail(errorText, qt_error_string(error));
    }
#else
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(errorText, reason);
    }
#endif
    if (!file.commit()) {
        return fail(errorText, file.errorString());
    }
    return true;
}

} // namespace Velmora::Engine
