/*
 * Runs the built velmora-check as a child process against HTTP servers that live in this process,
 * and compares its exit status, output and saved copy with what a row expects. The tests of
 * escapeText and LineNumbers call the code directly instead. For each row init() makes new servers
 * and pages, the test function hands a Launch to run(), and run() returns an Outcome with the
 * summary lines already taken out of standard error. Rows name files and tags by placeholders in
 * braces, because a data function runs before init() has made the servers for its rows.
 */
#include "cli/line_numbers.h"
#include "engine/text_escape.h"
#include "testsupport/http_server.h"
#include "velmora_version.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using Velmora::TestSupport::HttpServer;

namespace {

// The initial values are those of a run that failed: no row expects exit code -1, so a default
// Outcome, as run() returns after a time-out, makes the comparison of exit codes fail.
struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;         // without the summary lines
    QStringList summary; // the summary line of each file checked, without "velmora-check: "
};

// Takes the summary line that ends each file's text run out of standard error.
void separateSummaries(Outcome &outcome)
{
    // The inner optional group takes the path that stands before the counts when several files are
    // checked. Other notes, such as "velmora-check: no links in ...", lack the number before
    // "anchors:" and stay in err.
    static const QRegularExpression summaryLine(u"^velmora-check: ((.*: )?\\d+ anchors: .*)$"_s);
    QStringList notes;
    // Text that ends with a line end splits into its lines and one empty text, which goes to the
    // notes. Joining therefore gives "note\n" for a note followed by a summary, and an empty err
    // when there was only a summary.
    for (const QString &line : outcome.err.split(u'\n')) {
        const QRegularExpressionMatch match = summaryLine.match(line);
        if (match.hasMatch()) {
            outcome.summary.append(match.captured(1));
        } else {
            notes.append(line);
        }
    }
    outcome.err = notes.join(u'\n');
}

// How the program is started: its arguments, what it reads on standard input, and what the child
// does to its own descriptors before the program starts (only async-signal-safe calls).
struct Launch {
    QStringList arguments;
    QByteArray input;
    std::function<void()> inChild;
};

// What a terminal shows after `stream`: carriage returns go back to the start of the line and
// what follows overwrites it. Lines are trimmed on the right; blank lines at the end are dropped.
QStringList screenOf(const QString &stream)
{
    // There is one line from the start, so that lines.last() is valid before the first line end.
    // As an example, "abc\rX" gives the single line "Xbc".
    QStringList lines{QString()};
    qsizetype column = 0;
    for (const QChar c : stream) {
        if (c == u'\r') {
            column = 0;
        } else if (c == u'\n') {
            lines.append(QString());
            column = 0;
        } else {
            QString &line = lines.last();
            // column is never beyond the end of the line: it starts at 0 and moves one step with
            // each character, so a character either replaces one or is appended. Escape sequences
            // are not interpreted and would stay visible as characters.
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.append(c);
            }
            ++column;
        }
    }
    for (QString &line : lines) {
        // A line that was overwritten with spaces has to compare equal to one that never held
        // more.
        while (line.endsWith(u' ')) {
            line.chop(1);
        }
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

} // namespace

// The test folder lives as long as this object, so a file written for one row is still there in
// the next. The servers do not: init() replaces them, and their request counts begin again with
// every row.
class VelmoraCheckTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void escapesText_data();
    void escapesText();
    void lineNumbers_data();
    void lineNumbers();
    void optionForms_data();
    void optionForms();
    void usageErrors_data();
    void usageErrors();
    void exitStatuses_data();
    void exitStatuses();
    void printsExactlyTheDeadTags();
    void jsonReportsEveryAnchor();
    void scopeOptions_data();
    void scopeOptions();
    void certificateErrorIsTheReason();
    void userAgentGoesToTheServer_data();
    void userAgentGoesToTheServer();
    void encodings_data();
    void encodings();
    void severalFilesAndStandardInput();
    void pipedInputSavedOverItself();
    void closedOutputStillSaves_data();
    void closedOutputStillSaves();
    void progressOnATerminal_data();
    void progressOnATerminal();

private:
    Outcome run(const Launch &launch);
    // For runs with nothing on standard input and the descriptors as QProcess sets them up.
    Outcome run(const QStringList &arguments) { return run(Launch{arguments, {}, {}}); }
    QString writeFile(const QByteArray &bytes, const QString &name);
    QByteArray tag(const QString &route) const;
    QStringList expanded(const QStringList &arguments) const;

    // Shared by all tests and removed with the object; it is also the checker's working folder and
    // holds its configuration folder.
    QTemporaryDir m_dir;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<HttpServer> m_tls; // with the test certificate, which velmora-check distrusts
    QByteArray m_pageBytes; // page.html: one dead and one alive link, Shift_JIS text around them
    // m_pageBytes without the opening tag of its dead link, which is what --save has to write.
    QByteArray m_cleanedPage;
};

// Qt Test calls this before every row of every test. A QVERIFY that fails here keeps the test
// function from running with servers that do not listen.
void VelmoraCheckTest::init()
{
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    m_server->setRoute(u"/alive"_s, HttpServer::Response::page("<p>fine</p>"));
    // The status is still 200: it is the text of this page that makes the link dead.
    m_server->setRoute(u"/dead"_s, HttpServer::Response::page("The requested file does not exist"));
    m_server->setRoute(u"/empty"_s, HttpServer::Response::page(""));
    // Never answered, a link to this route can end only by the checker's own time-out.
    m_server->setRoute(u"/hang"_s, HttpServer::Response::failing(HttpServer::Fault::NeverAnswer));
    m_server->setRoute(u"/slow"_s, HttpServer::Response::page("<p>slow</p>").withDelay(300));
    m_server->setRoute(u"/forbidden"_s, HttpServer::Response::withStatus(403, "<p>no bots</p>"));
    m_tls = std::make_unique<HttpServer>();
    QVERIFY(m_tls->listenTls());
    m_tls->setRoute(u"/alive"_s, HttpServer::Response::page("<p>fine</p>"));

    // The bytes outside ASCII show whether the copy is cut out of the file's bytes. A copy decoded
    // and encoded again as another encoding would differ from m_cleanedPage.
    const QByteArray before = "\x82\xa0<p>";                 // Shift_JIS, kept byte for byte
    const QByteArray after = "\x82\xa2</a>\r\n<!-- end -->"; // the link text and closing tag stay
    const QByteArray alive = tag(u"/alive"_s) + "y</a>";
    m_pageBytes = before + tag(u"/dead"_s) + after + alive;
    // Everything but the dead link's opening tag is kept, its "</a>" and the CR LF included.
    m_cleanedPage = before + after + alive;
    writeFile(m_pageBytes, u"page.html"_s);
    writeFile(alive, u"alive.html"_s);
    writeFile(tag(u"/hang"_s), u"hang.html"_s);
    // Six links are more than the largest number of jobs optionForms tries, 3, so that limit can
    // be reached. The queries n=0 to n=5 make their addresses different.
    QByteArray slow;
    for (int i = 0; i < 6; ++i) {
        slow += tag(u"/slow?n=%1"_s.arg(i));
    }
    writeFile(slow, u"slow.html"_s);
    // The tests check whether the copy exists, so one left by the row before would give a wrong
    // answer.
    QFile::remove(m_dir.filePath(u"out.html"_s));
}

