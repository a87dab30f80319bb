#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace Velmora::Ui {

// Hands a document path, a "mailto:" address or a web address to the desktop, which opens it in
// the program that the user's system associates with it. Windows call it through shell(); tests
// install a scripted one (testsupport/gui/scripted_shell.h).
class Shell {
public:
    virtual ~Shell();

    // Returns false when the request cannot be carried out: the target does not form an
    // address, no program is associated with it, the associated program is this very one, or
    // it cannot be started. A local HTML document opens in the user's web browser, never in
    // this program, whatever the desktop associates HTML documents with. `owner` is the window
    // on whose behalf the request is made.
    virtual bool open(const QString &target, QWidget *owner) = 0;
};

// The shell in use: the desktop's unless a test installed another.
Shell &shell();
// Installs `replacement` (not owned); nullptr brings back the desktop's.
void setShell(Shell *replacement);

// The address the desktop shell is given for `target`: "mailto:", "http://" and "https://"
// targets are read as addresses (strictly, so a malformed one is invalid), anything else as a
// local path. An invalid result means that the request cannot be made.
QUrl shellTargetUrl(const QString &target);

} // namespace Velmora::Ui
