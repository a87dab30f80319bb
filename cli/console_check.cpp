/*
 * Runs the engine over one file after another and turns its signals into output and an exit
 * status. checkNextFile() drops the previous file's objects, loads the next file and starts its
 * run. During the run either the view prints dead tags or the anchorExamined handler prints JSON
 * or verbose lines. runFinished() then gives the summary, saves the copy if asked and queues
 * checkNextFile() again. m_worst gathers the status across files and goes out with finished().
 */
#include "cli/console_check.h"

#include "cli/console_output.h"
#include "cli/input_file.h"
#include "cli/line_numbers.h"
#include "cli/report_format.h"
#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/text_escape.h"
#include "engine/web_fetch.h"
#include "engine/windowless_view.h"
#include "report/cleaned_copy.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::escapeText;

namespace Velmora::Cli {

// The check run's view on the console: it keeps the dead rows, prints each as it comes (unless
// the output is JSON or verbose, which the examined anchors' reports give) and shows the
// progress.
class ConsoleView final : public Engine::WindowlessView {
public:
    ConsoleView(ConsoleOutput &console, const QString &linePrefix, const QString &progressPrefix,
                bool printsTags)
        : WindowlessView(QString())
        , m_console(console)
        , m_linePrefix(linePrefix)
        , m_progressPrefix(progressPrefix)
        , m_printsTags(printsTags)
    {}

    // The tags as the run gave them, unescaped, because saveCleanedCopy() passes them on to be cut
    // from the document; only the printed form is escaped.
    QStringList rows;

