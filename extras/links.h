#pragma once

#include <QString>

class QWidget;

namespace Velmora::Extras {

// Where users send support requests and wishes, and the page that offers the latest version.
inline const QString SupportMailAddress = QStringLiteral("support@velmora.example");
inline const QString DownloadPageUrl = QStringLiteral("http://www.velmora.example/download/");

// The texts handed to the shell: the help page beside the program (the program folder and
// "/help.html", appended without looking at how the folder ends), a new mail to the support
// address, and the download page.
QString helpPageTarget();
QString supportMailTarget();
QString downloadPageTarget();

// The messages shown when a request cannot be made. Each has two lines, parted by "\n", the line
// break of Qt's message boxes.
QString helpPageFailureText();
QString supportMailFailureText();
QString downloadPageFailureText();

// The main window (the top-level widget named "Form1"), which owns every shell request whichever
// window makes it; nullptr while there is none.
QWidget *mainWindow();

// The three shell requests: the help menu item, and the support and download link labels of the
// about and tips windows. Each hands its target to shell() with the main window as owner; when the
// request cannot be made it shows its message over `asker` (the window that asked; the main
// window when nullptr) and ends.
void openHelpPage(QWidget *asker = nullptr);
void openSupportMail(QWidget *asker = nullptr);
void openDownloadPage(QWidget *asker = nullptr);

} // namespace Velmora::Extras
