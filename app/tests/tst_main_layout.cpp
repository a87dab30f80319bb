/*
 * Checks the resize rule as plain numbers: relayout() takes a layout and an outer size in twips,
 * changes the layout in place and returns whether it did. Both tests start from
 * MainLayout::afterLoad(), so no result depends on an earlier resize.
 */
#include "app/main_layout.h"

#include <QTest>

using Velmora::App::MainLayout;
using Velmora::App::relayout;

class MainLayoutTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void designedSizeAfterLoad();
    void thresholds_data();
    void thresholds();
};

void MainLayoutTest::designedSizeAfterLoad()
{
    MainLayout layout = MainLayout::afterLoad();
    QVERIFY(relayout(layout, 7245, 6000));
    // The moving values are the width or height less a fixed amount: 6000 - 1450 = 4550 here, 7245
    // - 1370 = 5875 on the next line.
    QCOMPARE(layout.progressBar.top, 4550);
    QCOMPARE(layout.progressBar.width, 5875);
    QCOMPARE(layout.anchorBox.top, 4170);
    QCOMPARE(layout.anchorBox.width, 6895);
    QCOMPARE(layout.abortButton.top, 4550);
    QCOMPARE(layout.abortButton.left, 5995);
    QCOMPARE(layout.startButton.left, 5145);
    QCOMPARE(layout.openButton.left, 4665);
    QCOMPARE(layout.pathBox.width, 4545);
    QCOMPARE(layout.fileView.width, 6895);
    QCOMPARE(layout.fileView.height, 3400);
    // Edges that never follow the size.
    QCOMPARE(layout.pathBox.left, 120);
    QCOMPARE(layout.fileView.left, 120);
    QCOMPARE(layout.openButton.top, 240);
    QCOMPARE(layout.startButton.top, 240);
}

void MainLayoutTest::thresholds_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("moves");

    // Both sides have to exceed their limit. The first two rows sit exactly on one limit with the
    // other side ample, so a >= in place of > would show.
    QTest::newRow("height exactly 3150") << 7245 << 3150 << false;
    QTest::newRow("width exactly 2780") << 2780 << 6000 << false;
    QTest::newRow("one twip more in both") << 2781 << 3151 << true;
    QTest::newRow("tiny") << 100 << 100 << false;
}

void MainLayoutTest::thresholds()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, moves);

    const MainLayout before = MainLayout::afterLoad();
    MainLayout layout = before;
    QCOMPARE(relayout(layout, width, height), moves);
    QCOMPARE(layout == before, !moves);
    if (moves) {
        QCOMPARE(layout.progressBar.top, height - 1450);
        QCOMPARE(layout.abortButton.left, layout.progressBar.left + layout.progressBar.width);
        QCOMPARE(layout.fileView.height, height - 2600);
    }
}

// The layout is only numbers, so no application object is needed.
QTEST_APPLESS_MAIN(MainLayoutTest)
#include "tst_main_layout.moc"
