/*
 * Gives a dialog its frame, icon, font and fixed client size, then centres it on its parent's
 * screen, or on the primary screen when it has no parent.
 */
#include "extras/fixed_dialog.h"

#include "app/dialogs/fonts.h"
#include "app/dialogs/twips.h"
#include "resources/pictures.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace Velmora::Extras {

void setUpFixedDialog(QDialog *window, int clientWidthTwips, int clientHeightTwips)
{
    // CustomizeWindowHint drops the default title bar buttons, leaving just those listed.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setWindowIcon(Resources::programIcon());
    window->setFont(Dialogs::gothicFont(9));
    window->setFixedSize(Dialogs::twipsToPixels(clientWidthTwips, window),
                         Dialogs::twipsToPixels(clientHeightTwips, window));
    const QWidget *parent = window->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Uses the window's size, so it must follow setFixedSize().
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

} // namespace Velmora::Extras
