#pragma once

#include "engine/anchor_report.h"
#include "engine/anchor_scan.h"
#include "engine/check_scope.h"
#include "engine/link_probe.h"
#include "engine/run_summary.h"

#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>

#include <memory>

namespace Velmora::Engine {

class HtmlDocument;
class WebFetch;
class FetchQueue;
struct FetchResult;

enum class RunCue { HtmlStart, HtmlFinish, LinkStart, LinkFinish };

// What a check run drives in the window that hosts it. The main window implements it with its
// controls; the command line and the tests implement it without any.
class CheckRunView {
public:
    virtual ~CheckRunView() = default;

    virtual bool confirm(const QString &question) = 0; // Yes and No; true for Yes
    virtual void tell(const QString &message) = 0;     // OK only
    virtual void playCue(RunCue cue) = 0;
    virtual void enterBusyState() = 0;
    virtual void enterIdleState() = 0;
    virtual void setNormalPointer() = 0;
    virtual void setFileViewEnabled(bool enabled) = 0;
    virtual void setFileViewVisible(bool visible) = 0; // the run labels show while it is hidden
    virtual void setTextlink(const QString &text) = 0;
    virtual void selectInTextlink(qsizetype start, qsizetype length) = 0;
    virtual void setStatus(const QString &message) = 0;
    virtual void setProgressMaximum(qint64 maximum) = 0;
    virtual void setProgressValue(qint64 value) = 0;
    virtual void appendDeadRow(const QString &tag) = 0;
    // The same with why the anchor is dead ("phrase 2", "empty (timed out)", "HTTP 404" ...), for
    // a view that shows it; other views keep the tag alone.
    virtual void appendDeadRow(const QString &tag, const QString &reason)
    {
        Q_UNUSED(reason);
        appendDeadRow(tag);
    }
    virtual void showDeadList() = 0;
    virtual QString pathBoxText() = 0;
    virtual void documentReloaded() = 0; // the buffers hold the checked text again; refresh
    // Whether the finish reads the file in the path box again, to tell the user when it no longer
    // holds the checked bytes. A view whose file was read once (standard input) says no.
    virtual bool rereadsFileAtFinish() { return true; }
};

// One link check, from the confirmation to the finish, as a state machine driven by the fetch
// results: nothing in it waits. It looks ahead of the anchor under test, up to LookaheadAnchors
// links to fetch, and keeps up to `parallelFetches` requests in flight for them in document
// order; a page that comes before its anchor is reached keeps only its verdict. The anchors are
// taken strictly in document order, so the window sees exactly what a check of one link at a
// time shows.
class CheckRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckRun)

public:
    enum class State { Idle, Counting, Probing, Finishing };

    // How many anchors with a link to fetch the run knows ahead of the anchor under test.
    static constexpr qsizetype LookaheadAnchors = 4096;

    CheckRun(HtmlDocument &document, WebFetch &inet, CheckRunView &view, QObject *parent = nullptr);
    ~CheckRun() override;

    void setParallelFetches(int count);
    int parallelFetches() const { return m_parallelFetches; }

    // What the runs from now on examine besides the designed "http://" links.
    void setScope(const CheckScope &scope) { m_scope = scope; }
    const CheckScope &scope() const { return m_scope; }

    // The start button: asks, then counts and probes. Does nothing while a run is going on.
    void start();
    // The abort button: asks, and on Yes ends the run after the anchor under test.
    void requestAbort();
    // Ends the run at once without a question, its finish included; for the window's closing.
    void cancelSilently();

    State state() const { return m_state; }
    bool isRunning() const { return m_state != State::Idle; }
    qint64 linkCount() const { return m_linkCount; }
    qint64 scanPosition() const { return m_scanPosition; }
    qint64 progressValue() const { return m_progressValue; }
    qint64 progressMaximum() const { return m_progressMaximum; }
    int fetchesStarted() const { return m_fetchesStarted; }
    // The counts of the last run, or of the run going on so far.
    const RunSummary &summary() const { return m_summary; }

Q_SIGNALS:
    void anchorExamined(const Velmora::Engine::AnchorReport &report);
    void finished();

private:
    // What an anchor needs of its page: the verdict with its reason, taken from the whole text
    // when it came. The text itself goes to `opurl` only for the anchor under test.
    struct PageOutcome {
        bool done = false;
        bool dead = false;
        int httpStatus = 0;
        QString reason;
    };

    void abortNow();
    void beginProbing();
    void scheduleContinue();
    void continueProbing();
    bool runIteration(); // false while the anchor under test waits for its page
    bool takePage();     // the same, for the anchor under test
    void completeIteration(const PageOutcome *page);
    void stepProgress();
    void finish();
    bool lookAhead(); // false when the look-ahead is full or over
    bool lookOneAnchorAhead();
    void passCursorToCurrentAnchor();
    void request(const QString &url);
    void onFetched(quint64 ticket, const Velmora::Engine::FetchResult &result);
    PageOutcome judge(const FetchResult &result) const;
    PageOutcome lookUp(const QString &address) const;
    void reportAnchor(const PageOutcome *page);

    HtmlDocument &m_document;
    WebFetch &m_inet;
    CheckRunView &m_view;
    std::unique_ptr<FetchQueue> m_queue;

    State m_state = State::Idle;
    int m_parallelFetches = 1;
    CheckScope m_scope;
    RunSummary m_summary;
    qint64 m_linkCount = 0;
    qint64 m_scanPosition = -1;
    qint64 m_progressValue = 0;
    qint64 m_progressMaximum = 0;
    bool m_holding = false; // a question is open: results wait until it is answered
    bool m_continueQueued = false;
    bool m_stepPending = false; // m_currentStep was cut and waits for its page
    ProbeStep m_currentStep;
    AnchorPlan m_currentPlan;
    qsizetype m_currentTagPosition = 0;
    qsizetype m_checkedLength = 0; // of the text in `html` when probing began
    int m_fetchesStarted = 0;

    // Looking ahead: a cursor over the same anchors as the probing pass, at or ahead of it; the
    // URLs to fetch that it found after the anchor under test; and the page of every distinct
    // URL of this run, fetched or on its way.
    std::unique_ptr<AnchorCursor> m_cursor;
    bool m_cursorDone = false;
    qint64 m_anchorsWalked = 0; // by the cursor
    qint64 m_anchorsCut = 0;    // by the probing pass, the anchor under test included
    QQueue<QString> m_upcoming;
    QHash<QString, PageOutcome> m_pages;
    QHash<quint64, QString> m_ticketUrls;
};

} // namespace Velmora::Engine
