/*
 * Builds the input of the benchmarks: pages of links, lists of answer delays, and large files for
 * the scanner. The delays are drawn from a seeded generator, and idealSeconds() computes how long
 * a list of them would take with a given number of connections and no other cost. writeScanFile()
 * counts the anchors it writes, so that a scan can be checked against that number.
 */
#include "bench/fixtures.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <queue>
#include <random>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Bench {

QByteArray linkPage(const QString &title, const QStringList &urls)
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                      title.toUtf8() + "</title></head>\n<body>\n<ul>\n";
    for (qsizetype i = 0; i < urls.size(); ++i) {
        page += "<li><a href=\"" + urls.at(i).toUtf8() + "\">link " + QByteArray::number(i) +
                "</a></li>\n";
    }
    return page + "</ul>\n</body></html>\n";
}

QByteArray alivePage()
{
    return "<!DOCTYPE html>\n<html><head><title>ok</title></head><body><p>ok</p></body></html>\n";
}

QList<int> heavyTailDelays()
{
    // std::mt19937's output is fixed by the standard; the normal distributions of the standard
    // library are not, so the transform (Box-Muller) is done here.
    std::mt19937 generator(20261220u);
    // Adding 1 before dividing by 2^32 gives values above 0 and up to 1, so the logarithm below
    // never receives 0.
    const auto uniform = [&generator] { return (double(generator()) + 1.0) / 4294967296.0; };
    QList<int> delays;
    delays.reserve(HeavyAnchors);
    for (int i = 0; i < HeavyAnchors; ++i) {
        const double normal =
            std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
        // A log-normal delay: a normal value of 0 gives exactly the median, and equal steps
        // upwards multiply the delay, which makes the long tail. The cap bounds that tail.
        const double delay = HeavyMedianDelayMs * std::exp(HeavyDelaySpread * normal);
        delays.append(int(std::lround(std::min<double>(delay, HeavyDelayCapMs))));
    }
    QList<int> order(HeavyAnchors);
    std::iota(order.begin(), order.end(), 0);
    // A partial shuffle: turn i swaps in an index from those not yet chosen, so the hanging links
    // are all different and their number is exact. HeavyNeverAnswering must not exceed
    // HeavyAnchors, or the modulus would reach 0.
    for (int i = 0; i < HeavyNeverAnswering; ++i) {
        std::swap(order[i], order[i + int(generator() % unsigned(HeavyAnchors - i))]);
        delays[order[i]] = NeverAnswers;
    }
    return delays;
}

// Gives each link, in list order, to the connection that comes free first. With delays 100, 300
// and 50 on two connections, the third starts at 100 and ends at 150, so the result is 0.3 s. A
// link that never answers holds its connection for `timeoutMs`. `connections` must be at least 1,
// since the queue may not be empty.
double idealSeconds(const QList<int> &delaysMs, int connections, int timeoutMs)
{
    // The moments at which the connections come free, the earliest on top.
    std::priority_queue<qint64, std::vector<qint64>, std::greater<>> free;
    for (int i = 0; i < connections; ++i) {
        free.push(0);
    }
    qint64 end = 0;
    for (const int delay : delaysMs) {
        const qint64 done = free.top() + (delay == NeverAnswers ? timeoutMs : delay);
        free.pop();
        free.push(done);
        end = std::max(end, done);
    }
    return double(end) / 1000.0;
}

// Returns the number of anchors written, or -1 when the file cannot be opened or written.
qint64 writeScanFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return -1;
    }
    const QByteArray head = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                            "<title>走査の計測</title></head>\n<body>\n";
    const QByteArray tail = "</body></html>\n";
    // Paragraphs of several shapes, so that anchors do not sit at one fixed distance.
    const QList<QByteArray> shapes = {
        "<p>第%1段落: 日本語の文章とASCII text が混ざった行です。<a "
        "href=\"page%1.html\">ページ%1</a>"
        "へのリンクがあります。</p>\n",
        "<p>Paragraph %1 with plain words, a relative <a href=\"docs/page%1.html#part\">link</a>, "
        "and some more words after it.</p>\n",
        "<div class=\"note\">お知らせ %1 — <A HREF=\"../archive/%1.htm\">過去の記事</A>"
        " と <a href=\"mailto:info%1@example.invalid\">連絡先</a></div>\n",
        "<p>長めの段落 %1: この行にはリンクがなく、文字だけが続きます。"
        "The scanner has to walk past it all the same.</p>\n",
    };
    QByteArray block;
    qint64 written = 0;
    qint64 anchors = 0;
    qint64 line = 0;
    block.reserve(1 << 20);
    block += head;
    // Counting the tail in advance makes the finished file at least `bytes` long, over by less
    // than one paragraph.
    while (written + block.size() + tail.size() < bytes) {
        const QByteArray &shape = shapes.at(line % shapes.size());
        const QByteArray number = QByteArray::number(line);
        QByteArray text = shape;
        text.replace("%1", number);
        // Counted in the text itself, so shapes with two anchors or none need no table: four
        // consecutive lines add 1, 1, 2 and 0. count() is case-sensitive, hence both spellings; a
        // new shape must use one of them.
        anchors += text.count("<a href=") + text.count("<A HREF=");
        block += text;
        ++line;
        // Written out in pieces of about 1 MiB, so memory use does not grow with the file.
        if (block.size() >= (1 << 20)) {
            if (file.write(block) != block.size()) {
                return -1;
            }
            written += block.size();
            block.clear();
        }
    }
    block += tail;
    // flush() brings out write errors still hidden in the file's buffer before success is
    // reported.
    if (file.write(block) != block.size() || !file.flush()) {
        return -1;
    }
    return anchors;
}

} // namespace Velmora::Bench
