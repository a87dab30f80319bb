// Liveness: the main window checks the 2000-link fixture (no delay) at N = 16, several times,
// and then the heavy-tailed fixture (links with delays of their own, a few never answering) at
// N = 8 with a 5-second time-out, while two timers watch its event loop: the window's own
// one-second clock "Timer2" and a 10 ms timer of this benchmark. The largest gap between ticks of
// each, from the tick before a run starts to the first tick after it has finished, tells how long
// the loop was held at most. Runs offscreen with scripted dialogs answering Yes and the real cue
// player (--silent puts a recording one in).
#include "app/main_window.h"
#include "bench/figures.h"
#include "bench/fixtures.h"
#include "bench/server_process.h"
#include "engine/check_run.h"
#include "engine/web_fetch.h"
#include "settings/program_state.h"
#include "testsupport/gui/recording_sound_player.h"
#include "testsupport/gui/scripted_prompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {
namespace {

constexpr int ProbeIntervalMs = 10;
constexpr int ClockIntervalMs = 1000;

// One check run of the window: which fixture, at how many parallel fetches, with which time-out.
struct RunPlan {
    QString fixture;
    int anchors;
    int jobs;
    int timeoutSeconds;
};

// The largest gap between successive ticks of one timer while watching is on, and when it began.
class GapWatch {
public:
    void tick(qint64 nowNs)
    {
        if (m_watching && m_last >= 0) {
            if (nowNs - m_last > m_largest) {
                m_largest = nowNs - m_last;
                m_largestFrom = m_last;
            }
            ++m_ticks;
        }
        m_last = nowNs;
    }
    void watch(bool on)
    {
        m_watching = on;
        if (on) {
            m_largest = 0;
            m_ticks = 0;
        }
    }
    double largestMs() const { return double(m_largest) / 1e6; }
    qint64 largestFromNs() const { return m_largestFrom; }
    int ticks() const { return m_ticks; }

private:
    bool m_watching = false;
    qint64 m_last = -1;
    qint64 m_largest = 0;
    qint64 m_largestFrom = 0;
    int m_ticks = 0;
};

struct RunFigures {
    RunPlan plan;
    double runMs = 0;
    double clockGapMs = 0;
    int clockTicks = 0;
    double probeGapMs = 0;
    double probeGapStartMs = 0; // after the start of the run; negative: before the click
    qint64 progress = 0;
};

// Starts each run right after a tick of Timer2 and ends watching at the first tick after the run
// has finished, so that every gap of the run lies between two watched ticks. A run on another
// fixture first opens its file at a tick of its own, outside what is watched.
class LivenessRun : public QObject {
public:
    LivenessRun(App::MainWindow &window, QTimer &clock, ServerProcess &server,
                const QList<RunPlan> &plans)
        : m_window(window)
        , m_server(server)
        , m_plans(plans)
    {
        m_time.start();
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(ProbeIntervalMs);
        connect(&m_probe, &QTimer::timeout, this,
                [this] { m_probeGaps.tick(m_time.nsecsElapsed()); });
        connect(&clock, &QTimer::timeout, this, &LivenessRun::onClock);
        connect(&window.checkRun(), &Engine::CheckRun::finished, this, &LivenessRun::onFinished);
        m_probe.start();
    }

    QList<RunFigures> figures;
    bool failed = false; // a fixture could not be opened

private:
    enum class Phase { WaitingForTick, Running, WaitingForLastTick };

    void onClock()
    {
        m_clockGaps.tick(m_time.nsecsElapsed());
        switch (m_phase) {
        case Phase::WaitingForTick:
            if (m_plans.isEmpty()) {
                QCoreApplication::quit();
                return;
            }
            if (m_openFixture != m_plans.constFirst().fixture) {
                openFixture(m_plans.constFirst().fixture);
                return;
            }
            m_current = {};
            m_current.plan = m_plans.takeFirst();
            m_phase = Phase::Running;
            m_clockGaps.watch(true);
            m_probeGaps.watch(true);
            // Right after this tick, as the user's click would come in.
            QTimer::singleShot(0, this, [this] {
                // The window takes the parallel fetches from the program's settings at each start.
                Settings::programState().parallelFetches = m_current.plan.jobs;
                m_window.inet().setRequestTimeout(m_current.plan.timeoutSeconds);
                m_runStart = m_time.nsecsElapsed();
                m_window.findChild<QPushButton *>(u"Command6"_s)->click();
            });
            return;
        case Phase::Running:
            return;
        case Phase::WaitingForLastTick:
            m_current.clockGapMs = m_clockGaps.largestMs();
            m_current.clockTicks = m_clockGaps.ticks();
            m_current.probeGapMs = m_probeGaps.largestMs();
            m_current.probeGapStartMs = double(m_probeGaps.largestFromNs() - m_runStart) / 1e6;
            m_clockGaps.watch(false);
            m_probeGaps.watch(false);
            figures.append(m_current);
            m_phase = Phase::WaitingForTick;
            return;
        }
    }

    void openFixture(const QString &fixture)
    {
        m_openFixture = fixture;
        if (!m_window.openFile(m_server.fixtureFile(fixture))) {
            note() << "bench_liveness: the window cannot open the fixture " << fixture << '\n';
            failed = true;
            QCoreApplication::quit();
        }
    }

    void onFinished()
    {
        m_current.runMs = double(m_time.nsecsElapsed() - m_runStart) / 1e6;
        m_current.progress = m_window.checkRun().progressValue();
        m_phase = Phase::WaitingForLastTick;
    }

