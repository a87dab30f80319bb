// Whole-process benchmarks: each checker runs as a process of its own against bench_server (a
// third process), timed from fork to exit, with its peak resident memory from wait4.
//   2. overhead-bound: velmora-check --jobs 8 on 2000 links that answer at once;
//   4. memory: velmora-check on the generated 100 MB (and 10 MB) scan files;
//   5. side by side with the peers that install from Debian and npm, on the same fixtures at the
//      same concurrency; they crawl the fixture page as served, one level deep.
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/fixtures.h"
#include "bench/server_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {
namespace {

constexpr qint64 MiB = 1024 * 1024;
// One number feeds the checker's --jobs, the peers' thread options and the divisor of the ideal
// time, so the rows of a comparison stay comparable when it is changed.
constexpr int Concurrency = 8;
// The fastest peer's figure on the overhead-bound run, used when no peer could be measured.
constexpr double NotedPeerLinksPerSecond = 1400;
// The overhead-bound target: at least this many times the links per second of that peer.
constexpr double OverheadTargetFactor = 5;

// The name selects the server's file and page and becomes part of the log file names. The anchor
// count is what the server's distinct links must equal for a run to count as complete.
struct Fixture {
    QString name;
    int anchors;
};

// One checker and how it is asked to check one fixture.
struct Tool {
    QString name;
    QString program;
    // Gets both forms of a fixture and picks the one its program can take: velmora-check reads the
    // local file, the peers are given the page's URL.
    std::function<QStringList(const QString &file, const QString &url)> arguments;
};

// The repeated runs of one tool on one fixture. There must be at least one run, because last() and
// the median have nothing to work on otherwise; measure() fulfils this as long as it is called
// with a repeat of 1 or more.
struct Measurement {
    QList<ChildRun> runs;
    QHash<QString, qint64> stats; // of the last run
    double wall() const
    {
        // The median keeps one disturbed run from moving the figure: walls of 0.30, 0.31 and 0.90
        // s count as 0.31 s, where the mean would be about 0.50 s.
        QList<double> walls;
        for (const ChildRun &run : runs) {
            walls.append(run.wallSeconds);
        }
        return median(walls);
    }
    const ChildRun &last() const { return runs.constLast(); }
};

// Call start() before run(): the constructor only reads the options and makes folders, while the
// measurements need the server's fixtures and statistics.
class Bench {
public:
    Bench(const QStringList &arguments, const QString &work)
        : m_work(work)
        , m_sandbox(work + u"/home"_s)
        , m_server(work + u"/fixtures"_s)
    {
        m_checker = argumentValue(arguments, u"--checker"_s,
                                  QStringLiteral(VELMORA_BENCH_PROGRAM_DIR "/velmora-check"));
        m_scanDir = argumentValue(arguments, u"--scan-dir"_s, work);
        // toInt() gives 0 for text that is not a number, so "--repeat x", 0 and negative values
        // all end up as one run, and no measurement is left without runs.
        m_repeat = std::max(1, argumentValue(arguments, u"--repeat"_s, u"3"_s).toInt());
        // findExecutable() returns an empty string when the program is not on the PATH;
        // peerTools() then leaves that peer out.
        m_linkchecker = argumentValue(arguments, u"--linkchecker"_s,
                                      QStandardPaths::findExecutable(u"linkchecker"_s));
        m_linkinator = argumentValue(arguments, u"--linkinator"_s,
                                     QStandardPaths::findExecutable(u"linkinator"_s));
        m_skipPeers = arguments.contains(u"--no-peers"_s);
        // mkpath() also creates the missing parents, so the sandbox folder that serves as HOME
        // comes into being here too. The three names must match those in sandboxEnvironment().
        for (const QString &sub : {u"/config"_s, u"/data"_s, u"/cache"_s}) {
            QDir().mkpath(m_sandbox + sub);
        }
    }

    bool start()
    {
        QString error;
        if (!QFileInfo(m_checker).isExecutable()) {
            note() << "bench_process: no checker at " << m_checker << '\n';
            return false;
        }
        if (!m_server.start(&error)) {
            note() << "bench_process: " << error << '\n';
            return false;
        }
        return true;
    }

