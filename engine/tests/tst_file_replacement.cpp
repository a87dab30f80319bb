/*
 * Checks replacing a file's contents through a new file that takes the old one's place: mode,
 * owner and group must carry over, and a failed write must leave the old file as it was. Small
 * helpers read, write and stat files in a temporary folder. The case of a full disk mounts a tiny
 * file system there, which needs root and a mount namespace of its own, so main() sets that up
 * before the tests and the case is skipped without it.
 */
#include "engine/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::replaceFileContents;

namespace {

// Returns a marker for a file that cannot be opened, so that it is not taken for an empty one in a
// comparison.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Follows links. If stat() fails the zeroed structure is returned, so a missing file shows up as
// mode 0 in the comparisons.
struct stat statOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Set in main() before any thread starts: whether this process has mounts of its own, where a
// tiny file system can be mounted without the machine seeing it. Needs root.
bool g_privateMounts = false;

// The && order matters: root is checked first, then the process leaves the shared mount namespace,
// and only then are its mounts made private. Without that last step, mounts could still spread to
// the rest of the system.
bool enterPrivateMounts()
{
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

class FileReplacementTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savingOverAFileKeepsItsMetadata_data();
    void savingOverAFileKeepsItsMetadata();
    void newFileIsWritten();
    void fullDiskIsNamedAndKeepsTheOldFile();
};

void FileReplacementTest::savingOverAFileKeepsItsMetadata_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<uint>("owner"); // ~0u: the user's own
    QTest::addColumn<uint>("group");

    // As an unsigned -1 this is also the value with which chown() leaves an ID unchanged, so the
    // last row changes the group and keeps the owner.
    constexpr uint Own = ~0u;
    QTest::newRow("read-write for the owner only") << 0600u << Own << Own;
    QTest::newRow("read for all") << 0644u << Own << Own;
    QTest::newRow("group may read") << 0640u << Own << Own;
    QTest::newRow("set-group-ID") << 02755u << Own << Own;
    QTest::newRow("set-user-ID") << 04755u << Own << Own;
    QTest::newRow("both set-ID bits and sticky") << 07750u << Own << Own;
    QTest::newRow("another owner and group") << 0664u << 1234u << 5678u;
    QTest::newRow("set-group-ID of another group") << 02664u << Own << 5678u;
}

void FileReplacementTest::savingOverAFileKeepsItsMetadata()
{
    QFETCH(uint, mode);
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.html"_s);
    QVERIFY(writeBytes(path, "old"));
    const QByteArray name = QFile::encodeName(path);
    if (owner != ~0u || group != ~0u) {
        if (::chown(name.constData(), owner, group) != 0) {
            QSKIP("only root can give a file to another owner or group");
        }
    }
    // The mode is set after chown(), which can clear the set-user-ID and set-group-ID bits. In the
    // other order the rows for those bits could start from a wrong mode.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    const struct stat before = statOf(path);

    QString reason;
    QVERIFY2(replaceFileContents(path, "new", &reason), qPrintable(reason));
    QCOMPARE(readBytes(path), QByteArray("new"));
    const struct stat after = statOf(path);
    QVERIFY(after.st_ino != before.st_ino); // written as a new file, moved over the old one
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // The mask drops the file type and keeps permissions, set-ID bits and the sticky bit, for
    // instance 07750.
    QCOMPARE(uint(after.st_mode & 07777), mode);
    // Hidden files are listed too, so a temporary file left behind would be noticed whatever its
    // name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"page.html"_s});
}

void FileReplacementTest::newFileIsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new.html"_s);
    // The mask can be read only by setting one, so 022 is put in place briefly and the old mask
    // restored. With a mask of 022 the new file must get 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    QString reason;
    QVERIFY2(replaceFileContents(path, "copy", &reason), qPrintable(reason));
    QCOMPARE(readBytes(path), QByteArray("copy"));
    QCOMPARE(uint(statOf(path).st_mode & 07777), uint(0666 & ~mask));
}

void FileReplacementTest::fullDiskIsNamedAndKeepsTheOldFile()
{
    if (!g_privateMounts) {
        QSKIP("a file system of the test's own needs root");
    }
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    QCOMPARE(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k"), 0);
    // Created after the folder object, so the unmounting runs first and the folder can then be
    // removed. It also runs when a check below returns early.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = dir.filePath(u"page.html"_s);
    QVERIFY(writeBytes(path, "old page"));

    QString reason;
    // 256 KiB cannot fit into a file system of 64 KiB.
    QVERIFY(!replaceFileContents(path, QByteArray(256 * 1024, 'x'), &reason));
    QCOMPARE(reason, qt_error_string(ENOSPC)); // the windows give it in Japanese
    QCOMPARE(readBytes(path), QByteArray("old page"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"page.html"_s});
}

// Written out instead of using a QTest macro, because the mount namespace has to be entered before
// the tests start.
int main(int argc, char *argv[])
{
    g_privateMounts = enterPrivateMounts();
    FileReplacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_replacement.moc"
