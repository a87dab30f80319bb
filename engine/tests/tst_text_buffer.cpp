/*
 * Tests TextBuffer, a text with a selection that can be searched and cut, and RemovalMap, which
 * keeps track of what the cuts took from the original text. Positions come in two kinds: current
 * ones count in the text as it is now, original ones in the text as it was loaded. Cuts are given
 * in current positions and recorded as original ranges. Table rows cover searching and cutting,
 * and the map is compared after each random deletion with a simple list of flags.
 */
#include "engine/text_buffer.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::RemovalMap;
using Velmora::Engine::TextBuffer;
using Velmora::Engine::TextRange;

namespace {

// The plain model of a removal map: one flag per original character.
QList<TextRange> rangesOf(const QList<bool> &removed)
{
    QList<TextRange> ranges;
    for (qsizetype i = 0; i < removed.size(); ++i) {
        if (!removed[i]) {
            continue;
        }
        // A removed character right behind the last range extends it, so touching ranges come out
        // as one. Flags set at 0, 1 and 3 give {0, 2} and {3, 1}.
        if (!ranges.isEmpty() && ranges.last().end() == i) {
            ++ranges.last().length;
        } else {
            ranges.append({i, 1});
        }
    }
    return ranges;
}

// In the result the index is a current position and the value is the original one. With original 0
// and 2 removed out of five, it is 1, 3, 4.
QList<qsizetype> alivePositions(const QList<bool> &removed)
{
    QList<qsizetype> alive;
    for (qsizetype i = 0; i < removed.size(); ++i) {
        if (!removed[i]) {
            alive.append(i);
        }
    }
    return alive;
}

} // namespace

class TextBufferTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void find_data();
    void find();
    void failedFindKeepsSelection();
    void deletingSelection_data();
    void deletingSelection();
    void deletionsAreRecordedAsOriginalRanges();
    void removalMapAgreesWithAPlainModel_data();
    void removalMapAgreesWithAPlainModel();
    void removingSortedRanges();
    void buffersLoadedFromOneTextStaySeparate();
};

void TextBufferTest::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("first match") << u"x<a href=1><a href=2>"_s << u"<a href="_s << qsizetype(0)
                                 << qsizetype(1);
    // A start of 2 lies just inside the first tag, which begins at 1 and is ten characters long,
    // so the next match is at 11.
    QTest::newRow("from a start") << u"x<a href=1><a href=2>"_s << u"<a href="_s << qsizetype(2)
                                  << qsizetype(11);
    QTest::newRow("capitals") << u"<A HREF=x>"_s << u"<a href="_s << qsizetype(0) << qsizetype(0);
    QTest::newRow("inside a word") << u"abcdef"_s << u"cd"_s << qsizetype(0) << qsizetype(2);
    // Two blanks in the text do not match one in the needle: blanks are compared as they are.
    QTest::newRow("no match") << u"<a  href=x>"_s << u"<a href="_s << qsizetype(0) << qsizetype(-1);
    QTest::newRow("start past the end") << u"abc"_s << u"c"_s << qsizetype(4) << qsizetype(-1);
    QTest::newRow("Japanese, case ignored")
        << u"ＡＢエラー"_s << u"ａｂ"_s << qsizetype(0) << qsizetype(0);
    // U+212A folds to a plain k and U+017F, in the next row, to a plain s. Comparing only ASCII
    // letters without case would miss both.
    QTest::newRow("kelvin sign matches k")
        << u"\u212Aey"_s << u"key"_s << qsizetype(0) << qsizetype(0);
    QTest::newRow("long s inside matches S")
        << u"the \u017Fite"_s << u"HE SITE"_s << qsizetype(0) << qsizetype(1);
    QTest::newRow("letters and kana, case ignored")
        << u"<p>http 404 - ファイル未検出</p>"_s << u"HTTP 404 - ファイル未検出"_s << qsizetype(0)
        << qsizetype(3);
    // The texts differ in the last character alone, so a comparison that stops early would report
    // a match.
    QTest::newRow("kana differ") << u"HTTP 404 - ファイル未検査"_s << u"HTTP 404 - ファイル未検出"_s
                                 << qsizetype(0) << qsizetype(-1);
    // Seven characters remain from the start and the needle has eight. The text ends in the middle
    // of what looks like a match, and the search must not go beyond it.
    QTest::newRow("needle longer than the rest")
        << u"xx<a hre"_s << u"<a href="_s << qsizetype(1) << qsizetype(-1);
}

