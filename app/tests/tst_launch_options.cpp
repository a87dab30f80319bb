// The command line of `velmora`: what each form of it asks for, and that help, the version and
// bad usage are answered by the built program without a window and without a display.
#include "app/launch_options.h"

#include <QProcess>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::App::LaunchOptions;
using Velmora::App::parseLaunchArguments;

// The data table stores and fetches its values through Qt's meta-type system, so the enum has to
// be known there before a column can hold it.
Q_DECLARE_METATYPE(LaunchOptions::Action)

class LaunchOptionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsing_data();
    void parsing();
    void builtProgramAnswersWithoutADisplay_data();
    void builtProgramAnswersWithoutADisplay();
};

// The arguments come without the program's name. A file is expected only with OpenWindow and an
// error text only with BadUsage; in every other case the field must be empty.
void LaunchOptionsTest::parsing_data()
{
    using Action = LaunchOptions::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList() << Action::OpenWindow << QString() << QString();
    QTest::newRow("one file") << QStringList{u"/site/利用者 page.html"_s} << Action::OpenWindow
                              << u"/site/利用者 page.html"_s << QString();
    QTest::newRow("--help") << QStringList{u"--help"_s} << Action::ShowHelp << QString()
                            << QString();
    // Help wins even when it comes after a file, and the file is then dropped.
    QTest::newRow("-h with a file")
        << QStringList{u"page.html"_s, u"-h"_s} << Action::ShowHelp << QString() << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << Action::ShowVersion << QString()
                               << QString();
    QTest::newRow("help wins over the version")
        << QStringList{u"--version"_s, u"--help"_s} << Action::ShowHelp << QString() << QString();
    // One unknown option spoils the whole line: the valid file name after it is not reported.
    QTest::newRow("unknown long option")
        << QStringList{u"--bogus"_s, u"page.html"_s} << Action::BadUsage << QString()
        << u"unknown option '--bogus'"_s;
    QTest::newRow("unknown short option")
        << QStringList{u"-x"_s} << Action::BadUsage << QString() << u"unknown option '-x'"_s;
    // The control characters and the right-to-left override must come back as visible escapes,
    // such as the four characters \x1b for the escape byte, so that printing the message cannot
    // steer the terminal.
    QTest::newRow("unknown option with terminal controls")
        << QStringList{u"--\x1b]0;owned\x07\n\u202e"_s} << Action::BadUsage << QString()
        << u"unknown option '--\\x1b]0;owned\\x07\\n\\u202e'"_s;
    QTest::newRow("two files") << QStringList{u"a.html"_s, u"b.html"_s} << Action::BadUsage
                               << QString() << u"only one FILE can be opened"_s;
    // "-platform" takes the next argument as its value, "--style=fusion" carries its own and
    // "-reverse" has none. That leaves page.html as the only file; counting "offscreen" as one too
    // would give the error for two files.
    QTest::newRow("Qt's options are Qt's")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--style=fusion"_s, u"-reverse"_s,
                       u"page.html"_s}
        << Action::OpenWindow << u"page.html"_s << QString();
    QTest::newRow("Qt's option without its value")
        << QStringList{u"-style"_s} << Action::BadUsage << QString()
        << u"option '-style' needs a value"_s;
    // After "--" nothing is an option any more, so even "--help" is a file name.
    QTest::newRow("a file named like an option after --")
        << QStringList{u"--"_s, u"--help"_s} << Action::OpenWindow << u"--help"_s << QString();
}

void LaunchOptionsTest::parsing()
{
    QFETCH(QStringList, arguments);
    QFETCH(LaunchOptions::Action, action);
    QFETCH(QString, file);
    QFETCH(QString, error);

    const LaunchOptions options = parseLaunchArguments(arguments);

    QCOMPARE(options.action, action);
    QCOMPARE(options.file, file);
    QCOMPARE(options.error, error);
}

// The expected output and errors are beginnings, not whole texts, so the help may grow after its
// first line. An empty value means that the stream must stay empty.
void LaunchOptionsTest::builtProgramAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << QByteArray("Usage: velmora [FILE]")
                            << QByteArray();
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0
                               << QByteArray("velmora " VELMORA_VERSION "\n") << QByteArray();
    QTest::newRow("unknown option")
        << QStringList{u"--bogus"_s} << 2 << QByteArray()
        << QByteArray("velmora: unknown option '--bogus' (see velmora --help)\n");
}

// The X11 platform is asked for and no display is there: a program that got as far as creating
// its application object would abort.
void LaunchOptionsTest::builtProgramAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QProcess program;
    // The rest of the environment is kept, so that the program still finds what it needs to start;
    // only the display settings are changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    program.setProcessEnvironment(environment);

    program.start(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR "/velmora"), arguments);
    // This is false when the program could not be started as well as when it runs past 30 seconds.
    QVERIFY(program.waitForFinished(30000));

    // The exit code means something only after a normal exit, so an abort has to be ruled out
    // first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    // Every text starts with an empty one, so startsWith() alone would let unexpected output pass;
    // the empty case is therefore checked by itself.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), out.constData());
    QVERIFY2(errors.isEmpty() ? err.isEmpty() : err.startsWith(errors), err.constData());
}

// The test creates no application object of its own, so it needs no display either; QProcess's
// blocking wait works without an event loop.
QTEST_APPLESS_MAIN(LaunchOptionsTest)
#include "tst_launch_options.moc"
