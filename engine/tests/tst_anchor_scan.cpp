/*
 * Checks which anchors the scanner finds in page text and what it makes of each. A table of small
 * pages gives the expected count and the probe or skip result per anchor, and both passes run over
 * every page. Counting and probing eat up the buffer they are given, so each pass starts from a
 * fresh one. Further tests look at the selection, the offsets and the text left behind, and
 * compare the cursor with the buffer loop, anchor by anchor.
 */
#include "engine/anchor_scan.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;

namespace {

// What the probing pass makes of a file: one line per anchor, "probe URL", "skip: why".
QStringList probingPass(const QString &text)
{
    TextBuffer html;
    html.setText(text);
    QStringList seen;
    ProbeStep step;
    while (probeStep(html, step)) {
        switch (step.analysis.outcome) {
        case TagAnalysis::Outcome::Probe:
            seen.append(u"probe "_s + step.analysis.url);
            break;
        case TagAnalysis::Outcome::NoHttp:
            seen.append(u"skip: no http"_s);
            break;
        case TagAnalysis::Outcome::Gif:
            seen.append(u"skip: gif "_s + step.analysis.url);
            break;
        case TagAnalysis::Outcome::NoTagEnd:
            seen.append(u"skip: no end"_s);
            break;
        }
        // Drops the tag that probeStep() left selected together with what came before it, so the
        // next step starts in the text behind the tag.
        endIteration(html);
    }
    return seen;
}

// Walks the anchors with a cursor made from the string, which needs no endIteration() between
// steps. Tag and URL are joined in one entry, so a difference in either shows up in the
// comparison.
QStringList cursorPass(const QString &text)
{
    AnchorCursor cursor(text);
    QStringList seen;
    ProbeStep step;
    while (cursor.next(step)) {
        seen.append(step.tag + u'|' + step.analysis.url);
    }
    return seen;
}

// The same entries as cursorPass(), but taken from the buffer loop, which serves as the reference.
QStringList bufferPassTags(const QString &text)
{
    TextBuffer html;
    html.setText(text);
    QStringList seen;
    ProbeStep step;
    while (probeStep(html, step)) {
        seen.append(step.tag + u'|' + step.analysis.url);
        endIteration(html);
    }
    return seen;
}

} // namespace

class AnchorScanTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scanning_data();
    void scanning();
    void probingShowsTheWholeTagAndSelectsTheUrl();
    void countingLeavesWhatFollowedTheLastTag();
    void anchorStartsWithoutEndAreDeletedAgainAndAgain();
    void lookAheadWalksTheSameAnchors();
};

void AnchorScanTest::scanning_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QStringList>("probing");

    QTest::newRow("small letters") << u"<p><a href=\"http://a.example/\">a</a>"_s << qint64(1)
                                   << QStringList{u"probe http://a.example/"_s};
    QTest::newRow("anchor start in capitals")
        << u"<A HREF=\"http://a.example/\">a</A>"_s << qint64(1)
        << QStringList{u"probe http://a.example/"_s};
    QTest::newRow("http:// in capitals is not a URL")
        << u"<a href=\"HTTP://a.example/\">"_s << qint64(1) << QStringList{u"skip: no http"_s};
    QTest::newRow("https is skipped")
        << u"<a href=\"https://a.example/\">"_s << qint64(1) << QStringList{u"skip: no http"_s};
    QTest::newRow("relative link")
        << u"<a href=\"page.html\">"_s << qint64(1) << QStringList{u"skip: no http"_s};
    QTest::newRow("two blanks are no anchor")
        << u"<a  href=\"http://a.example/\">"_s << qint64(0) << QStringList{};
    QTest::newRow("another attribute first is no anchor")
        << u"<a class=x href=\"http://a.example/\">"_s << qint64(0) << QStringList{};
    // Only a URL that ends in lower-case ".gif" is skipped; capitals or a query behind it make it
    // an ordinary URL to probe.
    QTest::newRow("gif, GIF and gif with a query")
        << u"<a href=\"http://a.example/p.gif\"><a href=\"http://a.example/p.GIF\">"
           u"<a href=\"http://a.example/p.gif?x=1\">"_s
        << qint64(3)
        << QStringList{u"skip: gif http://a.example/p.gif"_s, u"probe http://a.example/p.GIF"_s,
                       u"probe http://a.example/p.gif?x=1"_s};
    // The tag stops at the ">" in "a>b", but the URL stands before that point and is still found
    // whole.
    QTest::newRow("> inside a later attribute ends the tag early")
        << u"<a href=\"http://a.example/\" title=\"a>b\">x</a>"_s << qint64(1)
        << QStringList{u"probe http://a.example/"_s};
    QTest::newRow("http:// in the query of a relative link")
        << u"<a href=\"/go?to=http://b.example/x\">"_s << qint64(1)
        << QStringList{u"probe http://b.example/x"_s};
    QTest::newRow("anchors in comments and scripts")
        << u"<!-- <a href=\"http://c.example/\"> --><script>s='<a href=\"http://d.example/\">'</script>"_s
        << qint64(2) << QStringList{u"probe http://c.example/"_s, u"probe http://d.example/"_s};
    // The two passes differ here: the third start has no ">", so the count stays at 2 while
    // probing reports three entries.
    QTest::newRow("last of three anchor starts without >")
        << u"<a href=\"http://a.example/\"><a href=\"http://b.example/\"> <a href=x"_s << qint64(2)
        << QStringList{u"probe http://a.example/"_s, u"probe http://b.example/"_s,
                       u"skip: no end"_s};
    QTest::newRow("single-quoted URL ends at the quote")
        << u"<a href='http://a.example/q'>"_s << qint64(1)
        << QStringList{u"probe http://a.example/q"_s};
    QTest::newRow("unquoted URL ends at white space or >")
        << u"<a href=http://a.example/u target=_blank><a href=http://b.example/v>"_s << qint64(2)
        << QStringList{u"probe http://a.example/u"_s, u"probe http://b.example/v"_s};
    QTest::newRow("no anchors") << u"<p>nothing</p>"_s << qint64(0) << QStringList{};
}