void TextBufferTest::find()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, expected);

    TextBuffer buffer;
    buffer.setText(text);
    QCOMPARE(buffer.find(needle, start), expected);
    // A successful search also selects the match, which is what lets a caller delete it straight
    // away.
    if (expected >= 0) {
        QCOMPARE(buffer.selStart(), expected);
        QCOMPARE(buffer.selLength(), needle.size());
    }
}

void TextBufferTest::failedFindKeepsSelection()
{
    TextBuffer buffer;
    buffer.setText(u"abc>def"_s);
    buffer.setSelStart(1);
    buffer.setSelLength(2);
    QCOMPARE(buffer.find(u"zzz"), qsizetype(-1));
    // The selection made before the search is still there, since only a match may move it.
    QCOMPARE(buffer.selText(), u"bc"_s);
}

void TextBufferTest::deletingSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("expected");

    QTest::newRow("front") << u"abcdef"_s << qsizetype(0) << qsizetype(2) << u"cdef"_s;
    // This row and the next cut on either side of the middle of an eight-character text.
    QTest::newRow("near the front") << u"abcdefgh"_s << qsizetype(1) << qsizetype(2) << u"adefgh"_s;
    QTest::newRow("near the end") << u"abcdefgh"_s << qsizetype(5) << qsizetype(2) << u"abcdeh"_s;
    QTest::newRow("everything") << u"abc"_s << qsizetype(0) << qsizetype(3) << QString();
    QTest::newRow("nothing selected") << u"abc"_s << qsizetype(1) << qsizetype(0) << u"abc"_s;
    // Only two characters follow position 1, so a length of 9 takes just those two.
    QTest::newRow("length past the end is cut")
        << u"abc"_s << qsizetype(1) << qsizetype(9) << u"a"_s;
}

void TextBufferTest::deletingSelection()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    QFETCH(QString, expected);

    TextBuffer buffer;
    buffer.setText(text);
    buffer.setSelStart(start);
    buffer.setSelLength(length);
    buffer.deleteSelection();
    QCOMPARE(buffer.text(), expected);
    QCOMPARE(buffer.selLength(), qsizetype(0));
}

void TextBufferTest::deletionsAreRecordedAsOriginalRanges()
{
    TextBuffer buffer;
    buffer.setText(u"0123456789"_s);
    const auto cut = [&buffer](qsizetype start, qsizetype length) {
        buffer.setSelStart(start);
        buffer.setSelLength(length);
        buffer.deleteSelection();
    };
    // Each cut is given in positions of the text that the cut before it left, while the expected
    // ranges count in "0123456789".
    cut(2, 2); // 01456789
    cut(0, 1); // 1456789
    cut(1, 2); // 16789 : removes 4 and 5, which joins the range 2..3
    QCOMPARE(buffer.text(), u"16789"_s);
    using Velmora::Engine::TextRange;
    // A range is a start and a length, so {2, 4} stands for the original characters 2 to 5.
    const QList<TextRange> expected{{0, 1}, {2, 4}};
    QCOMPARE(buffer.removals().removedRanges(), expected);
}

void TextBufferTest::removalMapAgreesWithAPlainModel_data()
{
    QTest::addColumn<QString>("order"); // where the deletions fall
    QTest::addColumn<quint32>("seed");
    for (const QString &order : {u"front to back"_s, u"back to front"_s, u"anywhere"_s}) {
        for (const quint32 seed : {1u, 2u, 3u}) {
            QTest::addRow("%s, seed %u", qPrintable(order), seed) << order << seed;
        }
    }
}