    void setProgressMaximum(qint64 maximum) override { m_maximum = maximum; }
    void setProgressValue(qint64 value) override
    {
        // For the second of three files, value 12 of 340 shows as "[2/3] 12 / 340".
        if (value > 0) {
            m_console.showProgress(m_progressPrefix + u"%1 / %2"_s.arg(value).arg(m_maximum));
        }
    }
    void appendDeadRow(const QString &tag) override
    {
        rows.append(tag);
        if (m_printsTags) {
            m_console.printResult(m_linePrefix + escapeText(tag));
        }
    }

private:
    ConsoleOutput &m_console;
    QString m_linePrefix;
    QString m_progressPrefix;
    bool m_printsTags;
    qint64 m_maximum = 0;
};

namespace {

// Where --local looks up relative addresses: beside the file, or for standard input, which has
// no folder, in the working folder.
QString localFolderOf(const QString &file)
{
    return file == StandardInputName ? QDir::currentPath() : QFileInfo(file).absolutePath();
}

} // namespace

ConsoleCheck::ConsoleCheck(const Options &options, ConsoleOutput &console, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_console(console)
    , m_inet(std::make_unique<Engine::WebFetch>())
{
    m_inet->setRequestTimeout(m_options.timeoutSeconds);
    m_inet->setUserAgent(m_options.userAgent);
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// forward-declares them.
ConsoleCheck::~ConsoleCheck() = default;

void ConsoleCheck::start()
{
    checkNextFile();
}

QString ConsoleCheck::linePrefix(const QString &file) const
{
    return m_options.files.size() > 1 ? escapeText(file) + u": "_s : QString();
}

QString ConsoleCheck::jsonFile() const
{
    return m_options.files.size() > 1 ? m_file : QString();
}

Engine::CheckScope ConsoleCheck::scopeFor(const QString &file) const
{
    Engine::CheckScope scope;
    scope.httpsLinks = m_options.httpsLinks;
    scope.httpStatus = m_options.httpStatus;
    scope.localFiles = m_options.localFiles;
    scope.localFolder = localFolderOf(file);
    scope.excluded = m_options.excluded;
    return scope;
}

void ConsoleCheck::checkNextFile()
{
    // The run was built on the view and the document, so it is destroyed before them.
    m_run.reset();
    m_view.reset();
    m_lines.reset();
    m_document.reset();
    // With --save the check goes on after the output is lost, because the copy still needs the
    // dead rows. Without it, the files that are left are skipped.
    const bool giveUp = m_console.outputLost() && m_options.saveTo.isEmpty();
    if (m_nextFile == m_options.files.size() || giveUp) {
        noteOutputLost();
        Q_EMIT finished(m_worst);
        return;
    }
    m_file = m_options.files.at(m_nextFile++);

    QByteArray bytes;
    QString reason;
    if (!readInputFile(m_file, bytes, reason)) {
        m_console.printNote(
            u"cannot read %1: %2"_s.arg(escapeText(displayName(m_file)), escapeText(reason)));
        m_worst = Trouble;
        // Queued instead of called directly, so a long list of unreadable files does not nest one
        // call in another.
        QTimer::singleShot(0, this, &ConsoleCheck::checkNextFile);
        return;
    }
    m_document = std::make_unique<Engine::HtmlDocument>();
    m_document->loadBytes(bytes, m_file, m_options.encoding);
    bytes.clear(); // the document holds its own copy

    const qsizetype count = m_options.files.size();
    // m_nextFile has already moved on, so it is the one-based number of the current file.
    const QString progressPrefix = count > 1 ? u"[%1/%2] "_s.arg(m_nextFile).arg(count) : QString();
    m_view = std::make_unique<ConsoleView>(m_console, linePrefix(m_file), progressPrefix,
                                           !m_options.json && !m_options.verbose);
    m_run = std::make_unique<Engine::CheckRun>(*m_document, *m_inet, *m_view);
    // The fetch count, the scope and the connections are set before start(), so the run begins
    // with them and no signal is missed.
    m_run->setParallelFetches(m_options.jobs.value_or(Settings::readParallelFetches()));
    m_run->setScope(scopeFor(m_file));
    m_lines = std::make_unique<LineNumbers>(m_document->file().text);
    connect(m_run.get(), &Engine::CheckRun::anchorExamined, this,
            [this](const Engine::AnchorReport &report) {
                // JSON wins when --verbose is given too, and it gets a record for living anchors
                // as well as dead ones. With neither option nothing is printed here, as the view
                // prints the tags.
                if (m_options.json) {
                    m_console.printResult(
                        anchorRecord(report, m_lines->lineOf(report.tagPosition), jsonFile()));
                } else if (m_options.verbose && report.dead) {
                    m_console.printResult(linePrefix(m_file) +
                                          verboseLine(report, m_lines->lineOf(report.tagPosition)));
                }
                // Nobody reads the results any more and nothing is to be saved: stop early.
                if (m_console.outputLost() && m_options.saveTo.isEmpty()) {
                    // The signal comes from inside the run, so the abort waits until control is
                    // back in the event loop. With m_run as its context the call lapses if the run
                    // is deleted first.
                    QTimer::singleShot(0, m_run.get(), &Engine::CheckRun::requestAbort);
                }
            });
    // Queued: the run must have left its finish before it is deleted.
    connect(m_run.get(), &Engine::CheckRun::finished, this, &ConsoleCheck::runFinished,
            Qt::QueuedConnection);
    m_run->start();
}

void ConsoleCheck::runFinished()
{
    m_console.clearProgress();
    ExitStatus status = m_view->rows.isEmpty() ? NoDeadLink : DeadLinksFound;
    // A file without links gets a note but is no trouble: the status stays as it is.
    if (m_run->linkCount() == 0) {
        m_console.printNote(u"no links in %1"_s.arg(escapeText(displayName(m_file))));
    }
    // The JSON summary is a result and goes to standard output; the plain one is a note on
    // standard error, so standard output holds dead tags only.
    if (m_options.json) {
        m_console.printResult(summaryRecord(m_run->summary(), m_document->file(), jsonFile()));
    } else {
        m_console.printNote(linePrefix(m_file) + summaryLine(m_run->summary(), m_document->file()));
    }
    // Only Trouble is taken over from saving: its NoDeadLink means that the copy was written and
    // must not replace DeadLinksFound.
    if (!m_options.saveTo.isEmpty() && saveCleanedCopy() == Trouble) {
        status = Trouble;
    }
    if (m_console.outputLost()) {
        status = Trouble;
    }
    // The enum values rise with severity, so the maximum is the worst: files with 1, 0 and 1 end
    // in 1, and a single 2 makes it 2.
    m_worst = std::max(m_worst, status);
    QTimer::singleShot(0, this, &ConsoleCheck::checkNextFile);
}

ExitStatus ConsoleCheck::saveCleanedCopy()
{
    // The tags have to be cut before the document is written, or the copy would still hold them.
    Report::cutListedTags(m_document->hmirror, m_view->rows);
    QString reason;
    if (!m_document->saveCleanedCopy(m_options.saveTo, &reason)) {
        m_console.printNote(
            u"cannot write %1: %2"_s.arg(escapeText(m_options.saveTo), escapeText(reason)));
        return Trouble;
    }
    return NoDeadLink;
}

void ConsoleCheck::noteOutputLost()
{
    // The flag limits this to one note, which goes to standard error because standard output is
    // the stream that failed.
    if (m_console.outputLost() && !m_outputLossNoted) {
        m_outputLossNoted = true;
        m_console.printNote(
            u"cannot write to standard output: %1"_s.arg(escapeText(m_console.outputError())));
    }
}

} // namespace Velmora::Cli
