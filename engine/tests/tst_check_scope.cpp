/*
 * Table-driven tests of three decisions: what a link check does with an anchor tag, which value an
 * href holds, and what an HTTP status means. In the plan tests, stepOf() turns a tag into a probe
 * step, planOf() and fetchOf() hand it to the planner under a scope, and the plan comes back as a
 * short string such as "skip gif", so that a failing row prints something readable. The functions
 * under test get all they need as arguments, so the rows share no state and their order does not
 * matter.
 */
#include "engine/check_scope.h"
#include "engine/link_probe.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;

namespace {

ProbeStep stepOf(const QString &tag)
{
    ProbeStep step;
    step.tag = tag;
    step.analysis = analyzeTag(tag);
    if (!tag.endsWith(u'>')) {
        step.tag.clear();
        // Only the outcome is overwritten. Whatever else analyzeTag() put into the analysis stays,
        // and the "unfinished" row expects the outcome to win over it.
        step.analysis.outcome = TagAnalysis::Outcome::NoTagEnd;
    }
    return step;
}

// What looking ahead makes of a tag: "fetch URL" or nothing.
QString fetchOf(const QString &tag, const CheckScope &scope)
{
    const AnchorPlan plan = planFetch(stepOf(tag), scope);
    // Look-ups and skips both give an empty string, just as the lambda in plans() does, so the two
    // sides compare equal.
    return plan.action == AnchorPlan::Action::Fetch ? u"fetch "_s + plan.address : QString();
}

// What a check with `scope` makes of one tag: "fetch URL", "look up ADDRESS" or "skip CAUSE".
QString planOf(const QString &tag, const CheckScope &scope)
{
    const AnchorPlan plan = planAnchor(stepOf(tag), scope);
    // Fetch and LookUp return at once, so the cause is read only for a skip.
    switch (plan.action) {
    case AnchorPlan::Action::Fetch:
        return u"fetch "_s + plan.address;
    case AnchorPlan::Action::LookUp:
        return u"look up "_s + plan.address;
    case AnchorPlan::Action::Skip:
        break;
    }
    switch (plan.cause) {
    case SkipCause::Https:
        return u"skip https"_s;
    case SkipCause::OtherScheme:
        return u"skip other"_s;
    case SkipCause::Relative:
        return u"skip relative"_s;
    case SkipCause::Gif:
        return u"skip gif"_s;
    case SkipCause::NoAddress:
        return u"skip no address"_s;
    case SkipCause::Excluded:
        return u"skip excluded"_s;
    case SkipCause::Unfinished:
        return u"skip unfinished"_s;
    // A skip that names no cause ends in a string that no row expects, so forgetting to set the
    // cause fails the test.
    case SkipCause::None:
        break;
    }
    return u"skip without a cause"_s;
}

} // namespace

// Qt Test feeds a test slot from the slot of the same name with _data added, so such a pair must
// be renamed together.
class CheckScopeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plans_data();
    void plans();
    void hrefValues_data();
    void hrefValues();
    void statusMeanings_data();
    void statusMeanings();
};

