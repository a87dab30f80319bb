/*
 * Checks KeptPositions against a plain model, a list of 400 flags scanned step by step. Random
 * positions are appended in ascending order, then 40 random spans are removed, and after each
 * removal both lookups are compared at all positions. The seed is fixed per row, so a failure can
 * be repeated.
 */
#include "engine/kept_positions.h"

#include <QRandomGenerator>
#include <QTest>

using Velmora::Engine::KeptPositions;

class KeptPositionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agreesWithAPlainModel_data();
    void agreesWithAPlainModel();
};

void KeptPositionsTest::agreesWithAPlainModel_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("widest"); // the widest span taken away at once
    QTest::newRow("narrow spans") << 1u << 3;
    QTest::newRow("wide spans") << 2u << 40;
    QTest::newRow("spans over spans taken before") << 3u << 120;
}

void KeptPositionsTest::agreesWithAPlainModel()
{
    QFETCH(quint32, seed);
    QFETCH(int, widest);
    QRandomGenerator random(seed);
    constexpr int Size = 400;
    QList<bool> present(Size, false); // the positions added and still kept
    KeptPositions kept;
    for (int position = 0; position < Size; ++position) {
        if (random.bounded(3) == 0) {
            kept.append(position);
            present[position] = true;
        }
    }
    for (int round = 0; round < 40; ++round) {
        const int first = random.bounded(Size);
        // bounded() excludes its limit, so a span covers 1 to `widest` positions, cut off at the
        // end of the list.
        const int last = std::min(Size - 1, first + random.bounded(widest));
        kept.removeWithin(first, last);
        for (int i = first; i <= last; ++i) {
            present[i] = false;
        }
        // Goes one past each end: -1 has nothing before it and 400 nothing after it, and both
        // lookups must then return -1.
        for (int position = -1; position <= Size; ++position) {
            int before = std::min(position, Size - 1);
            while (before >= 0 && !present[before]) {
                --before;
            }
            int after = std::max(position, 0);
            while (after < Size && !present[after]) {
                ++after;
            }
            QCOMPARE(kept.lastAtOrBefore(position), qsizetype(before));
            QCOMPARE(kept.firstAtOrAfter(position), qsizetype(after == Size ? -1 : after));
        }
    }
}

QTEST_APPLESS_MAIN(KeptPositionsTest)
#include "tst_kept_positions.moc"
