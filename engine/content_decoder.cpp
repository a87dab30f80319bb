#include "engine/content_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// How much one stage inflates at a time before handing it on; also all the memory a stage needs
// besides zlib's own window.
constexpr qsizetype PieceSize = 64 * 1024;

enum class Coding { Gzip, Deflate, Unknown };

Coding codingFor(const QByteArray &name)
{
    if (name == "gzip" || name == "x-gzip")
        return Coding::Gzip;
    if (name == "deflate")
        return Coding::Deflate;
    return Coding::Unknown;
}

// Whether two bytes open a zlib stream (RFC 1950): deflate method, a header checksum that fits.
bool isZlibHeader(unsigned char first, unsigned char second)
{
    return (first & 0x0F) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

} // namespace

// One zlib stream undoing one coding.
class ContentDecoder::Stage {
public:
    explicit Stage(Coding coding)
        : m_coding(coding)
    {}
    ~Stage()
    {
        if (m_initialised)
            inflateEnd(&m_stream);
    }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    // Inflates `bytes`, handing every piece of output to `deliver`, which returns false to stop.
    // False on corrupt data.
    template<typename Deliver>
    bool inflate(QByteArrayView bytes, Deliver deliver, QString &error)
    {
        if (m_ignoreRest || bytes.isEmpty())
            return true;
        m_started = true;
        if (!m_initialised) {
            m_header.append(bytes);
            if (m_coding == Coding::Deflate && m_header.size() < 2)
                return true; // the two bytes that tell a zlib stream from a raw one
            if (!initialise(error))
                return false;
            const QByteArray header = std::exchange(m_header, {});
            return inflate(header, deliver, error);
        }
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        m_stream.avail_in = uInt(bytes.size());
        if (m_piece.isEmpty())
            m_piece.resize(PieceSize);
        char *const piece = m_piece.data();
        while (true) {
            if (m_ended) {
                // Another gzip member may follow; anything else after the end is ignored.
                if (m_stream.avail_in == 0)
                    return true;
                if (m_coding != Coding::Gzip || *m_stream.next_in != 0x1F) {
                    m_ignoreRest = true;
                    return true;
                }
                ::inflateReset(&m_stream);
                m_ended = false;
            }
            m_stream.next_out = reinterpret_cast<Bytef *>(piece);
            m_stream.avail_out = uInt(PieceSize);
            const int status = ::inflate(&m_stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                error = u"Decompression failed: %1"_s.arg(
                    QString::fromLatin1(m_stream.msg ? m_stream.msg : "corrupt data"));
                return false;
            }
            const qsizetype produced = PieceSize - qsizetype(m_stream.avail_out);
            if (produced > 0 && !deliver(QByteArrayView(piece, produced)))
                return true;
            if (status == Z_STREAM_END) {
                m_ended = true;
                continue;
            }
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return true; // everything given has been used
            if (status == Z_BUF_ERROR)
                return true;
        }
    }

    // Whether the stream reached its end, or never began (an empty body).
    bool finished() const { return !m_started || m_ended || m_ignoreRest; }

private:
    bool initialise(QString &error)
    {
        int windowBits = 15 + 16; // gzip
        if (m_coding == Coding::Deflate) {
            windowBits = isZlibHeader(uchar(m_header[0]), uchar(m_header[1])) ? 15 : -15;
        }
        m_stream = {};
        if (inflateInit2(&m_stream, windowBits) != Z_OK) {
            error = u"Decompression could not start"_s;
            return false;
        }
        m_initialised = true;
        return true;
    }

    Coding m_coding;
    z_stream m_stream{};
    bool m_initialised = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_ignoreRest = false;
    QByteArray m_header;
    QByteArray m_piece;
};

ContentDecoder::ContentDecoder(const QList<QByteArray> &codings)
{
    for (auto coding = codings.crbegin(); coding != codings.crend(); ++coding) {
        const Coding kind = codingFor(*coding);
        if (kind == Coding::Unknown) {
            // The bytes stay as they are from here on: nothing under an unknown coding can be
            // read.
            m_stages.clear();
            break;
        }
        m_stages.append(std::make_shared<Stage>(kind));
    }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::decode(QByteArrayView bytes, QByteArray &out, qsizetype limit)
{
    if (!m_error.isEmpty())
        return false;
    return pump(0, bytes, out, limit);
}

bool ContentDecoder::pump(qsizetype stage, QByteArrayView bytes, QByteArray &out, qsizetype limit)
{
    if (m_hasMore)
        return true;
    if (stage == m_stages.size()) {
        const qsizetype room = std::max<qsizetype>(limit - out.size(), 0);
        if (bytes.size() > room)
            m_hasMore = true;
        out.append(bytes.first(std::min(room, bytes.size())));
        return true;
    }
    bool ok = true;
    const bool inflated = m_stages[stage]->inflate(
        bytes,
        [&](QByteArrayView piece) {
            ok = pump(stage + 1, piece, out, limit);
            return ok && !m_hasMore;
        },
        m_error);
    return inflated && ok;
}

bool ContentDecoder::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_hasMore)
        return true;
    const bool complete = std::all_of(m_stages.cbegin(), m_stages.cend(),
                                      [](const auto &stage) { return stage->finished(); });
    if (!complete)
        m_error = u"The compressed body ended before its end"_s;
    return complete;
}

} // namespace Velmora::Engine