void CheckScopeTest::plans_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("designed");   // every option off
    QTest::addColumn<QString>("everything"); // https links, status and local files on

    QTest::newRow("http") << u"<a href=\"http://a/x\">"_s << u"fetch http://a/x"_s
                          << u"fetch http://a/x"_s;
    QTest::newRow("http .gif") << u"<a href=\"http://a/i.gif\">"_s << u"skip gif"_s
                               << u"skip gif"_s;
    QTest::newRow("https") << u"<a href=\"https://a/x\">"_s << u"skip https"_s
                           << u"fetch https://a/x"_s;
    // The two columns pin the order of the rules: with https links off the scheme is the cause,
    // and only once they are on does the .gif ending get its turn.
    QTest::newRow("https .gif") << u"<a href=\"https://a/i.gif\">"_s << u"skip https"_s
                                << u"skip gif"_s;
    QTest::newRow("https cut like http, unquoted")
        << u"<a href=https://a/x title='t'>"_s << u"skip https"_s << u"fetch https://a/x"_s;
    // The first web address of the tag counts once https links are taken.
    QTest::newRow("https with http in its query")
        << u"<a href=\"https://a/?u=http://b/\">"_s << u"fetch http://b/"_s
        << u"fetch https://a/?u=http://b/"_s;
    QTest::newRow("http with https in its query")
        << u"<a href=\"http://a/?u=https://b/\">"_s << u"fetch http://a/?u=https://b/"_s
        << u"fetch http://a/?u=https://b/"_s;
    // The scheme is expected to match in small letters only, so even the wide scope files this
    // under other schemes.
    QTest::newRow("HTTPS in capitals")
        << u"<a href=\"HTTPS://a/\">"_s << u"skip other"_s << u"skip other"_s;
    QTest::newRow("mailto") << u"<a href=\"mailto:a@b\">"_s << u"skip other"_s << u"skip other"_s;
    QTest::newRow("javascript") << u"<a href='javascript:go()'>"_s << u"skip other"_s
                                << u"skip other"_s;
    // There is no scheme, but the value names a host, so it must not be looked up as a local path.
    QTest::newRow("network path") << u"<a href=\"//host/x\">"_s << u"skip other"_s
                                  << u"skip other"_s;
    // After C++ unescaping the value is \\host\x; leading backslashes count like leading slashes.
    QTest::newRow("network path with backslashes")
        << u"<a href=\"\\\\host\\x\">"_s << u"skip other"_s << u"skip other"_s;
    QTest::newRow("relative") << u"<a href=\"sub/page.html\">"_s << u"skip relative"_s
                              << u"look up sub/page.html"_s;
    QTest::newRow("relative, unquoted")
        << u"<a href=page.html>"_s << u"skip relative"_s << u"look up page.html"_s;
    // The .gif rule holds for web addresses only; a relative i.gif is still looked up.
    QTest::newRow("relative .gif")
        << u"<a href=\"i.gif\">"_s << u"skip relative"_s << u"look up i.gif"_s;
    QTest::newRow("fragment") << u"<a href=\"#top\">"_s << u"skip relative"_s << u"look up #top"_s;
    // A colon ends a scheme only if no slash comes before it, so a/b:c is a path.
    QTest::newRow("colon after a slash")
        << u"<a href=\"a/b:c\">"_s << u"skip relative"_s << u"look up a/b:c"_s;
    // A single letter before the colon is a drive and not a scheme. The backslashes reach the plan
    // unchanged.
    QTest::newRow("drive letter") << u"<a href=\"C:\\site\\x.html\">"_s << u"skip relative"_s
                                  << u"look up C:\\site\\x.html"_s;
    QTest::newRow("empty") << u"<a href=\"\">"_s << u"skip no address"_s << u"skip no address"_s;
    QTest::newRow("blank") << u"<a href=\" \">"_s << u"skip no address"_s << u"skip no address"_s;
    QTest::newRow("no value") << u"<a href=>"_s << u"skip no address"_s << u"skip no address"_s;
    // Both the closing quote and the '>' are missing, so stepOf() marks the step unfinished, and
    // that outranks the readable http address in both scopes.
    QTest::newRow("unfinished") << u"<a href=\"http://a/"_s << u"skip unfinished"_s
                                << u"skip unfinished"_s;
    // Only the wide scope has an exclusion pattern, so the first column shows what the same tag
    // gives without one.
    QTest::newRow("excluded http") << u"<a href=\"http://ads.example/x\">"_s
                                   << u"fetch http://ads.example/x"_s << u"skip excluded"_s;
    QTest::newRow("excluded https")
        << u"<a href=\"https://ads.example/x\">"_s << u"skip https"_s << u"skip excluded"_s;
    // The pattern may match anywhere in the address, and it applies to relative addresses as well
    // as to web ones.
    QTest::newRow("excluded relative")
        << u"<a href=\"ads.example.html\">"_s << u"skip relative"_s << u"skip excluded"_s;
}