// The address is that of the server init() made last, so a tag must be built within the row that
// uses it.
QByteArray VelmoraCheckTest::tag(const QString &route) const
{
    return "<a href=\"" + m_server->urlFor(route).toUtf8() + "\">";
}

// Replaces a file of the same name. A failure is only a warning and the path is returned all the
// same; the test then fails by what the checker reports.
QString VelmoraCheckTest::writeFile(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qWarning("cannot write %s", qPrintable(path));
    }
    return path;
}

// {name} stands for the file `name` of the test folder.
QStringList VelmoraCheckTest::expanded(const QStringList &arguments) const
{
    // Only the first pair of braces in an argument is replaced, and the text around it stays:
    // "--save={none/out.html}" becomes "--save=", the folder's path and "/none/out.html". Empty
    // braces give the folder itself, as the row "folder" uses them.
    QStringList result;
    for (QString argument : arguments) {
        const qsizetype open = argument.indexOf(u'{');
        const qsizetype close = argument.indexOf(u'}');
        // Arguments without a complete pair, such as "-" or "/dev/zero", pass unchanged.
        if (open >= 0 && close > open) {
            argument.replace(open, close - open + 1,
                             m_dir.filePath(argument.mid(open + 1, close - open - 1)));
        }
        result.append(argument);
    }
    return result;
}

// Starts the checker, feeds it its input and keeps this process's event loop running until it
// ends. The program is taken from the build folder, so it has to be built before the tests run.
Outcome VelmoraCheckTest::run(const Launch &launch)
{
    // The server answers from this process's event loop, so the checker runs alongside it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps settings in the user's own configuration folder from changing what the checker does.
    environment.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
    process.setProcessEnvironment(environment);
    // Relative names are looked up here: the FILE "--page.html", and the links of a page read from
    // standard input with --local.
    process.setWorkingDirectory(m_dir.path());
    if (launch.inChild) {
        // Runs in the child just before the program starts. A descriptor it puts on standard
        // output or standard error takes the place of QProcess's pipe, and the matching text in
        // the Outcome is then empty.
        process.setChildProcessModifier(launch.inChild);
    }
    // Connected before the start, so the signal cannot come before anyone listens.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR) + u"/velmora-check"_s,
                  expanded(launch.arguments));
    process.write(launch.input);
    // Without this a checker that reads standard input would wait for more; with it, an empty
    // input is simply an end of file.
    process.closeWriteChannel();
    // QSignalSpy::wait() runs the event loop, which the servers need. QProcess::waitForFinished()
    // in its place would leave the checker's requests unanswered.
    if (!finished.wait(30000)) {
        qWarning("velmora-check did not end within 30 s");
        // The process has to be gone before the QProcess object is destroyed, so the kill is
        // waited for.
        process.kill();
        process.waitForFinished();
        return {};
    }
    // The values are in the order of Outcome's members. The summary starts empty, and
    // separateSummaries() fills it from err.
    Outcome outcome{process.exitCode(),
                    process.exitStatus(),
                    QString::fromUtf8(process.readAllStandardOutput()),
                    QString::fromUtf8(process.readAllStandardError()),
                    {}};
    separateSummaries(outcome);
    return outcome;
}

// In the expected texts a doubled backslash in the source is a single one in the value, so "\\x1b"
// there means the four visible characters, while "\x1b" in the input is the ESC character itself.
void VelmoraCheckTest::escapesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << u"<a href=\"http://x/\">"_s << u"<a href=\"http://x/\">"_s;
    QTest::newRow("Japanese and no-break space")
        << u"<a title=\"リンク\u00a0切れ\">"_s << u"<a title=\"リンク\u00a0切れ\">"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    // Because a backslash is doubled, four characters that look like an escape come out as five
    // and cannot be mistaken for a real ESC, which comes out as four.
    QTest::newRow("an escape in the text stays readable") << u"\\x1b"_s << u"\\\\x1b"_s;
    QTest::newRow("line ends and tab") << u"<a\r\n\t>"_s << u"<a\\r\\n\\t>"_s;
    QTest::newRow("terminal title sequence")
        << u"<a title=\"\x1b]0;owned\x07\">"_s << u"<a title=\"\\x1b]0;owned\\x07\">"_s;
    QTest::newRow("erase line") << u"\x1b[2K\x1b[1A"_s << u"\\x1b[2K\\x1b[1A"_s;
    // The _s literal takes its length from the source text, so the NUL does not end it: three
    // characters go in and the six of "a\x00b" come out.
    QTest::newRow("NUL") << QString(u"a\0b"_s) << u"a\\x00b"_s;
    QTest::newRow("vertical tab, form feed, backspace") << u"\v\f\b"_s << u"\\x0b\\x0c\\x08"_s;
    QTest::newRow("DEL") << u"a\x7f"_s << u"a\\x7f"_s;
    QTest::newRow("C1: NEL and CSI") << u"a\u0085b\u009b"_s << u"a\\x85b\\x9b"_s;
    // The C1 controls end at U+009F. U+00A0 is the next character and has to come back unchanged.
    QTest::newRow("first after C1 stays") << u"\u00a0\u00ff"_s << u"\u00a0\u00ff"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029"_s << u"a\\u2028b\\u2029"_s;
    QTest::newRow("bidi embeddings and overrides")
        << u"\u202a\u202b\u202c\u202d\u202e"_s << u"\\u202a\\u202b\\u202c\\u202d\\u202e"_s;
    QTest::newRow("bidi isolates")
        << u"\u2066\u2067\u2068\u2069"_s << u"\\u2066\\u2067\\u2068\\u2069"_s;
    // U+2027 and U+202F stand just outside the range U+2028 to U+202E, U+2065 and U+206A just
    // outside U+2066 to U+2069. A range that is one too wide at either end fails here.
    QTest::newRow("neighbours of the bidi controls stay")
        << u"\u2027\u202f\u2065\u206a"_s << u"\u2027\u202f\u2065\u206a"_s;
}

