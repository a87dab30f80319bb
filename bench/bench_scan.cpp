// Scanning: the counting pass and the probing pass over generated 10 MB and 100 MB files whose
// anchors are all relative, so nothing is fetched. Timed from the file on disk to the end of both
// passes: read, decode, count, and walk every anchor as the run loop does (probing step and
// end-of-iteration deletion). MB are 2^20 bytes.
#include "bench/figures.h"
#include "bench/fixtures.h"
#include "engine/anchor_scan.h"
#include "engine/html_document.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {
namespace {

// Typed as qint64 so that products such as `mebibytes * MiB` are computed in 64 bits.
constexpr qint64 MiB = 1024 * 1024;

// Times in seconds and counts from one timed run over one file. The three times cover consecutive
// stretches of the same clock, so their sum is the whole run.
struct Pass {
    double load = 0; // read and decode into the buffers
    double count = 0;
    double probe = 0;
    qint64 anchors = 0;
    qint64 steps = 0;
    double total() const { return load + count + probe; }
};

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// Loads the file afresh for each run, because the probing loop changes the document and a second
// run needs an untouched one. Returns false, with the reason noted on standard error, when the
// file cannot be loaded; the times in `pass` are then not to be used.
bool scanOnce(const QString &path, Pass &pass)
{
    QElapsedTimer clock;
    clock.start();
    Engine::HtmlDocument document;
    QString reason;
    if (!document.load(path, &reason)) {
        note() << "bench_scan: cannot read " << path << ": " << reason << '\n';
        return false;
    }
    pass.load = seconds(clock);
    // Restarted after each reading, so storing one phase's time is not charged to the next.
    clock.restart();
    pass.anchors = Engine::countAnchors(document.hlinksu);
    pass.count = seconds(clock);
    clock.restart();
    Engine::ProbeStep step;
    pass.steps = 0;
    // Both calls work on the same buffer: the step finds an anchor and endIteration() then does
    // the deletion that ends a turn of the run loop. The loop stops when probeStep() returns
    // false, so `steps` is the number of anchors walked.
    while (Engine::probeStep(document.html, step)) {
        ++pass.steps;
        Engine::endIteration(document.html);
    }
    pass.probe = seconds(clock);
    return true;
}

// The file of `mebibytes` MB, generated unless a file of that size is there already.
QString scanFile(const QString &folder, int mebibytes, qint64 &anchors)
{
    const QString path = QDir(folder).absoluteFilePath(u"scan%1.html"_s.arg(mebibytes));
    const qint64 size = QFileInfo(path).size();
    // -1 means the count is unknown, as for a reused file; main() then leaves out the comparison
    // with the generator's own count.
    anchors = -1;
    // The generator stops at the first paragraph that reaches the requested size, so a complete
    // file is never smaller and exceeds it by less than one paragraph, well within 4096 bytes. A
    // missing file has size 0 and is written anew.
    if (size >= mebibytes * MiB && size < mebibytes * MiB + 4096) {
        return path;
    }
    note() << "bench_scan: writing " << path << " ...\n" << Qt::flush;
    anchors = writeScanFile(path, mebibytes * MiB);
    return anchors < 0 ? QString() : path;
}

// Picks one whole run by its total, so the printed phases belong together and add up. Totals of
// 0.21, 0.19 and 0.30 give the run of 0.21; an even number of runs gives the upper of the middle
// two. The list must not be empty.
Pass medianPass(QList<Pass> passes)
{
    std::sort(passes.begin(), passes.end(),
              [](const Pass &a, const Pass &b) { return a.total() < b.total(); });
    return passes.at(passes.size() / 2);
}

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    using namespace Velmora::Bench;
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString folder = argumentValue(arguments, u"--dir"_s, QDir::tempPath());
    // toInt() gives 0 for text that is no number, so max() ensures at least one run, which
    // medianPass() relies on.
    const int repeat = std::max(1, argumentValue(arguments, u"--repeat"_s, u"3"_s).toInt());
    QDir().mkpath(folder);

    printHeading(u"3. scanning: load + decode + counting pass + probing pass, no fetchable "
                 "link (median of %1 runs)"_s.arg(repeat));
    QHash<int, double> totals;
    bool allPassed = true;
    for (const int mebibytes : {10, 100}) {
        qint64 written = 0;
        const QString path = scanFile(folder, mebibytes, written);
        if (path.isEmpty()) {
            note() << "bench_scan: cannot write the " << mebibytes << " MB file in " << folder
                   << '\n';
            return 2;
        }
        // Uses the real size, which is slightly above the nominal one, for the rate.
        const double sizeMiB = double(QFileInfo(path).size()) / double(MiB);
        QList<Pass> passes;
        for (int i = 0; i < repeat; ++i) {
            Pass pass;
            if (!scanOnce(path, pass)) {
                return 2;
            }
            passes.append(pass);
        }
        const Pass pass = medianPass(passes);
        totals.insert(mebibytes, pass.total());
        const double rate = sizeMiB / pass.total();
        // Compared before rounding: 499.6 is printed as 500 and still misses. At exactly 100 MB
        // the limit is 0.2 s.
        const bool pass500 = rate >= 500;
        allPassed = allPassed && pass500;
        printFigure(u"%1 MB: %2 s   %3 MB/s   target >= 500 MB/s"_s.arg(mebibytes, 3)
                        .arg(fixed(pass.total(), 3))
                        .arg(fixed(rate, 0), 5),
                    pass500);
        printLine(u"        load %1 s, count %2 s, probe %3 s; %4 anchors counted, %5 walked"_s
                      .arg(fixed(pass.load, 3), fixed(pass.count, 3), fixed(pass.probe, 3))
                      .arg(pass.anchors)
                      .arg(pass.steps));
        // A mismatch only prints a warning and leaves the exit code alone. `steps` is compared on
        // every run of the program, the generator's count only when the file was just written.
        if ((written >= 0 && written != pass.anchors) || pass.steps != pass.anchors) {
            printLine(u"        WARNING: the passes did not find every anchor of the file"_s);
        }
    }
    // Ten times the bytes should take ten times as long; the limit of 11 leaves a tenth for noise.
    // Totals of 0.018 s and 0.19 s give 10.56, which passes.
    const double ratio = totals.value(100) / totals.value(10);
    const bool linear = ratio <= 11;
    allPassed = allPassed && linear;
    printFigure(u"time ratio 100 MB / 10 MB: %1   target <= 11"_s.arg(fixed(ratio, 2)), linear);
    // 0 when every target is met, 1 when one is missed; 2 is kept for files that could not be
    // written or read.
    return allPassed ? 0 : 1;
}
