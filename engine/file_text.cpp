#include "engine/file_text.h"

#include "engine/encoding_guess.h"
#include "engine/large_buffers.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace Velmora::Engine {
namespace {

// Walks the characters of a decoded file in byte order, telling how many bytes and how many
// UTF-16 units each one takes, with the same steps the decoder took.
class ByteWalker {
public:
    explicit ByteWalker(const FileText &file)
        : m_bytes(file.bytes)
        , m_step(stepFunction(file.encoding))
        , m_asciiIsOneByte(readsAsciiAsItself(file.encoding))
        , m_byte(file.bomLength)
    {}

    // Moves to the character at text position `position` (never backwards) and returns its byte
    // offset; past the end it returns the size of the file.
    qsizetype advanceTo(qsizetype position)
    {
        while (m_unit < position && m_byte < m_bytes.size()) {
            if (m_asciiIsOneByte) {
                const qsizetype run = asciiRunLength(m_bytes, m_byte, position - m_unit);
                m_byte += run;
                m_unit += run;
                if (m_unit == position || m_byte == m_bytes.size()) {
                    break;
                }
            }
            const CharacterStep step = m_step(m_bytes, m_byte);
            m_byte += step.length;
            m_unit += step.codePoint > 0xFFFF ? 2 : 1;
        }
        return m_byte;
    }

private:
    QByteArrayView m_bytes;
    StepFunction m_step;
    bool m_asciiIsOneByte;
    qsizetype m_byte;
    qsizetype m_unit = 0;
};

// Decodes the bytes after the byte order mark step by step.
void decodeStepwise(FileText &file)
{
    const QByteArrayView bytes = QByteArrayView(file.bytes).sliced(file.bomLength);
    const StepFunction step = stepFunction(file.encoding);
    // No step gives more UTF-16 units than it takes bytes.
    QString text = uninitializedText(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const bool asciiAsItself = readsAsciiAsItself(file.encoding);
    qsizetype written = 0;
    qsizetype invalid = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (asciiAsItself) {
            const qsizetype run = asciiRunLength(bytes, at, bytes.size());
            for (qsizetype i = 0; i < run; ++i) {
                out[written++] = static_cast<unsigned char>(bytes[at + i]);
            }
            at += run;
            if (at == bytes.size()) {
                break;
            }
        }
        const CharacterStep read = step(bytes, at);
        at += read.length;
        invalid += read.valid ? 0 : 1;
        if (read.codePoint > 0xFFFF) {
            out[written++] = QChar::highSurrogate(read.codePoint);
            out[written++] = QChar::lowSurrogate(read.codePoint);
        } else {
            out[written++] = char16_t(read.codePoint);
        }
    }
    text.truncate(written);
    file.text = std::move(text);
    file.invalidSequences = invalid;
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

// Decodes the bytes after the byte order mark as UTF-8; false when they are not valid UTF-8.
// A second byte order mark stays in the text as U+FEFF, so that every character keeps bytes of
// its own. A large file is decoded in pieces on several threads.
bool decodeValidUtf8(FileText &file)
{
    const QByteArrayView bytes = QByteArrayView(file.bytes).sliced(file.bomLength);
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
    file.text = std::move(text);
    file.invalidSequences = 0;
    return true;
}

} // namespace

FileText FileText::decodeAs(const QByteArray &bytes, TextEncoding encoding)
{
    FileText file;
    file.bytes = bytes;
    file.encoding = encoding;
    file.bomLength = byteOrderMark(bytes) == encoding ? byteOrderMarkLength(encoding) : 0;
    if (encoding != TextEncoding::Utf8 || !decodeValidUtf8(file)) {
        decodeStepwise(file);
    }
    return file;
}

FileText FileText::decode(const QByteArray &bytes)
{
    if (const std::optional<TextEncoding> marked = byteOrderMark(bytes)) {
        return decodeAs(bytes, *marked);
    }
    FileText file;
    file.bytes = bytes;
    const bool validUtf8 = decodeValidUtf8(file);
    file.encoding = guessEncoding(bytes, validUtf8);
    if (file.encoding != TextEncoding::Utf8 || !validUtf8) {
        file.text = QString();
        decodeStepwise(file);
    }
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
