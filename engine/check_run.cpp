#include "engine/check_run.h"

#include "engine/fetch_queue.h"
#include "engine/file_reading.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// How long one batch of iterations may hold the event loop before the window gets a turn.
constexpr qint64 BatchMilliseconds = 8;
// Page text kept for a page fetched ahead; its verdict is taken from the whole text at once.
constexpr qsizetype KeptPageText = 1024 * 1024;
// How far the look-ahead may run past anchors whose URL is already known or skipped.
constexpr qsizetype MaxUpcoming = 4096;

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
    m_queue->disconnect(this);
    m_queue->cancelAll();
}

void CheckRun::setParallelFetches(int count)
{
    m_parallelFetches = std::clamp(count, 1, 64);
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
    m_view.playCue(RunCue::HtmlStart);
    m_view.setTextlink(u"HTMLファイルを調べています......"_s);
    m_view.setStatus(u"リンクチェックを開始しました。しばらくお待ち下さい。"_s);
    m_view.setFileViewVisible(false);
    m_view.enterBusyState();

    m_state = State::Counting;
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
    m_pages.clear();
    m_ticketUrls.clear();
    m_upcoming.clear();
    m_aheadInFlight = 0;
    m_cursor = std::make_unique<AnchorCursor>(m_document.html.text());
    m_cursorDone = false;
    m_queue->setMaxConcurrent(m_parallelFetches);
    continueProbing();
}

void CheckRun::requestAbort()
{
    if (m_state != State::Probing) {
        return;
    }
    m_holding = true;
    const bool yes = m_view.confirm(u"リンクチェックを中止しますか"_s);
    m_holding = false;
    if (m_state != State::Probing) {
        return; // the window was closed meanwhile
    }
    if (yes) {
        abortNow();
    }
    scheduleContinue();
}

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
    m_state = State::Idle;
    m_scanPosition = -1;
    m_queue->cancelAll();
    m_inet.Cancel();
}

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
        if (!runIteration()) {
            return; // a fetch result or the finish will carry on
        }
        if (batch.elapsed() >= BatchMilliseconds) {
            scheduleContinue();
            return;
        }
    }
}

bool CheckRun::runIteration()
{
    if (m_stepPending) {
        const auto page = m_pages.constFind(m_currentStep.analysis.url);
        if (page == m_pages.constEnd() || !page->done) {
            return false;
        }
        m_stepPending = false;
        completeIteration(m_currentStep, &*page);
        return true;
    }
    if (m_scanPosition == -1) {
        finish();
        return false;
    }

    // Every anchor starts from an empty page, so none can inherit another one's verdict.
    m_document.opurl.setText(QString());
    ProbeStep step;
    if (!probeStep(m_document.html, step)) {
        m_scanPosition = -1;
        completeIteration(step, nullptr);
        return true;
    }
    m_view.setTextlink(step.tag);
    m_scanPosition = step.analysis.httpPosition;
    if (step.analysis.hasUrl()) {
        m_view.selectInTextlink(step.analysis.urlStart, step.analysis.urlLength);
        m_inet.setURL(step.analysis.url);
    }
    if (step.analysis.outcome != TagAnalysis::Outcome::Probe) {
        reportAnchor(step, nullptr);
        completeIteration(step, nullptr);
        return true;
    }

    if (m_upcoming.isEmpty()) {
        fillLookahead();
    }
    // The look-ahead walks the same anchors, so the anchor under test is always first in line.
    Q_ASSERT(m_upcoming.isEmpty() || m_upcoming.head() == step.analysis.url);
    if (!m_upcoming.isEmpty()) {
        m_upcoming.dequeue();
    } else if (!m_pages.contains(step.analysis.url)) {
        request(step.analysis.url);
    }
    m_currentStep = step;
    m_stepPending = true;
    return runIteration();
}

