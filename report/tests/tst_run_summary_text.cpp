/*
 * Checks the Japanese wording that Report::summaryText and Report::reasonText produce, comparing
 * whole strings so that line breaks and punctuation count too. For summaries, each data row gives
 * plain counts, summaryOf turns them into a RunSummary by counting one AnchorReport at a time, and
 * the text made from it is compared. For reasons, each row pairs a reason string with the text
 * expected for it. The tests share no state, so rows can be added or reordered freely.
 */
#include "report/run_summary_text.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora;
using Engine::AnchorReport;
using Engine::SkipCause;

namespace {

// A summary counted from reports, as a run counts it: `examined` anchors of which `dead` are
// dead, then `count` anchors not examined for each cause given.
Engine::RunSummary summaryOf(int examined, int dead, const QList<std::pair<SkipCause, int>> &skips)
{
    Engine::RunSummary summary;
    for (int i = 0; i < examined; ++i) {
        AnchorReport report;
        report.probed = true;
        // The first `dead` reports are the dead ones: with 120 examined and 6 dead, i from 0 to 5.
        // A `dead` above `examined` would just mark them all.
        report.dead = i < dead;
        summary.count(report);
    }
    for (const auto &[cause, count] : skips) {
        for (int i = 0; i < count; ++i) {
            AnchorReport report;
            // `probed` keeps its default here, and the expected texts rely on that default meaning
            // not examined.
            report.cause = cause;
            summary.count(report);
        }
    }
    return summary;
}

using Skips = QList<std::pair<SkipCause, int>>;

} // namespace

class RunSummaryTextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summaries_data();
    void summaries();
    void reasons_data();
    void reasons();
};

void RunSummaryTextTest::summaries_data()
{
    QTest::addColumn<int>("examined");
    QTest::addColumn<int>("dead");
    QTest::addColumn<Skips>("skips");
    QTest::addColumn<QString>("text");
    QTest::newRow("everything examined")
        << 3 << 1 << Skips{} << u"調べたリンク 3 件・リンク切れ 1 件"_s;
    QTest::newRow("nothing at all") << 0 << 0 << Skips{} << u"調べたリンク 0 件・リンク切れ 0 件"_s;
    // The causes are given in the reverse of the order expected in the text, so output that
    // followed counting order would fail. The total is 30 + 12 = 42.
    QTest::newRow("https and relative")
        << 120 << 6 << Skips{{SkipCause::Relative, 12}, {SkipCause::Https, 30}}
        << u"調べたリンク 120 件・リンク切れ 6 件\n"
           "調べていないリンク 42 件（https 30 件、相対アドレス 12 件）"_s;
    // Each cause has its own count, 1 to 6, so a swapped label shows up; they add up to 21.
    QTest::newRow("every cause, in a fixed order")
        << 1 << 0
        << Skips{{SkipCause::Excluded, 6}, {SkipCause::NoAddress, 5},   {SkipCause::Gif, 4},
                 {SkipCause::Relative, 3}, {SkipCause::OtherScheme, 2}, {SkipCause::Https, 1}}
        << u"調べたリンク 1 件・リンク切れ 0 件\n調べていないリンク 21 件（https 1 "
           u"件、その他 2 "
           "件、相対アドレス 3 件、.gif 4 件、アドレスなし 5 件、除外 6 件）"_s;
    // Four such starts must add neither to a total nor a second line.
    QTest::newRow("unfinished anchor starts are no anchors")
        << 2 << 2 << Skips{{SkipCause::Unfinished, 4}} << u"調べたリンク 2 件・リンク切れ 2 件"_s;
}

void RunSummaryTextTest::summaries()
{
    QFETCH(int, examined);
    QFETCH(int, dead);
    // The alias is needed because the comma in the pair's template arguments would split the
    // macro's argument.
    QFETCH(Skips, skips);
    QFETCH(QString, text);
    QCOMPARE(Report::summaryText(summaryOf(examined, dead, skips)), text);
}

void RunSummaryTextTest::reasons_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty page") << u"empty"_s << u"ページが空でした。"_s;
    QTest::newRow("timed out") << u"empty (timed out)"_s
                               << u"タイムアウトの時間内に返事がありませんでした。"_s;
    QTest::newRow("cancelled") << u"empty (cancelled)"_s
                               << u"チェックを中止したため、読み込みませんでした。"_s;
    QTest::newRow("refused") << u"empty (failed: Connection refused)"_s
                             << u"読み込みに失敗しました。\nConnection refused"_s;
    // Just the final parenthesis belongs to the wrapper; the one closing "(twice)" must survive,
    // and the markup passes through unescaped.
    QTest::newRow("an error text with parentheses and markup")
        << u"empty (failed: Redirected to <b>x</b> (twice))"_s
        << u"読み込みに失敗しました。\nRedirected to <b>x</b> (twice)"_s;
    QTest::newRow("phrase 1")
        << u"phrase 1"_s
        << u"ページが見つからないことを示す文言がありました。\n「The requested URL "
           "could not be retrieved」"_s;
    QTest::newRow("phrase 8, its blank taken off")
        << u"phrase 8"_s
        << u"ページが見つからないことを示す文言がありました。\n「If you feel that this is a "
           "configuration error」"_s;
    QTest::newRow("phrase 18")
        << u"phrase 18"_s
        << u"ページが見つからないことを示す文言がありました。\n「The requested URL /index.shtml "
           "was not found on this server」"_s;
    // A number without a phrase comes back unchanged, like an unknown reason.
    QTest::newRow("no such phrase") << u"phrase 19"_s << u"phrase 19"_s;
    QTest::newRow("HTTP 404") << u"HTTP 404"_s << u"サーバーがエラー（HTTP 404）を返しました。"_s;
    QTest::newRow("no such file") << u"no such file"_s << u"ファイルがありません。"_s;
    QTest::newRow("cannot look up") << u"cannot look up: Permission denied"_s
                                    << u"ファイルを調べられませんでした。\nPermission denied"_s;
    QTest::newRow("anything else stays") << u"something new"_s << u"something new"_s;
}

void RunSummaryTextTest::reasons()
{
    QFETCH(QString, reason);
    QFETCH(QString, text);
    QCOMPARE(Report::reasonText(reason), text);
}

QTEST_APPLESS_MAIN(RunSummaryTextTest)
#include "tst_run_summary_text.moc"
