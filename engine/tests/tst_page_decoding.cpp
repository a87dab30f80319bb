/*
 * Runs decodePageText over a table of page bodies and Content-Type headers and compares the
 * decoded text with the text that was encoded. The rows fix an order of precedence: a byte order
 * mark, then a usable header charset, then a meta declaration, then what the bytes themselves look
 * like. Rows where two sources disagree carry bytes that fit just one of them, so following the
 * wrong source gives wrong text and fails.
 */
#include "engine/page_decoding.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::decodePageText;

namespace {

const QString Japanese = u"リンクチェックのテストページです。日本語の文章、カタカナとひらがな。"_s;

QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

QString page(const QString &head)
{
    return u"<html><head>"_s + head + u"</head><body>"_s + Japanese + u"</body></html>"_s;
}

} // namespace

class PageDecodingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void charsetSources_data();
    void charsetSources();
};

void PageDecodingTest::charsetSources_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    // No meta tag in the head, so the rows using this page depend on the header, a byte order mark
    // or detection.
    const QString plain = page({});
    // Written out, so that one row does not depend on the encoder used for the others.
    QTest::newRow("Shift_JIS bytes, header")
        << QByteArray("\x93\xfa\x96\x7b\x8c\xea") << QByteArray("text/html; charset=Shift_JIS")
        << u"日本語"_s;
    QTest::newRow("EUC-JP bytes, header") << QByteArray("\xc6\xfc\xcb\xdc\xb8\xec")
                                          << QByteArray("text/html; charset=euc-jp") << u"日本語"_s;
    QTest::newRow("header, quoted and spaced")
        << encoded("EUC-JP", plain) << QByteArray("text/html;charset = \"EUC-JP\"") << plain;
    // The bytes are EUC-JP while the page calls itself Shift_JIS, so a decoder that trusted the
    // page over the header would return garbage.
    QTest::newRow("header beats meta")
        << encoded("EUC-JP", page(u"<meta charset=\"Shift_JIS\">"_s))
        << QByteArray("text/html; charset=EUC-JP") << page(u"<meta charset=\"Shift_JIS\">"_s);
    QTest::newRow("meta charset") << encoded("Shift_JIS", page(u"<meta charset=\"shift_jis\">"_s))
                                  << QByteArray("text/html")
                                  << page(u"<meta charset=\"shift_jis\">"_s);
    const QString httpEquiv =
        u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=x-euc-jp\">"_s;
    QTest::newRow("meta http-equiv, capitals")
        << encoded("EUC-JP", page(httpEquiv)) << QByteArray() << page(httpEquiv);
    const QString unquoted = u"<meta http-equiv=Content-Type content=text/html;charset=EUC-JP>"_s;
    QTest::newRow("meta without quotes")
        << encoded("EUC-JP", page(unquoted)) << QByteArray("text/html") << page(unquoted);
    QTest::newRow("unknown header charset falls to meta")
        << encoded("Shift_JIS", page(u"<meta charset=\"Shift_JIS\">"_s))
        << QByteArray("text/html; charset=no-such-charset")
        << page(u"<meta charset=\"Shift_JIS\">"_s);
    // Bytes 0x93 and 0x94 are control codes in real ISO-8859-1 and curly quotes in windows-1252,
    // which makes the two readings tell apart.
    QTest::newRow("Latin-1 label read as windows-1252")
        << QByteArray("caf\xe9 \x93quoted\x94") << QByteArray("text/plain; charset=ISO-8859-1")
        << u"café “quoted”"_s;
    // A meta tag that can be read as ASCII bytes proves that the page is not UTF-16, whatever the
    // tag says.
    QTest::newRow("meta naming UTF-16 means UTF-8")
        << page(u"<meta charset=\"utf-16\">"_s).toUtf8() << QByteArray()
        << page(u"<meta charset=\"utf-16\">"_s);
    QTest::newRow("UTF-8 BOM beats a wrong header")
        << QByteArray("\xef\xbb\xbf") + plain.toUtf8() << QByteArray("text/html; charset=Shift_JIS")
        << plain;
    // Built by hand, low byte first: 日 is U+65E5 and becomes E5 65.
    QByteArray utf16("\xff\xfe", 2);
    for (const QChar c : plain)
        utf16 += QByteArray(1, char(c.unicode() & 0xFF)) + char(c.unicode() >> 8);
    QTest::newRow("UTF-16LE BOM") << utf16 << QByteArray("text/html") << plain;
    QTest::newRow("valid UTF-8, nothing declared")
        << plain.toUtf8() << QByteArray("text/html") << plain;
    QTest::newRow("ASCII, nothing declared")
        << QByteArray("<p>The requested URL could not be retrieved</p>") << QByteArray()
        << u"<p>The requested URL could not be retrieved</p>"_s;
    // Neither header nor page names a charset here, and the bytes are not valid UTF-8, so only
    // their pattern is left to go by.
    QTest::newRow("Shift_JIS detected")
        << encoded("Shift_JIS", plain) << QByteArray("text/html") << plain;
    QTest::newRow("EUC-JP detected")
        << encoded("EUC-JP", plain) << QByteArray("text/html") << plain;
    // These byte pairs lie outside the JIS X 0208 characters of strict Shift_JIS and come from the
    // Windows variant of it.
    QTest::newRow("Windows extensions under the Shift_JIS label")
        << QByteArray("\x87\x40\x87\x41\x87\x8a") << QByteArray("text/html; charset=Shift_JIS")
        << u"①②㈱"_s;
    QTest::newRow("empty body") << QByteArray() << QByteArray("text/html") << QString();
}

void PageDecodingTest::charsetSources()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    QCOMPARE(decodePageText(body, contentType), expected);
}

QTEST_GUILESS_MAIN(PageDecodingTest)
#include "tst_page_decoding.moc"
