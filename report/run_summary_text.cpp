/*
 * Turns a run's counts and its English reason strings into the Japanese text of the report. The
 * summary names its skip causes through causeName(), in the order of Engine::CountedSkipCauses.
 * The reason lookup tries exact strings and prefixes in turn, splitting off the detail with
 * after(), and hands back the reason itself when nothing fits, so an unknown reason still reaches
 * the reader.
 */
#include "report/run_summary_text.h"

#include "engine/link_probe.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {
namespace {

// None and Unfinished give a null text, so a count listed under either would appear without a
// name.
QString causeName(Engine::SkipCause cause)
{
    switch (cause) {
    case Engine::SkipCause::Https:
        return u"https"_s;
    case Engine::SkipCause::OtherScheme:
        return u"その他"_s;
    case Engine::SkipCause::Relative:
        return u"相対アドレス"_s;
    case Engine::SkipCause::Gif:
        return u".gif"_s;
    case Engine::SkipCause::NoAddress:
        return u"アドレスなし"_s;
    case Engine::SkipCause::Excluded:
        return u"除外"_s;
    case Engine::SkipCause::None:
    case Engine::SkipCause::Unfinished:
        break;
    }
    return {};
}

// The text after `prefix` when `reason` starts with it, or a null text.
QString after(const QString &reason, QStringView prefix)
{
    return reason.startsWith(prefix) ? reason.sliced(prefix.size()) : QString();
}

} // namespace

QString summaryText(const Engine::RunSummary &summary)
{
    const QString examined =
        u"調べたリンク %1 件・リンク切れ %2 件"_s.arg(summary.examined).arg(summary.dead);
    if (summary.notExamined() == 0) {
        return examined;
    }
    QStringList causes;
    for (const Engine::SkipCause cause : Engine::CountedSkipCauses) {
        // Causes with a zero count are left out of the brackets.
        if (const qint64 count = summary.notExamined(cause); count > 0) {
            causes.append(u"%1 %2 件"_s.arg(causeName(cause)).arg(count));
        }
    }
    return examined + u"\n調べていないリンク %1 件（%2）"_s.arg(summary.notExamined())
                          .arg(causes.join(u"、"_s));
}

QString reasonText(const QString &reason)
{
    if (reason == u"empty") {
        return u"ページが空でした。"_s;
    }
    if (reason == u"empty (timed out)") {
        return u"タイムアウトの時間内に返事がありませんでした。"_s;
    }
    if (reason == u"empty (cancelled)") {
        return u"チェックを中止したため、読み込みませんでした。"_s;
    }
    // "empty (failed: timeout)" gives "timeout)", and chopped(1) drops the bracket. A null text
    // does not end in ')', so other reasons fall through.
    if (const QString why = after(reason, u"empty (failed: "); why.endsWith(u')')) {
        return u"読み込みに失敗しました。\n"_s + why.chopped(1);
    }
    if (const QString number = after(reason, u"phrase "); !number.isNull()) {
        const QList<QString> &phrases = Engine::deadPagePhrases();
        // "phrase 2" is index 1. Text that is no number converts to 0, giving -1, which the range
        // check turns away.
        const qsizetype index = number.toInt() - 1;
        if (index >= 0 && index < phrases.size()) {
            return u"ページが見つからないことを示す文言がありました。\n「%1」"_s.arg(
                phrases.at(index).trimmed());
        }
    }
    if (const QString status = after(reason, u"HTTP "); !status.isNull()) {
        return u"サーバーがエラー（HTTP %1）を返しました。"_s.arg(status);
    }
    if (reason == u"no such file") {
        return u"ファイルがありません。"_s;
    }
    if (const QString why = after(reason, u"cannot look up: "); !why.isNull()) {
        return u"ファイルを調べられませんでした。\n"_s + why;
    }
    return reason;
}

} // namespace Velmora::Report
