#include "engine/page_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// How far into the page a <meta> charset declaration is looked for.
constexpr qsizetype MetaScanLength = 8 * 1024;

QByteArray charsetParameter(const QByteArray &contentType)
{
    const QByteArray lower = contentType.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("charset", at)) >= 0) {
        qsizetype pos = at + 7;
        while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '\t'))
            ++pos;
        if (pos >= lower.size() || lower[pos] != '=') {
            at = pos;
            continue;
        }
        ++pos;
        while (pos < lower.size() &&
               (lower[pos] == ' ' || lower[pos] == '\t' || lower[pos] == '"' || lower[pos] == '\''))
            ++pos;
        qsizetype end = pos;
        while (end < lower.size() && !QByteArrayView(" \t;\"',").contains(lower[end]))
            ++end;
        return contentType.mid(pos, end - pos);
    }
    return {};
}

QByteArray metaCharset(const QByteArray &body)
{
    static const QRegularExpression meta(
        u"<meta\\s[^>]*?charset\\s*=\\s*[\"']?\\s*([a-z0-9_.:+-]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(body.left(MetaScanLength));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Browsers read several labels as a wider relative: Latin-1 and ASCII pages as windows-1252, and a
// <meta> that could be read as ASCII cannot really be UTF-16.
QByteArray decoderName(const QByteArray &label, bool fromMeta)
{
    const QByteArray name = label.trimmed().toLower();
    if (name == "iso-8859-1" || name == "latin1" || name == "l1" || name == "us-ascii" ||
        name == "ascii" || name == "iso_8859-1" || name == "cp1252")
        return "windows-1252";
    if (fromMeta && name.startsWith("utf-16"))
        return "UTF-8";
    return name;
}

std::optional<QString> decodeAs(const QByteArray &label, bool fromMeta, const QByteArray &body)
{
    if (label.isEmpty())
        return std::nullopt;
    const QByteArray name = decoderName(label, fromMeta);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return std::nullopt;
    return decoder.decode(body);
}

// One reading of the bytes in a Japanese encoding. Replacement and control characters show bytes
// that did not fit; half-width katakana are what EUC-JP bytes typically turn into when read as
// Shift_JIS, so they count a little against a reading too.
struct Reading {
    QString text;
    bool clean = true;
    qsizetype oddity = 0;
};

Reading readAs(const char *encoding, const QByteArray &body)
{
    QStringDecoder decoder(encoding);
    Reading reading;
    reading.text = decoder.decode(body);
    reading.clean = !decoder.hasError();
    for (const QChar c : std::as_const(reading.text)) {
        const char16_t u = c.unicode();
        if (u == 0xFFFD || u == 0x1A || (u >= 0x80 && u <= 0x9F))
            reading.oddity += 8;
        else if (u >= 0xFF61 && u <= 0xFF9F)
            reading.oddity += 1;
    }
    return reading;
}

QString decodeJapanese(const QByteArray &body)
{
    Reading shiftJis = readAs("Shift_JIS", body);
    Reading eucJp = readAs("EUC-JP", body);
    if (shiftJis.clean != eucJp.clean)
        return shiftJis.clean ? shiftJis.text : eucJp.text;
    return eucJp.oddity < shiftJis.oddity ? eucJp.text : shiftJis.text;
}

} // namespace

QString decodePageText(const QByteArray &body, const QByteArray &contentTypeHeader)
{
    if (const std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(body))
        return QStringDecoder(*bom).decode(body);
    if (std::optional<QString> text = decodeAs(charsetParameter(contentTypeHeader), false, body))
        return *text;
    if (std::optional<QString> text = decodeAs(metaCharset(body), true, body))
        return *text;
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return decodeJapanese(body);
}

} // namespace Velmora::Engine
