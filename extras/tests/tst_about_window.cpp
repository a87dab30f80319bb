// The about window: the version text, the designed texts and layout, and how it closes.
#include "extras/about_window.h"
#include "extras/version_text.h"
#include "testsupport/gui/modal_driver.h"
#include "ui/link_label.h"
#include "velmora_version.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;

// Each test builds its own window, so nothing carries over from one to the next. QtTest calls a
// function ending in _data first and then runs its namesake once for each row.
class AboutWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void versionText_data();
    void versionText();
    void showsTheBuildsVersionAndFixedTexts();
    void layoutFollowsTheDesignAt96Dpi();
    void linkLabelsLookLikeLinks();
    void closesWith_data();
    void closesWith();
};

void AboutWindowTest::initTestCase()
{
    // Keeps the standard paths away from the user's real settings and data while the tests run.
    QStandardPaths::setTestModeEnabled(true);
}

void AboutWindowTest::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    QTest::newRow("this release") << 2 << 1 << 2 << u"Ver. 2.1.2"_s;
    // Fails if a number were padded or cut to one digit.
    QTest::newRow("several digits, no padding") << 2 << 10 << 12 << u"Ver. 2.10.12"_s;
    QTest::newRow("zeros") << 0 << 0 << 0 << u"Ver. 0.0.0"_s;
    // 32767 is the largest value of a 16-bit short, the type the numbers are cast to in
    // versionText().
    QTest::newRow("largest numbers") << 32767 << 32767 << 32767 << u"Ver. 32767.32767.32767"_s;
}

void AboutWindowTest::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    QCOMPARE(Extras::versionText(short(major), short(minor), short(revision)), text);
}

void AboutWindowTest::showsTheBuildsVersionAndFixedTexts()
{
    Extras::AboutWindow about;
    // Gives a marker text for a label that is not found, so a renamed label shows up as a readable
    // mismatch instead of a null pointer access.
    const auto text = [&about](const QString &name) {
        auto *label = about.findChild<QLabel *>(name);
        return label ? label->text() : u"(missing)"_s;
    };

    QCOMPARE(about.objectName(), u"form4"_s);
    QCOMPARE(about.windowTitle(), u"バージョン情報"_s);
    // The version of this build, not the designed "Ver 2.1.2".
    QCOMPARE(text(u"lblv"_s), Extras::versionText(VersionMajor, VersionMinor, VersionRevision));
    // The line before follows the version header by itself; this literal has to be changed by hand
    // with each new version.
    QCOMPARE(text(u"lblv"_s), u"Ver. 2.1.2"_s);
    QCOMPARE(text(u"Label6"_s), u"2000.06.08"_s);
    QCOMPARE(text(u"lblTitle"_s), u"Velmora"_s);
    QVERIFY(text(u"Label1"_s).startsWith(u"BY\u3000"_s));
    // BY and the ideographic space make three characters, so a longer text means that a name
    // follows them.
    QVERIFY(text(u"Label1"_s).size() > 3);
    QCOMPARE(text(u"Label3"_s), u"最新版はここから入手してください。"_s);
    QCOMPARE(text(u"Label2"_s), u"サポート・要望はメールにて受け付けます。"_s);

    const QFont title = about.findChild<QLabel *>(u"lblTitle"_s)->font();
    QVERIFY(title.italic());
    QCOMPARE(title.pointSizeF(), 20.25);
    QVERIFY(!about.findChild<QLabel *>(u"Image1"_s)->pixmap().isNull());
    QVERIFY(!about.windowIcon().isNull());
}

void AboutWindowTest::layoutFollowsTheDesignAt96Dpi()
{
    Extras::AboutWindow about;
    if (about.logicalDpiX() != 96) {
        QSKIP("the layout figures below are for 96 dpi");
    }
    QCOMPARE(about.size(), QSize(352, 250)); // 5280 x 3750 twips
    // Equal limits are what setFixedSize() leaves behind, so the user cannot resize the window.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    // Twips divided by 15: 3840, 840, 1380 and 345 give 256, 56, 92 and 23.
    QCOMPARE(about.findChild<QPushButton *>(u"cmdOK"_s)->geometry(), QRect(256, 56, 92, 23));
    QCOMPARE(about.findChild<QLabel *>(u"Image1"_s)->geometry(), QRect(8, 24, 71, 61));
    QCOMPARE(about.findChild<QLabel *>(u"Label3"_s)->pos(), QPoint(90, 168));
    // 1073 twips are 71.53 pixels, so this position also holds the conversion to rounding to the
    // nearest pixel; cutting off the fraction would give 71.
    QCOMPARE(about.findChild<QLabel *>(u"Label2"_s)->pos(), QPoint(72, 192));
    // The two rules share their left edge and length; the thick one covers rows 95 to 97 and the
    // thin one row 96, its middle.
    QCOMPARE(about.findChild<QWidget *>(u"Line1"_s)->geometry(), QRect(8, 95, 336, 3));
    QCOMPARE(about.findChild<QWidget *>(u"Line2"_s)->geometry(), QRect(8, 96, 336, 1));
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Every label fits inside the window.
    for (const QLabel *label : about.findChildren<QLabel *>()) {
        // A label's geometry is relative to its parent, and the labels are direct children of the
        // window, so it can be compared with the window's own rectangle.
        QVERIFY2(about.rect().contains(label->geometry()), qPrintable(label->objectName()));
    }
}

void AboutWindowTest::linkLabelsLookLikeLinks()
{
    Extras::AboutWindow about;
    for (const QString &name : {u"Label2"_s, u"Label3"_s}) {
        auto *link = about.findChild<Ui::LinkLabel *>(name);
        QVERIFY(link);
        QCOMPARE(link->textFormat(), Qt::PlainText);
        QVERIFY(link->font().underline());
        QCOMPARE(link->font().pointSizeF(), 9.0);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // Qt reports this shape for a cursor made from a picture, so one of the standard cursors
        // would fail here.
        QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(link->cursor().hotSpot(), QPoint(11, 0));
    }
}

void AboutWindowTest::closesWith_data()
{
    QTest::addColumn<int>("key");
    // Enter goes through the default OK button and Esc through QDialog's own handling, so the two
    // rows cover separate ways out.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void AboutWindowTest::closesWith()
{
    QFETCH(int, key);
    QWidget main;
    main.setObjectName(u"Form1"_s);
    main.show();
    bool driven = false;
    // Has to be set up before showModal(), which does not return until the window has closed.
    TestSupport::whenModalOpens(u"form4"_s, [&](QWidget *about) {
        driven = true;
        QTest::keyClick(about, Qt::Key(key));
    });

    Extras::AboutWindow::showModal(&main);

    // Without this check the test would also pass if no window had opened at all.
    QVERIFY(driven);
    // A window that showModal() had not deleted would still be a child of its parent.
    QVERIFY(main.findChildren<Extras::AboutWindow *>().isEmpty());
}

// Supplies the main function with the QApplication that widgets need.
QTEST_MAIN(AboutWindowTest)
#include "tst_about_window.moc"