    // Returns whether the overhead and memory targets were met. The side-by-side rows are for
    // comparison only and do not change the result. The peers run before the first report because
    // the overhead target is derived from the fastest of them.
    bool run()
    {
        const Tool velmora = velmoraTool();
        const Fixture overhead{u"overhead"_s, OverheadAnchors};
        const Fixture latency{u"latency"_s, LatencyAnchors};

        note() << "bench_process: overhead-bound, velmora-check ...\n" << Qt::flush;
        const Measurement own = measure(velmora, overhead, m_repeat);

        QList<Tool> peers;
        if (!m_skipPeers) {
            peers = peerTools();
        }
        // Runs parallel to peers: the measurement at index i belongs to the tool at index i, which
        // both reportOverhead() and the rows below rely on.
        QList<Measurement> peerOverhead;
        for (const Tool &peer : std::as_const(peers)) {
            note() << "bench_process: overhead-bound, " << peer.name << " ...\n" << Qt::flush;
            peerOverhead.append(measure(peer, overhead, m_repeat));
        }

        bool allPassed = reportOverhead(own, peers, peerOverhead, overhead);
        // The call stands on the left of && so that the memory part runs and prints even after the
        // overhead target was missed.
        allPassed = reportMemory() && allPassed;

        printHeading(
            u"5. side by side at concurrency %1: whole process, fork to exit"_s.arg(Concurrency));
        if (m_skipPeers) {
            printLine(u"skipped (--no-peers)"_s);
            // Leaves before the latency fixture as well, so with --no-peers the checker's own
            // latency run is dropped too.
            return allPassed;
        }
        if (peers.isEmpty()) {
            printLine(u"no peer is installed (linkchecker, linkinator): nothing to compare"_s);
        }
        printLine(u"fixture %1 (%2 links, no delay), %3"_s.arg(overhead.name)
                      .arg(overhead.anchors)
                      .arg(runsText(m_repeat)));
        // The checker is its own yardstick here, so its row shows a ratio of 1.00.
        reportRow(velmora, own, own, overhead);
        for (qsizetype i = 0; i < peers.size(); ++i) {
            reportRow(peers.at(i), peerOverhead.at(i), own, overhead);
        }

        note() << "bench_process: latency fixture, velmora-check ...\n" << Qt::flush;
        const Measurement ownLatency = measure(velmora, latency, 1);
        // The time needed if all slots were busy throughout and nothing but the delay cost time.
        // For illustration, 800 links at 100 ms over 8 slots would give 800 * 100 / 1000 / 8 = 10
        // s. Starting from a double keeps the divisions from cutting off fractions.
        const double ideal = double(LatencyAnchors) * LatencyDelayMs / 1000.0 / Concurrency;
        printLine(
            u"fixture %1 (%2 links, %3 ms a response), one run each, ideal %4 s"_s.arg(latency.name)
                .arg(latency.anchors)
                .arg(LatencyDelayMs)
                .arg(fixed(ideal, 2)));
        reportRow(velmora, ownLatency, ownLatency, latency, ideal);
        for (const Tool &peer : std::as_const(peers)) {
            note() << "bench_process: latency fixture, " << peer.name << " ...\n" << Qt::flush;
            reportRow(peer, measure(peer, latency, 1), ownLatency, latency, ideal);
        }
        return allPassed;
    }

private:
    // Each child, peers included, gets these variables, so settings and caches go to the sandbox
    // rather than to the user's own folders. The sandbox is shared by all runs and is not emptied
    // between them.
    QList<std::pair<QString, QString>> sandboxEnvironment() const
    {
        return {{u"HOME"_s, m_sandbox},
                {u"XDG_CONFIG_HOME"_s, m_sandbox + u"/config"_s},
                {u"XDG_DATA_HOME"_s, m_sandbox + u"/data"_s},
                {u"XDG_CACHE_HOME"_s, m_sandbox + u"/cache"_s}};
    }

    Tool velmoraTool() const
    {
        return {u"velmora-check"_s, m_checker, [](const QString &file, const QString &) {
                    return QStringList{u"--jobs"_s, QString::number(Concurrency), u"--timeout"_s,
                                       u"90"_s, file};
                }};
    }

    // A peer without an executable, whether not found or wrongly named on the command line, is
    // left out without a message; the caller copes with an empty list.
    QList<Tool> peerTools()
    {
        QList<Tool> tools;
        if (!m_linkchecker.isEmpty() && QFileInfo(m_linkchecker).isExecutable()) {
            const QString config = writeLinkcheckerConfig();
            // The path is captured by value because the lambda is called long after this
            // function's local variable is gone.
            tools.append(
                {u"linkchecker"_s, m_linkchecker, [config](const QString &, const QString &url) {
                     return QStringList{u"--config"_s,
                                        config,
                                        u"--no-status"_s,
                                        u"--check-extern"_s,
                                        u"--recursion-level"_s,
                                        u"1"_s,
                                        u"--threads"_s,
                                        QString::number(Concurrency),
                                        url};
                 }});
        }
        if (!m_linkinator.isEmpty() && QFileInfo(m_linkinator).isExecutable()) {
            tools.append(
                {u"linkinator"_s, m_linkinator, [](const QString &, const QString &url) {
                     return QStringList{url, u"--concurrency"_s, QString::number(Concurrency)};
                 }});
        }
        return tools;
    }

