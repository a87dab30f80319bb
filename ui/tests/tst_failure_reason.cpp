/*
 * Checks that file error causes are shown in Japanese and that texts without a known cause come
 * through unchanged. Data rows pair a cause with the sentence expected for it; systemErrors()
 * feeds each errno value to japaneseReason() in three forms, otherTexts() feeds it finished texts,
 * and the last test passes a message of several lines through withJapaneseReasons(). The interface
 * has to be set up before any row is built or run, because Qt's own wording of a cause changes
 * with its translations.
 */
#include "ui/failure_reason.h"
#include "ui/japanese_interface.h"

#include <QCoreApplication>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;
using Velmora::Ui::japaneseReason;

namespace {

const QString NoSuchFile = u"そのようなファイルやフォルダはありません。"_s;
const QString NoPermission = u"アクセスする権限がありません。"_s;
const QString DiskFull = u"ディスクの空き容量が足りません。"_s;
const QString Folder = u"フォルダです。"_s;
const QString ReadOnly = u"読み取り専用のファイルシステムです。"_s;
const QString TooLarge = u"ファイルが大きすぎます。"_s;

// Asked for at run time because the wording depends on the C library and the locale, which also
// sets the encoding, hence fromLocal8Bit().
QString cLibraryWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class FailureReasonTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt words some errno values itself, translated once its translations are in place, as
        // they are in the program.
        QVERIFY(Velmora::Ui::setUpJapaneseInterface());
    }

    void systemErrors_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("japanese"); // empty: the system's words are kept
        QTest::newRow("no such file") << ENOENT << NoSuchFile;
        QTest::newRow("a file where a folder should be") << ENOTDIR << NoSuchFile;
        QTest::newRow("permission denied") << EACCES << NoPermission;
        QTest::newRow("operation not permitted") << EPERM << NoPermission;
        QTest::newRow("disk full") << ENOSPC << DiskFull;
        QTest::newRow("quota exceeded") << EDQUOT << u"ディスクの使用量の上限を超えました。"_s;
        QTest::newRow("is a folder") << EISDIR << Folder;
        QTest::newRow("read-only file system") << EROFS << ReadOnly;
        QTest::newRow("file too large") << EFBIG << TooLarge;
        // This cause and the next have no Japanese sentence, so each form must come back as it
        // went in.
        QTest::newRow("input/output error") << EIO << QString();
        QTest::newRow("too many open files") << EMFILE << QString();
    }

    // Each cause is recognised whichever way it arrives: as an errno value, in Qt's words (what
    // QFile::errorString() holds) or in the C library's.
    void systemErrors()
    {
        QFETCH(int, error);
        QFETCH(QString, japanese);
        const QString qtWords = qt_error_string(error);
        // With an errno value the number decides and the text is a fallback: EACCES gives
        // NoPermission, while EIO gives back "as the system says".
        QCOMPARE(japaneseReason(error, u"as the system says"_s),
                 japanese.isEmpty() ? u"as the system says"_s : japanese);
        QCOMPARE(japaneseReason(qtWords), japanese.isEmpty() ? qtWords : japanese);
        QCOMPARE(japaneseReason(cLibraryWords(error)),
                 japanese.isEmpty() ? cLibraryWords(error) : japanese);
    }

    void otherTexts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a folder as the save target")
            << u"Filename refers to a directory"_s << Folder;
        // Rows are built after initTestCase(), so translate() already gives the Japanese text
        // here.
        QTest::newRow("the same in Qt's Japanese")
            << QCoreApplication::translate("QSaveFile", "Filename refers to a directory") << Folder;
        // The blank at the end must not keep the cause from being recognised.
        QTest::newRow("trailing blank") << cLibraryWords(ENOSPC) + u' ' << DiskFull;
        QTest::newRow("a text of its own stays")
            << u"Existing file /x is not writable"_s << u"Existing file /x is not writable"_s;
        QTest::newRow("a reason already in Japanese stays")
            << u"通常のファイルではありません。"_s << u"通常のファイルではありません。"_s;
        QTest::newRow("no reason") << QString() << QString();
        // A text has to be the cause as a whole; replacing a part would leave a sentence in two
        // languages.
        QTest::newRow("a cause inside a longer text is not taken")
            << u"Disk says: "_s + cLibraryWords(ENOSPC) << u"Disk says: "_s + cLibraryWords(ENOSPC);
    }

    void otherTexts()
    {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        QCOMPARE(japaneseReason(reason), shown);
    }

    void reasonLinesOfAMessage()
    {
        const QString message = u"ファイルを読み込み直せませんでした。\n/tmp/page.html\n"_s +
                                cLibraryWords(ENOENT) + u"\n一覧は調査したときの内容です。"_s;
        // Each line is judged by itself: the third is exactly the system's words for ENOENT and is
        // replaced, while the path and the Japanese lines around it stay.
        QCOMPARE(Velmora::Ui::withJapaneseReasons(message),
                 u"ファイルを読み込み直せませんでした。\n/tmp/page.html\n"_s + NoSuchFile +
                     u"\n一覧は調査したときの内容です。"_s);
    }
};

QTEST_MAIN(FailureReasonTest)
#include "tst_failure_reason.moc"
