#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace Velmora::Resources {

// Resource paths of the compiled-in pictures.
inline const QString ProgramIconPath = QStringLiteral(":/velmora/icon.svg");
inline const QString LightBulbPath = QStringLiteral(":/velmora/bulb.svg");
inline const QString PointingHandPath = QStringLiteral(":/velmora/pointing_hand.svg");

// The pointing hand's hot spot, at the fingertip, in the 32 x 32 drawing.
inline constexpr int PointingHandHotX = 11;
inline constexpr int PointingHandHotY = 0;

// Registers the pictures with Qt's resource system. The library is static, so nothing would
// register them on its own; every function below calls this first, and calling it again is
// harmless.
void ensureLoaded();

// Draws one of the pictures above at `size` (device-independent pixels), stretched to fill it.
QPixmap renderPicture(const QString &path, QSize size, qreal devicePixelRatio = 1.0);

// The icon that every window of the program carries.
QIcon programIcon();

// The mouse pointer over link labels.
QCursor pointingHandCursor();

} // namespace Velmora::Resources
