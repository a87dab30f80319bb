/*
 * Turns the arguments of velmora-check into a CommandLine: a request with its checked options, or
 * a one-line error. parseCommandLine() lets Qt split the arguments, answers help and version, then
 * checks the option values and the file names, and returns at the first thing that is wrong. The
 * order of the checks therefore decides which of several errors is reported. Nothing is printed
 * here; the caller acts on the request.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Cli {
namespace {

// The options, each under its short and long name. A new option is one entry here, one member of
// Options and one line of usageText().
struct OptionSet {
    // The parts are names, description and value name. The description stays empty because
    // usageText() holds the help text; an option with a value name takes a value, one without is a
    // plain switch.
    QCommandLineOption timeout{{u"t"_s, u"timeout"_s}, {}, u"SECONDS"_s};
    QCommandLineOption jobs{{u"j"_s, u"jobs"_s}, {}, u"N"_s};
    QCommandLineOption json{u"json"_s};
    QCommandLineOption verbose{{u"v"_s, u"verbose"_s}};
    QCommandLineOption save{{u"o"_s, u"save"_s}, {}, u"OUT"_s};
    QCommandLineOption https{u"https"_s};
    QCommandLineOption status{u"status"_s};
    QCommandLineOption local{u"local"_s};
    QCommandLineOption exclude{u"exclude"_s, {}, u"REGEX"_s};
    QCommandLineOption userAgent{u"user-agent"_s, {}, u"TEXT"_s};
    QCommandLineOption encoding{u"encoding"_s, {}, u"NAME"_s};
    QCommandLineOption noProgress{u"no-progress"_s};
    QCommandLineOption help{{u"h"_s, u"help"_s}};
    QCommandLineOption version{{u"V"_s, u"version"_s}};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({timeout, jobs, json, verbose, save, https, status, local, exclude,
                           userAgent, encoding, noProgress, help, version});
    }
};

// toLongLong() refuses empty text, fractions, trailing letters and numbers beyond 64 bits; the
// range test does the rest. With the limits 1 and 64, "8" gives 8, while "0", "65" and "4x" give
// nothing.
std::optional<qint64> wholeNumber(const QString &text, qint64 minimum, qint64 maximum)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

// QCommandLineParser's own messages ("Unknown option 'fast'.") in the form of the others: the
// option as it was typed, no capital, no full stop.
QString parserError(const QCommandLineParser &parser)
{
    // Only the first unknown name is reported. A single letter gets one dash and a longer name
    // two: x becomes '-x', fast becomes '--fast'.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.first();
        return u"unknown option '%1%2'"_s.arg(name.size() == 1 ? u"-"_s : u"--"_s, name);
    }
    QString text = parser.errorText();
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    // text[0] needs at least one character, hence the test. "Missing value after '--jobs'." ends
    // up as "missing value after '--jobs'".
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

// Starts from a fresh CommandLine, so options that were read before the error are dropped.
CommandLine badUsage(const QString &error)
{
    CommandLine line;
    line.request = CommandLine::Request::BadUsage;
    line.error = error;
    return line;
}

} // namespace

// The limits, encoding names and exit statuses are literal text here, so a change to them in the
// code needs the same change in this text.
QString usageText()
{
    return u"Usage: velmora-check [OPTION]... FILE...\n"
           "Checks the http:// links of local HTML files and prints the anchor tag of every\n"
           "dead link, one per line, in document order. A FILE of - is read from standard\n"
           "input; with several FILEs every line starts with the file's path and \": \".\n"
           "\n"
           "  -t, --timeout=SECONDS  how long to wait for one page (default 90)\n"
           "  -j, --jobs=N           pages fetched at once, 1 to 64 (default: the program's\n"
           "                         setting)\n"
           "      --json             one JSON object per examined anchor instead of the tags,\n"
           "                         then one with the summary\n"
           "  -v, --verbose          each dead tag with its line number and the reason\n"
           "  -o, --save=OUT         write a copy of FILE with every dead tag cut out to OUT\n"
           "                         (one FILE only)\n"
           "      --https            check https:// links too\n"
           "      --status           count an HTTP status of 400 to 599 as dead (but 401, 403\n"
           "                         and 429)\n"
           "      --local            look up relative addresses as files beside FILE\n"
           "      --exclude=REGEX    examine no address that REGEX matches (repeatable)\n"
           "      --user-agent=TEXT  the User-Agent of every request\n"
           "      --encoding=NAME    read FILE as utf-8, utf-16le, utf-16be, shift_jis or\n"
           "                         euc-jp (default: what its bytes most likely are)\n"
           "      --no-progress      show no progress, even on a terminal\n"
           "  -h, --help             show this text\n"
           "  -V, --version          show the version\n"
           "\n"
           "A summary of each FILE goes to standard error.\n"
           "\n"
           "Exit status: 0 no dead link, 1 dead links found, 2 bad usage, a file that cannot\n"
           "be read, or an output or copy that cannot be written.\n"_s;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Letters after a single dash are short options run together: -vj8 means -v and -j 8.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const OptionSet set;
    set.addTo(parser);
    // parse() only reports failure, where process() would print a message and end the program
    // itself.
    if (!parser.parse(arguments)) {
        return badUsage(parserError(parser));
    }
    CommandLine line;
    // Help and version need no FILE and win over a bad value: --help --jobs=0 still asks for the
    // help. An unknown option has already failed in parse().
    if (parser.isSet(set.help)) {
        line.request = CommandLine::Request::Help;
        return line;
    }
    if (parser.isSet(set.version)) {
        line.request = CommandLine::Request::Version;
        return line;
    }

    Options &options = line.options;
    if (parser.isSet(set.timeout)) {
        const QString text = parser.value(set.timeout);
        // The upper limit is that of timeoutSeconds, so the cast below cannot overflow.
        const auto seconds = wholeNumber(text, 1, std::numeric_limits<qint32>::max());
        if (!seconds) {
            return badUsage(
                u"--timeout needs a whole number of seconds of at least 1, not '%1'"_s.arg(text));
        }
        options.timeoutSeconds = qint32(*seconds);
    }
    if (parser.isSet(set.jobs)) {
        const QString text = parser.value(set.jobs);
        const auto jobs = wholeNumber(text, 1, 64);
        if (!jobs) {
            return badUsage(u"--jobs needs a whole number from 1 to 64, not '%1'"_s.arg(text));
        }
        options.jobs = int(*jobs);
    }
    options.json = parser.isSet(set.json);
    options.verbose = parser.isSet(set.verbose);
    options.progress = !parser.isSet(set.noProgress);
    options.httpsLinks = parser.isSet(set.https);
    options.httpStatus = parser.isSet(set.status);
    options.localFiles = parser.isSet(set.local);
    // values() gives each occurrence, so several patterns add up; value(), used for the other
    // options, gives the last one, so -j 4 -j 8 means 8.
    for (const QString &pattern : parser.values(set.exclude)) {
        const QRegularExpression expression(pattern);
        // An invalid expression matches nothing, so without this test a mistyped pattern would
        // exclude no address and say nothing.
        if (!expression.isValid()) {
            return badUsage(u"--exclude needs a regular expression, not '%1': %2"_s.arg(
                pattern, expression.errorString()));
        }
        options.excluded.append(expression);
    }
    if (parser.isSet(set.userAgent)) {
        const QString agent = parser.value(set.userAgent);
        // Options takes an empty userAgent for the default, so a blank one is refused instead of
        // being ignored. Trimming serves the test only; the text is kept with its spaces.
        if (agent.trimmed().isEmpty()) {
            return badUsage(u"--user-agent needs a text"_s);
        }
        // Control characters include carriage return and line feed, which would end the header
        // line in the middle of the value.
        if (std::any_of(agent.begin(), agent.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; })) {
            return badUsage(u"--user-agent must not hold control characters"_s);
        }
        options.userAgent = agent.toUtf8();
    }
    if (parser.isSet(set.encoding)) {
        const QString name = parser.value(set.encoding);
        options.encoding = Engine::encodingFromName(name.trimmed());
        // An unset encoding means detection from the bytes, so an unknown name has to stop here or
        // it would pass for no option at all.
        if (!options.encoding) {
            return badUsage(u"--encoding needs one of %1, not '%2'"_s.arg(
                Engine::encodingNames().join(u", "_s), name));
        }
    }

    // The parser counts a lone - as a positional argument, so standard input arrives here like a
    // file name.
    options.files = parser.positionalArguments();
    if (options.files.isEmpty()) {
        return badUsage(u"no FILE given"_s);
    }
    if (options.files.contains(QString())) {
        return badUsage(u"a FILE name is empty"_s);
    }
    if (options.files.count(StandardInputName.toString()) > 1) {
        return badUsage(u"standard input (-) can be read only once"_s);
    }
    if (parser.isSet(set.save)) {
        options.saveTo = parser.value(set.save);
        // An empty saveTo stands for no copy, so an empty name has to be an error. There is one
        // OUT for the whole command line, hence the limit to one FILE.
        if (options.saveTo.isEmpty()) {
            return badUsage(u"--save needs a file name"_s);
        }
        if (options.files.size() != 1) {
            return badUsage(u"--save takes exactly one FILE, not %1"_s.arg(options.files.size()));
        }
    }
    // The request keeps its default BadUsage until the last check has passed.
    line.request = CommandLine::Request::Check;
    return line;
}

} // namespace Velmora::Cli
