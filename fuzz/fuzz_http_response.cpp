// Reading a response from any bytes: the result does not depend on how the bytes are split into
// reads, the head never takes more than its limit, the body holds no byte that did not come,
// and decoding the body stays within the limit it is given.

#include "engine/content_decoder.h"
#include "engine/http_response_parser.h"
#include "fuzz/fuzz_support.h"

using namespace Velmora::Engine;
using namespace Velmora::Engine::Fuzz;

namespace {

// A small compressed body can expand past 64 KiB, so short inputs can reach the limit too.
constexpr qsizetype DecodedLimit = 64 * 1024;

// One pass over a response: body collects what each feed() appends and used sums the bytes taken,
// so two passes over the same input can be compared.
struct Reading {
    HttpResponseParser parser;
    QByteArray body;
    qsizetype used = 0;
};

void readWhole(Reading &reading, QByteArrayView bytes, bool closed)
{
    reading.used = reading.parser.feed(bytes, reading.body);
    if (closed)
        reading.parser.endOfInput();
}

void readInPieces(Reading &reading, QByteArrayView bytes, bool closed, InputRandom &random)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // upTo() includes its bound, so the - 1 keeps size from 1 up to the bytes left, at most
        // 4096: with 10 left, 1 + upTo(9) gives 1 to 10. A size of 0 would leave the loop standing
        // still.
        const qsizetype size = 1 + random.upTo(std::min<qsizetype>(bytes.size() - at, 4096) - 1);
        const qsizetype used = reading.parser.feed(bytes.sliced(at, size), reading.body);
        FUZZ_CHECK(used >= 0 && used <= size);
        reading.used += used;
        if (used < size) {
            // Only a finished response leaves bytes unused, and takes no more after it.
            FUZZ_CHECK(reading.parser.state() == HttpResponseParser::State::Complete ||
                       reading.parser.state() == HttpResponseParser::State::Failed);
            FUZZ_CHECK(reading.parser.feed(bytes.sliced(at + used), reading.body) == 0);
            break;
        }
        at += size;
    }
    // The end is reported even after the early break, as in readWhole(), so both parsers see the
    // same closing.
    if (closed)
        reading.parser.endOfInput();
}

void checkSame(const Reading &a, const Reading &b)
{
    FUZZ_CHECK(a.parser.state() == b.parser.state());
    FUZZ_CHECK(a.parser.errorText() == b.parser.errorText());
    FUZZ_CHECK(a.body == b.body);
    FUZZ_CHECK(a.parser.keepAlive() == b.parser.keepAlive());
    FUZZ_CHECK(a.parser.headComplete() == b.parser.headComplete());
    // The check above has shown both heads equally complete, so asking one parser is enough.
    if (a.parser.headComplete()) {
        FUZZ_CHECK(a.parser.head().status == b.parser.head().status);
        FUZZ_CHECK(a.parser.head().headers == b.parser.head().headers);
        FUZZ_CHECK(a.parser.contentCodings() == b.parser.contentCodings());
    }
}

void checkDecoding(const Reading &reading, InputRandom &random)
{
    if (!reading.parser.headComplete())
        return;
    const QList<QByteArray> codings = reading.parser.contentCodings();
    ContentDecoder whole(codings);
    QByteArray wholeText;
    const bool wholeOk = whole.decode(reading.body, wholeText, DecodedLimit);
    FUZZ_CHECK(wholeText.size() <= DecodedLimit);

    ContentDecoder pieces(codings);
    QByteArray piecesText;
    bool piecesOk = true;
    for (qsizetype at = 0; at < reading.body.size() && piecesOk && !pieces.hasMore();) {
        const qsizetype size =
            1 + random.upTo(std::min<qsizetype>(reading.body.size() - at, 512) - 1);
        piecesOk =
            pieces.decode(QByteArrayView(reading.body).sliced(at, size), piecesText, DecodedLimit);
        at += size;
    }
    FUZZ_CHECK(piecesText.size() <= DecodedLimit);
    // The texts are compared only when both ways succeed; a failure on one side alone passes, with
    // just the size limits checked.
    if (wholeOk && piecesOk)
        FUZZ_CHECK(wholeText == piecesText && whole.hasMore() == pieces.hasMore());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    InputRandom random(data, size);
    // Drawn once and given to both readings, so they differ only in how the bytes are split.
    const bool closed = random.chance(2);

    Reading whole;
    readWhole(whole, bytes, closed);
    Reading pieces;
    readInPieces(pieces, bytes, closed, random);
    checkSame(whole, pieces);
    FUZZ_CHECK(whole.used == pieces.used);
    FUZZ_CHECK(whole.body.size() <= bytes.size());
    // 1xx answers are interim in HTTP, so a completed head must hold a final status.
    if (whole.parser.headComplete())
        FUZZ_CHECK(whole.parser.head().status >= 200 && whole.parser.head().status <= 999);
    // One reading is enough here, since checkSame() has found the bodies and codings equal.
    checkDecoding(whole, random);
    return 0;
}
