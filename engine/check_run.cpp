/*
 * Runs one link check over a loaded document as a state machine on the event loop. A counting pass
 * sizes the progress bar, then each iteration cuts one anchor from the front of `html`, plans it,
 * and settles it by skipping it, looking up a local file or waiting for a fetched page. Meanwhile
 * a cursor walks the same anchors ahead of the iterations and queues their fetches, and the judged
 * results wait in `m_pages`, keyed by address. Both walks must see the same anchors in the same
 * order, because `m_upcoming` pairs them. The end of the scan and an abort are both marked by a
 * scan position of -1 and lead to finish(), which restores the consumed buffers.
 */
#include "engine/check_run.h"

#include "engine/fetch_queue.h"
#include "engine/file_reading.h"
#include "engine/html_document.h"
#include "engine/local_lookup.h"
#include "engine/web_fetch.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// How long one batch of iterations may hold the event loop before the window gets a turn.
constexpr qint64 BatchMilliseconds = 8;
// Anchors the look-ahead walks at a time, so that it shares the batch with the iterations and a
// long stretch of anchors without a link to fetch never holds the event loop.
constexpr int LookaheadSlice = 64;

// An empty result means that a page came; judge() relies on this to choose between "empty" and,
// for example, "empty (timed out)".
QString failureReason(const FetchResult &result)
{
    switch (result.outcome) {
    case FetchResult::Outcome::Page:
        return {};
    case FetchResult::Outcome::TimedOut:
        return u"timed out"_s;
    case FetchResult::Outcome::Cancelled:
        return u"cancelled"_s;
    case FetchResult::Outcome::Failed:
        break;
    }
    return result.errorText.isEmpty() ? u"failed"_s : u"failed: "_s + result.errorText;
}

} // namespace

CheckRun::CheckRun(HtmlDocument &document, WebFetch &inet, CheckRunView &view, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_inet(inet)
    , m_view(view)
    , m_queue(std::make_unique<FetchQueue>(inet.client()))
{
    connect(m_queue.get(), &FetchQueue::finished, this, &CheckRun::onFetched);
}

CheckRun::~CheckRun()
{
    // Disconnected before cancelling, so that a result raised by the cancellation cannot enter a
    // run that is being destroyed.
    m_queue->disconnect(this);
    m_queue->cancelAll();
}

// The value is handed to the queue in beginProbing(), so a change during a run applies from the
// next one.
void CheckRun::setParallelFetches(int count)
{
    m_parallelFetches = std::clamp(count, 1, FetchQueue::MaxConcurrentLimit);
}

void CheckRun::start()
{
    if (isRunning()) {
        return;
    }
    m_progressValue = 0;
    m_view.setProgressValue(0);
    m_view.setFileViewEnabled(false);
    if (!m_view.confirm(u"調査にはインターネットに接続する必要があります\r\n続けますか？"_s)) {
        return;
    }
    m_summary = {};
    m_view.playCue(RunCue::HtmlStart);
    m_view.setTextlink(u"HTMLファイルを調べています......"_s);
    m_view.setStatus(u"リンクチェックを開始しました。しばらくお待ち下さい。"_s);
    m_view.setFileViewVisible(false);
    m_view.enterBusyState();

    m_state = State::Counting;
    // Counting eats `hlinksu` and leaves `html` whole for probing. Anchor starts without a later
    // ">" are not counted, so a text that has nothing else ends here as one without links.
    m_linkCount = countAnchors(m_document.hlinksu);
    if (m_linkCount == 0) {
        m_state = State::Idle;
        m_view.enterIdleState();
        m_view.tell(u"このファイルにはリンクがありません"_s);
        m_view.setTextlink(QString());
        m_view.setStatus(
            u"このHTMLファイルにはリンクがありません。他のファイルを開いてください。"_s);
        m_view.setFileViewVisible(true);
        Q_EMIT finished();
        return;
    }
    beginProbing();
}

void CheckRun::beginProbing()
{
    m_progressMaximum = m_linkCount;
    m_view.setProgressMaximum(m_linkCount);
    m_scanPosition = 0;
    m_view.playCue(RunCue::HtmlFinish);
    m_view.playCue(RunCue::LinkStart);

    m_state = State::Probing;
    m_stepPending = false;
    m_fetchesStarted = 0;
    // Taken before the first deletion, as the positions of all tags are derived from it.
    m_checkedLength = m_document.html.length();
    m_pages.clear();
    m_ticketUrls.clear();
    m_upcoming.clear();
    // The cursor keeps its own string, so the deletions in `html` do not shift its position.
    m_cursor = std::make_unique<AnchorCursor>(m_document.html.text());
    m_cursorDone = false;
    m_anchorsWalked = 0;
    m_anchorsCut = 0;
    m_queue->setMaxConcurrent(m_parallelFetches);
    continueProbing();
}

void CheckRun::requestAbort()
{
    if (m_state != State::Probing) {
        return;
    }
    // The question may let events through. Holding stops the iterations while it is open, yet
    // arriving pages are still judged and stored.
    m_holding = true;
    const bool yes = m_view.confirm(u"リンクチェックを中止しますか"_s);
    m_holding = false;
    if (m_state != State::Probing) {
        return; // the window was closed meanwhile
    }
    if (yes) {
        abortNow();
    }
    // Needed after either answer: a "no" resumes the iterations, a "yes" lets continueProbing()
    // reach finish().
    scheduleContinue();
}

// The state stays Probing, so that the run still ends through finish() with the results found so
// far. An iteration that waits for its page is completed first.
void CheckRun::abortNow()
{
    m_scanPosition = -1;
    m_progressValue = 0;
    m_view.setProgressValue(0);
    m_queue->cancelAll();
    m_inet.Cancel();
    m_view.setNormalPointer();
}

void CheckRun::cancelSilently()
{
    // Set before cancelling, so that onFetched() drops late results and continueProbing() stops.
    // Unlike an abort, this touches no view and emits no finished().
    m_state = State::Idle;
    m_scanPosition = -1;
    m_queue->cancelAll();
    m_inet.Cancel();
}

// At most one continuation is queued at a time, however many pages arrive before it runs.
void CheckRun::scheduleContinue()
{
    if (m_continueQueued || m_state != State::Probing) {
        return;
    }
    m_continueQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_continueQueued = false;
        continueProbing();
    });
}