void VelmoraCheckTest::escapesText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(Velmora::Engine::escapeText(text), line);
}

void VelmoraCheckTest::lineNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines"); // of every "<" in the text, in order
    QTest::newRow("one line") << u"<a><b>"_s << QList<int>{1, 1};
    QTest::newRow("LF") << u"<a>\n<b>\n\n<c>"_s << QList<int>{1, 2, 4};
    // The same lines as with LF alone, though the "<" are now at 0, 5 and 12; counting CR and LF
    // apart would give 1, 3 and 7.
    QTest::newRow("CR LF counts once") << u"<a>\r\n<b>\r\n\r\n<c>"_s << QList<int>{1, 2, 4};
    QTest::newRow("lone CR") << u"<a>\r<b>\r\r<c>"_s << QList<int>{1, 2, 4};
    QTest::newRow("mixed") << u"\r\n\r\n<a>"_s << QList<int>{3};
    QTest::newRow("first character") << u"<a>"_s << QList<int>{1};
}

void VelmoraCheckTest::lineNumbers()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QList<qsizetype> positions;
    // Every row needs at least one "<", since the last comparison takes the first position found.
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        positions.append(at);
    }
    // One object answers for all positions in rising order, so each answer depends on the state
    // the one before it left.
    Velmora::Cli::LineNumbers numbers(text);
    QList<int> found;
    for (const qsizetype position : positions) {
        found.append(int(numbers.lineOf(position)));
    }
    QCOMPARE(found, lines);
    // Asked again from the start, the numbers are the same.
    QCOMPARE(int(numbers.lineOf(positions.first())), lines.first());
}

// Each option is given in its forms, short and long, with the value apart or attached, and the
// rows expect the same effect from each form. That effect is observed from outside: a time-out,
// the number of open requests or a saved copy.
void VelmoraCheckTest::optionForms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // {dead} and {hang} stand for the tags of those routes
    QTest::addColumn<bool>("saved");   // out.html holds the cleaned page.html
    QTest::addColumn<int>("parallel"); // most requests open at once, or -1

    const QString dead = u"{dead}\n"_s;
    const QString hang = u"{hang}\n"_s;
    // The time-out is seen from a link that never answers: it is dead after one second.
    QTest::newRow("-t 1") << QStringList{u"-t"_s, u"1"_s, u"{hang.html}"_s} << 1 << hang << false
                          << -1;
    QTest::newRow("-t1") << QStringList{u"-t1"_s, u"{hang.html}"_s} << 1 << hang << false << -1;
    QTest::newRow("--timeout 1") << QStringList{u"--timeout"_s, u"1"_s, u"{hang.html}"_s} << 1
                                 << hang << false << -1;
    QTest::newRow("--timeout=1") << QStringList{u"--timeout=1"_s, u"{hang.html}"_s} << 1 << hang
                                 << false << -1;
    QTest::newRow("option after FILE")
        << QStringList{u"{hang.html}"_s, u"--timeout=1"_s} << 1 << hang << false << -1;
    // The number of jobs is seen from the requests the server has open at once.
    QTest::newRow("-j 2") << QStringList{u"-j"_s, u"2"_s, u"{slow.html}"_s} << 0 << QString()
                          << false << 2;
    QTest::newRow("-j3") << QStringList{u"-j3"_s, u"{slow.html}"_s} << 0 << QString() << false << 3;
    QTest::newRow("--jobs 1") << QStringList{u"--jobs"_s, u"1"_s, u"{slow.html}"_s} << 0
                              << QString() << false << 1;
    QTest::newRow("--jobs=2") << QStringList{u"--jobs=2"_s, u"{slow.html}"_s} << 0 << QString()
                              << false << 2;
    QTest::newRow("-o OUT") << QStringList{u"-o"_s, u"{out.html}"_s, u"{page.html}"_s} << 1 << dead
                            << true << -1;
    QTest::newRow("-oOUT") << QStringList{u"-o{out.html}"_s, u"{page.html}"_s} << 1 << dead << true
                           << -1;
    QTest::newRow("--save OUT") << QStringList{u"--save"_s, u"{out.html}"_s, u"{page.html}"_s} << 1
                                << dead << true << -1;
    QTest::newRow("--save=OUT") << QStringList{u"--save={out.html}"_s, u"{page.html}"_s} << 1
                                << dead << true << -1;
    // The name is relative on purpose. In braces it would become an absolute path, which does not
    // begin with dashes and so would not test the "--".
    QTest::newRow("-- before a FILE named like an option")
        << QStringList{u"--"_s, u"--page.html"_s} << 1 << dead << false << -1;
    // Only shows that the option is accepted, as standard error is a pipe here;
    // progressOnATerminal tests what it changes.
    QTest::newRow("--no-progress")
        << QStringList{u"--no-progress"_s, u"{page.html}"_s} << 1 << dead << false << -1;
    const QString version = u"velmora-check %1\n"_s.arg(QLatin1String(Velmora::VersionText));
    QTest::newRow("-V") << QStringList{u"-V"_s} << 0 << version << false << -1;
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << version << false << -1;
    // The blank at the end of "Usage: " marks a beginning: optionForms() then compares only the
    // start of the output. Help wins over the FILE, so the dead link in page.html does not make
    // the status 1.
    QTest::newRow("--help with a FILE")
        << QStringList{u"{page.html}"_s, u"--help"_s} << 0 << u"Usage: "_s << false << -1;
    QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << u"Usage: "_s << false << -1;
}

void VelmoraCheckTest::optionForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(bool, saved);
    QFETCH(int, parallel);
    // A copy of page.html under a name that looks like an option, for the row with "--".
    writeFile(m_pageBytes, u"--page.html"_s);
    const Outcome outcome = run(arguments);
    // The summary lines are already out of err, so nothing else may have been written there.
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.exitCode, exitCode);
    // Filled in here because the tags hold the address of this row's server.
    out.replace(u"{dead}"_s, QString::fromUtf8(tag(u"/dead"_s)));
    out.replace(u"{hang}"_s, QString::fromUtf8(tag(u"/hang"_s)));
    if (out.endsWith(u' ')) {
        QVERIFY2(outcome.out.startsWith(out), qPrintable(outcome.out));
    } else {
        QCOMPARE(outcome.out, out);
    }
    QFile copy(m_dir.filePath(u"out.html"_s));
    // Also fails when a copy appears in a row that did not ask for one.
    QCOMPARE(copy.exists(), saved);
    if (saved) {
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_cleanedPage);
    }
    // Each of the six links is requested once. The largest number of open requests must equal the
    // limit exactly: more would break it, and fewer would mean that the jobs were not used. The
    // late answers of /slow keep the requests open long enough to overlap.
    if (parallel >= 0) {
        QCOMPARE(m_server->requestCount(), 6);
        QCOMPARE(m_server->maxOpenRequests(), parallel);
    }
}

