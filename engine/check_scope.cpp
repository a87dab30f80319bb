/*
 * Decides what happens to one anchor: fetch its address, look it up on the disk, or skip it with a
 * cause. Both public planners go through makePlan(), so they agree on which anchors are fetched
 * and on the address. It tries an https address first if the scope allows, then an http one, and
 * only then sorts the remaining tags by the kind of their href value. The result depends only on
 * the step and the scope passed in; no state is kept between calls.
 */
#include "engine/check_scope.h"

namespace Velmora::Engine {
namespace {

bool isSchemeCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'-' || c == u'.';
}

bool isSlash(QChar c)
{
    // Browsers read a backslash in a web or file address as a slash.
    return c == u'/' || c == u'\\';
}

bool isExcluded(const QString &address, const CheckScope &scope)
{
    // The match is unanchored, so an empty pattern excludes every address, while an invalid
    // expression excludes none.
    for (const QRegularExpression &expression : scope.excluded) {
        if (expression.match(address).hasMatch()) {
            return true;
        }
    }
    return false;
}

AnchorPlan skip(SkipCause cause, const QString &address = QString())
{
    AnchorPlan plan;
    plan.cause = cause;
    plan.address = address;
    return plan;
}

AnchorPlan planUrl(const TagAnalysis &analysis, const CheckScope &scope)
{
    // Tested before the expressions, so a gif address that is also excluded counts as Gif.
    if (analysis.outcome == TagAnalysis::Outcome::Gif) {
        return skip(SkipCause::Gif, analysis.url);
    }
    if (isExcluded(analysis.url, scope)) {
        return skip(SkipCause::Excluded, analysis.url);
    }
    AnchorPlan plan;
    plan.action = AnchorPlan::Action::Fetch;
    plan.address = analysis.url;
    return plan;
}

} // namespace

AddressKind addressKind(QStringView address)
{
    if (address.isEmpty()) {
        return AddressKind::None;
    }
    if (address.size() >= 2 && isSlash(address[0]) && isSlash(address[1])) {
        return AddressKind::OtherScheme; // a network path: //host/...
    }
    // isLetter() also accepts letters outside ASCII, which cannot begin a scheme.
    if (!address.front().isLetter() || address.front().unicode() > 0x7f) {
        return AddressKind::Relative;
    }
    qsizetype at = 1;
    while (at < address.size() && isSchemeCharacter(address[at])) {
        ++at;
    }
    // "mailto:x" stops at 6 on the colon and is a scheme; "C:/x" stops at 1, too short; "a/b:c"
    // stops at the slash.
    const bool scheme = at < address.size() && address[at] == u':' && at >= 2;
    return scheme ? AddressKind::OtherScheme : AddressKind::Relative;
}

namespace {

// The plan of planAnchor(), or with `withCause` false that of planFetch().
AnchorPlan makePlan(const ProbeStep &step, const CheckScope &scope, bool withCause)
{
    const TagAnalysis &analysis = step.analysis;
    if (analysis.outcome == TagAnalysis::Outcome::NoTagEnd) {
        return skip(SkipCause::Unfinished);
    }
    if (scope.httpsLinks) {
        const TagAnalysis https = analyzeHttpsTag(step.tag);
        if (https.hasUrl() && (!analysis.hasUrl() || https.urlStart < analysis.urlStart)) {
            AnchorPlan plan = planUrl(https, scope);
            plan.https = https;
            return plan;
        }
    }
    if (analysis.hasUrl()) {
        return planUrl(analysis, scope);
    }
    if (!withCause) {
        return skip(SkipCause::None); // nothing to fetch: looked up, or not examined
    }
    // After "<a href=", whose "h" would start a comparison for nothing.
    if (findExact(step.tag, u"https://", AnchorStart.size()) >= 0) {
        return skip(SkipCause::Https);
    }
    const QStringView address = hrefValue(step.tag);
    switch (addressKind(address)) {
    case AddressKind::None:
        return skip(SkipCause::NoAddress);
    case AddressKind::OtherScheme:
        return skip(SkipCause::OtherScheme);
    case AddressKind::Relative:
        break;
    }
    // Comes before the exclusion test, so with local files off an excluded relative address counts
    // as Relative.
    if (!scope.localFiles) {
        return skip(SkipCause::Relative);
    }
    AnchorPlan plan;
    // The view owns no text, so the plan takes its own copy.
    plan.address = address.toString();
    if (isExcluded(plan.address, scope)) {
        return skip(SkipCause::Excluded, plan.address);
    }
    plan.action = AnchorPlan::Action::LookUp;
    return plan;
}

} // namespace

AnchorPlan planAnchor(const ProbeStep &step, const CheckScope &scope)
{
    return makePlan(step, scope, true);
}

// A Skip with cause None here may be an anchor that planAnchor() would look up or skip with a
// cause.
AnchorPlan planFetch(const ProbeStep &step, const CheckScope &scope)
{
    return makePlan(step, scope, false);
}

} // namespace Velmora::Engine
