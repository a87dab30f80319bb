#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Engine {

// Writes `bytes` to `path` through a temporary file beside it that replaces the target only once
// it is complete and on the disk, so a failed write leaves the old file as it was. A file saved
// over keeps its owner, group and mode bits as far as the user may keep them; the set-user-ID and
// set-group-ID bits stay only with the owner and group they belong to. On failure `errorText`
// says why in the system's own words, a full disk (found at the latest when the data is flushed)
// included.
bool replaceFileContents(const QString &path, const QByteArray &bytes, QString *errorText);

} // namespace Velmora::Engine