// The FILEs named here do not exist in the test folder. That the message is still about the
// command line shows that it is refused before any file is read.
void VelmoraCheckTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("what"); // the message between "velmora-check: " and the pointer
    QTest::newRow("no FILE") << QStringList{} << u"no FILE given"_s;
    QTest::newRow("only options") << QStringList{u"--json"_s} << u"no FILE given"_s;
    QTest::newRow("unknown long option")
        << QStringList{u"--fast"_s, u"x.html"_s} << u"unknown option '--fast'"_s;
    QTest::newRow("unknown short option")
        << QStringList{u"-q"_s, u"x.html"_s} << u"unknown option '-q'"_s;
    // main() escapes the message, so the ESC character of the argument is shown as \x1b and does
    // not reach the terminal.
    QTest::newRow("control characters in an option")
        << QStringList{u"--\x1b[2J"_s, u"x.html"_s} << u"unknown option '--\\x1b[2J'"_s;
    QTest::newRow("missing value")
        << QStringList{u"x.html"_s, u"--save"_s} << u"missing value after '--save'"_s;
    QTest::newRow("missing short value")
        << QStringList{u"x.html"_s, u"-t"_s} << u"missing value after '-t'"_s;
    QTest::newRow("value for a switch")
        << QStringList{u"--json=yes"_s, u"x.html"_s} << u"unexpected value after '--json'"_s;
    QTest::newRow("time-out not a number")
        << QStringList{u"--timeout"_s, u"soon"_s, u"x.html"_s}
        << u"--timeout needs a whole number of seconds of at least 1, not 'soon'"_s;
    QTest::newRow("time-out zero") << QStringList{u"--timeout=0"_s, u"x.html"_s}
                                   << u"--timeout needs a whole number of seconds of at least "
                                      "1, not '0'"_s;
    // 2147483648 is 2 to the power of 31, one more than a signed 32-bit integer holds.
    QTest::newRow("time-out beyond 32 bits")
        << QStringList{u"-t"_s, u"2147483648"_s, u"x.html"_s}
        << u"--timeout needs a whole number of seconds of at least 1, not '2147483648'"_s;
    // 0 and 65 are the nearest numbers outside the range from 1 to 64.
    QTest::newRow("jobs zero") << QStringList{u"-j0"_s, u"x.html"_s}
                               << u"--jobs needs a whole number from 1 to 64, not '0'"_s;
    QTest::newRow("jobs 65") << QStringList{u"--jobs"_s, u"65"_s, u"x.html"_s}
                             << u"--jobs needs a whole number from 1 to 64, not '65'"_s;
    QTest::newRow("jobs with a unit") << QStringList{u"--jobs=4x"_s, u"x.html"_s}
                                      << u"--jobs needs a whole number from 1 to 64, not '4x'"_s;
    QTest::newRow("empty save path")
        << QStringList{u"--save"_s, u""_s, u"x.html"_s} << u"--save needs a file name"_s;
    QTest::newRow("empty save path after =")
        << QStringList{u"--save="_s, u"x.html"_s} << u"--save needs a file name"_s;
    QTest::newRow("save with two FILEs")
        << QStringList{u"-o"_s, u"out.html"_s, u"a.html"_s, u"b.html"_s}
        << u"--save takes exactly one FILE, not 2"_s;
    QTest::newRow("standard input twice")
        << QStringList{u"-"_s, u"-"_s} << u"standard input (-) can be read only once"_s;
    QTest::newRow("empty FILE") << QStringList{u""_s} << u"a FILE name is empty"_s;
    QTest::newRow("broken --exclude")
        << QStringList{u"--exclude"_s, u"(ads"_s, u"x.html"_s}
        << u"--exclude needs a regular expression, not '(ads': missing closing parenthesis"_s;
    // The first pattern is valid, so the message has to name the second: every --exclude is
    // checked, not just one.
    QTest::newRow("second --exclude broken")
        << QStringList{u"--exclude=ads"_s, u"--exclude=[a"_s, u"x.html"_s}
        << u"--exclude needs a regular expression, not '[a': missing terminating ] for "
           "character class"_s;
    QTest::newRow("missing --exclude value")
        << QStringList{u"x.html"_s, u"--exclude"_s} << u"missing value after '--exclude'"_s;
    QTest::newRow("empty --user-agent")
        << QStringList{u"--user-agent="_s, u"x.html"_s} << u"--user-agent needs a text"_s;
    // A line break would end the User-Agent header and begin another one in the request.
    QTest::newRow("--user-agent with a line break")
        << QStringList{u"--user-agent"_s, u"a\r\nX-Evil: 1"_s, u"x.html"_s}
        << u"--user-agent must not hold control characters"_s;
    QTest::newRow("unknown --encoding")
        << QStringList{u"--encoding=latin1"_s, u"x.html"_s}
        << u"--encoding needs one of utf-8, utf-16le, utf-16be, shift_jis, euc-jp, not "
           "'latin1'"_s;
    // Only the names in the message are taken, not other common names of the same encodings.
    QTest::newRow("an encoding's other name")
        << QStringList{u"--encoding"_s, u"sjis"_s, u"x.html"_s}
        << u"--encoding needs one of utf-8, utf-16le, utf-16be, shift_jis, euc-jp, not 'sjis'"_s;
    QTest::newRow("empty --encoding")
        << QStringList{u"--encoding="_s, u"x.html"_s}
        << u"--encoding needs one of utf-8, utf-16le, utf-16be, shift_jis, euc-jp, not ''"_s;
}

void VelmoraCheckTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, what);
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 2);
    // The message goes to standard error alone, so a program that reads the output gets nothing it
    // could take for a result.
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.err, u"velmora-check: %1 (see velmora-check --help)\n"_s.arg(what));
}

