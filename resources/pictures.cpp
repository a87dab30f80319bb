/*
 * Draws SVG pictures from the program's resources into pixmaps, from which the icon and the hand
 * cursor are built. Both go through renderPicture, which registers the resources before it opens a
 * path.
 */
#include "resources/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE declares the registration function in the enclosing namespace, so it has to be
// called from the global one.
static void registerVelmoraPictures()
{
    Q_INIT_RESOURCE(velmora);
}

namespace Velmora::Resources {

void ensureLoaded()
{
    // The static initialiser runs the registration once, however often this is called.
    static const bool loaded = (registerVelmoraPictures(), true);
    Q_UNUSED(loaded);
}

QPixmap renderPicture(const QString &path, QSize size, qreal devicePixelRatio)
{
    ensureLoaded();
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    // Set after drawing: size 32 at ratio 2 is painted across 64 pixels, then shown as 32.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(renderPicture(ProgramIconPath, QSize(side, side)));
    }
    return icon;
}

QCursor pointingHandCursor()
{
    return QCursor(renderPicture(PointingHandPath, QSize(32, 32)), PointingHandHotX,
                   PointingHandHotY);
}

} // namespace Velmora::Resources
