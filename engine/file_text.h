#pragma once

#include "engine/removal_map.h"
#include "engine/text_encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Velmora::Engine {

// The text of a file together with the file's own bytes, so that a copy with some characters
// cut out can be written back byte for byte: encoding, line ends and invalid bytes as they were.
//
// Every character of `text` comes from a run of bytes that the encoding's step function reads
// in one step; invalid bytes become U+FFFD, each keeping bytes of its own. Walking the bytes
// again with the same steps maps text positions back to byte offsets, so no table per character
// is kept.
struct FileText {
    QByteArray bytes;
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype bomLength = 0;        // a byte order mark before the text, kept on writing
    qsizetype invalidSequences = 0; // parts of the bytes that are no character of the encoding

    // A byte order mark decides the encoding (UTF-8, UTF-16LE or UTF-16BE); otherwise it is the
    // one of UTF-8, Shift_JIS and EUC-JP that the bytes most likely are (guessEncoding()).
    static FileText decode(const QByteArray &bytes);

    // Decodes in the given encoding; a byte order mark of that encoding is set aside.
    static FileText decodeAs(const QByteArray &bytes, TextEncoding encoding);

    // The file's bytes less the bytes of the given character ranges (sorted, disjoint).
    QByteArray bytesWithout(const QList<TextRange> &removed) const;

    // The byte offset at which the character at text position `position` starts. The low half of
    // a surrogate pair has no bytes of its own: it starts where its pair ends.
    qsizetype byteOffsetOf(qsizetype position) const;
};

} // namespace Velmora::Engine
