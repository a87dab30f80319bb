// Latency-bound: the whole check (start() to finished()) runs in this process with a quiet view
// against the fixture server, and is compared with the ideal: the finishing time of N
// connections that each take the next link in document order the moment they are free.
//   1. 1000 anchors over 20 hosts, each answer held back 100 ms, at N = 1, 8 and 16;
//   1b. the heavy-tailed fixture: 1000 anchors over 20 hosts, a log-normal delay of its own for
//       each URL, 2 % never answering, at N = 8 with a time-out of 5 s.
#include "bench/figures.h"
#include "bench/fixtures.h"
#include "bench/quiet_view.h"
#include "bench/server_process.h"
#include "engine/check_run.h"
#include "engine/html_document.h"
#include "engine/web_fetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {
namespace {

struct Target {
    int jobs;
    double ratio; // 0: no target
};

// Returns the wall time in seconds, or -1 when the file cannot be loaded, in which case `fetches`
// is left untouched. Loading happens before the clock starts, so only the check is measured. The
// loop is entered only while the run is going: if finished() came during start(), quit() would
// have had no loop to end and exec() would wait for ever.
double runCheck(const QString &file, int jobs, int timeoutSeconds, QuietView &view, int &fetches)
{
    Engine::HtmlDocument document;
    QString reason;
    if (!document.load(file, &reason)) {
        note() << "bench_latency: cannot read " << file << ": " << reason << '\n';
        return -1;
    }
    Engine::WebFetch inet;
    inet.setRequestTimeout(timeoutSeconds);
    Engine::CheckRun run(document, inet, view);
    run.setParallelFetches(jobs);
    QEventLoop loop;
    QObject::connect(&run, &Engine::CheckRun::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    run.start();
    if (run.isRunning()) {
        loop.exec();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    fetches = run.fetchesStarted();
    return seconds;
}

QString serverLine(const QHash<QString, qint64> &stats, int fetches, qint64 deadRows)
{
    return u"      fetches %1, requests at the server %2, most open at one host %3, in all %4, "
           "dead rows %5"_s.arg(fetches)
               .arg(stats.value(u"links"_s))
               .arg(stats.value(u"maxOpenPerHost"_s))
               .arg(stats.value(u"maxOpen"_s))
               .arg(deadRows);
}

// A ratio of 1.000 means the check took exactly the ideal time; larger is slower. The field widths
// keep the figures of successive runs in columns.
QString ratioFigure(int jobs, double seconds, double ideal)
{
    return u"N=%1  wall %2 s   ideal %3 s   ratio %4"_s.arg(jobs, -3)
        .arg(fixed(seconds, 2), 7)
        .arg(fixed(ideal, 2), 6)
        .arg(fixed(seconds / ideal, 3));
}

// The exit status of a part: 0 when its targets were met, 1 when one was missed, 2 when it could
// not run.
constexpr int Met = 0;
// The values rise with severity, because main() takes the larger of the two parts' results as the
// exit status.
constexpr int Missed = 1;
constexpr int NotRun = 2;

// 1. Every link answers after the same delay.
int latencyBound(ServerProcess &server, bool quick)
{
    const QString file = server.fixtureFile(u"latency"_s);
    printHeading(u"1. latency-bound: %1 anchors over %2 hosts, %3 ms a response, whole check "
                 "in process"_s.arg(LatencyAnchors)
                     .arg(HostCount)
                     .arg(LatencyDelayMs));
    // With 1000 anchors at 100 ms the ideal is 100 s at N=1, which is why --quick drops that
    // entry. At N=8 it is 125 rounds or 12.5 s, so the limit is 13.125 s; at N=16 it is 63 rounds,
    // the last one half full, or 6.3 s, and the limit is 6.804 s.
    QList<Target> targets = {{1, 0}, {8, 1.05}, {16, 1.08}};
    if (quick) {
        targets.removeFirst();
        printLine(u"N=1   skipped (--quick)"_s);
    }
    const QList<int> delays(LatencyAnchors, LatencyDelayMs);
    bool allPassed = true;
    for (const Target &target : std::as_const(targets)) {
        note() << "bench_latency: checking at N=" << target.jobs << " ...\n" << Qt::flush;
        // The counts checked below must belong to this run alone, so the server's are cleared and
        // a new view is made for each N.
        server.resetStatistics();
        QuietView view(file);
        int fetches = 0;
        const double seconds =
            runCheck(file, target.jobs, Engine::WebFetch::DefaultRequestTimeout, view, fetches);
        if (seconds < 0) {
            return NotRun;
        }
        const auto stats = server.statistics();
        const double ideal = idealSeconds(delays, target.jobs, 0);
        const QString figure = ratioFigure(target.jobs, seconds, ideal);
        if (target.ratio > 0) {
            const bool pass = seconds / ideal <= target.ratio;
            allPassed = allPassed && pass;
            printFigure(figure + u"   target <= %1 x ideal"_s.arg(fixed(target.ratio, 2)), pass);
        } else {
            printLine(figure + u"   (no target)"_s);
        }
        printLine(serverLine(stats, fetches, view.deadRows));
        // A dead row or a different number of requests means the time was not measured on the
        // intended work. This only prints a warning; the exit status still depends on the ratio
        // alone.
        if (view.deadRows != 0 || stats.value(u"links"_s) != LatencyAnchors) {
            printLine(u"      WARNING: the fixture did not answer every link alive once"_s);
        }
    }
    return allPassed ? Met : Missed;
}

// 1b. Every link has its own delay, and a few never answer.
int heavyTailed(ServerProcess &server)
{
    constexpr int Jobs = 8;
    constexpr double Target = 1.05;
    const QString file = server.fixtureFile(u"heavy"_s);
    const QList<int> delays = heavyTailDelays();
    printHeading(u"1b. heavy-tailed latency: %1 anchors over %2 hosts, log-normal delay per URL "
                 "(median %3 ms, cap %4 s), %5 never answering, time-out %6 s, whole check in "
                 "process"_s.arg(HeavyAnchors)
                     .arg(HostCount)
                     .arg(HeavyMedianDelayMs)
                     .arg(HeavyDelayCapMs / 1000)
                     .arg(HeavyNeverAnswering)
                     .arg(HeavyTimeoutSeconds));
    QList<int> answering;
    for (const int delay : delays) {
        // NeverAnswers is a marker and not a time, so it must stay out of the sorted list, or it
        // would distort the mean and the percentiles.
        if (delay != NeverAnswers) {
            answering.append(delay);
        }
    }
    std::sort(answering.begin(), answering.end());
    const qint64 sum = std::accumulate(answering.cbegin(), answering.cend(), qint64(0));
    // The percentiles are read straight from the sorted list by index, without interpolation. With
    // 980 answering links the median is at index 490, the 10th percentile at 98 and the 99th at
    // 970, the fraction of 970.2 being dropped.
    printLine(u"delays of the answering links: median %1 ms, mean %2 ms, 10th percentile %3 ms, "
              "99th %4 ms, longest %5 ms"_s.arg(answering.at(answering.size() / 2))
                  .arg(sum / answering.size())
                  .arg(answering.at(answering.size() / 10))
                  .arg(answering.at(answering.size() * 99 / 100))
                  .arg(answering.constLast()));

    note() << "bench_latency: heavy-tailed fixture at N=" << Jobs << " ...\n" << Qt::flush;
    server.resetStatistics();
    QuietView view(file);
    int fetches = 0;
    const double seconds = runCheck(file, Jobs, HeavyTimeoutSeconds, view, fetches);
    if (seconds < 0) {
        return NotRun;
    }
    const auto stats = server.statistics();
    // Here the full list is used, since a link that never answers still holds its connection until
    // the time-out. Twenty such links at 5 s cost 100 s of connection time, or 12.5 s spread over
    // 8 connections. The time-out is passed in milliseconds, the unit of the delays, while
    // runCheck() takes seconds.
    const double ideal = idealSeconds(delays, Jobs, HeavyTimeoutSeconds * 1000);
    const bool pass = seconds / ideal <= Target;
    printFigure(ratioFigure(Jobs, seconds, ideal) +
                    u"   target <= %1 x ideal"_s.arg(fixed(Target, 2)),
                pass);
    printLine(serverLine(stats, fetches, view.deadRows));
    // A link that never answers has to show up as one dead row, and as one request at the server
    // like any other link.
    if (view.deadRows != HeavyNeverAnswering || stats.value(u"links"_s) != HeavyAnchors) {
        printLine(u"      WARNING: expected every link fetched once and %1 dead rows, one for each "
                  "link that never answers"_s.arg(HeavyNeverAnswering));
    }
    return pass ? Met : Missed;
}

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    using namespace Velmora::Bench;
    QCoreApplication application(argc, argv);
    const bool quick = application.arguments().contains(u"--quick"_s);

    QTemporaryDir folder;
    // Declared after the folder, so it is destroyed first and the folder is still there while the
    // server is being shut down.
    ServerProcess server(folder.path());
    QString error;
    if (!folder.isValid() || !server.start(&error)) {
        note() << "bench_latency: " << error << '\n';
        return 2;
    }
    const int latency = latencyBound(server, quick);
    // The second part runs whatever the first one returned, and the worse result wins: a missed
    // target (1) and a part that could not run (2) give exit status 2. --quick has no effect on
    // this part.
    return std::max(latency, heavyTailed(server));
}