// The status is 0 without a dead link, 1 with one and 2 when something could not be read or
// written. With several files the highest one counts.
void VelmoraCheckTest::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // what standard error holds, {x} standing for a path
    QTest::newRow("no dead link") << QStringList{u"{alive.html}"_s} << 0 << QString();
    QTest::newRow("a dead link") << QStringList{u"{page.html}"_s} << 1 << QString();
    QTest::newRow("no links at all")
        << QStringList{u"{plain.html}"_s} << 0 << u"velmora-check: no links in {plain.html}\n"_s;
    QTest::newRow("missing file")
        << QStringList{u"{missing.html}"_s} << 2
        << u"velmora-check: cannot read {missing.html}: No such file or directory\n"_s;
    // The empty braces expand to the test folder itself.
    QTest::newRow("folder") << QStringList{u"{}"_s} << 2
                            << u"velmora-check: cannot read {}: Is a directory\n"_s;
    const QString notRegular = u"Not a regular file; give - to read standard input\n"_s;
    // A FIFO without a writer would block the open for ever; /dev/zero never ends.
    QTest::newRow("FIFO") << QStringList{u"{fifo}"_s} << 2
                          << u"velmora-check: cannot read {fifo}: "_s + notRegular;
    // Standard input is a pipe here: `cat page.html | velmora-check /dev/stdin` once emptied
    // page.html when saved over it.
    QTest::newRow("standard input by its path")
        << QStringList{u"/dev/stdin"_s} << 2
        << u"velmora-check: cannot read /dev/stdin: "_s + notRegular;
    QTest::newRow("endless device") << QStringList{u"/dev/zero"_s} << 2
                                    << u"velmora-check: cannot read /dev/zero: "_s + notRegular;
    QTest::newRow("over 2 GiB") << QStringList{u"{huge.html}"_s} << 2
                                << u"velmora-check: cannot read {huge.html}: Larger than 2 GiB\n"_s;
    QTest::newRow("alive, dead: the worst")
        << QStringList{u"{alive.html}"_s, u"{page.html}"_s} << 1 << QString();
    // The dead link of the second file would give 1, but the unreadable first file has already
    // made it 2.
    QTest::newRow("missing, then dead: the worst")
        << QStringList{u"{missing.html}"_s, u"{page.html}"_s} << 2
        << u"velmora-check: cannot read {missing.html}: No such file or directory\n"_s;
    // The text ends without a line end, so exitStatuses() compares only the beginning and leaves
    // the system's reason open.
    QTest::newRow("copy into a missing folder")
        << QStringList{u"--save={none/out.html}"_s, u"{page.html}"_s} << 2
        << u"velmora-check: cannot write {none/out.html}: "_s;
}

void VelmoraCheckTest::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    writeFile("<p>no anchors</p>", u"plain.html"_s);
    const QString fifo = m_dir.filePath(u"fifo"_s);
    // The test folder is shared by the rows, and mkfifo() fails where the name exists, so the FIFO
    // is made only once.
    QVERIFY(QFile::exists(fifo) || mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    {
        // One byte more than 2 GiB, which is the limit the message names. The shift is done in
        // qint64, as the result does not fit into an int. The block closes the file before the
        // checker starts.
        QFile huge(m_dir.filePath(u"huge.html"_s)); // sparse: it takes no room on the disk
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(2) << 30) + 1));
    }
    const Outcome outcome = run(arguments);
    // Tells a crash from a normal end whose code happens to match.
    QCOMPARE(outcome.exitStatus, QProcess::NormalExit);
    QCOMPARE(outcome.exitCode, exitCode);
    // expanded() takes a list and replaces one placeholder per text, which is enough here: no
    // expected message holds more than one.
    const QStringList paths = expanded({err});
    if (err.endsWith(u'\n') || err.isEmpty()) {
        QCOMPARE(outcome.err, paths.first());
    } else {
        QVERIFY2(outcome.err.startsWith(paths.first()), qPrintable(outcome.err));
    }
    // Later tests share the folder and have no use for the file.
    QFile::remove(m_dir.filePath(u"huge.html"_s));
}

void VelmoraCheckTest::printsExactlyTheDeadTags()
{
    // The dead tags carry what a terminal would act on: a title sequence and a bidi override.
    const QByteArray dead = "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() +
                            "\" title=\"a\\b\x1b]0;x\x07\xe2\x80\xae\">";
    // Written in capitals, the tag has to be printed as it stands in the page. An empty page
    // counts as dead.
    const QByteArray empty = "<A HREF=\"" + m_server->urlFor(u"/empty"_s).toUtf8() + "\">";
    const QString path =
        writeFile(dead + "x</a>" + tag(u"/alive"_s) + "y</a><a href=\"rel.html\">" + empty + "</A>",
                  u"tags.html"_s);
    // With four jobs the answers may arrive in any order; the tags are still expected in the order
    // of the document. The alive link and the relative one must not appear.
    const Outcome outcome = run({u"--jobs"_s, u"4"_s, path});
    QCOMPARE(outcome.exitCode, 1);
    const QString expected = u"<a href=\"%1\" title=\"a\\\\b\\x1b]0;x\\x07\\u202e\">\n"_s.arg(
                                 m_server->urlFor(u"/dead"_s)) +
                             QString::fromUtf8(empty) + u'\n';
    QCOMPARE(outcome.out, expected);
    QCOMPARE(outcome.err, QString());
}

