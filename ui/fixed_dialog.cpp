/*
 * Gives windows a fixed frame and size and sets their place on the screen. setUpFixedDialog works
 * in order: flags, icon, font, then the size, and the position last, because centring reads the
 * size just set. keepOnScreen is for a window that already has a place.
 */
#include "ui/fixed_dialog.h"

#include "resources/pictures.h"
#include "ui/fonts.h"
#include "ui/twips.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace Velmora::Ui {

Qt::WindowFlags fixedWindowFlags(Qt::WindowType type)
{
    return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void setFixedClientSize(QWidget *window, int widthTwips, int heightTwips)
{
    window->setFixedSize(twipsToPixels(widthTwips, window), twipsToPixels(heightTwips, window));
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // min pulls the frame back from the right or bottom edge; max, applied last, keeps the top
    // left corner visible when the frame is larger than the area. In an area from 0 to 1919, a 400
    // pixel frame at 1700 moves to 1520.
    const QPoint placed(
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())),
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    if (placed != frame.topLeft()) {
        window->move(placed); // a window's position is that of its frame
    }
}

void setUpFixedDialog(QDialog *window, int clientWidthTwips, int clientHeightTwips)
{
    window->setWindowFlags(fixedWindowFlags(Qt::Dialog));
    window->setWindowIcon(Resources::programIcon());
    window->setFont(dialogFont());
    setFixedClientSize(window, clientWidthTwips, clientHeightTwips);
    const QWidget *parent = window->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

} // namespace Velmora::Ui
