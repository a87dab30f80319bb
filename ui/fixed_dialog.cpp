#include "ui/fixed_dialog.h"

#include "resources/pictures.h"
#include "ui/fonts.h"
#include "ui/twips.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace Velmora::Ui {

void setUpFixedDialog(QDialog *window, int clientWidthTwips, int clientHeightTwips)
{
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setWindowIcon(Resources::programIcon());
    window->setFont(Ui::gothicFont(9));
    window->setFixedSize(Ui::twipsToPixels(clientWidthTwips, window),
                         Ui::twipsToPixels(clientHeightTwips, window));
    const QWidget *parent = window->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

} // namespace Velmora::Ui
