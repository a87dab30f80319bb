// Saving: a file with N dead anchors among live ones, every dead tag listed as a run lists them,
// cut out of `hmirror` and written as the cleaned copy, for N = 10,000, 30,000 and 100,000. Timed
// from the list to the closed file (the file itself is loaded before the clock starts), median of
// 3. Beside it, the plain way a cut was made before (a search from the start of the text and a
// deletion for each row) on the smaller files, in the same run.
#include "bench/figures.h"
#include "engine/html_document.h"
#include "report/cleaned_copy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {
namespace {

struct Fixture {
    QString path;
    QStringList rows; // the dead tags, in document order
    qint64 bytes = 0;
};

// Japanese text, one dead and one live anchor a paragraph, CRLF line ends.
bool writeFixture(const QString &path, int deadTags, Fixture &fixture)
{
    QString text = u"<html>\r\n<head><title>リンク集</title></head>\r\n<body>\r\n"_s;
    fixture.rows.clear();
    for (int i = 0; i < deadTags; ++i) {
        const QString dead =
            u"<a href=\"http://dead%1.example/page%2.html\" title=\"リンク%2\">"_s.arg(i % 20).arg(
                i);
        fixture.rows.append(dead);
        text += u"<p>記事 %1 の参考: "_s.arg(i) + dead + u"切れたリンク</a> と "_s +
                u"<a href=\"http://live%1.example/\">生きているリンク</a></p>\r\n"_s.arg(i % 20);
    }
    text += u"</body>\r\n</html>\r\n"_s;
    const QByteArray bytes = text.toUtf8();
    QFile file(path);
    fixture.path = path;
    fixture.bytes = bytes.size();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct SaveTime {
    double cut = 0;
    double write = 0;
    double total() const { return cut + write; }
};

// From the list to the written copy; false when the copy could not be written or is wrong.
bool saveOnce(const Fixture &fixture, const QString &target, bool plainWay, SaveTime &time)
{
    Engine::HtmlDocument document;
    if (!document.load(fixture.path)) {
        return false;
    }
    QStringList rows = fixture.rows;
    if (plainWay) {
        // A row that is no tag makes the cut take the plain way for every row.
        rows.append(u"no tag"_s);
    }
    QElapsedTimer clock;
    clock.start();
    Report::cutListedTags(document.hmirror, rows);
    time.cut = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    if (!document.saveCleanedCopy(target)) {
        return false;
    }
    time.write = double(clock.nsecsElapsed()) / 1e9;
    if (document.hmirror.text().contains(u"http://dead"_s)) {
        note() << "bench_save: the copy still holds a dead tag\n";
        return false;
    }
    return true;
}

// The run of median total time; a negative total when a save failed.
SaveTime medianSave(const Fixture &fixture, const QString &target, bool plainWay, int repeat)
{
    QList<SaveTime> times;
    for (int i = 0; i < repeat; ++i) {
        SaveTime time;
        if (!saveOnce(fixture, target, plainWay, time)) {
            return {-1, 0};
        }
        times.append(time);
    }
    std::sort(times.begin(), times.end(),
              [](const SaveTime &a, const SaveTime &b) { return a.total() < b.total(); });
    return times.at(times.size() / 2);
}

} // namespace
} // namespace Velmora::Bench

int main(int argc, char *argv[])
{
    using namespace Velmora::Bench;
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString folder = argumentValue(arguments, u"--dir"_s, QDir::tempPath());
    const int repeat = std::max(1, argumentValue(arguments, u"--repeat"_s, u"3"_s).toInt());
    QDir().mkpath(folder);
    const QString target = QDir(folder).absoluteFilePath(u"save-copy.html"_s);

    printHeading(u"7. saving: N dead tags listed, cut out and written as the cleaned copy "
                 "(median of %1 runs)"_s.arg(repeat));
    QHash<int, double> seconds;
    bool allPassed = true;
    for (const int deadTags : {10000, 30000, 100000}) {
        Fixture fixture;
        const QString path = QDir(folder).absoluteFilePath(u"save%1.html"_s.arg(deadTags));
        if (!writeFixture(path, deadTags, fixture)) {
            note() << "bench_save: cannot write " << path << '\n';
            return 2;
        }
        const SaveTime time = medianSave(fixture, target, false, repeat);
        if (time.total() < 0) {
            return 2;
        }
        seconds.insert(deadTags, time.total());
        const QString figure = u"N=%1   %2 s   cut %3 s, write %4 s (file %5)"_s.arg(deadTags, 6)
                                   .arg(fixed(time.total(), 3), fixed(time.cut, 3),
                                        fixed(time.write, 3), mebibytes(fixture.bytes));
        if (deadTags == 100000) {
            const bool pass = time.total() < 1.0;
            allPassed = allPassed && pass;
            printFigure(figure + u"   target < 1 s"_s, pass);
        } else {
            printLine(figure);
        }
        if (deadTags <= 30000) {
            const SaveTime plain = medianSave(fixture, target, true, 1);
            if (plain.total() < 0) {
                return 2;
            }
            printLine(
                u"            the plain way, a search from the start for each row: %1 s"_s.arg(
                    fixed(plain.total(), 3)));
        }
    }
    printLine(u"growth 100,000 / 10,000: %1 (linear: 10)"_s.arg(
        fixed(seconds.value(100000) / seconds.value(10000), 1)));
    QFile::remove(target);
    return allPassed ? 0 : 1;
}