void VelmoraCheckTest::jsonReportsEveryAnchor()
{
    // One link for each outcome: dead, alive, skipped as relative and skipped as .gif, in this
    // order in the records.
    const QString path =
        writeFile(tag(u"/dead"_s) + tag(u"/alive"_s) + "<a href=\"rel.html\"><a href=\"" +
                      "http://x.example/i.gif\">",
                  u"json.html"_s);
    const Outcome outcome = run({u"--json"_s, path});
    QCOMPARE(outcome.exitCode, 1);
    const QStringList lines = outcome.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4 + 1); // and the summary
    // Parses line i when asked. A line that is not JSON gives an empty object, so the comparisons
    // of its values fail.
    const auto object = [&lines](int i) {
        return QJsonDocument::fromJson(lines[i].toUtf8()).object();
    };
    QCOMPARE(object(0)[u"dead"_s].toBool(), true);
    QCOMPARE(object(0)[u"reason"_s].toString(), u"phrase 9"_s);
    QCOMPARE(object(0)[u"url"_s].toString(), m_server->urlFor(u"/dead"_s));
    QCOMPARE(object(1)[u"dead"_s].toBool(), false);
    QCOMPARE(object(1)[u"reason"_s].toString(), u"alive"_s);
    // A link that was not examined has no url or status, but its record still carries the tag and
    // the reason.
    QVERIFY(object(2)[u"url"_s].isNull());
    QCOMPARE(object(2)[u"reason"_s].toString(), u"skipped: no http://"_s);
    QCOMPARE(object(3)[u"reason"_s].toString(), u"skipped: .gif"_s);
    QCOMPARE(object(3)[u"tag"_s].toString(), u"<a href=\"http://x.example/i.gif\">"_s);
    QVERIFY(!object(0).contains(u"file"_s)); // one file: the records are as they always were
    // The dead link was answered with 200, so the status alone does not tell whether a link is
    // dead.
    QCOMPARE(object(0)[u"status"_s].toInt(), 200);
    QVERIFY(object(2)[u"status"_s].isNull());
    QCOMPARE(object(3)[u"line"_s].toInt(), 1);
    // Whole objects are compared, so a key too many or too few fails as well, while the order of
    // keys does not matter. The counts add up: 4 anchors are 2 examined, 1 relative and 1 .gif.
    QCOMPARE(object(4), QJsonDocument::fromJson(R"({"summary": {"anchors": 4, "examined": 2,
        "dead": 1, "skipped": {"https": 0, "otherSchemes": 0, "relative": 1, "gif": 1,
        "noAddress": 0, "excluded": 0}, "encoding": "utf-8", "unreadable": 0}})")
                            .object());
    QCOMPARE(outcome.summary, QStringList()); // JSON has it on standard output
}

void VelmoraCheckTest::scopeOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // {modern.html} is the page below
    QTest::addColumn<QByteArray>("input");      // standard input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // {N} stands for the tag of line N of modern.html
    QTest::addColumn<QString>("summary");

    // modern.html: 1 alive, 2 https (a certificate velmora-check does not trust), 3 a plain 404
    // page, 4 a 403 page, 5 a file beside it, 6 a missing file, 7 mail.
    const QStringList page{u"{modern.html}"_s};
    QTest::newRow("the designed check") << page << QByteArray() << 0 << QString()
                                        << u"7 anchors: 3 examined, 0 dead; 4 not examined: 1 "
                                           "https, 1 other schemes, 2 relative"_s;
    QTest::newRow("--https") << QStringList{u"--https"_s} + page << QByteArray() << 1 << u"{2}\n"_s
                             << u"7 anchors: 4 examined, 1 dead; 3 not examined: 1 other "
                                "schemes, 2 relative"_s;
    QTest::newRow("--status") << QStringList{u"--status"_s} + page << QByteArray() << 1
                              << u"{3}\n"_s
                              << u"7 anchors: 3 examined, 1 dead; 4 not examined: 1 https, 1 "
                                 "other schemes, 2 relative"_s;
    QTest::newRow("--local") << QStringList{u"--local"_s} + page << QByteArray() << 1 << u"{6}\n"_s
                             << u"7 anchors: 5 examined, 1 dead; 2 not examined: 1 https, 1 "
                                "other schemes"_s;
    QTest::newRow("-v: line and reason")
        << QStringList{u"-v"_s, u"--status"_s, u"--local"_s} + page << QByteArray() << 1
        << u"3: {3}  HTTP 404\n6: {6}  no such file\n"_s
        << u"7 anchors: 5 examined, 2 dead; 2 not examined: 1 https, 1 other schemes"_s;
    QTest::newRow("--exclude, both forms")
        << QStringList{u"--status"_s, u"--local"_s, u"--exclude"_s, u"/missing$"_s,
                       u"--exclude=^gone"_s} +
               page
        << QByteArray() << 0 << QString()
        << u"7 anchors: 3 examined, 0 dead; 4 not examined: 1 https, 1 other schemes, 2 "
           "excluded"_s;
    // Standard input has no folder of its own, so here.html is looked up in the working folder,
    // where scopeOptions() writes it. The tag without quotes is printed as it was read.
    QTest::newRow("--local on standard input: the working folder")
        << QStringList{u"--local"_s, u"-"_s}
        << QByteArray("<a href=\"here.html\">\n<a href=gone.html>") << 1
        << u"<a href=gone.html>\n"_s << u"2 anchors: 2 examined, 1 dead"_s;
}

void VelmoraCheckTest::scopeOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, summary);
    // The position in this list is the line number in modern.html less one. init() sets no route
    // for /missing, so the server's own 404 page answers it.
    const QList<QByteArray> lines{tag(u"/alive"_s),
                                  "<a href=\"" + m_tls->urlFor(u"/alive"_s).toUtf8() + "\">",
                                  tag(u"/missing"_s),
                                  tag(u"/forbidden"_s),
                                  "<a href=\"here.html\">",
                                  "<a href=\"gone.html\">",
                                  "<a href=\"mailto:a@example.org\">"};
    // The text between two tags ends with CR LF, which puts each tag on a line of its own; the
    // line numbers of -v depend on that.
    writeFile(lines.join("x</a>\r\n") + "</a>\r\n", u"modern.html"_s);
    writeFile("<p>here</p>", u"here.html"_s);
    for (int line = 1; line <= lines.size(); ++line) {
        out.replace(u"{%1}"_s.arg(line), QString::fromUtf8(lines.at(line - 1)));
    }
    const Outcome outcome = run(Launch{arguments, input, {}});
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.out, out);
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.summary, QStringList{summary});
    QCOMPARE(m_tls->requestCount(), 0); // the handshake fails before any request
}

// The page has one link, so the first line of the output is its record and the second the summary.
void VelmoraCheckTest::certificateErrorIsTheReason()
{
    const QString url = m_tls->urlFor(u"/alive"_s);
    const QString path = writeFile("<a href=\"" + url.toUtf8() + "\">", u"tls.html"_s);
    const Outcome outcome = run({u"--https"_s, u"--json"_s, path});
    QCOMPARE(outcome.exitCode, 1);
    const QJsonObject record =
        QJsonDocument::fromJson(outcome.out.split(u'\n').first().toUtf8()).object();
    QCOMPARE(record[u"url"_s].toString(), url);
    QCOMPARE(record[u"dead"_s].toBool(), true);
    const QString reason = record[u"reason"_s].toString();
    // Only the beginning and "self-signed" are compared, as the exact words for the error come
    // from the TLS library.
    QVERIFY2(reason.startsWith(u"empty (failed: TLS handshake failed: "_s) &&
                 reason.contains(u"self-signed"_s),
             qPrintable(reason));
}

