/*
 * Runs one page request at a time over an HTTP client that it also lends to others. setURL()
 * stores the address, OpenURL() builds a request from it and the current time-out, and the
 * request's result is passed on through finished(). The guarded pointer to the running request is
 * what isBusy() and Cancel() look at.
 */
#include "engine/web_fetch.h"

#include "engine/http_client.h"
#include "engine/page_request.h"

#include <QPointer>

namespace Velmora::Engine {

class WebFetch::Private {
public:
    HttpClient *client = nullptr;
    QPointer<PageRequest> request;
    QString urlText;
    QUrl url;
    qint32 timeout = DefaultRequestTimeout;
};

WebFetch::WebFetch(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->client = new HttpClient(this);
}

WebFetch::~WebFetch()
{
    delete d->request; // ends a running request without a signal
    delete d;
}

bool WebFetch::setURL(const QString &url)
{
    const QUrl target = requestUrl(url);
    if (!target.isValid())
        return false;
    d->urlText = url;
    d->url = target;
    return true;
}

QString WebFetch::URL() const
{
    return d->urlText;
}

bool WebFetch::OpenURL()
{
    if (!d->url.isValid())
        return false;
    Cancel();
    auto *request = new PageRequest(d->url, d->timeout, d->client, this);
    d->request = request;
    // Connected before start(), so that a result reported from within start() is not lost.
    connect(request, &PageRequest::finished, this, [this, request](const FetchResult &result) {
        // Should an older request report after a newer one is stored, the comparison keeps the
        // newer pointer.
        if (d->request == request)
            d->request = nullptr;
        // The request is still emitting its signal here, so it must not be deleted at once.
        request->deleteLater();
        Q_EMIT finished(result);
    });
    request->start();
    return true;
}

void WebFetch::Cancel()
{
    if (d->request)
        d->request->cancel();
}

bool WebFetch::isBusy() const
{
    return !d->request.isNull();
}

qint32 WebFetch::RequestTimeout() const
{
    return d->timeout;
}

void WebFetch::setRequestTimeout(qint32 seconds)
{
    // Kept as given for display; a request waits at least one second (see PageRequest).
    d->timeout = seconds;
}

void WebFetch::setUserAgent(const QByteArray &userAgent)
{
    d->client->setUserAgent(userAgent);
}

QByteArray WebFetch::userAgent() const
{
    return d->client->userAgent();
}

HttpClient *WebFetch::client() const
{
    return d->client;
}

} // namespace Velmora::Engine
