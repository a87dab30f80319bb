#pragma once

#include "engine/file_reading.h"
#include "engine/file_text.h"
#include "engine/text_buffer.h"

#include <QString>

#include <optional>

namespace Velmora::Engine {

// The opened HTML file and the buffers the check works on: `html` (what the file view shows and
// the probing pass consumes), `hmirror` (the source of the cleaned copy), `hlinksu` (consumed by
// the counting pass) and `opurl` (the page fetched for the link under test).
class HtmlDocument {
public:
    HtmlDocument();

    TextBuffer html;
    TextBuffer hmirror;
    TextBuffer hlinksu;
    TextBuffer opurl;

    // Reads and decodes the file and loads its text into html, hmirror and hlinksu. On failure
    // nothing changes and `errorText` says why, in the words of the windows.
    bool load(const QString &path, QString *errorText = nullptr);
    // The same for bytes that were read elsewhere (standard input), as the file `path`; decoded
    // in `encoding` when one is given, else in the one the bytes most likely are.
    void loadBytes(const QByteArray &bytes, const QString &path,
                   std::optional<TextEncoding> encoding = std::nullopt);

    // Puts the text of the file last loaded back into the three buffers.
    void restoreBuffers();

    const FileText &file() const { return m_file; }
    QString path() const { return m_path; }

    // The file's bytes less every tag deleted from hmirror since it was loaded.
    QByteArray cleanedBytes() const;

    // Writes cleanedBytes() to `path` through a temporary file that replaces the target only
    // when it is complete, so the target is never left half written (replaceFileContents()).
    bool saveCleanedCopy(const QString &path, QString *errorText = nullptr) const;

private:
    FileText m_file;
    QString m_path;
};

} // namespace Velmora::Engine
