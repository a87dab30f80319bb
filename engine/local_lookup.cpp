#include "engine/local_lookup.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// The address without its query and fragment.
QStringView pathPart(QStringView address)
{
    qsizetype end = address.size();
    for (const QChar stop : {u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return address.first(end);
}

// Joins the segments of `path` (after `base` when it is relative), dropping "." and empty ones
// and letting ".." take away the one before it, as URL resolution does. A path that ends in a
// slash names a folder and keeps it.
QByteArray resolvedPath(const QByteArray &path, const QByteArray &base)
{
    QByteArrayList segments;
    const QByteArray whole = path.startsWith('/') ? path : base + '/' + path;
    for (const QByteArray &segment : whole.split('/')) {
        if (segment.isEmpty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            if (!segments.isEmpty()) {
                segments.removeLast();
            }
            continue;
        }
        segments.append(segment);
    }
    const bool folder = path.endsWith('/') || path.endsWith("/.") || path.endsWith("/..") ||
                        path == "." || path == "..";
    return '/' + segments.join('/') + (folder && !segments.isEmpty() ? "/" : "");
}

} // namespace

LocalLookup lookUpLocalFile(QStringView address, const QString &folder)
{
    const QStringView path = pathPart(address);
    if (path.isEmpty()) {
        return {true, u"alive"_s};
    }
    QByteArray decoded = QByteArray::fromPercentEncoding(path.toUtf8());
    if (decoded.contains('\0')) {
        return {false, u"no such file"_s};
    }
    decoded.replace('\\', '/');
    const QByteArray file = resolvedPath(decoded, QFile::encodeName(QDir(folder).absolutePath()));

    struct stat status {};
    if (::stat(file.constData(), &status) == 0) {
        return {true, u"alive"_s};
    }
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) {
        return {false, u"no such file"_s};
    }
    return {false, u"cannot look up: "_s + QString::fromLocal8Bit(std::strerror(errno))};
}

} // namespace Velmora::Engine
