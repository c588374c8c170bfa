#include "Utilities/BoundedReply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "Platform/Logger.h"
#include "Utilities/DownloadManager.h"

namespace utilities {

namespace {

// The statuses Qt follows when a request lets it.
bool isFollowed(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// Scheme, host and port: a path or query may carry what the client sent.
QString placeOf(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

void BoundedReply::prepare(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
}

BoundedReply* BoundedReply::watch(QNetworkReply* reply, qint64 maxBytes) { return new BoundedReply(reply, maxBytes); }

BoundedReply* BoundedReply::of(QNetworkReply* reply)
{
    return reply ? reply->findChild<BoundedReply*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QByteArray BoundedReply::bodyOf(QNetworkReply* reply)
{
    BoundedReply* watcher = of(reply);
    return watcher ? watcher->takeBody() : reply->readAll();
}

QString BoundedReply::refusalOf(QNetworkReply* reply)
{
    const BoundedReply* watcher = of(reply);
    return watcher ? watcher->refusal() : QString();
}

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes), m_asked(reply->url())
{
    // Unread data stops the network thread: an answer without end waits in the system's
    // buffers, not in ours, until the cap ends it.
    DownloadManager::limitReadAhead(reply);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkHead);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::readBody);
    connect(reply, &QNetworkReply::redirected, this, &BoundedReply::checkRedirect);
}

QByteArray BoundedReply::takeBody()
{
    readBody();
    QByteArray body;
    if (!stopped())
        body.swap(m_body);
    return body;
}

QString BoundedReply::redirectRefusal(const QUrl& target) const
{
    if (DownloadManager::isRedirectAllowed(m_asked, target))
        return QString();
    return QStringLiteral("a redirect to %1 was refused: it leaves %2 or goes from HTTPS to HTTP")
        .arg(placeOf(target), m_asked.host());
}

QString BoundedReply::tooLarge() const { return QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes); }

void BoundedReply::checkHead()
{
    if (stopped())
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray location = m_reply->rawHeader("Location");
    if (isFollowed(status) && !location.isEmpty()) {
        // Refused here, before Qt reads the redirect's body or goes anywhere.
        const QString refused = redirectRefusal(m_reply->url().resolved(QUrl::fromEncoded(location)));
        if (!refused.isEmpty())
            stop(refused);
        else if (++m_redirects > kMaxRedirects)
            stop(QStringLiteral("a redirect after a redirect was refused"));
        else if (!length.isValid())
            stop(QStringLiteral("a redirect whose length is not announced was refused"));
        else if (length.toLongLong() > m_maxBytes)
            stop(tooLarge());
        return;
    }
    if (length.isValid() && length.toLongLong() > m_maxBytes)
        stop(tooLarge());
}

void BoundedReply::readBody()
{
    while (!stopped() && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(DownloadManager::kReadAheadBytes);
        if (chunk.isEmpty())
            return;
        m_received += chunk.size();
        if (m_received > m_maxBytes) {
            stop(tooLarge());
            return;
        }
        m_body += chunk;
    }
}

void BoundedReply::checkRedirect(const QUrl& target)
{
    if (stopped())
        return;
    const QString refused = redirectRefusal(target);
    if (!refused.isEmpty()) {
        stop(refused);
        return;
    }
    // What came before was the redirect's, not the answer.
    m_body.clear();
    m_received = 0;
    emit m_reply->redirectAllowed();
}

void BoundedReply::stop(const QString& why)
{
    if (stopped())
        return;
    m_refusal = why;
    m_body.clear();
    m_body.squeeze();
    LOG_WARNING("The answer from %s was stopped: %s", placeOf(m_asked).toUtf8().constData(), why.toUtf8().constData());
    m_reply->abort();
}

} // namespace utilities
