#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;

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
};

// A network manager set up as every fetch of the program wants it: the system's proxy, except for
// this machine itself.
QNetworkAccessManager *createNetworkManager(QObject *parent);

// The fetch component of the main window (`Inet`): one request at a time, asynchronous.
// setURL() names the target, OpenURL() starts the request and finished() reports it once.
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

    QNetworkAccessManager *networkAccessManager() const;

Q_SIGNALS:
    void finished(const Velmora::Engine::FetchResult &result);

private:
    class Private;
    Private *d;
};

} // namespace Velmora::Engine
