#include "settings/timeout_entry.h"

#include <QRegularExpression>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {
namespace {

constexpr qint64 Largest = std::numeric_limits<qint32>::max();

// Rounds the magnitude "whole.fraction" half to even. A whole part with more digits than any
// 32-bit value gives Largest + 1, which the caller reports as too large.
qint64 roundedMagnitude(QStringView whole, QStringView fraction)
{
    while (whole.size() > 1 && whole.front() == u'0') {
        whole = whole.mid(1);
    }
    if (whole.size() > 10) {
        return Largest + 1;
    }
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong();
    if (fraction.isEmpty()) {
        return value;
    }
    const QChar first = fraction.front();
    const bool restIsZero = fraction.mid(1).count(u'0') == fraction.size() - 1;
    const bool up = first > u'5' || (first == u'5' && (!restIsZero || value % 2 == 1));
    return up ? value + 1 : value;
}

// A Japanese input method types full-width forms by default: "９０", "－５", "９０．５". They are
// read as their ASCII forms, and so is the minus sign U+2212; any other character stays as it is.
QString withAsciiDigitsAndSigns(const QString &text)
{
    constexpr char16_t FullWidthOffset = u'０' - u'0';
    QString ascii = text;
    for (QChar &c : ascii) {
        const char16_t code = c.unicode();
        if ((code >= u'０' && code <= u'９') || code == u'＋' || code == u'－' || code == u'．') {
            c = QChar(char16_t(code - FullWidthOffset));
        } else if (code == u'\u2212') {
            c = u'-';
        }
    }
    return ascii;
}

} // namespace

TimeoutEntry readTimeoutEntry(const QString &text)
{
    static const QRegularExpression decimal(u"^([+-]?)(?:([0-9]+)(?:\\.([0-9]*))?|\\.([0-9]+))$"_s);
    const QString trimmed = withAsciiDigitsAndSigns(text).trimmed();
    if (trimmed.isEmpty()) {
        return {TimeoutEntry::Problem::Empty, 0};
    }
    const QRegularExpressionMatch match = decimal.match(trimmed);
    if (!match.hasMatch()) {
        return {TimeoutEntry::Problem::NotANumber, 0};
    }
    const bool negative = match.capturedView(1) == u"-";
    const QStringView fraction =
        match.hasCaptured(4) ? match.capturedView(4) : match.capturedView(3);
    const qint64 magnitude = roundedMagnitude(match.capturedView(2), fraction);
    if (negative || magnitude == 0) {
        // -0.4 rounds to zero as well: any entry that does not give at least one second.
        return {TimeoutEntry::Problem::NotPositive, 0};
    }
    if (magnitude > Largest) {
        return {TimeoutEntry::Problem::TooLarge, 0};
    }
    return {TimeoutEntry::Problem::None, static_cast<qint32>(magnitude)};
}

QString timeoutEntryMessage(TimeoutEntry::Problem problem, const QString &typed,
                            qint32 secondsInForce)
{
    QString reason;
    switch (problem) {
    case TimeoutEntry::Problem::None:
        return {};
    case TimeoutEntry::Problem::Empty:
        reason = u"タイムアウトの時間が入力されていません。"_s;
        break;
    case TimeoutEntry::Problem::NotANumber:
        reason = u"「%1」は数値として読めません。"_s.arg(typed.trimmed());
        break;
    case TimeoutEntry::Problem::TooLarge:
        reason = u"「%1」は大きすぎます。"_s.arg(typed.trimmed());
        break;
    case TimeoutEntry::Problem::NotPositive:
        reason = u"「%1」は1秒未満になるため使えません。"_s.arg(typed.trimmed());
        break;
    }
    return reason +
           u"タイムアウトの時間には1から%1までの整数を秒で入力してください。"_s.arg(Largest) +
           u"\n\n今のタイムアウトの時間（%1秒）はそのままです。"_s.arg(secondsInForce);
}

} // namespace Velmora::Settings
