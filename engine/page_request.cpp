#include "engine/page_request.h"

#include "engine/background_work.h"
#include "engine/http_client.h"
#include "engine/http_exchange.h"
#include "engine/link_probe.h"
#include "engine/page_decoding.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

constexpr int MaxRedirects = 10;

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == u"http"_s || scheme == u"https"_s;
}

int timerInterval(qint32 seconds)
{
    const qint64 ms = qint64(std::max<qint32>(seconds, 1)) * 1000;
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The target of a redirect answer, resolved against the URL that gave it; empty for any other
// answer. A Location header is read as a browser does: UTF-8, tolerating blanks and the like.
QUrl redirectTarget(const HttpResponseHead &head, const QUrl &current)
{
    const QByteArray location = head.header("Location").trimmed();
    if (!isRedirectStatus(head.status) || location.isEmpty())
        return {};
    return current.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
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

PageRequest::PageRequest(const QUrl &url, qint32 timeoutSeconds, HttpClient *client,
                         QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_currentUrl(url)
    , m_timeoutSeconds(std::max<qint32>(timeoutSeconds, 1))
    , m_client(client)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &PageRequest::onDeadline);
}

PageRequest::~PageRequest()
{
    m_done = true;
    releaseExchange();
}

void PageRequest::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_client || !m_url.isValid() || !isWebScheme(m_url)) {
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

void PageRequest::cancel()
{
    if (isRunning())
        finishWith(FetchResult::Outcome::Cancelled, u"Cancelled"_s);
}

void PageRequest::resume()
{
    if (!m_held || m_done)
        return;
    m_held = false;
    m_deadline.start(std::max(m_remainingMs, 1));
    send(m_currentUrl);
}

void PageRequest::send(const QUrl &url)
{
    if (!m_client) {
        finishWith(FetchResult::Outcome::Failed, u"The network client is gone"_s);
        return;
    }
    m_currentUrl = url;
    m_redirectTarget.clear();
    m_lastStatus = 0;
    m_exchange = new HttpExchange(m_client, url, WebFetch::BodyCap, this);
    connect(m_exchange, &HttpExchange::headReceived, this, &PageRequest::onHead);
    connect(m_exchange, &HttpExchange::finished, this, &PageRequest::onExchangeFinished);
    m_exchange->start(); // never reports from inside start()
}

void PageRequest::onHead()
{
    m_lastStatus = m_exchange->head().status;
    m_redirectTarget = redirectTarget(m_exchange->head(), m_currentUrl);
    if (m_redirectTarget.isValid())
        m_exchange->discardBody(); // the body of a redirect is no page
}

void PageRequest::onExchangeFinished()
{
    HttpExchange *exchange = m_exchange;
    const QUrl target = m_redirectTarget;
    // A redirect is followed even when its body broke off: the answer was complete enough.
    if (target.isValid()) {
        releaseExchange();
        follow(target);
        return;
    }
    if (exchange->failed()) {
        const QString error = exchange->errorText();
        releaseExchange();
        finishWith(FetchResult::Outcome::Failed, error);
        return;
    }
    const int status = exchange->head().status;
    const QByteArray contentType = exchange->head().header("Content-Type");
    const bool truncated = exchange->truncated();
    QByteArray body = exchange->takeBody();
    releaseExchange();
    finishWithPage(std::move(body), contentType, status, truncated);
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
    if (!m_holdsAtRedirects) {
        send(target);
        return;
    }
    m_held = true;
    m_currentUrl = target;
    m_remainingMs = m_deadline.remainingTime();
    m_deadline.stop();
    Q_EMIT redirected(target); // the receiver may resume or delete this object: nothing may follow
}

// The network part is over once the body is complete: decoding and judging a large page take a
// moment on another thread and do not count against the deadline.
void PageRequest::finishWithPage(QByteArray body, const QByteArray &contentType, int status,
                                 bool truncated)
{
    m_deadline.stop();
    m_lastStatus = status;
    FetchResult result;
    result.outcome = FetchResult::Outcome::Page;
    result.httpStatus = status;
    result.truncated = truncated;
    if (body.size() < BackgroundDecodeSize) {
        result.text = decodePageText(body, contentType);
        finish(result); // nothing may follow
        return;
    }
    const auto readPage = [body = std::move(body), contentType, result]() mutable {
        result.text = decodePageText(body, contentType);
        result.textVerdict = judgePage(result.text);
        return result;
    };
    m_decoding = runInBackground<FetchResult>(this, std::move(readPage), [this](FetchResult read) {
        m_decoding = nullptr;
        finish(read);
    });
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
    if (m_exchange && m_exchange->headComplete())
        result.httpStatus = m_exchange->head().status;
    else
        result.httpStatus = m_lastStatus;
    finish(result);
}

void PageRequest::finish(const FetchResult &result)
{
    m_done = true;
    m_held = false;
    m_deadline.stop();
    releaseExchange();
    Q_EMIT finished(result); // the receiver may delete this object: nothing may follow
}

void PageRequest::releaseExchange()
{
    delete std::exchange(m_decoding, nullptr);
    HttpExchange *exchange = std::exchange(m_exchange, nullptr);
    if (!exchange)
        return;
    exchange->disconnect(this);
    exchange->abort(); // its connection and memory go now, the object from the event loop
    exchange->deleteLater();
}

} // namespace Velmora::Engine
