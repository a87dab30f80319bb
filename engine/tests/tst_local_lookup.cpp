/*
 * Checks how lookUpLocalFile() turns a link's address and the folder of its page into a file or
 * folder on disk. initTestCase() builds a temporary tree once, before the other tests, and they
 * all look things up in it. The table covers cutting off query and fragment, percent-decoding, dot
 * segments, backslashes and overlong names. Two further tests change outside state, a folder's
 * permissions and the working folder, and put it back before they check their results.
 */
#include "engine/local_lookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;

// The lookups run in a temporary tree:
//   root/outside.html
//   root/site/index.html          <- the page, so the folder is root/site
//   root/site/sub/page.html
//   root/site/sub/a b.html
//   root/site/日本語.html
//   root/site/a\b.html            <- a backslash in the name itself
class LocalLookupTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lookups_data();
    void lookups();
    void unreadableFolderIsNoFile();
    void emptyFolderIsTheWorkingFolder();

private:
    QString site() const { return m_root.filePath(u"site"_s); }
    void touch(const QString &relative);

    // Shared by all tests and removed, with its files, when the test object is destroyed.
    QTemporaryDir m_root;
};

// Creates an empty file and the folders above it. A failing QVERIFY returns only from here, not
// from the caller, but the failure is still recorded.
void LocalLookupTest::touch(const QString &relative)
{
    const QString path = m_root.filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void LocalLookupTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    touch(u"outside.html"_s);
    touch(u"site/index.html"_s);
    touch(u"site/sub/page.html"_s);
    touch(u"site/sub/a b.html"_s);
    touch(u"site/日本語.html"_s);
    touch(u"site/a\\b.html"_s);
}

void LocalLookupTest::lookups_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    const QString found = u"alive"_s;
    const QString missing = u"no such file"_s;

    QTest::newRow("a file beside the page") << u"index.html"_s << found;
    QTest::newRow("in a subfolder") << u"sub/page.html"_s << found;
    QTest::newRow("a folder") << u"sub"_s << found;
    QTest::newRow("a folder with its slash") << u"sub/"_s << found;
    // The slash asks for a folder, so an existing file does not count.
    QTest::newRow("a file with a slash after it") << u"index.html/"_s << missing;
    QTest::newRow("missing") << u"gone.html"_s << missing;
    QTest::newRow("missing in a missing folder") << u"none/gone.html"_s << missing;
    QTest::newRow("query and fragment cut off") << u"sub/page.html?x=1#top"_s << found;
    // The fragment starts at the first #, so the question mark behind it begins no query.
    QTest::newRow("fragment before a question mark") << u"index.html#a?b"_s << found;
    QTest::newRow("the page itself") << u"#top"_s << found;
    QTest::newRow("the page itself with a query") << u"?q=1"_s << found;
    QTest::newRow("percent-encoded blank") << u"sub/a%20b.html"_s << found;
    QTest::newRow("percent-encoded UTF-8") << u"%E6%97%A5%E6%9C%AC%E8%AA%9E.html"_s << found;
    QTest::newRow("Japanese as it is") << u"日本語.html"_s << found;
    // Decoding comes before the path is split, so %2F separates folders like a plain slash.
    QTest::newRow("percent-encoded slash") << u"sub%2Fpage.html"_s << found;
    QTest::newRow("a broken percent sequence") << u"index%zz.html"_s << missing;
    QTest::newRow("dot segments") << u"./sub/./page.html"_s << found;
    QTest::newRow("up and down again") << u"sub/../index.html"_s << found;
    // The system would fail on the missing folder "none", so ".." has to be resolved in the text
    // before the disk is asked.
    QTest::newRow("through a missing folder, as a browser resolves it")
        << u"none/../index.html"_s << found;
    QTest::newRow("out of the folder tree") << u"../outside.html"_s << found;
    // 200 steps up are more than the tree is deep; the surplus ones stay at the root. This row and
    // the next need an "etc" there.
    QTest::newRow("far above the root") << QString(u"../"_s.repeated(200) + u"etc"_s) << found;
    QTest::newRow("absolute path") << QString(QDir::rootPath() + u"etc"_s) << found;
    // A path cut off at the NUL would find index.html.
    QTest::newRow("NUL") << u"index.html%00.txt"_s << missing;
    QTest::newRow("NUL alone") << u"%00"_s << missing;
    QTest::newRow("backslashes as slashes") << u"sub\\page.html"_s << found;
    // A file a\b.html does exist, but the decoded backslash becomes a slash and a/b.html does not.
    QTest::newRow("encoded backslash is a backslash too") << u"a%5Cb.html"_s << missing;
    QTest::newRow("drive letter") << u"C:\\site\\index.html"_s << missing;
    QTest::newRow("drive letter, slashes") << u"C:/site/index.html"_s << missing;
    // The system refuses names this long with an error of its own; the answer must still be the
    // plain "no such file".
    QTest::newRow("10,000 characters") << QString(10000, u'a') << missing;
    QTest::newRow("10,000 characters of folders") << QString(u"a/"_s.repeated(5000)) << missing;
    QTest::newRow("10,000 escapes") << QString(u"%41"_s.repeated(10000)) << missing;
}

void LocalLookupTest::lookups()
{
    QFETCH(QString, address);
    QFETCH(QString, reason);
    const LocalLookup lookup = lookUpLocalFile(address, site());
    QCOMPARE(lookup.reason, reason);
    QCOMPARE(lookup.found, reason == u"alive"_s);
}

void LocalLookupTest::unreadableFolderIsNoFile()
{
    // Permissions don't hold root back, so the lookup would succeed.
    if (::geteuid() == 0) {
        QSKIP("root reads every folder");
    }
    touch(u"locked/inside.html"_s);
    const QString locked = m_root.filePath(u"locked"_s);
    // Without the execute permission nothing inside the folder can be reached, though the folder
    // itself still exists.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const LocalLookup lookup = lookUpLocalFile(u"locked/inside.html"_s, m_root.path());
    // Restored before the checks, because a failing check returns at once and the temporary tree
    // could then not be removed.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!lookup.found);
    QCOMPARE(lookup.reason, u"cannot look up: Permission denied"_s);
}

void LocalLookupTest::emptyFolderIsTheWorkingFolder()
{
    // The working folder belongs to the whole process, so it is put back before any check on the
    // results can return.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(site()));
    const LocalLookup here = lookUpLocalFile(u"sub/page.html"_s, QString());
    const LocalLookup gone = lookUpLocalFile(u"gone.html"_s, QString());
    QDir::setCurrent(before);
    QVERIFY(here.found);
    QVERIFY(!gone.found);
}

QTEST_APPLESS_MAIN(LocalLookupTest)
#include "tst_local_lookup.moc"
