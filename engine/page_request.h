#pragma once

#include "engine/web_fetch.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace Velmora::Engine {

class HttpClient;
class HttpExchange;

// The URL that a request for `text` goes to, as a browser sends it (IDN host in punycode, path and
// query percent-encoded as UTF-8), or an invalid QUrl when the text is not an absolute http or
// https URL with a host.
QUrl requestUrl(const QString &text);

// One GET request with its own deadline, counted from start(), following redirects hop by hop
// (at most ten, http and https only). finished() is emitted exactly once after start(): with the
// page, a failure, a time-out, or Cancelled after cancel(). Destroying the object ends a running
// request silently.
class PageRequest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageRequest)

public:
    // `client` must outlive the request's start; a request whose client is gone fails.
    PageRequest(const QUrl &url, qint32 timeoutSeconds, HttpClient *client,
                QObject *parent = nullptr);
    ~PageRequest() override;

    QUrl url() const { return m_url; }
    // The URL of the hop in progress, or of the next hop while the request is held.
    QUrl currentUrl() const { return m_currentUrl; }
    qint32 timeoutSeconds() const { return m_timeoutSeconds; }
    bool isRunning() const { return m_started && !m_done; }
    bool isDone() const { return m_done; }
    bool isHeld() const { return m_held; }

    // With this on, a redirect holds the request: its deadline stops, redirected() names the next
    // hop, and the hop goes out at resume(). FetchQueue uses it to give each hop a slot at the
    // host it goes to; the wait for that slot does not count against the request.
    void setHoldsAtRedirects(bool holds) { m_holdsAtRedirects = holds; }
    // Sends the held hop, with the rest of the request's time. Does nothing unless held.
    void resume();

    // Sends the request and starts the deadline. Calling it again does nothing.
    void start();
    // Ends a running request with Outcome::Cancelled. Does nothing before start() or after the end.
    void cancel();

Q_SIGNALS:
    // The receiver may resume() the request from inside this signal.
    void redirected(const QUrl &target);
    void finished(const Velmora::Engine::FetchResult &result);

private:
    void send(const QUrl &url);
    void onHead();
    void onExchangeFinished();
    void follow(const QUrl &target);
    void finishWithPage(QByteArray body, const QByteArray &contentType, int status, bool truncated);
    void onDeadline();
    void finishWith(FetchResult::Outcome outcome, const QString &errorText);
    void finish(const FetchResult &result);
    void releaseExchange();

    QUrl m_url;
    QUrl m_currentUrl;
    QUrl m_redirectTarget;
    int m_redirects = 0;
    int m_lastStatus = 0;
    qint32 m_timeoutSeconds;
    QPointer<HttpClient> m_client;
    HttpExchange *m_exchange = nullptr;
    QObject *m_decoding = nullptr; // watches a page being decoded on another thread
    QTimer m_deadline;
    int m_remainingMs = 0; // of a held request
    bool m_holdsAtRedirects = false;
    bool m_held = false;
    bool m_started = false;
    bool m_done = false;
};

} // namespace Velmora::Engine
