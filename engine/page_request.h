#pragma once

#include "engine/web_fetch.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace Velmora::Engine {

// The URL that a request for `text` goes to, as a browser sends it (IDN host in punycode, path and
// query percent-encoded as UTF-8), or an invalid QUrl when the text is not an absolute http or
// https URL with a host.
QUrl requestUrl(const QString &text);

// One GET request with its own deadline, counted from start(). finished() is emitted exactly once
// after start(): with the page, a failure, a time-out, or Cancelled after cancel(). Destroying the
// object ends a running request silently.
class PageRequest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageRequest)

public:
    // `manager` must outlive the request's start; a request whose manager is gone fails.
    PageRequest(const QUrl &url, qint32 timeoutSeconds, QNetworkAccessManager *manager,
                QObject *parent = nullptr);
    ~PageRequest() override;

    QUrl url() const { return m_url; }
    qint32 timeoutSeconds() const { return m_timeoutSeconds; }
    bool isRunning() const { return m_started && !m_done; }
    bool isDone() const { return m_done; }

    // Sends the request and starts the deadline. Calling it again does nothing.
    void start();
    // Ends a running request with Outcome::Cancelled. Does nothing before start() or after the end.
    void cancel();

Q_SIGNALS:
    void finished(const Velmora::Engine::FetchResult &result);

private:
    void readBody();
    void onReplyFinished();
    void send(const QUrl &url);
    void follow(const QUrl &target);
    void onDeadline();
    void finishWith(FetchResult::Outcome outcome, const QString &errorText);
    void finish(const FetchResult &result);
    FetchResult pageResult();
    void releaseReply();

    QUrl m_url;
    QUrl m_currentUrl;
    int m_redirects = 0;
    qint32 m_timeoutSeconds;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    bool m_truncated = false;
    bool m_started = false;
    bool m_done = false;
};

} // namespace Velmora::Engine