void VelmoraCheckTest::userAgentGoesToTheServer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("agent");
    QTest::newRow("--user-agent TEXT")
        << QStringList{u"--user-agent"_s, u"Checker/2 (test)"_s} << QByteArray("Checker/2 (test)");
    // The text is sent as its UTF-8 bytes.
    QTest::newRow("--user-agent=TEXT, Japanese")
        << QStringList{u"--user-agent=検査/1"_s} << QByteArray("検査/1");
    QTest::newRow("the default") << QStringList{}
                                 << QByteArray("Mozilla/5.0 (compatible; Velmora/") +
                                        Velmora::VersionText + ')';
}

void VelmoraCheckTest::userAgentGoesToTheServer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, agent);
    // alive.html holds a single link, so the one request counted below is also the last one.
    const Outcome outcome = run(arguments + QStringList{m_dir.filePath(u"alive.html"_s)});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->lastRequest().header("User-Agent"), agent);
}

void VelmoraCheckTest::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<QString>("tag"); // as the JSON record reads it

    const QByteArray utf8 = "<a href=\"\xe6\x97\xa5.html\">";         // 日
    // The second character ends in the byte 0x7b, which is "{" in ASCII; the row that forces
    // EUC-JP depends on it.
    const QByteArray shiftJis = "<a href=\"\x93\xfa\x96\x7b.html\">"; // 日本
    // 0xe9 is followed by a dot and so is no UTF-8 sequence. The valid UTF-8 text after the tag
    // must still make the checker read the file as UTF-8, with one sequence unreadable.
    const QByteArray stray = "<a href=\"caf\xe9.html\">\xe6\x97\xa5\xe6\x9c\xac";
    QTest::newRow("UTF-8") << utf8 << QStringList{} << u"utf-8"_s << 0 << u"<a href=\"日.html\">"_s;
    QTest::newRow("UTF-8 with a stray byte")
        << stray << QStringList{} << u"utf-8"_s << 1 << u"<a href=\"caf\ufffd.html\">"_s;
    QTest::newRow("Shift_JIS") << shiftJis << QStringList{} << u"shift_jis"_s << 0
                               << u"<a href=\"日本.html\">"_s;
    // The length is given because the bytes contain NULs, and without it the array would end at
    // the first one: 2 bytes of mark and 10 characters of 2 bytes each make 22.
    QTest::newRow("UTF-16LE with its mark")
        << QByteArray("\xff\xfe<\0a\0 \0h\0r\0e\0f\0=\0x\0>\0", 22) << QStringList{}
        << u"utf-16le"_s << 0 << u"<a href=x>"_s;
    // Read as EUC-JP, the bytes 0x93, 0xfa and 0x96 are unreadable one by one, which gives three
    // U+FFFD and the count 3. The 0x7b after them is read as "{".
    QTest::newRow("forced: Shift_JIS read as EUC-JP")
        << shiftJis << QStringList{u"--encoding=euc-jp"_s} << u"euc-jp"_s << 3
        << u"<a href=\"\ufffd\ufffd\ufffd{.html\">"_s;
    QTest::newRow("forced, in capitals") << shiftJis << QStringList{u"--encoding"_s, u"SHIFT_JIS"_s}
                                         << u"shift_jis"_s << 0 << u"<a href=\"日本.html\">"_s;
    QTest::newRow("forced: UTF-8 read as it is")
        << stray << QStringList{u"--encoding=utf-8"_s} << u"utf-8"_s << 1
        << u"<a href=\"caf\ufffd.html\">"_s;
}

void VelmoraCheckTest::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, arguments);
    QFETCH(QString, encoding);
    QFETCH(int, unreadable);
    QFETCH(QString, tag);
    const QString path = writeFile(bytes, u"encoded.html"_s);
    const Outcome outcome = run(QStringList{u"--json"_s} + arguments + QStringList{path});
    // The links in these pages are relative and so not examined, which leaves the status at 0
    // whatever the encoding does to them.
    QCOMPARE(outcome.exitCode, 0);
    const QStringList lines = outcome.out.split(u'\n', Qt::SkipEmptyParts);
    // One record for the tag, then the summary.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(lines.first().toUtf8()).object()[u"tag"_s].toString(), tag);
    const QJsonObject summary =
        QJsonDocument::fromJson(lines.last().toUtf8()).object()[u"summary"_s].toObject();
    QCOMPARE(summary[u"encoding"_s].toString(), encoding);
    QCOMPARE(summary[u"unreadable"_s].toInt(), unreadable);

    // The text run names the unreadable sequences only where there are some.
    const Outcome text = run(arguments + QStringList{path});
    QCOMPARE(text.summary.size(), 1);
    // For a row without unreadable sequences the note would begin with "; 0 unreadable", and the
    // next comparison makes sure that it is absent.
    const QString note = u"; %1 unreadable byte sequences as "_s.arg(unreadable);
    QCOMPARE(text.summary.first().contains(note), unreadable > 0);
}

void VelmoraCheckTest::severalFilesAndStandardInput()
{
    const QString second = writeFile(tag(u"/empty"_s) + tag(u"/alive"_s), u"second.html"_s);
    const QString first = m_dir.filePath(u"page.html"_s);
    const QByteArray input = tag(u"/alive"_s) + "\n" + tag(u"/dead"_s) + "\n";
    const QString dead = QString::fromUtf8(tag(u"/dead"_s));
    const QString empty = QString::fromUtf8(tag(u"/empty"_s));

    // Standard input stands between two files, so the order of the output has to follow the
    // arguments. With several FILEs each tag is preceded by the name as given, "-" for standard
    // input.
    Outcome outcome = run(Launch{{first, u"-"_s, second}, input, {}});
    QCOMPARE(outcome.exitCode, 1);
    const QStringList expected{first + u": "_s + dead, u"-: "_s + dead, second + u": "_s + empty};
    QCOMPARE(outcome.out.split(u'\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(outcome.err, QString());

    // As JSON, each record names its file: a prefix would make the line no JSON.
    outcome = run(Launch{{u"--json"_s, first, u"-"_s}, input, {}});
    QCOMPARE(outcome.exitCode, 1);
    QStringList files;
    // An unparsable line gives an empty object, so a record with a prefix would be caught at once.
    for (const QString &line : outcome.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
        QVERIFY2(!record.isEmpty(), qPrintable(line));
        files.append(record[u"file"_s].toString());
    }
    // Each file's records end with its summary.
    QCOMPARE(files, (QStringList{first, first, first, u"-"_s, u"-"_s, u"-"_s}));
    QCOMPARE(outcome.out.count(u"\"summary\""_s), 2);
}

void VelmoraCheckTest::pipedInputSavedOverItself()
{
    // `cat page.html | velmora-check --save page.html -`: the copy comes from the bytes that
    // were read and checked, however the file changes meanwhile.
    const QString page = writeFile("<p>what the disk holds now</p>", u"page.html"_s);
    const Outcome outcome = run(Launch{{u"--save"_s, page, u"-"_s}, m_pageBytes, {}});
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.out, QString::fromUtf8(tag(u"/dead"_s)) + u'\n');
    QFile saved(page);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), m_cleanedPage);
}

