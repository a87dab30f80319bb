#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::Bench {

// The fixtures that the benchmarks share. Hosts are the loopback addresses 127.0.0.1 ... and
// the anchors go round them in turn, so that consecutive links never wait for one another's host.
inline constexpr int HostCount = 20;
inline constexpr int LatencyAnchors = 1000;
inline constexpr int LatencyDelayMs = 100;
inline constexpr int OverheadAnchors = 2000;

// The heavy-tailed fixture: links that behave like the real web. Every URL has a delay of its own,
// drawn from a log-normal spread (ln of the delay is normal with the median's ln as its mean and
// HeavyDelaySpread as its standard deviation, so most answers take a few tens to a few hundred
// milliseconds and a few take seconds), capped at HeavyDelayCapMs; HeavyNeverAnswering links read
// the request and never answer. It is checked with a time-out of HeavyTimeoutSeconds.
inline constexpr int HeavyAnchors = 1000;
inline constexpr int HeavyMedianDelayMs = 100;
inline constexpr double HeavyDelaySpread = 1.2;
inline constexpr int HeavyDelayCapMs = 3000;
inline constexpr int HeavyNeverAnswering = 20; // 2 %
inline constexpr int HeavyTimeoutSeconds = 5;

// A link's delay that means: it never answers.
inline constexpr int NeverAnswers = -1;

// The delay of each heavy-tailed link in document order, in milliseconds, or NeverAnswers. The
// draw has a fixed seed and its own normal transform, so every process and every run gets the
// same delays.
QList<int> heavyTailDelays();

// The best a checker with `connections` requests always in flight can do: the finishing time of
// that many connections that each take the next link in document order the moment they are free,
// a link that never answers holding its connection for `timeoutMs`.
double idealSeconds(const QList<int> &delaysMs, int connections, int timeoutMs);

// A page whose only links are `urls`, one anchor each, in the given order.
QByteArray linkPage(const QString &title, const QStringList &urls);

// The body every fixture link answers with: a small page that no dead-page phrase matches.
QByteArray alivePage();

// Writes a page of at least `bytes` bytes of Japanese and ASCII text with relative anchors
// ("<a href=\"page12.html\">") and no "http://" anywhere, so that a check counts and walks every
// anchor without fetching any. Returns the number of anchors, or -1 when the file cannot be
// written.
qint64 writeScanFile(const QString &path, qint64 bytes);

} // namespace Velmora::Bench
