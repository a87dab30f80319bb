// The tips file and the help page that ship in the program folder.
#include "engine/program_folder.h"
#include "extras/tip_lines.h"
#include "extras/tips_window.h"

#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// check the content: the tips test through its count, the help page test through isEmpty().
QByteArray shipped(const QString &name)
{
    QFile file(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR) + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

class ShippedFilesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void tipsFileHoldsTips();
    void everyShippedTipFitsTheTipArea();
    void helpPageIsPlainHtml();
};

void ShippedFilesTest::initTestCase()
{
    // Each TipsWindow writes the start-up setting while it is built, so the writable standard
    // locations are switched to their test variants first.
    QStandardPaths::setTestModeEnabled(true);
    // TipsWindow looks for its file in the program folder; with this override it reads the same
    // file as shipped().
    Engine::setProgramFolderOverride(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR));
}

void ShippedFilesTest::cleanupTestCase()
{
    Engine::setProgramFolderOverride(QString());
}

void ShippedFilesTest::tipsFileHoldsTips()
{
    const QByteArray bytes = shipped(u"TIPOFDAY.TXT"_s);
    QVERIFY(isUtf8(bytes));
    const QStringList tips = Extras::readTipLines(bytes);
    // A missing file ends up here as 0 tips; the message shows the count that was found.
    QVERIFY2(tips.size() >= 12, qPrintable(QString::number(tips.size())));
    for (const QString &tip : tips) {
        QVERIFY2(!tip.trimmed().isEmpty(), "no blank tips in the shipped file");
    }
    Extras::TipsWindow window;
    // The list from the window's own path lookup has to equal the list read directly from the
    // build folder.
    QCOMPARE(window.TipLines(), tips);
}

// The tip area cuts off what does not fit, so every shipped tip has to fit in it whole.
void ShippedFilesTest::everyShippedTipFitsTheTipArea()
{
    Extras::TipsWindow window;
    auto *area = window.findChild<QLabel *>(u"lblTipText"_s);
    QVERIFY(area);
    for (const QString &tip : window.TipLines()) {
        area->setText(tip);
        // The label has its fixed geometry from the constructor, so the wrapped height can be
        // measured without showing the window.
        QVERIFY2(area->heightForWidth(area->width()) <= area->height(), qPrintable(tip));
    }
}

void ShippedFilesTest::helpPageIsPlainHtml()
{
    const QByteArray page = shipped(u"help.html"_s);
    QVERIFY(!page.isEmpty());
    QVERIFY(isUtf8(page));
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY(!page.contains("<script"));
    QVERIFY(!page.contains("javascript:"));
    // Trimming allows a final line end after the closing tag.
    QVERIFY(page.trimmed().endsWith("</html>"));
}

QTEST_MAIN(ShippedFilesTest)
#include "tst_shipped_files.moc"
