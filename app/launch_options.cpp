/*
 * Sorts the arguments in a single pass into file names, the program's own options and Qt's
 * options, and returns the outcome as one LaunchOptions value. Qt's options are only recognised
 * here, so that they are not refused as unknown; nothing about them is stored. A bad option ends
 * the pass at once through badUsage, so it wins over a help request given before it. The number of
 * files is checked after the pass.
 */
#include "app/launch_options.h"

#include "engine/text_escape.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::App {
namespace {

// The options that Qt's application objects take from the command line themselves, in their
// single-dash spelling: those that take a value, and those that do not.
const QStringList QtOptionsWithValue = {u"-platform"_s,
                                        u"-platformpluginpath"_s,
                                        u"-platformtheme"_s,
                                        u"-plugin"_s,
                                        u"-qwindowgeometry"_s,
                                        u"-geometry"_s,
                                        u"-qwindowtitle"_s,
                                        u"-title"_s,
                                        u"-qwindowicon"_s,
                                        u"-icon"_s,
                                        u"-session"_s,
                                        u"-display"_s,
                                        u"-name"_s,
                                        u"-visual"_s,
                                        u"-style"_s,
                                        u"-stylesheet"_s,
                                        u"-qmljsdebugger"_s};
const QStringList QtSwitches = {u"-reverse"_s, u"-widgetcount"_s, u"-sync"_s,
                                u"-nograb"_s,  u"-dograb"_s,      u"-testability"_s};

LaunchOptions badUsage(const QString &error)
{
    LaunchOptions options;
    options.action = LaunchOptions::Action::BadUsage;
    options.error = error;
    return options;
}

} // namespace

LaunchOptions parseLaunchArguments(const QStringList &arguments)
{
    LaunchOptions options;
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" counts as a file name, and after "--" so does everything else: "-- -a.html"
        // opens "-a.html".
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            files.append(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            options.action = LaunchOptions::Action::ShowHelp;
        } else if (argument == u"--version") {
            // Help wins over the version in either order: "--version --help" overwrites
            // ShowVersion, and "--help --version" keeps ShowHelp.
            if (options.action != LaunchOptions::Action::ShowHelp) {
                options.action = LaunchOptions::Action::ShowVersion;
            }
        } else {
            // Qt reads its options with one dash or two, and a value after "=" or as the next
            // argument.
            const QString name =
                argument.sliced(argument.startsWith(u"--") ? 1 : 0).section(u'=', 0, 0);
            // The name now has one dash and no value, as in the two lists: "--style=fusion" has
            // become "-style".
            if (QtOptionsWithValue.contains(name)) {
                // Without "=", the increment steps over the value, so that it is not taken for a
                // file. When the option comes last, i reaches the size and the value is missing;
                // argument still refers to the option, which the message names.
                if (!argument.contains(u'=') && ++i >= arguments.size()) {
                    return badUsage(
                        u"option '%1' needs a value"_s.arg(Engine::escapeText(argument)));
                }
            } else if (!QtSwitches.contains(name)) {
                return badUsage(u"unknown option '%1'"_s.arg(Engine::escapeText(argument)));
            }
        }
    }
    // This holds for help and the version too: "--help a b" is bad usage.
    if (files.size() > 1) {
        return badUsage(u"only one FILE can be opened"_s);
    }
    if (options.action == LaunchOptions::Action::OpenWindow && !files.isEmpty()) {
        options.file = files.first();
    }
    return options;
}

QString launchUsageText()
{
    return u"Usage: velmora [FILE]\n"
           "Opens the link checker's window, with the local HTML file FILE opened in it when\n"
           "one is given.\n"
           "\n"
           "  --help     show this text\n"
           "  --version  show the version\n"
           "\n"
           "Qt's own options, such as -platform or -style, are passed on to Qt.\n"
           "Exit status: 2 for bad usage.\n"_s;
}

} // namespace Velmora::App
