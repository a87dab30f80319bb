/*
 * Checks that SuccessiveCuts, which takes a whole list of needles, removes the same ranges as a
 * plain loop of find and delete on a TextBuffer. Both get the same generated page and needles, and
 * their removed ranges, given in positions of the original page, must be equal. The pages are
 * built from a seed, so a failing row can be repeated. The second test adds that working in slices
 * gives the same result.
 */
#include "engine/successive_cuts.h"
#include "engine/text_buffer.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::SuccessiveCuts;
using Velmora::Engine::TextBuffer;
using Velmora::Engine::TextRange;

namespace {

// The plain way: a search from the start and a deletion for each needle.
QList<TextRange> cutOneByOne(const QString &text, const QStringList &needles)
{
    TextBuffer buffer;
    buffer.setText(text);
    for (const QString &needle : needles) {
        // find() selects what it finds, and deleteSelection() acts on that selection. The search
        // starts at 0 each time because a cut can join text into a match further up.
        if (!needle.isEmpty() && buffer.find(needle, 0) >= 0) {
            buffer.deleteSelection();
        }
    }
    return buffer.removals().removedRanges();
}

// A page of anchors among Japanese text, comments that quote some of them, and pairs that only
// become a tag once the tags inside them are cut ("<a hr" + tag + "ef=...>"). `needles` gets the
// tags in document order, each of a pair after the tags inside it.
QString generatedPage(quint32 seed, QStringList &needles)
{
    QRandomGenerator random(seed);
    QString page = u"<html>\r\n"_s;
    for (int i = 0; i < 400; ++i) {
        const QString tag = u"<a href=\"http://h%1.example/%2\">"_s.arg(random.bounded(5)).arg(i);
        switch (random.bounded(6)) {
        case 0: {
            const QString outer = u"<a href=\"http://outer.example/%1\">"_s.arg(i);
            page += u"<p>"_s + outer.first(5) + tag + outer.sliced(5) + u"外</a></p>"_s;
            // The inner tag must come first: the outer one is not in one piece until the inner one
            // is cut.
            needles << tag << outer;
            break;
        }
        case 5: {
            // Two tags inside the pair: the first one's ">" is gone when the second is cut.
            const QString inner = u"<a href=\"http://inner.example/%1\">"_s.arg(i);
            const QString outer = u"<a href=\"http://outer.example/%1\">"_s.arg(i);
            // The page gets "<a h" + inner + "r" + tag + "ef=...". Cutting inner leaves "<a hr" +
            // tag + "ef=...", and cutting tag then completes outer.
            page += outer.first(4) + inner + outer.sliced(4, 1) + tag + outer.sliced(5);
            needles << inner << tag << outer;
            break;
        }
        case 1:
            // This tag is not added to the needles, and its number is used in no other round, so
            // it has to survive every cut.
            page += u"<!-- "_s + tag + u" -->\r\n"_s;
            break;
        case 2:
            // The page has the tag in capitals and the needle does not, so a match must ignore
            // case.
            page += u"<P>リンク😀 "_s + tag.toUpper() + u"テキスト</A>\r\n"_s;
            needles << tag;
            break;
        default:
            page += u"<p>記事 "_s + tag + u"リンク</a></p>\r\n"_s;
            needles << tag;
            break;
        }
    }
    return page + u"</html>\r\n"_s;
}

} // namespace

class SuccessiveCutsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agreesWithCuttingOneByOne_data();
    void agreesWithCuttingOneByOne();
    void slicesCutAsOneGoDoes();
};

void SuccessiveCutsTest::agreesWithCuttingOneByOne_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("order");
    for (const QString &order :
         {u"document order"_s, u"reverse order"_s, u"each twice"_s, u"shuffled"_s,
          u"other letter case"_s, u"blanks and a row that is no tag"_s}) {
        for (const quint32 seed : {7u, 8u}) {
            QTest::addRow("%s, seed %u", qPrintable(order), seed) << seed << order;
        }
    }
}

void SuccessiveCutsTest::agreesWithCuttingOneByOne()
{
    QFETCH(quint32, seed);
    QFETCH(QString, order);
    QStringList needles;
    const QString page = generatedPage(seed, needles);
    QRandomGenerator random(seed);
    if (order == u"reverse order"_s) {
        std::reverse(needles.begin(), needles.end());
    } else if (order == u"each twice"_s) {
        // The first round removes the tags, so the second finds nothing and must not cut anything
        // else.
        needles += needles;
    } else if (order == u"shuffled"_s) {
        // An outer tag may now come before the tags inside it. It is not found then, and must not
        // be cut later when it does come together.
        std::shuffle(needles.begin(), needles.end(), random);
    } else if (order == u"other letter case"_s) {
        for (QString &needle : needles) {
            needle = random.bounded(2) ? needle.toUpper() : needle;
        }
    } else if (order == u"blanks and a row that is no tag"_s) {
        // A blank needle must be passed over, and the other one is plain page text that occurs
        // many times, of which the first occurrence left is cut.
        needles.insert(3, QString());
        needles.insert(9, u"リンク</a>"_s);
    }

    SuccessiveCuts cuts(page, needles);
    QVERIFY(!cuts.cutNext(needles.size()));
    QVERIFY(cuts.isDone());
    const QList<TextRange> expected = cutOneByOne(page, needles);
    // Keeps the comparison below from passing on two nearly empty lists.
    QVERIFY(expected.size() > 100);
    QCOMPARE(cuts.removals().removedRanges(), expected);
}

void SuccessiveCutsTest::slicesCutAsOneGoDoes()
{
    QStringList needles;
    const QString page = generatedPage(9, needles);
    SuccessiveCuts sliced(page, needles);
    qsizetype slices = 0;
    while (sliced.cutNext(7)) {
        ++slices;
    }
    // cutNext() returns true only while needles are left. With 14 needles the second call uses up
    // the last ones, which makes 1 slice, (14 - 1) / 7; with 15 it is 2.
    QCOMPARE(slices, (needles.size() - 1) / 7);
    QCOMPARE(sliced.removals().removedRanges(), cutOneByOne(page, needles));
}

QTEST_APPLESS_MAIN(SuccessiveCutsTest)
#include "tst_successive_cuts.moc"
