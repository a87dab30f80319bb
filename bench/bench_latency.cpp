// Latency-bound: 1000 anchors over 20 hosts, each answer held back 100 ms by the server. The
// whole check (start() to finished()) runs in this process with a quiet view; the ideal is
// anchors x delay / N, the time that N requests always in flight would take.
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

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {
namespace {

struct Target {
    int jobs;
    double ratio; // 0: no target
};

double runCheck(const QString &file, int jobs, QuietView &view, int &fetches)
{
    Engine::HtmlDocument document;
    QString reason;
    if (!document.load(file, &reason)) {
        note() << "bench_latency: cannot read " << file << ": " << reason << '\n';
        return -1;
    }
    Engine::WebFetch inet;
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

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    using namespace Velmora::Bench;
    QCoreApplication application(argc, argv);
    const bool quick = application.arguments().contains(u"--quick"_s);

    QTemporaryDir folder;
    ServerProcess server(folder.path());
    QString error;
    if (!folder.isValid() || !server.start(&error)) {
        note() << "bench_latency: " << error << '\n';
        return 2;
    }
    const QString file = server.fixtureFile(u"latency"_s);

    printHeading(u"1. latency-bound: %1 anchors over %2 hosts, %3 ms a response, whole check "
                 "in process"_s.arg(LatencyAnchors)
                     .arg(HostCount)
                     .arg(LatencyDelayMs));
    QList<Target> targets = {{1, 0}, {8, 1.05}, {16, 1.08}};
    if (quick) {
        targets.removeFirst();
        printLine(u"N=1   skipped (--quick)"_s);
    }
    bool allPassed = true;
    for (const Target &target : std::as_const(targets)) {
        note() << "bench_latency: checking at N=" << target.jobs << " ...\n" << Qt::flush;
        server.resetStatistics();
        QuietView view(file);
        int fetches = 0;
        const double seconds = runCheck(file, target.jobs, view, fetches);
        if (seconds < 0) {
            return 2;
        }
        const auto stats = server.statistics();
        const double ideal = double(LatencyAnchors) * LatencyDelayMs / 1000.0 / target.jobs;
        const double ratio = seconds / ideal;
        const QString figure = u"N=%1  wall %2 s   ideal %3 s   ratio %4"_s.arg(target.jobs, -3)
                                   .arg(fixed(seconds, 2), 7)
                                   .arg(fixed(ideal, 2), 6)
                                   .arg(fixed(ratio, 3));
        if (target.ratio > 0) {
            const bool pass = ratio <= target.ratio;
            allPassed = allPassed && pass;
            printFigure(figure + u"   target <= %1 x ideal"_s.arg(fixed(target.ratio, 2)), pass);
        } else {
            printLine(figure + u"   (no target)"_s);
        }
        printLine(u"      fetches %1, requests at the server %2, most open at one host %3, "
                  "in all %4, dead rows %5"_s.arg(fetches)
                      .arg(stats.value(u"links"_s))
                      .arg(stats.value(u"maxOpenPerHost"_s))
                      .arg(stats.value(u"maxOpen"_s))
                      .arg(view.deadRows));
        if (view.deadRows != 0 || stats.value(u"links"_s) != LatencyAnchors) {
            printLine(u"      WARNING: the fixture did not answer every link alive once"_s);
        }
    }
    return allPassed ? 0 : 1;
}
