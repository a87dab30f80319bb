// Reading a tips file of any bytes: one tip per line, no line end inside a tip, nothing lost
// and nothing joined.

#include "extras/tip_lines.h"
#include "fuzz/fuzz_support.h"

#include <QByteArrayView>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text with every line end written as LF and a final line end dropped: what the tips give
// back when joined with LF.
QString joinedForm(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Velmora::Extras::decodeTipsText(bytes);
    const QStringList lines = Velmora::Extras::readTipLines(bytes);

    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
    }
    FUZZ_CHECK(lines.join(u'\n') == joinedForm(text));
    FUZZ_CHECK(lines.isEmpty() == text.isEmpty());

    if (QByteArrayView(bytes).isValidUtf8()) {
        // One byte order mark is skipped; anything after it is text.
        const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF")
                                        ? QByteArrayView(bytes).sliced(3)
                                        : QByteArrayView(bytes);
        QStringDecoder keepingBoms(QStringConverter::Utf8,
                                   QStringConverter::Flag::ConvertInitialBom);
        FUZZ_CHECK(text == QString(keepingBoms(body)));
    }
    if (isAscii(bytes) && !bytes.contains('\r')) {
        FUZZ_CHECK(text == QString::fromLatin1(bytes));
        QList<QByteArray> pieces = bytes.split('\n');
        if (pieces.last().isEmpty()) {
            pieces.removeLast();
        }
        FUZZ_CHECK(lines.size() == pieces.size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            FUZZ_CHECK(lines[i] == QString::fromLatin1(pieces[i]));
        }
    }
    return 0;
}
