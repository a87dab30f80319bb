#include "engine/html_document.h"

#include "engine/file_replacement.h"
#include "engine/large_buffers.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {

bool readWholeFile(const QString &path, QByteArray &contents, QString *errorText)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        if (errorText) {
            *errorText = u"フォルダです。"_s;
        }
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText) {
            *errorText = file.errorString();
        }
        return false;
    }
    const qint64 size = file.size();
    qint64 read = 0;
    if (size > 0) {
        contents = uninitializedBytes(size);
        read = file.read(contents.data(), size);
        if (read >= 0 && read < size) {
            contents.truncate(read); // the file shrank while it was read
        }
    } else {
        contents = file.readAll(); // a device that tells no size
    }
    if (read < 0 || file.error() != QFileDevice::NoError) {
        if (errorText) {
            *errorText = file.errorString();
        }
        return false;
    }
    return true;
}

HtmlDocument::HtmlDocument()
{
    // Only the cleaned copy needs to know which characters went; the scanning passes delete
    // hundreds of thousands of tags from the other buffers.
    html.setTracksRemovals(false);
    hlinksu.setTracksRemovals(false);
    opurl.setTracksRemovals(false);
}

bool HtmlDocument::load(const QString &path, QString *errorText)
{
    QByteArray bytes;
    if (path.isEmpty()) {
        if (errorText) {
            *errorText = u"ファイル名がありません。"_s;
        }
        return false;
    }
    if (!readWholeFile(path, bytes, errorText)) {
        return false;
    }
    // The finish of a check reads the same file again: unchanged bytes need no second decoding,
    // and the old text goes before a new one is made, so the two never take memory together.
    if (bytes != m_file.bytes) {
        html.setText({});
        hmirror.setText({});
        hlinksu.setText({});
        m_file = {};
        m_file = FileText::decode(bytes);
    }
    m_path = path;
    restoreBuffers();
    return true;
}

void HtmlDocument::restoreBuffers()
{
    html.setText(m_file.text);
    hmirror.setText(m_file.text);
    hlinksu.setText(m_file.text);
}

QByteArray HtmlDocument::cleanedBytes() const
{
    return m_file.bytesWithout(hmirror.removals().removedRanges());
}

bool HtmlDocument::saveCleanedCopy(const QString &path, QString *errorText) const
{
    return replaceFileContents(path, cleanedBytes(), errorText);
}

} // namespace Velmora::Engine
