#include "engine/html_document.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "testsupport/gui/scripted_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::HtmlDocument;
using Velmora::Report::BrokenLinkList;
using Velmora::Report::BrokenLinkWindow;

namespace {

const QByteArray Page = "<html>\r\n<p>\x82\xa0 <a href=\"http://dead.example/\">dead</a>\r\n"
                        "<a href=\"http://live.example/\">live</a>\r\n"
                        "<A HREF=\"http://gone.example/\">gone</A></p>\r\n</html>\r\n";
const QString DeadTag = u"<a href=\"http://dead.example/\">"_s;
const QString GoneTag = u"<A HREF=\"http://gone.example/\">"_s;
const QByteArray Cleaned = "<html>\r\n<p>\x82\xa0 dead</a>\r\n"
                           "<a href=\"http://live.example/\">live</a>\r\n"
                           "gone</A></p>\r\n</html>\r\n";

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

#ifdef Q_OS_LINUX
// Mounts a small file system at `folder` in a mount namespace of this process alone, so nothing
// outside the test sees it and it goes with the process. Needs the right to mount (root).
bool mountSmallDisk(const QString &folder)
{
    return unshare(CLONE_NEWNS) == 0 &&
           mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
}

// Writes to `path` until the disk is full.
void fillDisk(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QByteArray block(4096, 'f');
        while (file.write(block) > 0) {
        }
    }
}
#endif

} // namespace