    App::MainWindow &m_window;
    ServerProcess &m_server;
    QList<RunPlan> m_plans;
    QString m_openFixture;
    Phase m_phase = Phase::WaitingForTick;
    QElapsedTimer m_time;
    QTimer m_probe;
    GapWatch m_clockGaps;
    GapWatch m_probeGaps;
    qint64 m_runStart = 0;
    RunFigures m_current;
};

void sandboxEnvironment(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    using namespace Velmora::Bench;
    // The settings store must see the sandbox before the application reads any of it.
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        return 2;
    }
    sandboxEnvironment(sandbox.path());
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Velmora"_s);
    QApplication::setOrganizationName(u"Velmora"_s);
    const QStringList arguments = QApplication::arguments();
    const int runs = std::max(1, argumentValue(arguments, u"--runs"_s, u"3"_s).toInt());
    const bool silent = arguments.contains(u"--silent"_s);

    ServerProcess server(sandbox.path() + u"/fixtures"_s);
    QString error;
    if (!server.start(&error)) {
        note() << "bench_liveness: " << error << '\n';
        return 2;
    }
    if (silent) {
        Velmora::TestSupport::installRecordingSoundPlayers();
    }
    QList<RunPlan> plans;
    for (int i = 0; i < runs; ++i) {
        plans.append(
            {u"overhead"_s, OverheadAnchors, 16, Velmora::Engine::WebFetch::DefaultRequestTimeout});
    }
    plans.append({u"heavy"_s, HeavyAnchors, 8, HeavyTimeoutSeconds});
    Velmora::TestSupport::ScriptedPrompter prompter;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        prompter.answers.enqueue(Velmora::Ui::Answer::Yes);
    }

    Velmora::App::MainWindow window;
    window.setProcessEnd([] {});
    window.show();
    auto *clock = window.findChild<QTimer *>(u"Timer2"_s);
    if (!clock || !window.findChild<QPushButton *>(u"Command6"_s)) {
        note() << "bench_liveness: the window has no Timer2 or Command6\n";
        return 2;
    }
    LivenessRun liveness(window, *clock, server, plans);
    note() << "bench_liveness: " << plans.size() << " runs ...\n" << Qt::flush;
    server.resetStatistics();
    QApplication::exec();
    if (liveness.failed) {
        return 2;
    }
    const auto stats = server.statistics();

    printHeading(u"6. liveness: main window (offscreen), %1 runs on %2 links without delay at "
                 "N = 16, then one on the heavy-tailed fixture (%3 links, %4 never answering) "
                 "at N = 8 with a %5 s time-out; cue player %6"_s.arg(runs)
                     .arg(OverheadAnchors)
                     .arg(HeavyAnchors)
                     .arg(HeavyNeverAnswering)
                     .arg(HeavyTimeoutSeconds)
                     .arg(silent ? u"recording (silent)"_s : u"real"_s));
    double clockWorst = 0;
    double probeWorst = 0;
    for (qsizetype i = 0; i < liveness.figures.size(); ++i) {
        const RunFigures &f = liveness.figures.at(i);
        clockWorst = std::max(clockWorst, f.clockGapMs);
        probeWorst = std::max(probeWorst, f.probeGapMs);
        printLine(u"run %1 (%2, N = %3): %4 ms, progress %5 of %6; Timer2 largest gap %7 ms over "
                  "%8 ticks; 10 ms timer largest gap %9 ms from %10 ms into the run"_s.arg(i + 1)
                      .arg(f.plan.fixture)
                      .arg(f.plan.jobs)
                      .arg(fixed(f.runMs, 0))
                      .arg(f.progress)
                      .arg(f.plan.anchors)
                      .arg(fixed(f.clockGapMs, 1))
                      .arg(f.clockTicks)
                      .arg(fixed(f.probeGapMs, 1))
                      .arg(fixed(f.probeGapStartMs, 0)));
    }
    printLine(u"server saw %1 requests to links in all, %2 at one host at most"_s
                  .arg(stats.value(u"links"_s))
                  .arg(stats.value(u"maxOpenPerHost"_s)));
    const double clockStall = clockWorst - ClockIntervalMs;
    const double probeStall = probeWorst - ProbeIntervalMs;
    // Timer2 is a coarse timer (Qt's default), which may fire up to 5 % of its interval late
    // on its own; the 10 ms timer is precise and shows the loop's real stalls.
    printFigure(
        u"Timer2 (1000 ms, coarse): largest gap %1 ms, %2 ms late   target <= 100 ms late"_s.arg(
            fixed(clockWorst, 1), fixed(clockStall, 1)),
        clockStall <= 100);
    printFigure(
        u"event loop (10 ms timer): largest gap %1 ms, stall %2 ms   target <= 100 ms"_s.arg(
            fixed(probeWorst, 1), fixed(probeStall, 1)),
        probeStall <= 100);
    const bool complete =
        liveness.figures.size() == plans.size() &&
        std::all_of(liveness.figures.cbegin(), liveness.figures.cend(),
                    [](const RunFigures &f) { return f.progress == f.plan.anchors; });
    if (!complete) {
        printLine(u"WARNING: only %1 of %2 runs finished, or one did not reach the end of its "
                  "file"_s.arg(liveness.figures.size())
                      .arg(plans.size()));
    }
    return complete && clockStall <= 100 && probeStall <= 100 ? 0 : 1;
}