void VelmoraCheckTest::closedOutputStillSaves_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A null array means that no copy is expected. QByteArray("") is empty but not null: a copy is
    // expected, with nothing before the cleaned page.
    QTest::addColumn<QByteArray>("copyStart"); // out.html: this, then the cleaned page.html
    QTest::newRow("with --save") << QStringList{u"--save={out.html}"_s, u"{page.html}"_s}
                                 << QByteArray("");
    // Its first record is written before any connection is made.
    QTest::newRow("JSON, with --save")
        << QStringList{u"--json"_s, u"--save={out.html}"_s, u"{relative-first.html}"_s}
        << QByteArray("<a href=\"rel.html\">");
    QTest::newRow("without --save") << QStringList{u"{page.html}"_s} << QByteArray();
    // The second file must not bring the message about standard output a second time.
    QTest::newRow("several files")
        << QStringList{u"{page.html}"_s, u"{page.html}"_s} << QByteArray();
}

void VelmoraCheckTest::closedOutputStillSaves()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, copyStart);
    writeFile("<a href=\"rel.html\">" + m_pageBytes, u"relative-first.html"_s);
    // Standard output is a pipe whose reader has gone, as after `| head -1`.
    int ends[2];
    // With the reading end closed, a write to the pipe fails with EPIPE, or ends the process where
    // SIGPIPE has its default effect.
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    // Copied out of the array so that the function run in the child captures a plain number.
    const int writeEnd = ends[1];
    // An ignored signal stays ignored across the start of a program. SIGPIPE is therefore set back
    // to its default in the child, so that the checker has to ignore it by itself.
    const Outcome outcome = run(Launch{arguments, {}, [writeEnd] {
                                           ::signal(SIGPIPE, SIG_DFL); // as a shell starts it
                                           ::dup2(writeEnd, STDOUT_FILENO);
                                       }});
    ::close(writeEnd);
    QCOMPARE(outcome.exitStatus, QProcess::NormalExit); // no death by SIGPIPE
    // The dead link alone would give 1; the lost output raises the status to 2.
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.err, u"velmora-check: cannot write to standard output: Broken pipe\n"_s);
    QFile saved(m_dir.filePath(u"out.html"_s));
    QCOMPARE(saved.exists(), !copyStart.isNull());
    if (!copyStart.isNull()) {
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // In the JSON row the copy begins with the relative link, which was not found dead and so
        // stays.
        QCOMPARE(saved.readAll(), copyStart + m_cleanedPage);
    }
}

void VelmoraCheckTest::progressOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("outputToTheTerminal"); // else standard output is a pipe
    QTest::addColumn<bool>("progress");
    // The dead link of late.html comes after an alive one, so the progress line is up when its
    // tag is written, and again at the very end.
    const QStringList files{u"{missing}"_s, u"{slow.html}"_s, u"{late.html}"_s};
    QTest::newRow("shown") << files << true << true;
    QTest::newRow("--no-progress") << QStringList{u"--no-progress"_s} + files << true << false;
    // Its reader (`| head`) would write to the same terminal between two redraws.
    QTest::newRow("output into a pipe") << files << false << false;
}

void VelmoraCheckTest::progressOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, outputToTheTerminal);
    QFETCH(bool, progress);
    const QString late = writeFile(tag(u"/alive"_s) + tag(u"/dead"_s), u"late.html"_s);
    // A pseudo-terminal: the child writes to its terminal side and the test reads the same bytes
    // from the master. O_NOCTTY keeps it from becoming the controlling terminal of the test.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // The terminal side can be opened only after both calls.
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    // Standard error goes to the terminal in every row. Standard output does so only where the row
    // asks for it, and otherwise stays a pipe that run() reads.
    const Outcome outcome = run(Launch{arguments, {}, [terminal, outputToTheTerminal] {
                                           if (outputToTheTerminal) {
                                               ::dup2(terminal, STDOUT_FILENO);
                                           }
                                           ::dup2(terminal, STDERR_FILENO);
                                       }});
    ::close(terminal);
    QByteArray stream;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // What the checker wrote waits in the terminal until it is read here, after the run. The
    // master does not block, so the loop ends when nothing is left and does not wait for more.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
        stream.append(buffer, got);
    }
    ::close(master);
    // From the file that does not exist; the dead link alone would give 1.
    QCOMPARE(outcome.exitCode, 2);

    const QString shown = QString::fromUtf8(stream);
    // File 2 of 3, with 1 of its 6 links done. Searched in the raw bytes, because on the finished
    // screen the line has been overwritten.
    QCOMPARE(shown.contains(u"[2/3] 1 / 6"_s), progress);
    QCOMPARE(shown.contains(u"[3/3] 2 / 2"_s), progress);
    // Whatever the progress line showed was cleared before each line and at the end.
    const QString note = u"velmora-check: cannot read %1: No such file or directory"_s.arg(
        m_dir.filePath(u"missing"_s));
    const QString result = late + u": "_s + QString::fromUtf8(tag(u"/dead"_s));
    const QString slowSummary =
        u"velmora-check: %1: 6 anchors: 6 examined, 0 dead"_s.arg(m_dir.filePath(u"slow.html"_s));
    const QString lateSummary = u"velmora-check: %1: 2 anchors: 2 examined, 1 dead"_s.arg(late);
    // On the terminal both streams meet in the order they were written, so the dead tag stands
    // between the two summaries. A rest of the progress line would show up as extra characters in
    // one of the four lines.
    if (outputToTheTerminal) {
        QCOMPARE(screenOf(shown), (QStringList{note, slowSummary, result, lateSummary}));
    } else {
        // The tag went into the pipe, so the terminal has three lines and outcome.out has the
        // result.
        QCOMPARE(screenOf(shown), (QStringList{note, slowSummary, lateSummary}));
        QCOMPARE(outcome.out, result + u'\n');
    }
}

// Provides a main() with a QCoreApplication, whose event loop the servers need, and does without a
// display.
QTEST_GUILESS_MAIN(VelmoraCheckTest)
#include "tst_velmora_check.moc"
