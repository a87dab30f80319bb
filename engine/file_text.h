#pragma once

#include "engine/removal_map.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Velmora::Engine {

enum class TextEncoding { Utf8, ShiftJis, EucJp };

QString encodingName(TextEncoding encoding);

// The text of a file together with the file's own bytes, so that a copy with some characters
// cut out can be written back byte for byte: encoding, line ends and invalid bytes as they were.
//
// Every character of `text` comes from a run of bytes that the decoder for `encoding` reads in
// one step; an invalid byte becomes U+FFFD on its own. Walking the bytes again with the same
// rules maps text positions back to byte offsets, so no table per character is kept.
struct FileText {
    QByteArray bytes;
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype bomLength = 0; // a UTF-8 byte order mark before the text, kept on writing

    // UTF-8 (with or without BOM) when the bytes are valid UTF-8, else Shift_JIS (code page
    // 932) or EUC-JP, whichever decodes cleanly and reads more like Japanese text; bytes that
    // fit neither are decoded as code page 932.
    static FileText decode(const QByteArray &bytes);

    // The file's bytes less the bytes of the given character ranges (sorted, disjoint).
    QByteArray bytesWithout(const QList<TextRange> &removed) const;

    // The byte offset at which the character at text position `position` starts.
    qsizetype byteOffsetOf(qsizetype position) const;
};

} // namespace Velmora::Engine