    // linkchecker limits itself to ten requests a second to one host unless the server says it
    // may go faster (bench_server sends the header for that) and its configuration allows it.
    // When it runs as root it drops to the user nobody, who must be able to read the file.
    QString writeLinkcheckerConfig()
    {
        const QString folder = m_work + u"/linkchecker"_s;
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
        // Adds to the permissions the folder already has instead of replacing them. A
        // QTemporaryDir is open to its owner alone, so without the execute bit another user could
        // not pass through it to the configuration; that bit does not allow listing the folder.
        QFile::setPermissions(m_work, QFile::permissions(m_work) | QFileDevice::ExeOther);
        const QString path = folder + u"/linkcheckerrc"_s;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write("[checking]\nthreads=" + QByteArray::number(Concurrency) +
                       "\nrecursionlevel=1\ncheckextern=1\nmaxrequestspersecond=100000\n");
        }
        file.close();
        // Set after close() so that the finished file has these rights whatever the umask made of
        // them at creation.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther);
        return path;
    }

    // Runs the tool repeat times, one after another, with each run's output in log files of its
    // own. The wall times of all runs are kept, but the server's statistics only of the last one.
    Measurement measure(const Tool &tool, const Fixture &fixture, int repeat)
    {
        Measurement measurement;
        const QString file = m_server.fixtureFile(fixture.name);
        const QString url = m_server.fixtureUrl(fixture.name);
        const QString logs = m_work + u"/logs/"_s;
        QDir().mkpath(logs);
        for (int i = 0; i < repeat; ++i) {
            // Without the reset before each run the request counts would add up over the repeats,
            // and the figures shown would no longer describe a single run.
            m_server.resetStatistics();
            // Tool, fixture and index make the name unique within one execution, for example
            // velmora-check-overhead-0.out. With a kept --work folder the next execution uses the
            // same names again.
            const QString stem = logs + tool.name + u'-' + fixture.name + u'-' + QString::number(i);
            measurement.runs.append(runChild(tool.program, tool.arguments(file, url),
                                             stem + u".out"_s, stem + u".err"_s,
                                             sandboxEnvironment()));
            measurement.stats = m_server.statistics();
        }
        return measurement;
    }

    // Compares the links per second of the median run with a multiple of the fastest peer's rate.
    // For example, 2000 links in 0.25 s are 8000 links/s, which meets 5 x 1400 = 7000 when no peer
    // was measured.
    bool reportOverhead(const Measurement &own, const QList<Tool> &peers,
                        const QList<Measurement> &peerRuns, const Fixture &fixture)
    {
        printHeading(u"2. overhead-bound: %1 links, no delay, velmora-check --jobs %2, whole "
                     "process, %3"_s.arg(fixture.anchors)
                         .arg(Concurrency)
                         .arg(runsText(m_repeat)));
        const double rate = fixture.anchors / own.wall();
        std::optional<double> fastestPeer;
        QString fastestName;
        for (qsizetype i = 0; i < peers.size(); ++i) {
            // A peer that left links out did less work in its time, so its rate would set a false
            // reference.
            if (!checkedAll(peerRuns.at(i), fixture)) {
                continue;
            }
            const double peerRate = fixture.anchors / peerRuns.at(i).wall();
            // The first usable peer is taken as it is; later ones replace it only when strictly
            // faster, so on a tie the earlier one keeps its place.
            if (!fastestPeer || peerRate > *fastestPeer) {
                fastestPeer = peerRate;
                fastestName = peers.at(i).name;
            }
        }
        const double reference = fastestPeer.value_or(NotedPeerLinksPerSecond);
        const QString against = fastestPeer
                                    ? u"%1 measured here"_s.arg(fastestName)
                                    : u"no peer measured: the noted %1 links/s"_s.arg(reference);
        const double target = OverheadTargetFactor * reference;
        // Speed alone is not enough: the last run must also have ended with exit code 0.
        const bool pass = rate >= target && own.last().exitCode == 0;
        printFigure(u"%1 links/s (wall %2 s, CPU %3 s user + %4 s system, exit %5)   target >= "
                    "%6 x %7 = %8 links/s (%9)"_s.arg(fixed(rate, 0))
                        .arg(fixed(own.wall(), 3))
                        .arg(fixed(own.last().userSeconds, 2))
                        .arg(fixed(own.last().systemSeconds, 2))
                        .arg(own.last().exitCode)
                        .arg(fixed(OverheadTargetFactor, 0))
                        .arg(fixed(reference, 0))
                        .arg(fixed(target, 0))
                        .arg(against),
                    pass);
        printLine(u"   runs: %1"_s.arg(wallsText(own)));
        // Gives a second comparison with a fixed reference, since the target above moves with the
        // peers measured on this machine. It is only printed and leaves pass untouched. Without a
        // measured peer both targets would be the same.
        if (fastestPeer) {
            const double noted = OverheadTargetFactor * NotedPeerLinksPerSecond;
            printLine(
                u"   for reference, against the %1 links/s noted for the fastest peer elsewhere: "
                "%2 x = %3 links/s, %4"_s.arg(fixed(NotedPeerLinksPerSecond, 0))
                    .arg(fixed(OverheadTargetFactor, 0))
                    .arg(fixed(noted, 0))
                    .arg(rate >= noted ? u"met"_s : u"not met"_s));
        }
        printLine(u"   "_s + serverText(own));
        return pass;
    }

