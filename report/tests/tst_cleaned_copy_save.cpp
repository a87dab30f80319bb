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
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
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

// Counts the events of one type that reach a widget while `counting` holds.
class EventCounter final : public QObject {
public:
    EventCounter(QObject *watched, QEvent::Type type, std::function<bool()> counting)
        : m_type(type)
        , m_counting(std::move(counting))
    {
        watched->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && m_counting()) {
            ++count;
        }
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<bool()> m_counting;
};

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

    // Presses "保存する" with `chosen` as the dialog's answer and waits for the save to end;
    // true when the copy was written.
    bool saveAs(const QString &chosen)
    {
        m_script->fileNames.enqueue(chosen);
        QSignalSpy finished(m_list.get(), &BrokenLinkList::saveFinished);
        clickSave();
        if (finished.isEmpty() && !finished.wait(60000)) {
            qWarning("the save did not end");
            return false;
        }
        return finished.at(0).at(0).toBool();
    }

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

    // A shown list of `count` dead tags, each in a paragraph of its own in the opened file;
    // returns the bytes that the cleaned copy of the file holds.
    QByteArray showLargeList(int count)
    {
        QByteArray page;
        QByteArray cleaned;
        m_list->reset();
        for (int i = 0; i < count; ++i) {
            const QByteArray tag =
                "<a href=\"http://host" + QByteArray::number(i) + ".example/page.html\">";
            page += "<p>" + tag + "link</a> text</p>\n";
            cleaned += "<p>link</a> text</p>\n";
            m_list->append(QString::fromLatin1(tag));
        }
        if (!writeBytes(m_pagePath, page) || !m_document->load(m_pagePath)) {
            qWarning("cannot load the large page");
        }
        m_list->show();
        return cleaned;
    }

    // Runs `whileSaving` from the event loop once the next save is under way: it is queued
    // before the save starts, so it comes before the save's end, however quick the save is.
    void onceTheSaveIsUnderWay(std::function<void()> whileSaving)
    {
        QMetaObject::invokeMethod(this, std::move(whileSaving), Qt::QueuedConnection);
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
        QVERIFY(saveAs(path(u"copy"_s)));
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
        QVERIFY(saveAs(path(u"many.html"_s)));
        QVERIFY(m_script->messages.isEmpty());
        QCOMPARE(readBytes(path(u"many.html"_s)), QByteArray("end\n"));
    }

    // The cut and the write run off the user-interface thread: until the copy is written, the
    // event loop goes on with 30,000 rows to save (a zero timer ticks, as the clock does), the
    // grid repaints when scrolled, and the window is busy: its buttons off, the hourglass shown,
    // its close box held back.
    void windowStaysLiveWhileALargeSaveRuns()
    {
        const QByteArray cleaned = showLargeList(30000);
        const QString target = path(u"large.html"_s);
        const auto underWay = [&target] { return !QFile::exists(target); };
        QPointer<BrokenLinkWindow> saving = window();
        QTimer clock;
        clock.setInterval(0);
        int ticks = 0;
        connect(&clock, &QTimer::timeout, this, [&] { ticks += underWay() ? 1 : 0; });
        auto *grid = saving->findChild<QTableWidget *>(u"linkgire"_s);
        EventCounter paints(grid->viewport(), QEvent::Paint, underWay);
        bool busy = false;
        bool closed = true;
        onceTheSaveIsUnderWay([&] {
            busy = underWay() && !saving->findChild<QPushButton *>(u"Command1"_s)->isEnabled() &&
                   !saving->findChild<QPushButton *>(u"Command2"_s)->isEnabled() &&
                   QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            closed = saving->close();
            grid->scrollToBottom();
        });
        clock.start();

        QVERIFY(saveAs(target));

        QVERIFY2(ticks > 0, "the event loop stood still while the copy was made");
        QVERIFY2(paints.count > 0, "the grid was not repainted while the copy was made");
        QVERIFY(busy);
        QVERIFY(!closed);
        QCOMPARE(readBytes(target), cleaned);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(window() != saving);
        QVERIFY(window()->findChild<QPushButton *>(u"Command1"_s)->isEnabled());
    }

    // Loaded again while the save ran (a run's finish, a file opened), hmirror keeps what was
    // loaded, as when the save had come first; the copy is the one that was asked for.
    void reloadDuringASaveKeepsTheReloadedText()
    {
        const QByteArray cleaned = showLargeList(30000);
        const QString loaded = m_document->hmirror.text();
        onceTheSaveIsUnderWay([this] {
            m_document->restoreBuffers();
            m_list->documentReloaded();
        });

        QVERIFY(saveAs(path(u"large.html"_s)));

        QCOMPARE(m_document->hmirror.text(), loaded);
        QCOMPARE(readBytes(path(u"large.html"_s)), cleaned);
    }

    // A run that appends while the save runs finds its entries in the fresh list, as when the
    // save had come first.
    void entriesAppendedDuringASaveGoToTheFreshList()
    {
        showLargeList(30000);
        onceTheSaveIsUnderWay([this] { m_list->append(DeadTag); });

        QVERIFY(saveAs(path(u"large.html"_s)));

        QVERIFY(!window()->isVisible());
        QCOMPARE(window()->entries(), QStringList{DeadTag});
    }

    // The list goes with the main window when the program ends. A save still running then
    // finishes first: the copy is written whole and nothing is left beside it.
    void endingDuringASaveWritesTheCopyWhole()
    {
        const QByteArray cleaned = showLargeList(30000);
        const QString target = path(u"large.html"_s);
        m_script->fileNames.enqueue(target);
        clickSave();

        m_list.reset();

        QCOMPARE(readBytes(target), cleaned);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
                 (QStringList{u"large.html"_s, u"page.htm"_s}));
    }

    void savingOverTheOpenedFileIsAllowed()
    {
        QVERIFY(saveAs(m_pagePath));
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
        QVERIFY(!saveAs(chosen));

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
        QVERIFY(saveAs(target));
        QCOMPARE(m_script->dialogStartPaths, (QStringList{m_dir->path(), target}));
        QCOMPARE(m_script->messages.size(), 1);
        QCOMPARE(readBytes(target), Cleaned);
        QCOMPARE(window()->Rows(), 1);
        QTRY_VERIFY(shown.isNull());
    }

    void targetThatIsAFolderFails()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(u"folder.html"_s));
        QPointer<BrokenLinkWindow> shown = window();
        QVERIFY(!saveAs(path(u"folder.html"_s)));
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
        QVERIFY(!saveAs(path(target)));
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
        QVERIFY(!saveAs(target));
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

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = saveAs(m_pagePath);
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!written);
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
