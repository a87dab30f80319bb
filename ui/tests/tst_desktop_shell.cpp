// The desktop shell on its real path: which application the XDG folders associate with a type,
// which one is the web browser, and what a request starts, in sandboxed XDG folders with stub
// programs on PATH. Velmora itself is never started, whatever HTML documents are associated with.
#include "ui/default_applications.h"
#include "ui/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Ui::DesktopApplications;

namespace {

// The text in `more` is appended as it stands, so it must be whole lines that end in a newline,
// such as "Hidden=true\n". With empty `mimeTypes` the entry is installed but lists no type, so
// only a mimeapps.list can tie it to one.
QByteArray entry(const QByteArray &exec, const QByteArray &mimeTypes,
                 const QByteArray &more = QByteArray())
{
    return "[Desktop Entry]\nType=Application\nName=Stub\nExec=" + exec +
           "\nMimeType=" + mimeTypes + "\n" + more;
}

// A program that writes its arguments, one a line, to a file named after it with ".ran" added.
const QByteArray StubProgram = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.ran\"\n";

// A file that is missing or cannot be opened reads as empty, which lets a test poll for a stub's
// output before the stub has written it.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so every row gets its own empty folders
// and nothing a row installs is seen by the next.
class DesktopShellTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void defaultApplications_data();
    void defaultApplications();
    void webBrowser_data();
    void webBrowser();
    void helpPageOpensInTheStubBrowser();
    void mailOpensInTheStubMailer();
    void requestsThatFail_data();
    void requestsThatFail();

private:
    // A QVERIFY that fails in here or in writeStub() marks the test as failed but returns from the
    // helper alone; the calling test goes on.
    void writeFiles(const QVariantMap &files);
    void writeStub(const QString &name);
    // Has to agree with StubProgram, which adds ".ran" to the path it was started by, so its
    // output lands beside it in bin.
    QString ran(const QString &stub) const
    {
        return m_root->filePath(u"bin/"_s + stub + u".ran"_s);
    }

    // Owns the sandbox: resetting it deletes the folder with all that was written there. It is
    // null before the first init() and after each cleanup().
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_path;
};

void DesktopShellTest::initTestCase()
{
    // Kept before the first init() changes it. Each init() builds on this value and not on the
    // current PATH, so the variable does not grow from row to row.
    m_path = qgetenv("PATH");
    // The rows that stand for the program itself install velmora.desktop, the desktop file ID that
    // goes with this name.
    QGuiApplication::setDesktopFileName(u"velmora"_s);
}

void DesktopShellTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // mkpath() makes the parents as well, so data and system come into being here too. bin has to
    // exist before writeStub(), which creates no folders.
    for (const char *folder :
         {"config", "sysconfig", "data/applications", "system/applications", "bin"}) {
        QVERIFY(QDir(m_root->path()).mkpath(QString::fromLatin1(folder)));
    }
    // All four variables are replaced, so the associations and applications of the machine running
    // the test cannot decide a result.
    qputenv("XDG_CONFIG_HOME", m_root->filePath(u"config"_s).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", m_root->filePath(u"sysconfig"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_root->filePath(u"data"_s).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", m_root->filePath(u"system"_s).toLocal8Bit());
    // Written in mixed case on purpose of the row with a list for the current desktop, whose file
    // name holds the same name in lower case.
    qputenv("XDG_CURRENT_DESKTOP", "ExampleDE");
    // The sandbox's bin comes first, so a stub wins over an installed program of the same name.
    qputenv("PATH", m_root->filePath(u"bin"_s).toLocal8Bit() + ':' + m_path);
}

void DesktopShellTest::cleanup()
{
    // Only PATH is put back. The XDG variables go on naming the deleted folder until the next
    // init() sets them again.
    qputenv("PATH", m_path);
    m_root.reset();
}

void DesktopShellTest::writeFiles(const QVariantMap &files)
{
    // Keys are paths relative to the sandbox and values are the files' bytes. The map is sorted by
    // key, so files are written in that order and not in the order a row lists them.
    for (auto file = files.begin(); file != files.end(); ++file) {
        const QString path = m_root->filePath(file.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        const QByteArray contents = file.value().toByteArray();
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size());
    }
}