void CheckRun::continueProbing()
{
    QElapsedTimer batch;
    batch.start();
    while (m_state == State::Probing && !m_holding) {
        if (!m_stepPending && m_scanPosition == -1) {
            finish(); // its receivers may delete this run: nothing may follow
            return;
        }
        const bool advanced = runIteration();
        // Called even when the iteration is stuck on its page, so that further fetches are queued
        // during the wait.
        const bool lookedFurther = lookAhead();
        if (!advanced && !lookedFurther) {
            return; // the page of the anchor under test will carry on
        }
        // Checked after the work, so each turn gets at least one round done, and a slow step can
        // overrun the limit.
        if (batch.elapsed() >= BatchMilliseconds) {
            scheduleContinue();
            return;
        }
    }
}

// Returns false only while the page of the current anchor is still outstanding; the next call then
// resumes that same anchor instead of cutting a new one.
bool CheckRun::runIteration()
{
    if (m_stepPending) {
        return takePage();
    }
    // Every anchor starts from an empty page, so none can inherit another one's verdict.
    m_document.opurl.setText(QString());
    m_currentStep = {};
    m_currentPlan = {};
    if (!probeStep(m_document.html, m_currentStep)) {
        m_scanPosition = -1;
        completeIteration(nullptr);
        return true;
    }
    // Probing deletes from the front of `html` only, so what is gone tells where the tag is.
    m_currentTagPosition = m_checkedLength - m_document.html.length();
    ++m_anchorsCut;
    // Must come before the dequeue below, which expects this anchor's address to be in the line
    // already.
    passCursorToCurrentAnchor();
    m_currentPlan = planAnchor(m_currentStep, m_scope);

    // The URL shown is the one the plan took: the https one where that comes first.
    const TagAnalysis &analysis =
        m_currentPlan.https.hasUrl() ? m_currentPlan.https : m_currentStep.analysis;
    m_view.setTextlink(m_currentStep.tag);
    m_scanPosition = m_currentStep.analysis.httpPosition;
    if (analysis.hasUrl()) {
        m_view.selectInTextlink(analysis.urlStart, analysis.urlLength);
        m_inet.setURL(analysis.url);
    }
    switch (m_currentPlan.action) {
    case AnchorPlan::Action::Skip:
        // Reported here because completeIteration() reports nothing for a null page, which also
        // stands for the end of the scan.
        reportAnchor(nullptr);
        completeIteration(nullptr);
        return true;
    case AnchorPlan::Action::LookUp: {
        const PageOutcome file = lookUp(m_currentPlan.address);
        completeIteration(&file);
        return true;
    }
    case AnchorPlan::Action::Fetch:
        break;
    }
    // The cursor walks the same anchors, so the anchor under test is first in its line.
    Q_ASSERT(!m_upcoming.isEmpty() && m_upcoming.head() == m_currentPlan.address);
    m_upcoming.dequeue();
    m_stepPending = true;
    // The page may be there already, fetched ahead or for an earlier anchor with the same address;
    // then the iteration completes at once.
    return takePage();
}

