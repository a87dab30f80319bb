#include "testsupport/gui/modal_driver.h"
#include "ui/japanese_interface.h"
#include "ui/prompter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Ui = Velmora::Ui;
using Velmora::TestSupport::whenModalOpens;

namespace {

// Words of Latin letters in `text` that a Japanese user would read as English: everything but
// the program's name and the HTML of the filter's label.
QStringList englishWords(const QString &text)
{
    static const QRegularExpression word(u"[A-Za-z]{2,}"_s);
    static const QStringList allowed{u"OK"_s, u"Velmora"_s, u"HTML"_s, u"htm"_s, u"html"_s};
    QStringList found;
    for (const QRegularExpressionMatch &match : word.globalMatch(text)) {
        if (!allowed.contains(match.captured())) {
            found.append(match.captured());
        }
    }
    return found;
}

// What a file dialog shows in words: its title, labels, buttons, the column headers of its file
// list and the entries of its file-type box (not the names of files and folders).
QStringList shownTexts(QFileDialog *dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible()) {
            texts.append(label->text());
        }
    }
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            texts.append(button->text());
        }
    }
    if (const QAbstractItemModel *files =
            dialog->findChild<QAbstractItemModel *>(u"qt_filesystem_model"_s)) {
        for (int column = 0; column < files->columnCount(); ++column) {
            texts.append(files->headerData(column, Qt::Horizontal).toString());
        }
    }
    const auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
    for (int row = 0; types && row < types->count(); ++row) {
        texts.append(types->itemText(row));
    }
    return texts;
}

} // namespace

class JapaneseInterfaceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(Ui::setUpJapaneseInterface()); }

    void messageBoxButtonsAreJapanese_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("answer");
        QTest::newRow("question, はい")
            << true << QStringList{u"はい"_s, u"いいえ"_s} << 0 << int(Ui::Answer::Yes);
        QTest::newRow("question, いいえ")
            << true << QStringList{u"はい"_s, u"いいえ"_s} << 1 << int(Ui::Answer::No);
        QTest::newRow("message") << false << QStringList{u"OK"_s} << 0 << 0;
    }

    void messageBoxButtonsAreJapanese()
    {
        QFETCH(bool, question);
        QFETCH(QStringList, buttons);
        QFETCH(int, clicked);
        QFETCH(int, answer);
        QStringList shown;
        QString title;
        whenModalOpens(u"MessageBox"_s, [&](QWidget *window) {
            title = window->windowTitle();
            auto *box = qobject_cast<QMessageBox *>(window);
            QList<QAbstractButton *> ordered = box->buttons();
            // The buttons in the order they stand on screen, left to right.
            std::sort(ordered.begin(), ordered.end(), [](QAbstractButton *a, QAbstractButton *b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton *button : ordered) {
                shown.append(button->text());
            }
            ordered.value(clicked)->click();
        });
        if (question) {
            QCOMPARE(int(Ui::prompter().ask(nullptr, u"続けますか？"_s)), answer);
        } else {
            Ui::prompter().tell(nullptr, u"<b>タグ</b>"_s);
        }
        QCOMPARE(shown, buttons);
        QCOMPARE(title, u"Velmora"_s);
    }

    void fileDialogsAreJapanese_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("acceptButton");
        QTest::newRow("open") << false << u"開く"_s;
        QTest::newRow("save") << true << u"保存"_s;
    }

    // The dialog starts in the folder it is given, shows its filter's label once, and has no
    // English word in its title, labels, buttons, column headers or file types.
    void fileDialogsAreJapanese()
    {
        QFETCH(bool, save);
        QFETCH(QString, acceptButton);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString startedIn;
        QStringList types;
        QStringList texts;
        QString accept;
        whenModalOpens(u"Dialog1"_s, [&](QWidget *window) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            startedIn = dialog->directory().absolutePath();
            const auto *typeBox = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
            for (int row = 0; row < typeBox->count(); ++row) {
                types.append(typeBox->itemText(row));
            }
            texts = shownTexts(dialog);
            const auto *buttons = dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s);
            accept = buttons->buttons().value(0)->text();
            dialog->reject();
        });
        const QString chosen = save ? Ui::prompter().saveFileName(nullptr, u"Velmora"_s,
                                                                  Ui::HtmlFileFilter, folder.path())
                                    : Ui::prompter().openFileName(
                                          nullptr, u"Velmora"_s, Ui::HtmlFileFilter, folder.path());
        QCOMPARE(chosen, QString());
        QCOMPARE(startedIn, folder.path());
        QCOMPARE(types, QStringList{u"HTMLファイル(*.htm,*.html)"_s});
        QVERIFY2(texts.size() > 8, qPrintable(texts.join(u" | "_s)));
        QCOMPARE(englishWords(texts.join(u' ')), QStringList());
        QVERIFY2(accept.startsWith(acceptButton), qPrintable(accept));
    }

    // Widgets without a designed font, such as the status bar and the message boxes, get one
    // proportional Japanese face rather than the system's default: with a Japanese locale that is
    // often a fixed-pitch one (which need not say so of itself), elsewhere one without Japanese.
    void undesignedWidgetsGetAProportionalJapaneseFace()
    {
        QStatusBar bar;
        QMessageBox box;
        for (const QWidget *widget : std::initializer_list<const QWidget *>{&bar, &box}) {
            const QString family = QFontInfo(widget->font()).family();
            const QFontMetrics metrics(widget->font());
            QVERIFY2(metrics.horizontalAdvance(u'i') < metrics.horizontalAdvance(u'W'),
                     qPrintable(family));
            QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese),
                     qPrintable(family));
        }
    }
};

QTEST_MAIN(JapaneseInterfaceTest)
#include "tst_japanese_interface.moc"