void DesktopShellTest::writeStub(const QString &name)
{
    const QString path = m_root->filePath(u"bin/"_s + name);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(StubProgram) == StubProgram.size());
    out.close();
    // A newly created file has no execute permission, and without it the stub could not be
    // started.
    QVERIFY(out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void DesktopShellTest::defaultApplications_data()
{
    QTest::addColumn<QVariantMap>("files");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected"); // a desktop file ID, or empty for none

    const QByteArray html = "text/html;";
    const QString userList = u"config/mimeapps.list"_s;
    QTest::newRow("nothing installed") << QVariantMap() << u"text/html"_s << QString();
    QTest::newRow("an entry that lists the type")
        << QVariantMap{{u"system/applications/web.desktop"_s, entry("web %u", html)}}
        << u"text/html"_s << u"web.desktop"_s;
    QTest::newRow("an entry that lists other types only")
        << QVariantMap{{u"system/applications/pics.desktop"_s, entry("pics %f", "image/png;")}}
        << u"text/html"_s << QString();
    // Both entries list the type, so the expected one is told apart by the [Default Applications]
    // line alone.
    QTest::newRow("the default beats a listing")
        << QVariantMap{{u"system/applications/a.desktop"_s, entry("a %u", html)},
                       {u"system/applications/b.desktop"_s, entry("b %u", html)},
                       {userList, QByteArray("[Default Applications]\ntext/html=b.desktop\n")}}
        << u"text/html"_s << u"b.desktop"_s;
    // The value is a list tried from the left: gone.desktop has no file, so b.desktop is next. It
    // lists no types itself, so being named as a default is enough.
    QTest::newRow("a default not installed gives way to the next")
        << QVariantMap{{u"system/applications/b.desktop"_s, entry("b %u", "")},
                       {userList,
                        QByteArray("[Default Applications]\ntext/html=gone.desktop;b.desktop;\n")}}
        << u"text/html"_s << u"b.desktop"_s;
    // The two lists disagree: the one in XDG_CONFIG_DIRS says a.desktop, the one in
    // XDG_CONFIG_HOME says b.desktop, and the latter is expected.
    QTest::newRow("the user's list beats the system's")
        << QVariantMap{{u"system/applications/a.desktop"_s, entry("a %u", html)},
                       {u"system/applications/b.desktop"_s, entry("b %u", html)},
                       {u"sysconfig/mimeapps.list"_s,
                        QByteArray("[Default Applications]\ntext/html=a.desktop\n")},
                       {userList, QByteArray("[Default Applications]\ntext/html=b.desktop\n")}}
        << u"text/html"_s << u"b.desktop"_s;
    // toLower() makes the name examplede-mimeapps.list, from the "ExampleDE" that init() sets. It
    // lies in the same folder as the general list, so the desktop's name in front is what gives it
    // precedence.
    QTest::newRow("the current desktop's list comes first")
        << QVariantMap{{u"system/applications/a.desktop"_s, entry("a %u", html)},
                       {u"system/applications/b.desktop"_s, entry("b %u", html)},
                       {userList, QByteArray("[Default Applications]\ntext/html=a.desktop\n")},
                       {u"config/exampleDE-mimeapps.list"_s.toLower(),
                        QByteArray("[Default Applications]\ntext/html=b.desktop\n")}}
        << u"text/html"_s << u"b.desktop"_s;
    // b.desktop has no types of its own, so the added line is its only tie to HTML, and it still
    // comes before a.desktop, which lists the type.
    QTest::newRow("an added association")
        << QVariantMap{{u"system/applications/a.desktop"_s, entry("a %u", html)},
                       {u"system/applications/b.desktop"_s, entry("b %u", "")},
                       {userList, QByteArray("[Added Associations]\ntext/html=b.desktop;\n")}}
        << u"text/html"_s << u"b.desktop"_s;
    QTest::newRow("a removed association")
        << QVariantMap{{u"system/applications/a.desktop"_s, entry("a %u", html)},
                       {userList, QByteArray("[Removed Associations]\ntext/html=a.desktop;\n")}}
        << u"text/html"_s << QString();
    // Both files have the ID a.desktop. The one in XDG_DATA_HOME is met first, and its Hidden=true
    // ends the search for that ID, so the visible copy in the system folder is not used.
    QTest::newRow("a hidden entry hides the same ID further on")
        << QVariantMap{{u"system/applications/a.desktop"_s, entry("a %u", html)},
                       {u"data/applications/a.desktop"_s, entry("a %u", html, "Hidden=true\n")}}
        << u"text/html"_s << QString();
    // A missing TryExec program makes the entry count as not installed. A missing Exec program
    // does not: the other rows expect entries such as "web %u" to be found though no stub is
    // written for them.
    QTest::newRow("an entry whose TryExec is missing")
        << QVariantMap{{u"system/applications/a.desktop"_s,
                        entry("a %u", html, "TryExec=no-such-program-here\n")}}
        << u"text/html"_s << QString();
    // The ID is the path below the applications folder with each slash turned into a hyphen:
    // vendor/web.desktop becomes vendor-web.desktop.
    QTest::newRow("a subfolder is part of the ID")
        << QVariantMap{{u"system/applications/vendor/web.desktop"_s, entry("web %u", "")},
                       {userList,
                        QByteArray("[Default Applications]\ntext/html=vendor-web.desktop\n")}}
        << u"text/html"_s << u"vendor-web.desktop"_s;
}

void DesktopShellTest::defaultApplications()
{
    QFETCH(QVariantMap, files);
    QFETCH(QString, type);
    QFETCH(QString, expected);
    writeFiles(files);

    // The object is made after writeFiles(), so whatever it reads, it reads from this row's
    // folders.
    const std::optional<Velmora::Ui::DesktopEntry> found = DesktopApplications().defaultFor(type);

    QCOMPARE(found ? found->id : QString(), expected);
}

void DesktopShellTest::webBrowser_data()
{
    QTest::addColumn<QVariantMap>("files");
    QTest::addColumn<QString>("expected");

    const QString velmora = u"system/applications/velmora.desktop"_s;
    const QByteArray velmoraEntry = entry("velmora %f", "text/html;application/xhtml+xml;");
    // Velmora is installed as an HTML viewer here, yet the handler of http addresses is expected:
    // addresses are asked about before HTML documents.
    QTest::newRow("the http handler")
        << QVariantMap{{velmora, velmoraEntry},
                       {u"system/applications/web.desktop"_s,
                        entry("web %u", "x-scheme-handler/http;x-scheme-handler/https;")}}
        << u"web.desktop"_s;
    QTest::newRow("the https handler when none takes http")
        << QVariantMap{{u"system/applications/web.desktop"_s,
                        entry("web %u", "x-scheme-handler/https;")}}
        << u"web.desktop"_s;
    QTest::newRow("the HTML viewer when no address has a handler")
        << QVariantMap{{u"system/applications/web.desktop"_s, entry("web %u", "text/html;")}}
        << u"web.desktop"_s;
    // Velmora's entry does list text/html, the last type tried, but it is passed over, so there is
    // no browser at all.
    QTest::newRow("Velmora alone, for HTML") << QVariantMap{{velmora, velmoraEntry}} << QString();
    // Passing over Velmora does not end the search: http leads to velmora.desktop, which is
    // skipped, and https then leads to web.desktop.
    QTest::newRow("Velmora made the default of http addresses")
        << QVariantMap{{velmora, velmoraEntry},
                       {u"system/applications/web.desktop"_s,
                        entry("web %u", "x-scheme-handler/https;")},
                       {u"config/mimeapps.list"_s,
                        QByteArray(
                            "[Default Applications]\nx-scheme-handler/http=velmora.desktop\n")}}
        << u"web.desktop"_s;
    // The ID copy.desktop gives nothing away, so the entry has to be recognised by its Exec
    // program, which is the running test program. The path is quoted because it may contain
    // spaces.
    QTest::newRow("Velmora under another name")
        << QVariantMap{{u"system/applications/copy.desktop"_s,
                        entry('"' + QCoreApplication::applicationFilePath().toUtf8() + "\" %f",
                              "text/html;")}}
        << QString();
}

void DesktopShellTest::webBrowser()
{
    QFETCH(QVariantMap, files);
    QFETCH(QString, expected);
    writeFiles(files);

    const std::optional<Velmora::Ui::DesktopEntry> found = DesktopApplications().webBrowser();

    QCOMPARE(found ? found->id : QString(), expected);
}

// The help page is a local HTML file: it goes to the browser, not to what HTML documents are
// associated with, and the browser gets it as its desktop entry asks.
void DesktopShellTest::helpPageOpensInTheStubBrowser()
{
    writeStub(u"stub-browser"_s);
    writeFiles({{u"system/applications/velmora.desktop"_s, entry("velmora %f", "text/html;")},
                {u"system/applications/stub-browser.desktop"_s,
                 entry("stub-browser --new-window %u", "x-scheme-handler/http;")}});
    // The space shows that the address reaches the browser encoded, as "program%20folder", and as
    // one argument. Nothing creates this file, so open() must not depend on its being there.
    const QString help = m_root->filePath(u"program folder/help.html"_s);

    QVERIFY(Velmora::Ui::shell().open(help, nullptr));

    // The stub runs as a process of its own and may write after open() has returned, so its file
    // is polled. It writes one line per argument: the option from the Exec line, then the address
    // in place of %u.
    QTRY_COMPARE(QString::fromUtf8(contentsOf(ran(u"stub-browser"_s))),
                 u"--new-window\n"_s + QUrl::fromLocalFile(help).toString(QUrl::FullyEncoded) +
                     u'\n');
}

void DesktopShellTest::mailOpensInTheStubMailer()
{
    writeStub(u"stub-mailer"_s);
    // The entry lies in the user's data folder here, and the address has to arrive unchanged.
    writeFiles({{u"data/applications/mailer.desktop"_s,
                 entry("stub-mailer %u", "x-scheme-handler/mailto;")}});

    QVERIFY(Velmora::Ui::shell().open(u"mailto:support@velmora.example"_s, nullptr));

    QTRY_COMPARE(contentsOf(ran(u"stub-mailer"_s)), QByteArray("mailto:support@velmora.example\n"));
}

void DesktopShellTest::requestsThatFail_data()
{
    QTest::addColumn<QVariantMap>("files");
    QTest::addColumn<QString>("target");

    const QString help = u"/opt/velmora/help.html"_s;
    // requestsThatFail() puts a working stub-velmora on PATH, so this request fails because
    // Velmora is not accepted as the browser, not because its program is missing.
    QTest::newRow("help with Velmora as the only HTML viewer")
        << QVariantMap{{u"system/applications/velmora.desktop"_s,
                        entry("stub-velmora %f", "text/html;application/xhtml+xml;")}}
        << help;
    QTest::newRow("help without any browser") << QVariantMap() << help;
    // A browser is installed, but it takes http and must not be handed a mail address.
    QTest::newRow("mail without a mail program")
        << QVariantMap{{u"system/applications/web.desktop"_s,
                        entry("stub-velmora %u", "x-scheme-handler/http;")}}
        << u"mailto:support@velmora.example"_s;
    QTest::newRow("download page without a browser")
        << QVariantMap() << u"http://www.velmora.example/download/"_s;
    // Here a browser is found, and the failure comes from starting it.
    QTest::newRow("a browser that cannot be started")
        << QVariantMap{{u"system/applications/web.desktop"_s,
                        entry("/no/such/browser %u", "x-scheme-handler/http;")}}
        << help;
    // The opening quote is never closed, so the line cannot be split into a program and arguments.
    // Running it with the quote dropped would start the stub and be noticed.
    QTest::newRow("a browser whose Exec line is broken")
        << QVariantMap{{u"system/applications/web.desktop"_s,
                        entry("\"stub-velmora %u", "x-scheme-handler/http;")}}
        << help;
}

// Each request that fails says so, and starts nothing: the stub stands in for whatever would
// have been started.
void DesktopShellTest::requestsThatFail()
{
    QFETCH(QVariantMap, files);
    QFETCH(QString, target);
    writeStub(u"stub-velmora"_s);
    writeFiles(files);

    QVERIFY(!Velmora::Ui::shell().open(target, nullptr));

    // A started program would have written its file by the time a second one has run.
    writeStub(u"stub-witness"_s);
    QProcess witness;
    witness.start(m_root->filePath(u"bin/stub-witness"_s), {});
    // This also fails if the witness could not be started, which shows that stubs in this folder
    // can run and that a missing .ran file means something.
    QVERIFY(witness.waitForFinished());
    QVERIFY(!QFile::exists(ran(u"stub-velmora"_s)));
}

QTEST_MAIN(DesktopShellTest)
#include "tst_desktop_shell.moc"
