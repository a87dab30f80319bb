// Desktop entry files as the desktop reads them: which keys count, and the command line that an
// Exec line gives for one document, with its quoting and field codes.
#include "ui/desktop_entry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using Velmora::Ui::commandForOpening;
using Velmora::Ui::DesktopEntry;
using Velmora::Ui::readDesktopEntry;

// Tests the two halves of the work separately and once together: the execLines rows fill a
// DesktopEntry by hand and check the command line, while the reading tests write real files into a
// temporary folder. The folder lasts as long as the test object, so all the tests share it.
class DesktopEntryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void execLines_data();
    void execLines();
    void readsTheMainGroupOnly();
    void refusesWhatIsNoApplication_data();
    void refusesWhatIsNoApplication();

private:
    QString write(const QByteArray &contents);

    QTemporaryDir m_dir;
};

void DesktopEntryTest::execLines_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("command");

    const QString file = u"/opt/利用者 tools/help.html"_s;
    // The same path as an address: each of the three Japanese characters becomes three
    // percent-encoded UTF-8 bytes, and the blank becomes %20.
    const QString fileUrl = u"file:///opt/%E5%88%A9%E7%94%A8%E8%80%85%20tools/help.html"_s;
    QTest::newRow("%u gets the address")
        << u"browser %u"_s << file << QStringList{u"browser"_s, fileUrl};
    QTest::newRow("%f gets the path, blanks and all")
        << u"browser --new-window %f"_s << file
        << QStringList{u"browser"_s, u"--new-window"_s, file};
    // Both codes are replaced, each in its own form, and nothing is appended since Exec has named
    // the target.
    QTest::newRow("%U and %F give the one target")
        << u"browser %U %F"_s << file << QStringList{u"browser"_s, fileUrl, file};
    QTest::newRow("no field code: the target is appended")
        << u"/usr/bin/browser"_s << file << QStringList{u"/usr/bin/browser"_s, file};
    QTest::newRow("field code inside a longer argument")
        << u"browser --open=%u"_s << file << QStringList{u"browser"_s, u"--open="_s + fileUrl};
    // Inside quotes a backslash protects a quote, a dollar sign, a backslash or a backquote. The
    // blanks do not split the argument, and $HOME stays as text instead of being expanded.
    QTest::newRow("quoted argument with blanks and escapes")
        << u"\"/opt/my browser/run\" \"say \\\"hi\\\" \\$HOME \\\\ \\`x\\`\" %u"_s << file
        << QStringList{u"/opt/my browser/run"_s, u"say \"hi\" $HOME \\ `x`"_s, fileUrl};
    QTest::newRow("%% is a percent sign") << u"browser --zoom=100%% %u"_s << file
                                          << QStringList{u"browser"_s, u"--zoom=100%"_s, fileUrl};
    QTest::newRow("deprecated field codes go")
        << u"browser %d %D %n %N %v %m %u"_s << file << QStringList{u"browser"_s, fileUrl};
    // %i becomes two arguments, --icon and the icon's name. %c gives the name as one argument
    // despite its blank, and %k the path of the entry file; execLines sets all three values.
    QTest::newRow("%i, %c and %k") << u"browser %i %c %k %u"_s << file
                                   << QStringList{u"browser"_s,
                                                  u"--icon"_s,
                                                  u"web-browser"_s,
                                                  u"Stub Browser"_s,
                                                  u"/usr/share/applications/stub.desktop"_s,
                                                  fileUrl};
    QTest::newRow("a mail address")
        << u"mailer %u"_s << u"mailto:support@velmora.example"_s
        << QStringList{u"mailer"_s, u"mailto:support@velmora.example"_s};
    // The command is a list of arguments that no shell interprets, so the semicolon and the tilde
    // come out as ordinary text, also within the address.
    QTest::newRow("a shell's characters stay plain arguments")
        << u"browser ; rm -rf ~ %u"_s << u"/tmp/a;b.html"_s
        << QStringList{u"browser"_s, u";"_s, u"rm"_s, u"-rf"_s, u"~"_s, u"file:///tmp/a;b.html"_s};
    // A broken quote gives an empty list rather than a partial command; DesktopShell takes an
    // empty list as a failed request.
    QTest::newRow("unclosed quote") << u"\"browser %u"_s << file << QStringList();
    QTest::newRow("empty") << QString() << file << QStringList();
}