bool CheckRun::takePage()
{
    const auto page = m_pages.constFind(m_currentPlan.address);
    Q_ASSERT(page != m_pages.constEnd()); // requested when the cursor passed the anchor
    if (!page->done) {
        return false;
    }
    m_stepPending = false;
    // The pointer reaches into `m_pages`, so nothing called from here may add or remove entries
    // there.
    completeIteration(&*page);
    return true;
}

void CheckRun::completeIteration(const PageOutcome *page)
{
    if (page) {
        if (page->dead) {
            m_view.appendDeadRow(m_currentStep.tag, page->reason);
        }
        reportAnchor(page);
    }
    stepProgress();
    // Last, since the tag's position was measured with the tag still in `html`; the next iteration
    // starts right behind it.
    endIteration(m_document.html);
}

void CheckRun::stepProgress()
{
    // The closing iteration and unclosed anchor starts are not in the count. With 2 counted
    // anchors the bar goes 1, 2 and then stays at 2 through them. The reset below is reached when
    // an abort came while a page was awaited.
    if (m_progressMaximum == m_progressValue) {
        return;
    }
    ++m_progressValue;
    if (m_scanPosition == -1) {
        m_progressValue = 0;
    }
    m_view.setProgressValue(m_progressValue);
}

bool CheckRun::lookAhead()
{
    if (m_state != State::Probing || m_scanPosition == -1) {
        return false; // an aborted run asks for nothing more
    }
    int walked = 0;
    // Two limits apply: anchors walked in this slice, and fetchable anchors waiting in line.
    // Skipped anchors use up only the first.
    while (walked < LookaheadSlice && m_upcoming.size() < LookaheadAnchors &&
           lookOneAnchorAhead()) {
        ++walked;
    }
    return walked > 0;
}

// Returns true for each anchor passed, fetchable or not; false means that the text is used up.
// Unclosed anchor starts count too, as probeStep() also spends an iteration on them.
bool CheckRun::lookOneAnchorAhead()
{
    ProbeStep step;
    if (m_cursorDone || !m_cursor->next(step)) {
        m_cursorDone = true;
        return false;
    }
    ++m_anchorsWalked;
    const AnchorPlan plan = planFetch(step, m_scope);
    if (plan.action != AnchorPlan::Action::Fetch) {
        return true;
    }
    auto page = m_pages.find(plan.address);
    if (page == m_pages.end()) {
        // Entered as not done before the request, so that later anchors with this address share
        // the fetch. Three equal links make one request but three entries in `m_upcoming`, one for
        // each iteration to take.
        page = m_pages.insert(plan.address, {});
        request(page.key());
    }
    m_upcoming.enqueue(page.key()); // shares the key's characters
    return true;
}

void CheckRun::passCursorToCurrentAnchor()
{
    // The iteration runs before the look-ahead, so on the first anchor the counts are 0 walked and
    // 1 cut, and the cursor takes one step. When it is already level or ahead, nothing is needed.
    if (m_anchorsWalked < m_anchorsCut) {
        lookOneAnchorAhead(); // the anchor just cut, since the cursor was right before it
    }
}

void CheckRun::request(const QString &url)
{
    m_queue->setRequestTimeout(m_inet.RequestTimeout());
    ++m_fetchesStarted;
    // The result must not arrive before this insert, because onFetched() ignores tickets it does
    // not know.
    m_ticketUrls.insert(m_queue->enqueue(url), url);
}

void CheckRun::onFetched(quint64 ticket, const FetchResult &result)
{
    const auto found = m_ticketUrls.constFind(ticket);
    if (found == m_ticketUrls.constEnd()) {
        return;
    }
    // Copied, as the erase below ends the life of the entry.
    const QString url = *found;
    m_ticketUrls.erase(found);
    if (m_state != State::Probing) {
        return;
    }
    m_pages[url] = judge(result);
    if (m_stepPending && m_currentPlan.address == url) {
        m_document.opurl.setText(result.text);
        // Queued rather than called directly, so that the queue's signal has returned before
        // finish() can let a receiver delete this run.
        scheduleContinue();
    }
}