void TextBufferTest::removalMapAgreesWithAPlainModel()
{
    QFETCH(QString, order);
    QFETCH(quint32, seed);
    constexpr qsizetype Size = 300;
    QRandomGenerator random(seed);
    QList<bool> removed(Size, false);
    RemovalMap map;
    for (int step = 0; step < 60; ++step) {
        const QList<qsizetype> alive = alivePositions(removed);
        // Sixty steps of up to six characters can use up all 300, and there would be no position
        // left to choose.
        if (alive.isEmpty()) {
            break;
        }
        const qsizetype count = 1 + random.bounded(qsizetype(6));
        // The number of starts to choose from, kept at 1 or more so that the random bound is
        // valid. With 4 characters left and a count of 6, room is 1, the start is 0 and the cut
        // below shrinks to 4.
        const qsizetype room = qMax<qsizetype>(1, alive.size() - count);
        qsizetype at = random.bounded(room);
        if (order == u"front to back"_s) {
            // Moves three characters on with each step and stays at the last allowed start once it
            // gets there.
            at = qMin(qsizetype(step) * 3, room - 1);
        } else if (order == u"back to front"_s) {
            at = qMax<qsizetype>(0, room - 1 - step * 3);
        }
        const qsizetype cut = qMin(count, alive.size() - at);
        for (qsizetype i = at; i < at + cut; ++i) {
            // The list of remaining characters was taken before this step, so its indexes stay
            // valid while the flags change.
            removed[alive[i]] = true;
        }
        // The map is told only the current position and has to work out the original characters
        // from its earlier deletions.
        map.recordDeletion(at, cut);

        QCOMPARE(map.removedRanges(), rangesOf(removed));
        const QList<qsizetype> left = alivePositions(removed);
        QCOMPARE(map.removedCount(), Size - left.size());
        // Each remaining character is looked up both ways. Removed characters are not asked for a
        // current position.
        for (qsizetype current = 0; current < left.size(); ++current) {
            QCOMPARE(map.originalPosition(current), left[current]);
            QCOMPARE(map.currentPosition(left[current]), current);
        }
        const QList<TextRange> ranges = rangesOf(removed);
        // Goes up to Size itself, one past the last character, where there can be no range at or
        // after but may well be one before.
        for (qsizetype original = 0; original <= Size; ++original) {
            // The first range that ends beyond the position, which may contain it. For {2, 4},
            // position 5 still gives that range and 6 gives the next one.
            const auto after = std::find_if(ranges.begin(), ranges.end(),
                                            [&](const TextRange &r) { return r.end() > original; });
            const auto found = map.rangeAtOrAfter(original);
            QCOMPARE(found.has_value(), after != ranges.end());
            if (found) {
                QCOMPARE(*found, *after);
            }
            // The last range that starts strictly before the position. For {2, 4}, position 3
            // gives that range, but 2 gives the one before it.
            const auto before =
                std::find_if(ranges.rbegin(), ranges.rend(),
                             [&](const TextRange &r) { return r.start < original; });
            const auto foundBefore = map.rangeBefore(original);
            QCOMPARE(foundBefore.has_value(), before != ranges.rend());
            if (foundBefore) {
                QCOMPARE(*foundBefore, *before);
            }
        }
    }
}

void TextBufferTest::removingSortedRanges()
{
    TextBuffer buffer;
    buffer.setText(u"0123456789"_s);
    buffer.setSelStart(2);
    buffer.setSelLength(2);
    buffer.deleteSelection();                      // 01456789
    // All three ranges count in the text as it stands before this call, so an earlier range does
    // not shift the later ones. In "01456789", position 7 is the 9.
    buffer.removeRanges({{0, 1}, {2, 2}, {7, 1}}); // 0, 45 and 9 go
    QCOMPARE(buffer.text(), u"1678"_s);
    QCOMPARE(buffer.selLength(), qsizetype(0));
    // Characters 4 and 5 join the 2 and 3 that went before, giving one range of four.
    const QList<TextRange> expected{{0, 1}, {2, 4}, {9, 1}};
    QCOMPARE(buffer.removals().removedRanges(), expected);
}

void TextBufferTest::buffersLoadedFromOneTextStaySeparate()
{
    // Copies of a QString share their storage until one is written to. A deletion made in shared
    // storage would show up in the second buffer or in this string.
    const QString text = u"abcdef"_s;
    TextBuffer first;
    TextBuffer second;
    first.setText(text);
    second.setText(text);
    first.setSelStart(2);
    first.setSelLength(1);
    first.deleteSelection();
    QCOMPARE(first.text(), u"abdef"_s);
    QCOMPARE(second.text(), u"abcdef"_s);
    QCOMPARE(text, u"abcdef"_s);
}

QTEST_APPLESS_MAIN(TextBufferTest)
#include "tst_text_buffer.moc"
