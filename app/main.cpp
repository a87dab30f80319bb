#include "app/main_window.h"
#include "app/startup.h"
#include "ui/japanese_interface.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    Velmora::Ui::setUpJapaneseInterface();

    Velmora::App::MainWindow *mainWindow = Velmora::App::startUp();
    // A file handed over by the desktop ("open with Velmora") opens as the open dialog would.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && mainWindow) {
        mainWindow->openFile(QFileInfo(arguments.at(1)).absoluteFilePath());
    }
    return QApplication::exec();
}
