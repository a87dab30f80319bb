#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::App {

// What `velmora` was asked to do by its command line.
struct LaunchOptions {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, BadUsage };
    Action action = Action::OpenWindow;
    QString file;  // OpenWindow: the file to open, empty for none
    QString error; // BadUsage: what was wrong, safe to print on a terminal
};

// Reads the arguments after the program name. It needs no application object, so help, the
// version and bad usage are answered before anything needs a display. Qt's own options
// (-platform, -style, -display, ...) are left to Qt.
LaunchOptions parseLaunchArguments(const QStringList &arguments);

QString launchUsageText();

} // namespace Velmora::App
