#include "cli/console_check.h"

#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"
#include "engine/windowless_view.h"
#include "report/cleaned_copy.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Cli {
namespace {

// The check run's view on a terminal: it keeps the rows, prints them as they come and shows
// the progress when standard error is a terminal.
class ConsoleView final : public Engine::WindowlessView {
public:
    ConsoleView(const QString &path, QTextStream &out, QTextStream &err, bool json, bool progress)
        : WindowlessView(path)
        , m_out(out)
        , m_err(err)
        , m_json(json)
        , m_progress(progress)
    {}

    QStringList rows;
    QStringList messages;

    void tell(const QString &message) override { messages.append(message); }
    void setProgressMaximum(qint64 maximum) override { m_maximum = maximum; }
    void setProgressValue(qint64 value) override
    {
        if (m_progress && value > 0) {
            m_err << u"\r%1 / %2"_s.arg(value).arg(m_maximum) << Qt::flush;
        }
    }
    void appendDeadRow(const QString &tag) override
    {
        rows.append(tag);
        if (!m_json) {
            m_out << escapeRow(tag) << u'\n' << Qt::flush;
        }
    }
    void showDeadList() override
    {
        if (m_progress) {
            m_err << u'\n' << Qt::flush;
        }
    }

private:
    QTextStream &m_out;
    QTextStream &m_err;
    bool m_json;
    bool m_progress;
    qint64 m_maximum = 0;
};

QString jsonLine(const Engine::AnchorReport &report)
{
    QJsonObject object;
    object.insert(u"tag"_s, report.tag);
    object.insert(u"url"_s, report.probed ? QJsonValue(report.url) : QJsonValue(QJsonValue::Null));
    object.insert(u"dead"_s, report.dead);
    object.insert(u"reason"_s, report.reason);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

int runCheck(const Options &options, QTextStream &out, QTextStream &err, bool progressToErr)
{
    Engine::HtmlDocument document;
    QString reason;
    if (!document.load(options.file, &reason)) {
        err << u"velmora-check: cannot read %1: %2\n"_s.arg(options.file, reason) << Qt::flush;
        return 2;
    }

    Engine::WebFetch inet;
    inet.setRequestTimeout(options.timeoutSeconds);
    ConsoleView view(options.file, out, err, options.json, progressToErr);
    Engine::CheckRun run(document, inet, view);
    run.setParallelFetches(options.jobs.value_or(Settings::readParallelFetches()));
    if (options.json) {
        QObject::connect(&run, &Engine::CheckRun::anchorExamined, &run,
                         [&out](const Engine::AnchorReport &report) {
                             out << jsonLine(report) << u'\n' << Qt::flush;
                         });
    }

    QEventLoop loop;
    QObject::connect(&run, &Engine::CheckRun::finished, &loop, &QEventLoop::quit);
    run.start();
    if (run.isRunning()) {
        loop.exec();
    }
    for (const QString &message : std::as_const(view.messages)) {
        err << u"velmora-check: "_s << message << u'\n';
    }
    err << Qt::flush;

    if (!options.saveTo.isEmpty()) {
        Report::cutListedTags(document.hmirror, view.rows);
        if (!document.saveCleanedCopy(options.saveTo, &reason)) {
            err << u"velmora-check: cannot write %1: %2\n"_s.arg(options.saveTo, reason)
                << Qt::flush;
            return 2;
        }
    }
    return view.rows.isEmpty() ? 0 : 1;
}

} // namespace Velmora::Cli
