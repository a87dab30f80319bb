#include "engine/file_text.h"

#include "engine/japanese_codecs.h"
#include "engine/large_buffers.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

constexpr char16_t Replacement = 0xFFFD;

// Walks the characters of a decoded file in byte order, telling how many bytes and how many
// UTF-16 units each one takes, with the same rules the decoder used.
class ByteWalker {
public:
    ByteWalker(const FileText &file)
        : m_file(file)
        , m_byte(file.bomLength)
    {}

    // Moves to the character at text position `position` (never backwards) and returns its byte
    // offset; past the end it returns the size of the file.
    qsizetype advanceTo(qsizetype position)
    {
        const QByteArrayView bytes(m_file.bytes);
        while (m_unit < position && m_byte < bytes.size()) {
            qsizetype units = 1;
            m_byte += stepLength(bytes, units);
            m_unit += units;
        }
        return m_byte;
    }

private:
    qsizetype stepLength(QByteArrayView bytes, qsizetype &units) const
    {
        char16_t ignored = 0;
        switch (m_file.encoding) {
        case TextEncoding::Utf8: {
            const auto lead = static_cast<unsigned char>(bytes[m_byte]);
            if (lead >= 0xF0) {
                units = 2;
                return 4;
            }
            return lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        case TextEncoding::ShiftJis:
            return JapaneseCodecs::shiftJisStep(bytes, m_byte, ignored);
        case TextEncoding::EucJp:
            break;
        }
        return JapaneseCodecs::eucJpStep(bytes, m_byte, ignored);
    }

    const FileText &m_file;
    qsizetype m_byte;
    qsizetype m_unit = 0;
};

struct Decoded {
    QString text;
    qsizetype invalid = 0;
    qsizetype japanese = 0; // kana and ideographs: how much the text reads like Japanese
};

template<typename Step>
Decoded decodeWith(QByteArrayView bytes, Step step)
{
    Decoded result;
    result.text.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(result.text.data());
    qsizetype written = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        char16_t c = 0;
        at += step(bytes, at, c);
        out[written++] = c;
        if (c == Replacement) {
            ++result.invalid;
        } else if ((c >= 0x3041 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) {
            ++result.japanese;
        }
    }
    result.text.resize(written);
    return result;
}

// One piece of a UTF-8 file, decoded on a thread of its own into the place of the text that its
// bytes would take at most (a byte never gives more than one UTF-16 unit).
struct Utf8Piece {
    qsizetype from = 0; // byte offset, also where its units are written first
    qsizetype to = 0;
    qsizetype units = 0;
    bool valid = false;
};

void decodePiece(QByteArrayView bytes, QChar *text, Utf8Piece &piece)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    const QChar *end =
        utf8.appendToBuffer(text + piece.from, bytes.sliced(piece.from, piece.to - piece.from));
    piece.units = end - (text + piece.from);
    piece.valid = !utf8.hasError();
}

// Cuts the bytes into pieces that start at the first byte of a character.
QList<Utf8Piece> utf8Pieces(QByteArrayView bytes)
{
    constexpr qsizetype MinimumPiece = 1024 * 1024;
    const qsizetype wanted = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8);
    const qsizetype count = std::clamp<qsizetype>(bytes.size() / MinimumPiece, 1, wanted);
    QList<Utf8Piece> pieces;
    qsizetype from = 0;
    for (qsizetype i = 1; i <= count; ++i) {
        qsizetype to = i == count ? bytes.size() : bytes.size() / count * i;
        while (to < bytes.size() && (static_cast<unsigned char>(bytes[to]) & 0xC0) == 0x80) {
            ++to;
        }
        if (to > from) {
            pieces.append({from, to});
        }
        from = to;
    }
    return pieces;
}

// Decodes the file as UTF-8; false when the bytes are not valid UTF-8. Only the first byte order
// mark is set aside; a second one stays in the text as U+FEFF, so that every character keeps
// bytes of its own. A large file is decoded in pieces on several threads.
bool decodeUtf8(FileText &file)
{
    const qsizetype bom = file.bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArrayView bytes = QByteArrayView(file.bytes).sliced(bom);
    QString text = uninitializedText(bytes.size());
    QChar *out = text.data();
    QList<Utf8Piece> pieces = utf8Pieces(bytes);
    std::vector<std::thread> threads;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        threads.emplace_back(decodePiece, bytes, out, std::ref(pieces[i]));
    }
    if (!pieces.isEmpty()) {
        decodePiece(bytes, out, pieces[0]);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    qsizetype length = 0;
    for (const Utf8Piece &piece : std::as_const(pieces)) {
        if (!piece.valid) {
            return false;
        }
        if (piece.from != length) {
            std::memmove(out + length, out + piece.from, piece.units * sizeof(QChar));
        }
        length += piece.units;
    }
    // The spare capacity of a text with many multi-byte characters is kept: giving it back would
    // copy the whole text once more.
    text.truncate(length);
    file.encoding = TextEncoding::Utf8;
    file.bomLength = bom;
    file.text = std::move(text);
    return true;
}

} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return u"UTF-8"_s;
    case TextEncoding::ShiftJis:
        return u"Shift_JIS"_s;
    case TextEncoding::EucJp:
        break;
    }
    return u"EUC-JP"_s;
}

FileText FileText::decode(const QByteArray &bytes)
{
    FileText file;
    file.bytes = bytes;
    if (decodeUtf8(file)) {
        return file;
    }
    Decoded shiftJis = decodeWith(bytes, JapaneseCodecs::shiftJisStep);
    Decoded eucJp = decodeWith(bytes, JapaneseCodecs::eucJpStep);
    const bool eucJpWins =
        eucJp.invalid == 0 && (shiftJis.invalid > 0 || eucJp.japanese > shiftJis.japanese);
    file.encoding = eucJpWins ? TextEncoding::EucJp : TextEncoding::ShiftJis;
    file.text = std::move(eucJpWins ? eucJp.text : shiftJis.text);
    return file;
}

qsizetype FileText::byteOffsetOf(qsizetype position) const
{
    ByteWalker walker(*this);
    return walker.advanceTo(position);
}

QByteArray FileText::bytesWithout(const QList<TextRange> &removed) const
{
    QByteArray result;
    result.reserve(bytes.size());
    ByteWalker walker(*this);
    qsizetype keptFrom = 0;
    for (const TextRange &range : removed) {
        const qsizetype cutFrom = walker.advanceTo(range.start);
        const qsizetype cutTo = walker.advanceTo(range.end());
        result.append(QByteArrayView(bytes).sliced(keptFrom, cutFrom - keptFrom));
        keptFrom = cutTo;
    }
    result.append(QByteArrayView(bytes).sliced(keptFrom));
    return result;
}

} // namespace Velmora::Engine
