#include "cli/command_line.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Cli {
namespace {

bool readNumber(const QString &text, qint64 minimum, qint64 maximum, qint64 &value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= minimum && value <= maximum;
}

} // namespace

QString usageText()
{
    return u"Usage: velmora-check [--timeout SECONDS] [--jobs N] [--json] [--save OUT] FILE\n"
           "Checks the http:// links of a local HTML file and prints the anchor tag of every\n"
           "dead link, one per line, in document order.\n"
           "\n"
           "  --timeout SECONDS  how long to wait for one page (default 90)\n"
           "  --jobs N           pages fetched at once, 1 to 64 (default: the program's setting)\n"
           "  --json             one JSON object per examined anchor instead of the dead tags\n"
           "  --save OUT         write a copy of FILE with every dead tag cut out to OUT\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 no dead link, 1 dead links found, 2 bad usage or unreadable file.\n"_s;
}

std::optional<Options> parseArguments(const QStringList &arguments, QString &error)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto value = [&](QString &into) {
            if (i + 1 >= arguments.size()) {
                error = u"%1 needs a value"_s.arg(argument);
                return false;
            }
            into = arguments[++i];
            return true;
        };
        QString text;
        qint64 number = 0;
        if (argument == u"--help" || argument == u"-h") {
            options.help = true;
        } else if (argument == u"--version") {
            options.version = true;
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"--save") {
            if (!value(options.saveTo)) {
                return std::nullopt;
            }
        } else if (argument == u"--timeout") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (!readNumber(text, 1, std::numeric_limits<qint32>::max(), number)) {
                error =
                    u"--timeout needs a whole number of seconds of at least 1, not \"%1\""_s.arg(
                        text);
                return std::nullopt;
            }
            options.timeoutSeconds = qint32(number);
        } else if (argument == u"--jobs") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (!readNumber(text, 1, 64, number)) {
                error = u"--jobs needs a whole number from 1 to 64, not \"%1\""_s.arg(text);
                return std::nullopt;
            }
            options.jobs = int(number);
        } else if (argument.startsWith(u"--") && argument != u"--") {
            error = u"unknown option %1"_s.arg(argument);
            return std::nullopt;
        } else {
            if (argument == u"--") {
                if (++i >= arguments.size()) {
                    break;
                }
            }
            if (!options.file.isEmpty()) {
                error = u"only one FILE can be checked"_s;
                return std::nullopt;
            }
            options.file = arguments[i];
        }
    }
    if (options.file.isEmpty() && !options.help && !options.version) {
        error = u"no FILE given"_s;
        return std::nullopt;
    }
    return options;
}

QString escapeRow(const QString &row)
{
    QString escaped;
    escaped.reserve(row.size());
    for (QChar c : row) {
        switch (c.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        case u'\r':
            escaped += u"\\r"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u'\t':
            escaped += u"\\t"_s;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace Velmora::Cli
