/*
 * Starts the program. A wrong command line, a help request or a version request ends it at once
 * with a text and an exit status; otherwise a check is started and runs in the event loop. The
 * value its finished signal carries becomes the exit status.
 */
#include "cli/command_line.h"
#include "cli/console_check.h"
#include "cli/console_output.h"
#include "engine/text_escape.h"
#include "velmora_version.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::escapeText;
using namespace Velmora::Cli;

int main(int argc, char *argv[])
{
    // A reader that goes away (`| head -1`) must not end the check before its copy is saved:
    // a write to it then fails, and the console gives that stream up.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"Velmora"_s);
    QCoreApplication::setOrganizationName(u"Velmora"_s);

    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    const bool progress =
        commandLine.options.progress && ConsoleOutput::progressFits(STDOUT_FILENO, STDERR_FILENO);
    ConsoleOutput console(STDOUT_FILENO, STDERR_FILENO, progress);
    switch (commandLine.request) {
    case CommandLine::Request::BadUsage:
        console.printNote(escapeText(commandLine.error) + u" (see velmora-check --help)"_s);
        return Trouble;
    case CommandLine::Request::Help:
        // printResult ends the line itself, so the last character of the usage text is dropped
        // first.
        console.printResult(usageText().chopped(1));
        return NoDeadLink;
    case CommandLine::Request::Version:
        console.printResult(u"velmora-check "_s + QLatin1String(Velmora::VersionText));
        return NoDeadLink;
    case CommandLine::Request::Check:
        break;
    }

    ConsoleCheck check(commandLine.options, console);
    // QCoreApplication::exit() has no effect before exec() runs. Queued, the call waits for the
    // event loop even if the check finishes within start().
    QObject::connect(&check, &ConsoleCheck::finished, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    check.start();
    return QCoreApplication::exec();
}
