#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

namespace Velmora::Engine {

// Undoes the content codings of a response body as its bytes come: gzip (also x-gzip, and
// several gzip members one after another) and deflate (zlib-wrapped, or raw as some servers
// send it), stacked in any order. A coding it does not know leaves the bytes as they are, as if
// there were none. Its memory stays the same whatever the bytes decode to: the caller says how
// much decoded text it wants at most, and decoding stops there.
class ContentDecoder {
public:
    // `codings` in the order the server applied them (HttpResponseParser::contentCodings()).
    explicit ContentDecoder(const QList<QByteArray> &codings);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Decodes `bytes` and appends the result to `out` until `out` holds `limit` bytes; what is
    // beyond the limit is dropped (hasMore() tells that there was some). False on corrupt data.
    bool decode(QByteArrayView bytes, QByteArray &out, qsizetype limit);
    // The body has ended: false when a compressed stream stopped before its end.
    bool finish();
    // Some decoded bytes did not fit below the limit of decode().
    bool hasMore() const { return m_hasMore; }
    QString errorText() const { return m_error; }

private:
    class Stage;
    bool pump(qsizetype stage, QByteArrayView bytes, QByteArray &out, qsizetype limit);

    QList<std::shared_ptr<Stage>> m_stages; // the last coding the server applied comes first
    bool m_hasMore = false;
    QString m_error;
};

} // namespace Velmora::Engine