// An error status outranks the text, and a dead text outranks a refusal, which only replaces
// "alive" as the reason. A failed fetch does not decide by itself; it is added to the reason when
// the text is judged dead without a phrase.
CheckRun::PageOutcome CheckRun::judge(const FetchResult &result) const
{
    PageOutcome page;
    page.done = true;
    page.httpStatus = result.httpStatus;
    const StatusMeaning status = m_scope.httpStatus && result.outcome == FetchResult::Outcome::Page
                                     ? statusMeaning(result.httpStatus)
                                     : StatusMeaning::Fine;
    const QString statusReason = u"HTTP %1"_s.arg(result.httpStatus);
    const Verdict verdict = result.textVerdict ? *result.textVerdict : judgePage(result.text);
    if (status == StatusMeaning::Error) {
        page.dead = true;
        page.reason = statusReason;
    } else if (verdict.dead) {
        page.dead = true;
        const QString failure = failureReason(result);
        if (verdict.phrase > 0) {
            page.reason = u"phrase %1"_s.arg(verdict.phrase);
        } else {
            page.reason = failure.isEmpty() ? u"empty"_s : u"empty ("_s + failure + u')';
        }
    } else {
        page.reason = status == StatusMeaning::Refusal ? statusReason : u"alive"_s;
    }
    return page;
}

CheckRun::PageOutcome CheckRun::lookUp(const QString &address) const
{
    const LocalLookup lookup = lookUpLocalFile(address, m_scope.localFolder);
    PageOutcome file;
    file.done = true;
    file.dead = !lookup.found;
    file.reason = lookup.reason;
    return file;
}

void CheckRun::reportAnchor(const PageOutcome *page)
{
    const ProbeStep &step = m_currentStep;
    AnchorReport report;
    report.tag = step.tag;
    report.url = m_currentPlan.address;
    report.tagPosition = m_currentTagPosition;
    report.cause = m_currentPlan.cause;
    if (page) {
        report.probed = true;
        report.dead = page->dead;
        report.httpStatus = page->httpStatus;
        report.reason = page->reason;
    } else {
        switch (m_currentPlan.cause) {
        case SkipCause::Gif:
            report.reason = u"skipped: .gif"_s;
            break;
        case SkipCause::Excluded:
            report.reason = u"excluded"_s;
            break;
        case SkipCause::Unfinished:
            report.reason = u"skipped: no >"_s;
            break;
        default:
            report.reason = u"skipped: no http://"_s;
            break;
        }
    }
    // Counted before the signal, so that a receiver that reads the summary finds this anchor in
    // it.
    m_summary.count(report);
    Q_EMIT anchorExamined(report);
}

void CheckRun::finish()
{
    // Leaving Probing first makes late results, abort requests and queued continuations do nothing
    // from here on.
    m_state = State::Finishing;
    m_queue->cancelAll();
    m_view.enterIdleState();
    // The list and the cleaned copy belong to the bytes that were checked, so the buffers always
    // return to their text. The file is read again only to tell the user when it changed (or
    // vanished) meanwhile: the copy is then still cut from what was checked.
    QString notice;
    if (m_view.rereadsFileAtFinish()) {
        // The path is read now, not at the start, so the box must still name the checked file for
        // the comparison to make sense.
        const QString path = m_view.pathBoxText();
        const QString keptNote =
            u"リンク切れの一覧と保存するファイルは、調査したときの内容に基づきます。"_s;
        ReadFailure failure;
        switch (compareFile(path, m_document.file().bytes, failure)) {
        case FileComparison::Same:
            break;
        case FileComparison::Different:
            notice =
                u"ファイルの内容が調査したときと変わっています。\n%1\n%2"_s.arg(path, keptNote);
            break;
        case FileComparison::Unreadable:
            notice = u"ファイルを読み込み直せませんでした。\n%1\n%2\n%3"_s.arg(
                path, japaneseText(failure), keptNote);
            break;
        }
    }
    m_document.restoreBuffers();
    m_view.documentReloaded();
    m_view.setFileViewVisible(true);
    m_view.setTextlink(QString());
    m_view.setStatus(u"リンクチェックが完了しました。他のHTMLファイルを開いてください。"_s);
    if (!notice.isEmpty()) {
        m_view.tell(notice);
    }
    m_view.showDeadList();
    m_view.playCue(RunCue::LinkFinish);
    // Idle before the signal, so that a receiver may start the next run or delete this one;
    // nothing may follow the emit.
    m_state = State::Idle;
    m_cursor.reset();
    m_pages.clear();
    Q_EMIT finished();
}

} // namespace Velmora::Engine
