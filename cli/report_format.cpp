/*
 * Turns the engine's reports and counts into the lines velmora-check writes, as JSON or as text.
 * The JSON functions build an object, let withFile() add the path where there is one, and end in
 * compact(). Both summaries walk the same list of causes, so a cause added there appears in both.
 */
#include "cli/report_format.h"

#include "engine/text_escape.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::escapeText;

namespace Velmora::Cli {
namespace {

using Engine::SkipCause;

// The JSON key of a cause, and its words in the summary line.
struct CauseNames {
    SkipCause cause;
    QString key;
    QString words;
};

// Built on the first call and shared after that. The order here is the order of the causes in the
// summary line; in JSON it has no effect, since QJsonObject keeps its keys sorted.
const QList<CauseNames> &causeNames()
{
    static const QList<CauseNames> names = {
        {SkipCause::Https, u"https"_s, u"https"_s},
        {SkipCause::OtherScheme, u"otherSchemes"_s, u"other schemes"_s},
        {SkipCause::Relative, u"relative"_s, u"relative"_s},
        {SkipCause::Gif, u"gif"_s, u".gif"_s},
        {SkipCause::NoAddress, u"noAddress"_s, u"no address"_s},
        {SkipCause::Excluded, u"excluded"_s, u"excluded"_s},
    };
    return names;
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Only a null text leaves the key out, so a caller that checks a single file must pass a null
// QString, not merely an empty one.
QJsonObject withFile(QJsonObject object, const QString &file)
{
    if (!file.isNull()) {
        object.insert(u"file"_s, file);
    }
    return object;
}

} // namespace

QString anchorRecord(const Engine::AnchorReport &report, qsizetype line, const QString &file)
{
    QJsonObject object;
    object.insert(u"tag"_s, report.tag);
    object.insert(u"url"_s, report.probed ? QJsonValue(report.url) : QJsonValue(QJsonValue::Null));
    object.insert(u"dead"_s, report.dead);
    object.insert(u"reason"_s, report.reason);
    object.insert(u"line"_s, line);
    // A status of 0 or less stands for no HTTP answer and becomes null, as for a skipped link.
    object.insert(u"status"_s, report.httpStatus > 0 ? QJsonValue(report.httpStatus)
                                                     : QJsonValue(QJsonValue::Null));
    return compact(withFile(object, file));
}

QString verboseLine(const Engine::AnchorReport &report, qsizetype line)
{
    // The tag and the reason are both escaped, since either could hold characters a terminal acts
    // on.
    return QString::number(line) + u": "_s + escapeText(report.tag) + u"  "_s +
           escapeText(report.reason);
}

QString summaryRecord(const Engine::RunSummary &summary, const Engine::FileText &file,
                      const QString &fileName)
{
    QJsonObject skipped;
    for (const CauseNames &names : causeNames()) {
        skipped.insert(names.key, summary.notExamined(names.cause));
    }
    QJsonObject counts;
    counts.insert(u"anchors"_s, summary.anchors);
    counts.insert(u"examined"_s, summary.examined);
    counts.insert(u"dead"_s, summary.dead);
    counts.insert(u"skipped"_s, skipped);
    counts.insert(u"encoding"_s, Engine::encodingName(file.encoding).toLower());
    counts.insert(u"unreadable"_s, file.invalidSequences);
    QJsonObject object;
    object.insert(u"summary"_s, counts);
    return compact(withFile(object, fileName));
}

QString summaryLine(const Engine::RunSummary &summary, const Engine::FileText &file)
{
    QString line = u"%1 anchors: %2 examined, %3 dead"_s.arg(summary.anchors)
                       .arg(summary.examined)
                       .arg(summary.dead);
    // With 4 not examined, 1 of them https and 3 relative, this adds "; 4 not examined: 1 https, 3
    // relative". Causes with a count of 0 are left out here, while the JSON summary lists them
    // too.
    if (summary.notExamined() > 0) {
        QStringList causes;
        for (const CauseNames &names : causeNames()) {
            if (const qint64 count = summary.notExamined(names.cause); count > 0) {
                causes.append(u"%1 %2"_s.arg(count).arg(names.words));
            }
        }
        line += u"; %1 not examined: %2"_s.arg(summary.notExamined()).arg(causes.join(u", "_s));
    }
    if (file.invalidSequences > 0) {
        line += u"; %1 unreadable byte sequences as %2"_s.arg(file.invalidSequences)
                    .arg(Engine::encodingName(file.encoding));
    }
    return line;
}

} // namespace Velmora::Cli
