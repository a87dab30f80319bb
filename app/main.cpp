/*
 * Decides from the command line alone whether a window is needed, and only then creates the
 * QApplication. Help, the version and bad usage return from the switch; OpenWindow goes on to the
 * interface set-up, startUp, the file if one was named, and the event loop.
 */
#include "app/launch_options.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "ui/japanese_interface.h"
#include "velmora_version.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using Velmora::App::LaunchOptions;

namespace {

QStringList argumentsAfterTheProgramName(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, the version and bad usage are answered on the terminal before anything needs a
    // display.
    const LaunchOptions options =
        Velmora::App::parseLaunchArguments(argumentsAfterTheProgramName(argc, argv));
    switch (options.action) {
    case LaunchOptions::Action::ShowHelp:
        // The temporary stream flushes when the statement ends, so the text is out before main
        // returns.
        QTextStream(stdout) << Velmora::App::launchUsageText();
        return 0;
    case LaunchOptions::Action::ShowVersion:
        QTextStream(stdout) << "velmora " << Velmora::VersionText << '\n';
        return 0;
    case LaunchOptions::Action::BadUsage:
        QTextStream(stderr) << "velmora: " << options.error << " (see velmora --help)\n";
        return 2;
    case LaunchOptions::Action::OpenWindow:
        break;
    }

    // QApplication removes the options it recognises from argv; the parser has already worked on
    // its own copies.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    Velmora::Ui::setUpJapaneseInterface();

    Velmora::App::MainWindow *mainWindow = Velmora::App::startUp();
    // A file handed over by the desktop ("open with Velmora") opens as the open dialog would.
    if (!options.file.isEmpty() && mainWindow) {
        // The result is not needed: openFile tells the user of a failure itself, and the window
        // stays open without the file.
        mainWindow->openFile(QFileInfo(options.file).absoluteFilePath());
    }
    return QApplication::exec();
}
