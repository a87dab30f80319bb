/*
 * Converts lengths and rectangles between twips and logical pixels, all through the factor from
 * pixelsPerTwip().
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace Velmora::Ui {

double pixelsPerTwip(const QWidget *widget)
{
    // Without a widget the primary screen counts, and without any screen 96 dots per inch.
    const QScreen *screen =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi / 1440.0;
}

int twipsToPixels(int twips, const QWidget *widget)
{
    // Rounds to the nearest pixel, so a round trip can shift: at 96 dpi 100 twips give 7 pixels,
    // which give 105 twips.
    return int(std::lround(twips * pixelsPerTwip(widget)));
}

int pixelsToTwips(int pixels, const QWidget *widget)
{
    return int(std::lround(pixels / pixelsPerTwip(widget)));
}

QRect twipRect(int left, int top, int width, int height, const QWidget *widget)
{
    return QRect(twipsToPixels(left, widget), twipsToPixels(top, widget),
                 twipsToPixels(width, widget), twipsToPixels(height, widget));
}

QRect twipRect(const TwipRect &place, const QWidget *widget)
{
    return twipRect(place.left, place.top, place.width, place.height, widget);
}

} // namespace Velmora::Ui