class CleanedCopySaveTest final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Velmora::TestSupport::ScriptedPrompter> m_script;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<HtmlDocument> m_document;
    std::unique_ptr<BrokenLinkList> m_list;
    QString m_pagePath;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    BrokenLinkWindow *window() const { return m_list->window(); }

    void clickSave() { window()->findChild<QPushButton *>(u"Command1"_s)->click(); }

    // The list as a finished run leaves it: both dead tags, one blanked entry between them.
    void showList()
    {
        m_list->prepare();
        m_list->append(DeadTag);
        m_list->append(u"<a href=\"http://live.example/\">"_s);
        m_list->append(GoneTag);
        m_list->show();
        window()->setRow(2);
        window()->setText(QString());
        window()->setRow(0);
    }

    void verifyStillShown(BrokenLinkWindow *expected)
    {
        QCOMPARE(window(), expected);
        QVERIFY(expected->isVisible());
        QCOMPARE(expected->entries(), (QStringList{DeadTag, QString(), GoneTag}));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_script = std::make_unique<Velmora::TestSupport::ScriptedPrompter>();
        m_main = std::make_unique<QWidget>();
        m_main->show();
        m_pagePath = path(u"page.htm"_s);
        QVERIFY(writeBytes(m_pagePath, Page));
        m_document = std::make_unique<HtmlDocument>();
        QVERIFY(m_document->load(m_pagePath));
        m_list = std::make_unique<BrokenLinkList>(*m_document, m_main.get());
        showList();
    }

    void cleanup()
    {
        m_list.reset();
        m_main.reset();
        m_document.reset();
        m_script.reset();
        m_dir.reset();
    }

    void cancelledDialogChangesNothing()
    {
        QPointer<BrokenLinkWindow> shown = window();
        const QString before = m_document->hmirror.text();
        clickSave();
        QCOMPARE(m_script->dialogTitles, QStringList{u"Velmora"_s});
        QCOMPARE(m_script->dialogFilters, QStringList{u"HTMLファイル(*.htm,*.html) (*.htm*)"_s});
        // No name is offered; the dialog starts in the folder of the opened file.
        QCOMPARE(m_script->dialogStartPaths, QStringList{m_dir->path()});
        QCOMPARE(m_document->hmirror.text(), before);
        QVERIFY(m_script->messages.isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"page.htm"_s});
        verifyStillShown(shown);
        QCOMPARE(window()->Row(), 0);
    }

    void saveWritesTheCleanedCopyAndResets()
    {
        QPointer<BrokenLinkWindow> shown = window();
        m_script->fileNames.enqueue(path(u"copy"_s));
        clickSave();
        QCOMPARE(readBytes(path(u"copy.html"_s)), Cleaned);
        QVERIFY(!QFile::exists(path(u"copy"_s)));
        QCOMPARE(readBytes(m_pagePath), Page);
        QVERIFY(m_script->messages.isEmpty());
        QVERIFY(!QApplication::overrideCursor());

        QVERIFY(window());
        QVERIFY(window() != shown);
        QVERIFY(!window()->isVisible());
        QCOMPARE(window()->Rows(), 1);
        QTRY_VERIFY(shown.isNull());

        // The removals stay in hmirror until the buffers are loaded again.
        QVERIFY(!m_document->hmirror.text().contains(DeadTag, Qt::CaseInsensitive));
        QVERIFY(m_document->hmirror.text().contains(u"<a href=\"http://live.example/\">"_s));

        // A fresh window's dialog starts without a name, in the folder of the opened file.
        m_list->append(DeadTag);
        m_list->show();
        clickSave();
        QCOMPARE(m_script->dialogStartPaths.last(), m_dir->path());
    }

    void walksMoreRowsThanASixteenBitCounter()
    {
        constexpr int count = 33000;
        const QByteArray tag = "<a href=\"http://d/\">";
        QVERIFY(writeBytes(m_pagePath, tag.repeated(count) + "end\n"));
        QVERIFY(m_document->load(m_pagePath));
        m_list->reset();
        for (int i = 0; i < count; ++i) {
            m_list->append(QString::fromLatin1(tag));
        }
        m_list->show();
        QCOMPARE(window()->Rows(), count + 1);
        m_script->fileNames.enqueue(path(u"many.html"_s));
        clickSave();
        QVERIFY(m_script->messages.isEmpty());
        QCOMPARE(readBytes(path(u"many.html"_s)), QByteArray("end\n"));
    }

    void savingOverTheOpenedFileIsAllowed()
    {
        m_script->fileNames.enqueue(m_pagePath);
        clickSave();
        QVERIFY(m_script->messages.isEmpty());
        QCOMPARE(readBytes(m_pagePath), Cleaned);
        QCOMPARE(window()->Rows(), 1);
    }

    void failedSaveIsReportedAndCanBeRetried()
    {
        QPointer<BrokenLinkWindow> shown = window();
        QVERIFY(writeBytes(path(u"blocker"_s), "a file, not a folder"));
        const QString chosen = path(u"blocker/out"_s);
        const QString target = chosen + u".html"_s;
        m_script->fileNames.enqueue(chosen);
        clickSave();

        QCOMPARE(m_script->messages.size(), 1);
        const QString message = m_script->messages.first();
        QVERIFY2(message.startsWith(u"ファイルを保存できませんでした。\n"_s + target + u'\n'),
                 qPrintable(message));
        QVERIFY2(message.size() > (u"ファイルを保存できませんでした。\n"_s + target + u'\n').size(),
                 "the reason is missing");
        QVERIFY(!QApplication::overrideCursor());
        verifyStillShown(shown);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
                 (QStringList{u"blocker"_s, u"page.htm"_s}));
        // hmirror keeps the removals of the failed attempt.
        QVERIFY(!m_document->hmirror.text().contains(DeadTag, Qt::CaseInsensitive));

        // The cause is mended; the dialog offers the name chosen last, with ".html" added.
        QVERIFY(QFile::remove(path(u"blocker"_s)));
        QVERIFY(QDir(m_dir->path()).mkdir(u"blocker"_s));
        m_script->fileNames.enqueue(target);
        clickSave();
        QCOMPARE(m_script->dialogStartPaths, (QStringList{m_dir->path(), target}));
        QCOMPARE(m_script->messages.size(), 1);
        QCOMPARE(readBytes(target), Cleaned);
        QCOMPARE(window()->Rows(), 1);
        QTRY_VERIFY(shown.isNull());
    }

    void targetThatIsAFolderFails()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(u"folder.html"_s));
        m_script->fileNames.enqueue(path(u"folder.html"_s));
        QPointer<BrokenLinkWindow> shown = window();
        clickSave();
        QCOMPARE(m_script->messages.size(), 1);
        QVERIFY(m_script->messages.first().contains(path(u"folder.html"_s)));
        verifyStillShown(shown);
        QVERIFY(QFileInfo(path(u"folder.html"_s)).isDir());
        QCOMPARE(readBytes(m_pagePath), Page);
    }

    void failedSaveTellsTheCauseInJapanese_data()
    {
        QTest::addColumn<QString>("target"); // in the test folder
        QTest::addColumn<QString>("reason");
        const QString noSuchFile = u"そのようなファイルやフォルダはありません。"_s;
        QTest::newRow("a folder that does not exist") << u"missing/out.html"_s << noSuchFile;
        QTest::newRow("a file where a folder should be") << u"blocker/out.html"_s << noSuchFile;
        QTest::newRow("a folder as the target") << u"folder.html"_s << u"フォルダです。"_s;
    }

    void failedSaveTellsTheCauseInJapanese()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QVERIFY(writeBytes(path(u"blocker"_s), "a file, not a folder"));
        QVERIFY(QDir(m_dir->path()).mkdir(u"folder.html"_s));
        m_script->fileNames.enqueue(path(target));
        clickSave();
        QCOMPARE(m_script->messages, QStringList{u"ファイルを保存できませんでした。\n"_s +
                                                 path(target) + u'\n' + reason});
    }

    // The target on a full disk keeps what it held, and the message says that the disk is full.
    void fullDiskIsNamedAndTheTargetKept()
    {
#ifdef Q_OS_LINUX
        const QString disk = path(u"disk"_s);
        QVERIFY(QDir(m_dir->path()).mkdir(u"disk"_s));
        if (!mountSmallDisk(disk)) {
            QSKIP("needs the right to mount a file system");
        }
        const auto unmount =
            qScopeGuard([&disk] { umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const QString target = disk + u"/copy.html"_s;
        QVERIFY(writeBytes(target, "the copy saved before"));
        fillDisk(disk + u"/filler"_s);
        QPointer<BrokenLinkWindow> shown = window();
        m_script->fileNames.enqueue(target);
        clickSave();
        QCOMPARE(readBytes(target), QByteArray("the copy saved before"));
        QCOMPARE(m_script->messages, QStringList{u"ファイルを保存できませんでした。\n"_s + target +
                                                 u'\n' + u"ディスクの空き容量が足りません。"_s});
        verifyStillShown(shown);
#else
        QSKIP("needs Linux mount namespaces");
#endif
    }

    void originalSurvivesASaveOverItThatFailsMidway()
    {
#ifdef Q_OS_UNIX
        // A file size limit stops the write part way even for root; the opened file must come
        // through whole, as must the list.
        QByteArray big = Page;
        big.insert(8, QByteArray(200000, 'x'));
        QVERIFY(writeBytes(m_pagePath, big));
        QVERIFY(m_document->load(m_pagePath));
        QPointer<BrokenLinkWindow> shown = window();
        m_script->fileNames.enqueue(m_pagePath);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        clickSave();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(m_script->messages.size(), 1);
        QVERIFY(m_script->messages.first().contains(m_pagePath));
        QCOMPARE(readBytes(m_pagePath), big);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"page.htm"_s});
        verifyStillShown(shown);
#else
        QSKIP("needs a file size limit");
#endif
    }
};

QTEST_MAIN(CleanedCopySaveTest)
#include "tst_cleaned_copy_save.moc"
