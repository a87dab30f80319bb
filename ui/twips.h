#pragma once

#include <QRect>

class QWidget;

namespace Velmora::Ui {

// Window layouts are given in twips: 1/1440 inch, 15 twips to a pixel at 96 dots per inch.
// Qt's logical pixels already follow the screen's scale factor, so the conversion goes through
// the screen's logical dots per inch relative to 96.

// A control's place in twips, from the top left corner of its parent's client area.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipRect &) const = default;
};

double pixelsPerTwip(const QWidget *widget);
int twipsToPixels(int twips, const QWidget *widget);
int pixelsToTwips(int pixels, const QWidget *widget);
QRect twipRect(int left, int top, int width, int height, const QWidget *widget);
QRect twipRect(const TwipRect &place, const QWidget *widget);

} // namespace Velmora::Ui
