#include "engine/page_request.h"

#include "engine/page_decoding.h"
#include "velmora_version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

constexpr int MaxRedirects = 10;
// What the network layer may hold for us beyond what was read; keeps a fast server from filling
// memory while the body is being read up to the cap.
constexpr qint64 ReadBufferSize = 1024 * 1024;

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QByteArray userAgent()
{
    return QByteArray("Mozilla/5.0 (compatible; Velmora/") + Velmora::VersionText + ')';
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept",
                         "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "ja,en;q=0.8");
    request.setRawHeader("User-Agent", userAgent());
    // Redirects are followed here, hop by hop (see PageRequest::onReplyFinished()).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

int timerInterval(qint32 seconds)
{
    const qint64 ms = qint64(std::max<qint32>(seconds, 1)) * 1000;
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

// The errors that the network layer reports for a complete answer with an error status (404, 500
// ...): the body of such an answer is the page. Connection errors leave no page.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= QNetworkReply::ContentAccessDenied &&
            code <= QNetworkReply::UnknownContentError &&
            error != QNetworkReply::ContentReSendError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::InternalServerError &&
            code <= QNetworkReply::UnknownServerError);
}

// The target of a redirect answer, resolved against the URL that gave it; empty for any other
// answer. A Location header is read as a browser does: UTF-8, tolerating blanks and the like.
QUrl redirectTarget(const QNetworkReply *reply, const QUrl &current)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location").trimmed();
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || location.isEmpty())
        return {};
    return current.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
}

// Whether fewer bytes came than the Content-Length announced. The network layer can take a
// connection that closes in the middle of a body for the body's end, so this is checked here.
// A compressed body is counted after decompression and cannot be compared.
bool bodyCutShort(const QNetworkReply *reply, qint64 received)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (status == 204 || status == 304 || (!encoding.isEmpty() && encoding != "identity"))
        return false;
    bool ok = false;
    const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && received < announced;
}

} // namespace

QUrl requestUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || !isWebScheme(url) ||
        url.host(QUrl::FullyEncoded).isEmpty())
        return {};
    return url;
}

PageRequest::PageRequest(const QUrl &url, qint32 timeoutSeconds, QNetworkAccessManager *manager,
                         QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_timeoutSeconds(std::max<qint32>(timeoutSeconds, 1))
    , m_manager(manager)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &PageRequest::onDeadline);
}

PageRequest::~PageRequest()
{
    m_done = true;
    releaseReply();
}

void PageRequest::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_manager || !m_url.isValid() || !isWebScheme(m_url)) {
        // Reported from the event loop, so that a caller starting several requests in a row is
        // never re-entered from inside start().
        QMetaObject::invokeMethod(
            this,
            [this] { finishWith(FetchResult::Outcome::Failed, u"The URL cannot be requested"_s); },
            Qt::QueuedConnection);
        return;
    }
    m_deadline.start(timerInterval(m_timeoutSeconds));
    send(m_url);
}

void PageRequest::send(const QUrl &url)
{
    m_currentUrl = url;
    m_reply = m_manager->get(makeRequest(url));
    m_reply->setReadBufferSize(ReadBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageRequest::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &PageRequest::onReplyFinished);
    connect(m_reply, &QObject::destroyed, this, [this] {
        finishWith(FetchResult::Outcome::Failed, u"The connection was discarded"_s);
    });
}

void PageRequest::cancel()
{
    if (isRunning())
        finishWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s);
}

void PageRequest::readBody()
{
    if (m_reply && redirectTarget(m_reply, m_currentUrl).isValid()) {
        m_reply->skip(m_reply->bytesAvailable()); // the body of a redirect is no page
        return;
    }
    while (!m_done && m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 room = WebFetch::BodyCap - m_body.size();
        if (room <= 0) {
            // More than the cap is coming: the page is what was read so far.
            m_truncated = true;
            finish(pageResult());
            return;
        }
        m_body += m_reply->read(std::min(room, m_reply->bytesAvailable()));
    }
}

void PageRequest::onReplyFinished()
{
    readBody();
    if (m_done || !m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::NoError) {
        if (const QUrl target = redirectTarget(m_reply, m_currentUrl); target.isValid()) {
            follow(target);
            return;
        }
    }
    if (error == QNetworkReply::NoError || (status >= 400 && isStatusError(error))) {
        if (bodyCutShort(m_reply, m_body.size())) {
            finishWith(FetchResult::Outcome::Failed,
                       u"The connection closed before the whole body had come"_s);
            return;
        }
        finish(pageResult());
        return;
    }
    finishWith(FetchResult::Outcome::Failed, m_reply->errorString());
}

// http and https lead to each other freely, as in a browser; no other scheme is followed.
void PageRequest::follow(const QUrl &target)
{
    if (++m_redirects > MaxRedirects) {
        finishWith(FetchResult::Outcome::Failed, u"Too many redirects"_s);
        return;
    }
    if (!isWebScheme(target) || target.host().isEmpty()) {
        finishWith(
            FetchResult::Outcome::Failed,
            u"Redirected to a URL that is not http or https: %1"_s.arg(target.toDisplayString()));
        return;
    }
    releaseReply();
    m_body.clear();
    send(target);
}

void PageRequest::onDeadline()
{
    finishWith(FetchResult::Outcome::TimedOut,
               u"No complete answer within %1 seconds"_s.arg(m_timeoutSeconds));
}

void PageRequest::finishWith(FetchResult::Outcome outcome, const QString &errorText)
{
    if (m_done)
        return;
    FetchResult result;
    result.outcome = outcome;
    result.errorText = errorText;
    if (m_reply)
        result.httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    finish(result);
}

void PageRequest::finish(const FetchResult &result)
{
    m_done = true;
    m_deadline.stop();
    releaseReply();
    m_body.clear();
    Q_EMIT finished(result); // the receiver may delete this object: nothing may follow
}

FetchResult PageRequest::pageResult()
{
    FetchResult result;
    result.outcome = FetchResult::Outcome::Page;
    result.httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.truncated = m_truncated;
    result.text = decodePageText(m_body, m_reply->rawHeader("Content-Type"));
    m_body.clear();
    return result;
}

void PageRequest::releaseReply()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

} // namespace Velmora::Engine