    // One run per file size, started directly rather than through measure(), since the scan files
    // are not fixtures of the server and no request counts are reported for them.
    bool reportMemory()
    {
        printHeading(u"4. memory: peak resident memory of velmora-check --jobs %1 on the scan "
                     "files (wait4 ru_maxrss)"_s.arg(Concurrency));
        bool allPassed = true;
        for (const int mebibytes : {10, 100}) {
            const QString path = scanFile(mebibytes);
            // A file that cannot be written fails the section, but the other size is still
            // measured.
            if (path.isEmpty()) {
                printLine(u"%1 MB: cannot write the scan file"_s.arg(mebibytes));
                allPassed = false;
                continue;
            }
            // The real size, not the nominal one, sets the limit, because a scan file may be
            // somewhat larger than its name says.
            const double size = double(QFileInfo(path).size()) / double(MiB);
            const QString logs = m_work + u"/logs/memory-"_s + QString::number(mebibytes);
            const ChildRun run =
                runChild(m_checker, {u"--jobs"_s, QString::number(Concurrency), path},
                         logs + u".out"_s, logs + u".err"_s, sandboxEnvironment());
            const double peak = double(run.maxRssKiB) / 1024.0;
            // The fixed 64 MB matter mostly for the small file: 10 MB allow 5 * 10 + 64 = 114 MB,
            // while 100 MB allow 564 MB. Memory may thus grow with the file, but at most fivefold
            // beyond that base.
            const double limit = 5 * size + 64;
            // A child that did not start or ended with an error fails whatever its peak, since a
            // run cut short may have used little memory.
            const bool pass = run.started && run.exitCode == 0 && peak <= limit;
            allPassed = allPassed && pass;
            printFigure(u"%1 MB file: peak %2 MB = %3 MB per MB of file   target <= 5 x %4 + 64 "
                        "= %5 MB"_s.arg(mebibytes, 3)
                            .arg(fixed(peak, 1))
                            .arg(fixed(peak / size, 2))
                            .arg(fixed(size, 1))
                            .arg(fixed(limit, 1)),
                        pass);
            printLine(
                u"        whole check %1 s (%2 MB/s), exit %3"_s.arg(fixed(run.wallSeconds, 3))
                    .arg(fixed(size / run.wallSeconds, 0))
                    .arg(run.exitCode));
        }
        return allPassed;
    }

    // Prints one tool's row, with its time as a multiple of own. An ideal of 0 means that there is
    // none for this fixture and drops both the ideal ratio and the concurrency note.
    void reportRow(const Tool &tool, const Measurement &measured, const Measurement &own,
                   const Fixture &fixture, double ideal = 0)
    {
        const ChildRun &last = measured.last();
        // The negative width pads the name on the right to 14 characters and the positive ones pad
        // the numbers on the left, so the columns of successive rows line up.
        QString text = u"  %1 wall %2 s   %3 links/s   %4 x Velmora's time"_s.arg(tool.name, -14)
                           .arg(fixed(measured.wall(), 3), 8)
                           .arg(fixed(fixture.anchors / measured.wall(), 0), 6)
                           .arg(fixed(measured.wall() / own.wall(), 2), 6);
        if (ideal > 0) {
            text += u"   %1 x ideal"_s.arg(fixed(measured.wall() / ideal, 3));
        }
        printLine(text + u"   exit %1, peak %2 MB"_s.arg(last.exitCode)
                             .arg(fixed(double(last.maxRssKiB) / 1024.0, 0)));
        printLine(u"      "_s + serverText(measured));
        // The row stays in the table with its warning, as its time then covers only part of the
        // work; the overall result is not affected.
        if (!checkedAll(measured, fixture)) {
            printLine(u"      WARNING: not every link was fetched"_s);
        }
        // With answers held back, the requests open at once show the concurrency really used.
        const qint64 open = measured.stats.value(u"maxOpen"_s);
        // Exactly 8 open requests are within the limit, and 9 bring up the note. It speaks of the
        // tool's last run, the one the statistics belong to.
        if (ideal > 0 && open > Concurrency) {
            printLine(u"      NOTE: up to %1 requests were open at once: %2 did not hold to the "
                      "concurrency %3 it was given"_s.arg(open)
                          .arg(tool.name)
                          .arg(Concurrency));
        }
    }

