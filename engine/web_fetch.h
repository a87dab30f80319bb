#pragma once

#include "engine/link_probe.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace Velmora::Engine {

// How one fetch ended. The check judges a link by the page text alone, so everything that is not a
// page ends with an empty text.
struct FetchResult {
    enum class Outcome {
        Page,      // a response body arrived (whatever the status code); `text` holds it decoded
        Failed,    // no connection, reset, bad redirect, refused URL ...; `text` is empty
        TimedOut,  // the deadline passed before the body was complete; `text` is empty
        Cancelled, // Cancel() ended it; `text` is empty
    };
    Outcome outcome = Outcome::Failed;
    QString text;
    int httpStatus = 0;     // 0 when no status line arrived
    QString errorText;      // why it failed, for the command line's reasons
    bool truncated = false; // the body was longer than the read cap and was cut there
    // The dead-page verdict of `text`, when the page was large enough to be judged on the thread
    // that decoded it; otherwise the check judges the text itself.
    std::optional<Verdict> textVerdict;
};

class HttpClient;

// The fetch component of the main window (`Inet`). It owns the HTTP client that every fetch of
// the program goes through (its connections, name lookups and User-Agent) and the time-out that
// the timeout window shows and sets. A check run fetches its links in parallel through a
// FetchQueue on client(), with RequestTimeout(); it names the link under test with setURL() and
// ends the fetch component's work with Cancel() after an abort.
//
// OpenURL() and finished() fetch URL() on their own, one request at a time: the fetch as a single
// call, which the tests of the fetch itself use.
class WebFetch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebFetch)

public:
    static constexpr qint32 DefaultRequestTimeout = 90; // seconds
    static constexpr qint64 BodyCap = 8 * 1024 * 1024;  // bytes read of one body at most

    explicit WebFetch(QObject *parent = nullptr);
    ~WebFetch() override;

    // Returns false, leaving the previous URL, when the text is not an absolute http URL that can
    // be requested; the check counts such an anchor as dead.
    bool setURL(const QString &url);
    QString URL() const;

    // Starts fetching URL(). Returns false when no request could start (no URL set); finished() is
    // then not emitted. A request still running is cancelled first.
    bool OpenURL();

    // Ends the request in progress: finished() follows with Outcome::Cancelled. Harmless at any
    // moment, also when nothing is running.
    void Cancel();
    bool isBusy() const;

    qint32 RequestTimeout() const;
    void setRequestTimeout(qint32 seconds);

    // The User-Agent of every request from now on, OpenURL()'s and the check run's alike, with
    // control characters taken out; an empty text restores the default
    // ("Mozilla/5.0 (compatible; Velmora/VERSION)").
    void setUserAgent(const QByteArray &userAgent);
    QByteArray userAgent() const;

    HttpClient *client() const;

Q_SIGNALS:
    void finished(const Velmora::Engine::FetchResult &result);

private:
    class Private;
    Private *d;
};

} // namespace Velmora::Engine
