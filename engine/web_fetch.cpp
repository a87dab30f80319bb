#include "engine/web_fetch.h"

#include "engine/page_request.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

// The system's proxy settings, except that this machine itself is always reached directly, as
// browsers do.
class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 ||
            QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

} // namespace

QNetworkAccessManager *createNetworkManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setProxyFactory(new SystemProxyFactory); // the manager owns the factory
    return manager;
}

class WebFetch::Private {
public:
    QNetworkAccessManager *manager = nullptr;
    QPointer<PageRequest> request;
    QString urlText;
    QUrl url;
    qint32 timeout = DefaultRequestTimeout;
};

WebFetch::WebFetch(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->manager = createNetworkManager(this);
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
    auto *request = new PageRequest(d->url, d->timeout, d->manager, this);
    d->request = request;
    connect(request, &PageRequest::finished, this, [this, request](const FetchResult &result) {
        if (d->request == request)
            d->request = nullptr;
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

QNetworkAccessManager *WebFetch::networkAccessManager() const
{
    return d->manager;
}

} // namespace Velmora::Engine