    // Compares the distinct links, not the number of requests, so asking twice for one link cannot
    // make up for another that was never fetched. As the statistics are those of the last run,
    // earlier repeats are not judged.
    static bool checkedAll(const Measurement &measured, const Fixture &fixture)
    {
        return measured.last().started && measured.stats.value(u"distinct"_s) == fixture.anchors;
    }

    static QString runsText(int runs)
    {
        return runs == 1 ? u"one run"_s : u"median of %1 runs"_s.arg(runs);
    }

    static QString wallsText(const Measurement &measured)
    {
        QStringList walls;
        for (const ChildRun &run : measured.runs) {
            walls.append(fixed(run.wallSeconds, 3) + u" s"_s);
        }
        return walls.join(u", "_s);
    }

    static QString serverText(const Measurement &measured)
    {
        const auto &s = measured.stats;
        // arg() fills the lowest-numbered marker still left, so the calls must stay in the order
        // of the numbers. A counter absent from the statistics prints as 0.
        return u"server saw %1 requests: %2 GET, %3 HEAD; %4 to links (%5 distinct), %6 to the "
               "page, %7 elsewhere; at most %8 open at once, %9 at one host; at most %10 "
               "connections at once, %11 to one host"_s.arg(s.value(u"total"_s))
                   .arg(s.value(u"GET"_s))
                   .arg(s.value(u"HEAD"_s))
                   .arg(s.value(u"links"_s))
                   .arg(s.value(u"distinct"_s))
                   .arg(s.value(u"pages"_s))
                   .arg(s.value(u"other"_s))
                   .arg(s.value(u"maxOpen"_s))
                   .arg(s.value(u"maxOpenPerHost"_s))
                   .arg(s.value(u"maxConnections"_s))
                   .arg(s.value(u"maxConnectionsPerHost"_s));
    }

    // Returns the path of a scan file of the wanted size, writing it if needed, or an empty string
    // if that fails. Relative folders are resolved against the current directory.
    QString scanFile(int mebibytes) const
    {
        const QString path = QDir(m_scanDir).absoluteFilePath(u"scan%1.html"_s.arg(mebibytes));
        const qint64 size = QFileInfo(path).size();
        // An existing file is reused by its size alone, within 4096 bytes above the nominal one:
        // for 10 that is 10485760 to 10489855 bytes. A missing file has size 0 and is therefore
        // written. After a change to the generator's content, old files in a kept folder must be
        // deleted by hand.
        if (size >= mebibytes * MiB && size < mebibytes * MiB + 4096) {
            return path;
        }
        note() << "bench_process: writing " << path << " ...\n" << Qt::flush;
        QDir().mkpath(m_scanDir);
        return writeScanFile(path, mebibytes * MiB) < 0 ? QString() : path;
    }

    QString m_work;
    QString m_sandbox;
    QString m_checker;
    QString m_scanDir;
    // Empty when the peer was neither named on the command line nor found on the PATH; the same
    // holds for the next field.
    QString m_linkchecker;
    QString m_linkinator;
    int m_repeat = 3;
    bool m_skipPeers = false;
    ServerProcess m_server;
};

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // --work keeps the logs and the sandbox of the runs; by default they go with the process.
    QTemporaryDir temporary;
    const QString work =
        Velmora::Bench::argumentValue(application.arguments(), u"--work"_s, temporary.path());
    // The path is empty when the temporary folder could not be created and no --work was given.
    // Exit code 2 stands for a failed setup, as opposed to 1 for a missed target.
    if (work.isEmpty() || !QDir().mkpath(work)) {
        return 2;
    }
    // Declared after the temporary folder and so destroyed before it: the server object is gone by
    // the time its fixtures are removed. The absolute path keeps the file names handed to the
    // children independent of a working directory.
    Velmora::Bench::Bench bench(application.arguments(), QDir(work).absolutePath());
    if (!bench.start()) {
        return 2;
    }
    return bench.run() ? 0 : 1;
}