void AnchorScanTest::scanning()
{
    QFETCH(QString, file);
    QFETCH(qint64, count);
    QFETCH(QStringList, probing);

    TextBuffer hlinksu;
    hlinksu.setText(file);
    QCOMPARE(countAnchors(hlinksu), count);
    // Probing gets the original string, because countAnchors() has already cut its own buffer down
    // to what follows the last tag.
    QCOMPARE(probingPass(file), probing);
}

void AnchorScanTest::probingShowsTheWholeTagAndSelectsTheUrl()
{
    TextBuffer html;
    html.setText(u"text <A Href=\"http://a.example/\" id=1>link</a> more"_s);
    ProbeStep step;
    QVERIFY(probeStep(html, step));
    QCOMPARE(step.tag, u"<A Href=\"http://a.example/\" id=1>"_s);
    QCOMPARE(html.selText(), step.tag);
    QCOMPARE(step.analysis.httpPosition, qsizetype(10));
    QCOMPARE(step.tag.mid(step.analysis.urlStart, step.analysis.urlLength), u"http://a.example/"_s);
    endIteration(html);
    QCOMPARE(html.text(), u"link</a> more"_s);
    QVERIFY(!probeStep(html, step));
}

void AnchorScanTest::countingLeavesWhatFollowedTheLastTag()
{
    TextBuffer hlinksu;
    hlinksu.setText(u"a<a href=1>b<a href=2>tail"_s);
    QCOMPARE(countAnchors(hlinksu), qint64(2));
    // The "a" and "b" outside the tags are gone too, since everything up to the end of each
    // counted tag is removed.
    QCOMPARE(hlinksu.text(), u"tail"_s);
    // Counting what is left finds nothing again, as a second run without reopening does.
    QCOMPARE(countAnchors(hlinksu), qint64(0));
}

void AnchorScanTest::anchorStartsWithoutEndAreDeletedAgainAndAgain()
{
    // Deleting the inner anchor start joins "<a h" and "ref=" into a new one, which goes too.
    TextBuffer hlinksu;
    // There is no ">" anywhere, so neither start counts as an anchor, and only the start itself is
    // deleted, not the text around it.
    hlinksu.setText(u"x<a h<a href=ref=y"_s);
    QCOMPARE(countAnchors(hlinksu), qint64(0));
    QCOMPARE(hlinksu.text(), u"xy"_s);
}

void AnchorScanTest::lookAheadWalksTheSameAnchors()
{
    const QString file =
        u"<a href=\"http://a.example/\">A</a><A HREF=\"x.html\"> <a href=http://b/ >"
        u"<a href=\"http://c.example/1.gif\"><a href=\"http://d/\" x=\">\"> <a href=z"_s;
    QCOMPARE(cursorPass(file), bufferPassTags(file));
    // Two empty lists would also be equal, so the size is checked as well: five finished tags, one
    // of them cut short at the ">" in its x attribute, and the unfinished "<a href=z".
    QCOMPARE(cursorPass(file).size(), 6);
}

QTEST_APPLESS_MAIN(AnchorScanTest)
#include "tst_anchor_scan.moc"
