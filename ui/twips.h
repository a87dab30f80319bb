#pragma once

#include <QRect>

class QWidget;

namespace Velmora::Ui {

// Window layouts are given in twips: 1/1440 inch, 15 twips to a pixel at 96 dots per inch.
// Qt's logical pixels already follow the screen's scale factor, so the conversion goes through
// the screen's logical dots per inch relative to 96.
double pixelsPerTwip(const QWidget *widget);
int twipsToPixels(int twips, const QWidget *widget);
int pixelsToTwips(int pixels, const QWidget *widget);
QRect twipRect(int left, int top, int width, int height, const QWidget *widget);

} // namespace Velmora::Ui
