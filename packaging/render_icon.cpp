// Renders the program icon into the hicolor theme layout at build time:
//   velmora_render_icon <icon.svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/velmora.png for every size.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

bool renderOne(QSvgRenderer &renderer, const QString &outputFolder, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so without this fill the parts the drawing leaves
    // open would hold garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // Ended by hand because the painter must have let go of the image before it is saved below.
    painter.end();

    // One arg() call fills both %2 marks: side 48 gives 48x48/apps under the output folder.
    const QString folder = u"%1/%2x%2/apps"_s.arg(outputFolder).arg(side);
    // mkpath also succeeds when the folder already exists, so a repeated run just replaces the
    // picture.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "velmora_render_icon: cannot create %s\n", qPrintable(folder));
        return false;
    }
    const QString path = folder + u"/velmora.png"_s;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "velmora_render_icon: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for a wrong command line and 1 when reading or writing fails. Sizes are handled one by
// one, so pictures made before a bad size stay on disk.
int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: velmora_render_icon <icon.svg> <output folder> <size>...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "velmora_render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outputFolder = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int side = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // Text such as "48px" clears ok.
        if (!ok || side < 1 || side > 1024) {
            std::fprintf(stderr, "velmora_render_icon: bad size %s\n", argv[i]);
            return 2;
        }
        if (!renderOne(renderer, outputFolder, side)) {
            return 1;
        }
    }
    return 0;
}
