#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Velmora::Bench {

// The fixtures that the benchmarks share. Hosts are the loopback addresses 127.0.0.1 ... and
// the anchors go round them in turn, so that consecutive links never wait for one another's host.
inline constexpr int HostCount = 20;
inline constexpr int LatencyAnchors = 1000;
inline constexpr int LatencyDelayMs = 100;
inline constexpr int OverheadAnchors = 2000;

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