void CheckRun::completeIteration(const ProbeStep &step, const PageOutcome *page)
{
    if (page) {
        m_document.opurl.setText(page->text);
        if (page->verdict.dead) {
            m_view.appendDeadRow(step.tag);
        }
        reportAnchor(step, page);
        PageOutcome &stored = m_pages[step.analysis.url];
        if (stored.ticket != 0) {
            // First use of this page: it no longer counts against the look-ahead, and only its
            // verdict is kept for later anchors with the same URL.
            stored.ticket = 0;
            stored.text.clear();
            --m_aheadInFlight;
        }
    }
    stepProgress();
    endIteration(m_document.html);
    if (m_scanPosition != -1) {
        fillLookahead();
    }
}

void CheckRun::stepProgress()
{
    if (m_progressMaximum == m_progressValue) {
        return;
    }
    ++m_progressValue;
    if (m_scanPosition == -1) {
        m_progressValue = 0;
    }
    m_view.setProgressValue(m_progressValue);
}

void CheckRun::fillLookahead()
{
    while (!m_cursorDone && m_aheadInFlight < m_parallelFetches &&
           m_upcoming.size() < MaxUpcoming) {
        ProbeStep step;
        if (!m_cursor->next(step)) {
            m_cursorDone = true;
            break;
        }
        if (step.analysis.outcome != TagAnalysis::Outcome::Probe) {
            continue;
        }
        m_upcoming.enqueue(step.analysis.url);
        if (!m_pages.contains(step.analysis.url)) {
            request(step.analysis.url);
        }
    }
}

void CheckRun::request(const QString &url)
{
    m_queue->setRequestTimeout(m_inet.RequestTimeout());
    PageOutcome &page = m_pages[url];
    ++m_aheadInFlight;
    ++m_fetchesStarted;
    page.ticket = m_queue->enqueue(url);
    m_ticketUrls.insert(page.ticket, url);
}

void CheckRun::onFetched(quint64 ticket, const FetchResult &result)
{
    const auto found = m_ticketUrls.constFind(ticket);
    if (found == m_ticketUrls.constEnd()) {
        return;
    }
    const QString url = *found;
    m_ticketUrls.erase(found);
    if (m_state != State::Probing) {
        return;
    }
    PageOutcome &page = m_pages[url];
    page.done = true;
    page.verdict = judgePage(result.text);
    page.text = result.text.left(KeptPageText);
    page.failure = failureReason(result);
    if (m_stepPending && m_currentStep.analysis.url == url) {
        scheduleContinue();
    }
}

void CheckRun::reportAnchor(const ProbeStep &step, const PageOutcome *page)
{
    AnchorReport report;
    report.tag = step.tag;
    report.url = step.analysis.url;
    if (page) {
        report.probed = true;
        report.dead = page->verdict.dead;
        if (!page->verdict.dead) {
            report.reason = u"alive"_s;
        } else if (page->verdict.phrase > 0) {
            report.reason = u"phrase %1"_s.arg(page->verdict.phrase);
        } else {
            report.reason =
                page->failure.isEmpty() ? u"empty"_s : u"empty ("_s + page->failure + u')';
        }
    } else {
        switch (step.analysis.outcome) {
        case TagAnalysis::Outcome::NoHttp:
            report.reason = u"skipped: no http://"_s;
            break;
        case TagAnalysis::Outcome::Gif:
            report.reason = u"skipped: .gif"_s;
            break;
        case TagAnalysis::Outcome::NoTagEnd:
            report.reason = u"skipped: no >"_s;
            break;
        case TagAnalysis::Outcome::Probe:
            break;
        }
    }
    Q_EMIT anchorExamined(report);
}

void CheckRun::finish()
{
    m_state = State::Finishing;
    m_queue->cancelAll();
    m_view.enterIdleState();
    // The list and the cleaned copy belong to the bytes that were checked, so the buffers always
    // return to their text. The file is read again only to tell the user when it changed (or
    // vanished) meanwhile: the copy is then still cut from what was checked.
    QString notice;
    if (m_view.rereadsFileAtFinish()) {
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
    m_state = State::Idle;
    m_cursor.reset();
    m_pages.clear();
    Q_EMIT finished();
}

} // namespace Velmora::Engine