void DesktopEntryTest::execLines()
{
    QFETCH(QString, exec);
    QFETCH(QString, target);
    QFETCH(QStringList, command);
    // The fields that %c, %i and %k draw on are the same for every row; only exec varies.
    DesktopEntry entry;
    entry.name = u"Stub Browser"_s;
    entry.icon = u"web-browser"_s;
    entry.path = u"/usr/share/applications/stub.desktop"_s;
    entry.exec = exec;
    const QUrl url = target.startsWith(u"mailto:"_s) ? QUrl(target) : QUrl::fromLocalFile(target);

    QCOMPARE(commandForOpening(entry, url), command);
}

QString DesktopEntryTest::write(const QByteArray &contents)
{
    // The counter gives each file its own name, entry1.desktop, entry2.desktop and so on, so no
    // call overwrites the file of an earlier one.
    static int count = 0;
    const QString path = m_dir.filePath(u"entry%1.desktop"_s.arg(++count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        qWarning("cannot write %s", qPrintable(path));
    }
    return path;
}

void DesktopEntryTest::readsTheMainGroupOnly()
{
    // The file holds four backslashes between a and b, since the C++ literal doubles each one. The
    // translated Name and the second group are there to be ignored: were that group read, its
    // Name, Exec and Hidden would spoil the values checked below.
    const QString path = write("# a comment\n"
                               "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Stub Browser\n"
                               "Name[ja]=ブラウザ\n"
                               "Exec=stub\\sbrowser --title=\"a\\\\\\\\b\" %u\n"
                               "TryExec=stub-browser\n"
                               "Path=/srv/work\n"
                               "Icon=web-browser\n"
                               "MimeType=text/html;x-scheme-handler/http;weird\\;type;\n"
                               "\n"
                               "[Desktop Action new-window]\n"
                               "Name=New window\n"
                               "Exec=other %u\n"
                               "Hidden=true\n");

    const std::optional<DesktopEntry> entry = readDesktopEntry(path, u"stub.desktop"_s);

    QVERIFY(entry);
    QCOMPARE(entry->id, u"stub.desktop"_s);
    QCOMPARE(entry->path, path);
    QCOMPARE(entry->name, u"Stub Browser"_s);
    // The string escapes come first, the quoting of Exec afterwards.
    QCOMPARE(entry->exec, u"stub browser --title=\"a\\\\b\" %u"_s);
    // Undoing the string escapes left two backslashes, and undoing the quotes leaves one. The \s
    // had already become a blank, which here separates stub from browser.
    QCOMPARE(commandForOpening(*entry, QUrl(u"http://x.example/"_s)),
             (QStringList{u"stub"_s, u"browser"_s, u"--title=a\\b"_s, u"http://x.example/"_s}));
    QCOMPARE(entry->tryExec, u"stub-browser"_s);
    QCOMPARE(entry->workingDirectory, u"/srv/work"_s);
    QCOMPARE(entry->icon, u"web-browser"_s);
    // An escaped semicolon belongs to the value instead of ending it, and the semicolon that
    // closes the list adds no empty type.
    QCOMPARE(entry->mimeTypes,
             (QStringList{u"text/html"_s, u"x-scheme-handler/http"_s, u"weird;type"_s}));
    QVERIFY(!entry->hidden);
}

void DesktopEntryTest::refusesWhatIsNoApplication_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("a link entry") << QByteArray("[Desktop Entry]\nType=Link\nURL=http://x/\n");
    // The right Type does not help when it stands in another group.
    QTest::newRow("no main group") << QByteArray("[Something Else]\nType=Application\n");
}

void DesktopEntryTest::refusesWhatIsNoApplication()
{
    QFETCH(QByteArray, contents);
    QVERIFY(!readDesktopEntry(write(contents), u"x.desktop"_s));
    // write() names its files entry1.desktop and so on, so this name does not exist in the folder
    // and stands for a file that cannot be read.
    QVERIFY(!readDesktopEntry(m_dir.filePath(u"missing.desktop"_s), u"missing.desktop"_s));
}

// No application object is created: the tests need only files, strings and addresses.
QTEST_APPLESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
