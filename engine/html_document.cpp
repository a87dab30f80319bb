#include "engine/html_document.h"

#include "engine/file_replacement.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {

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
    ReadFailure failure;
    if (!readWholeFile(path, bytes, failure)) {
        if (errorText) {
            *errorText = japaneseText(failure);
        }
        return false;
    }
    loadBytes(bytes, path);
    return true;
}

void HtmlDocument::loadBytes(const QByteArray &bytes, const QString &path,
                             std::optional<TextEncoding> encoding)
{
    // Unchanged bytes need no second decoding, and the old text goes before a new one is made,
    // so the two never take memory together.
    if (bytes != m_file.bytes || (encoding && *encoding != m_file.encoding)) {
        html.setText({});
        hmirror.setText({});
        hlinksu.setText({});
        m_file = {};
        m_file = encoding ? FileText::decodeAs(bytes, *encoding) : FileText::decode(bytes);
    }
    m_path = path;
    restoreBuffers();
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