void CheckScopeTest::plans()
{
    QFETCH(QString, tag);
    QFETCH(QString, designed);
    QFETCH(QString, everything);
    // This column rests on the default values of CheckScope: switching an option on by default
    // makes rows fail here.
    QCOMPARE(planOf(tag, CheckScope{}), designed);
    CheckScope all;
    all.httpsLinks = true;
    all.httpStatus = true;
    all.localFiles = true;
    all.excluded = {QRegularExpression(u"ads\\.example"_s)};
    QCOMPARE(planOf(tag, all), everything);
    // Looking ahead fetches exactly what the check fetches.
    const auto fetched = [](const QString &plan) {
        return plan.startsWith(u"fetch "_s) ? plan : QString();
    };
    QCOMPARE(fetchOf(tag, CheckScope{}), fetched(designed));
    QCOMPARE(fetchOf(tag, all), fetched(everything));
}

void CheckScopeTest::hrefValues_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    // Inside quotes a blank does not end the value; only the matching quote does.
    QTest::newRow("double quotes") << u"<a href=\"a b.html\" title=\"x\">"_s << u"a b.html"_s;
    QTest::newRow("single quotes") << u"<a href='a.html'>"_s << u"a.html"_s;
    QTest::newRow("unquoted") << u"<a href=a.html title=x>"_s << u"a.html"_s;
    QTest::newRow("unquoted to the tag end") << u"<a href=a.html>"_s << u"a.html"_s;
    QTest::newRow("blanks inside the quotes") << u"<a href=\"  a.html \">"_s << u"a.html"_s;
    // Without a closing quote the value runs up to the '>', which is not part of it.
    QTest::newRow("quote never closed") << u"<a href=\"a.html>"_s << u"a.html"_s;
    // QString treats null and empty as equal, so the row passes whichever of the two comes back.
    QTest::newRow("no value") << u"<a href=>"_s << QString();
    // The attribute name is found in any case, but the value keeps its capitals.
    QTest::newRow("upper case") << u"<A HREF=\"X.HTML\">"_s << u"X.HTML"_s;
}

void CheckScopeTest::hrefValues()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QCOMPARE(hrefValue(tag).toString(), value);
}

void CheckScopeTest::statusMeanings_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("meaning");
    const int fine = int(StatusMeaning::Fine);
    const int error = int(StatusMeaning::Error);
    const int refusal = int(StatusMeaning::Refusal);
    // Zero means that no status arrived, which is no error by status.
    QTest::newRow("none came") << 0 << fine;
    QTest::newRow("200") << 200 << fine;
    QTest::newRow("304") << 304 << fine;
    QTest::newRow("399") << 399 << fine;
    // Errors span 400 to 599, except for 401, 403 and 429, which count as refusals. The rows 399
    // and 600 hold the two outer edges.
    QTest::newRow("400") << 400 << error;
    QTest::newRow("401 login") << 401 << refusal;
    QTest::newRow("402") << 402 << error;
    QTest::newRow("403 bot wall") << 403 << refusal;
    QTest::newRow("404") << 404 << error;
    QTest::newRow("410") << 410 << error;
    QTest::newRow("429 rate limit") << 429 << refusal;
    QTest::newRow("500") << 500 << error;
    QTest::newRow("599") << 599 << error;
    QTest::newRow("600") << 600 << fine;
}

void CheckScopeTest::statusMeanings()
{
    QFETCH(int, status);
    QFETCH(int, meaning);
    QCOMPARE(int(statusMeaning(status)), meaning);
}

// No application object is created, which is enough as long as no test here needs an event loop.
QTEST_APPLESS_MAIN(CheckScopeTest)
#include "tst_check_scope.moc"
