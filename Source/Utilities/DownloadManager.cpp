#include "Utilities/DownloadManager.h"

#include "Platform/Logger.h"
#include "Utilities/NetworkThreadHold.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>

#include <memory>

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
{
    stallTimer.setSingleShot(true);
    connect(&stallTimer, &QTimer::timeout, this, &DownloadManager::transferTimedOut);
}

DownloadManager::~DownloadManager()
{
    if (currentReply) {
        disconnect(currentReply, nullptr, this, nullptr);
        currentReply->abort();
        delete currentReply;
        currentReply = nullptr;
    }
    // An open QSaveFile throws its temporary file away when destroyed.
}

void DownloadManager::enqueue(const QUrl& url) { enqueueEntry({url, QString()}); }

bool DownloadManager::trustAuthoritiesIn(const QString& caFile)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!trustAuthoritiesIn(tls, caFile))
        return false;
    m_tls = tls;
    m_ownAuthorities = true;
    return true;
}

bool DownloadManager::trustAuthoritiesIn(QSslConfiguration& tls, const QString& caFile)
{
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (authorities.isEmpty()) {
        LOG_WARNING("The certificate authority file '%s' holds no certificate: not used",
            caFile.toUtf8().constData());
        return false;
    }
    tls.setCaCertificates(tls.caCertificates() + authorities);
    return true;
}

void DownloadManager::limitReadAhead(QNetworkReply* reply)
{
    reply->setReadBufferSize(kReadAheadBytes);
    // Once more when Qt has started the request: a request it starts later (a POST) forgets
    // a size set before.
    QMetaObject::invokeMethod(
        reply, [reply]() { reply->setReadBufferSize(kReadAheadBytes); }, Qt::QueuedConnection);
}

QNetworkReply* DownloadManager::limitReadAhead(QNetworkAccessManager& manager, const std::function<QNetworkReply*()>& send)
{
    // Qt's network thread takes a reply's limit only after the request's start, both sent to it
    // from here; once it reads an answer without one, it does not come back for it while the
    // server keeps its socket full. Held, it cannot read in between.
    auto hold = std::make_shared<utilities::NetworkThreadHold>(manager);
    QNetworkReply* reply = send();
    if (!reply)
        return nullptr;
    limitReadAhead(reply);
    // After the limit queued above; a reply gone before drops the hold with this call.
    QMetaObject::invokeMethod(reply, [hold]() { hold->release(); }, Qt::QueuedConnection);
    return reply;
}

bool DownloadManager::isRedirectAllowed(const QUrl& asked, const QUrl& to)
{
    const QString from = asked.scheme().toLower();
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    if (from == QLatin1String("https") && scheme != QLatin1String("https"))
        return false;
    if (asked.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    };
    return scheme != from || port(asked) == port(to);
}

void DownloadManager::enqueueEntry(const Entry& entry)
{
    queue.append(entry);
    ++totalCount;
}

void DownloadManager::start()
{
    totalCount = queue.size();
    succeededCount = 0;
    finishedCount = 0;
    if (queue.isEmpty())
        QTimer::singleShot(0, this, &DownloadManager::finished);
    else
        QTimer::singleShot(0, this, &DownloadManager::startNextDownload);
}

void DownloadManager::append(const QUrl& url)
{
    if (queue.isEmpty())
        QTimer::singleShot(0, this, &DownloadManager::startNextDownload);
    enqueue(url);
}

void DownloadManager::appendUrls(const QStringList& urls)
{
    for (const QString& url : urls)
        append(QUrl::fromEncoded(url.toLocal8Bit()));
    if (queue.isEmpty())
        QTimer::singleShot(0, this, &DownloadManager::finished);
}

QString DownloadManager::saveFileName(const Entry& entry) const
{
    QString name = entry.fileName;
    if (name.isEmpty()) {
        // Decode first, then keep the last part: an encoded "/" or ".." in the URL must
        // not lead the file out of saveDirectory.
        name = QFileInfo(entry.url.path(QUrl::FullyDecoded)).fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            name.clear();
    }
    if (name.isEmpty())
        name = QStringLiteral("download");

    QString target = name;
    if (!saveDirectory.isEmpty())
        target = saveDirectory + (saveDirectory.endsWith(QLatin1Char('/')) ? "" : "/") + name;

    if (!overwriteExisting && QFile::exists(target)) {
        for (int i = 0;; ++i) {
            const QString numbered = target + QLatin1Char('.') + QString::number(i);
            if (!QFile::exists(numbered))
                return numbered;
        }
    }
    return target;
}

void DownloadManager::startNextDownload()
{
    // A download in flight chains on to the next entry itself when it ends; a second start
    // now (a timer of append or start) would run two into one output file.
    if (currentReply)
        return;
    while (true) {
        if (queue.isEmpty()) {
            succeededCount = 0;
            finishedCount = 0;
            totalCount = 0;
            emit finished();
            return;
        }
        const Entry entry = queue.takeFirst();
        const QString target = saveFileName(entry);
        outputFile.setFileName(target);
        if (!outputFile.open(QIODevice::WriteOnly)) {
            const QString error = outputFile.errorString();
            LOG_ERROR("Problem opening save file '%s' for download '%s': %s\n", target.toLocal8Bit().constData(),
                      entry.url.toEncoded().constData(), error.toLocal8Bit().constData());
            endEntry(entry.url, error);
            continue;
        }

        timedOut = false;
        writeError.clear();
        m_refusal.clear();
        m_redirects = 0;
        receivedBytes = 0;
        currentUrl = entry.url;
        sendRequest(entry.url);
        return;
    }
}

void DownloadManager::sendRequest(const QUrl& url)
{
    // Redirects are followed here, once isRedirectAllowed has seen them, never by Qt.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_ownAuthorities)
        request.setSslConfiguration(m_tls);
    m_requestUrl = url;
    // Unread data stops the network thread: a server sending without end waits in the
    // system's buffers, not in ours.
    currentReply = limitReadAhead(*networkManager, [this, &request]() { return networkManager->get(request); });
    connect(currentReply, &QNetworkReply::metaDataChanged, this, &DownloadManager::checkAnnouncedSize);
    connect(currentReply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    connect(currentReply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
    connect(currentReply, &QNetworkReply::readyRead, this, &DownloadManager::downloadReadyRead);
    stallTimer.start(transferTimeoutMs);
}

bool DownloadManager::isRedirect(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400;
}

void DownloadManager::downloadReadyRead()
{
    QNetworkReply* reply = currentReply;
    if (!reply)
        return;
    stallTimer.start(transferTimeoutMs);
    // The body of a redirect is not the file, but it counts: one without end is a flood too.
    const bool keep = !isRedirect(reply);
    char block[64 * 1024];
    while (reply->bytesAvailable() > 0) {
        const qint64 n = reply->read(block, sizeof block);
        if (n <= 0)
            return;
        if (!m_refusal.isEmpty())
            continue;
        receivedBytes += n;
        if (refuseOversized(receivedBytes))
            return;
        if (!keep || !writeError.isEmpty())
            continue;
        if (outputFile.write(block, n) != n)
            writeError = outputFile.errorString();
    }
}

void DownloadManager::downloadProgress(qint64, qint64 total)
{
    if (!currentReply)
        return;
    stallTimer.start(transferTimeoutMs);
    refuseOversized(total);
}

void DownloadManager::checkAnnouncedSize()
{
    if (!currentReply)
        return;
    const QVariant length = currentReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        refuseOversized(length.toLongLong());
}

bool DownloadManager::refuseOversized(qint64 size)
{
    if (maximumBytes <= 0 || size <= maximumBytes || !currentReply)
        return false;
    refuse(QStringLiteral("The file is larger than %1 bytes").arg(maximumBytes));
    return true;
}

bool DownloadManager::followRedirect(QNetworkReply* reply, QString& error)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status == 304 || !location.isValid())
        return false;
    const QUrl target = m_requestUrl.resolved(location);
    if (++m_redirects > kMaxRedirects) {
        error = QStringLiteral("More than %1 redirects").arg(kMaxRedirects);
        return false;
    }
    if (!isRedirectAllowed(currentUrl, target)) {
        error = QStringLiteral("A redirect to %1 was refused: it leaves %2 or goes from HTTPS to HTTP")
                    .arg(target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), currentUrl.host());
        return false;
    }
    reply->deleteLater();
    receivedBytes = 0;
    sendRequest(target);
    return true;
}

void DownloadManager::refuse(const QString& error)
{
    QNetworkReply* reply = currentReply;
    if (!reply || !m_refusal.isEmpty())
        return;
    m_refusal = error;
    disconnect(reply, &QNetworkReply::readyRead, this, nullptr);
    disconnect(reply, &QNetworkReply::downloadProgress, this, nullptr);
    disconnect(reply, &QNetworkReply::metaDataChanged, this, nullptr);
    // Finishes the reply there and then: downloadFinished reports the refusal and drops the
    // partial file before this returns (and a reply already finished is left to it).
    reply->abort();
}

void DownloadManager::transferTimedOut()
{
    if (!currentReply)
        return;
    timedOut = true;
    currentReply->abort(); // finishes the reply: downloadFinished reports it
}

void DownloadManager::downloadFinished()
{
    QNetworkReply* reply = currentReply;
    if (!reply || sender() != reply)
        return;
    stallTimer.stop();
    if (reply->bytesAvailable() > 0)
        downloadReadyRead();
    currentReply = nullptr;

    QString error;
    const bool redirect
        = !timedOut && m_refusal.isEmpty() && reply->error() == QNetworkReply::NoError && isRedirect(reply);
    if (redirect && followRedirect(reply, error))
        return;
    // A redirect refused says why itself.
    if (error.isEmpty())
        error = failureOf(reply);

    if (error.isEmpty() && !outputFile.commit())
        error = outputFile.errorString();
    if (!error.isEmpty()) {
        // Throws the partial file away; an older file at the target stays as it was.
        outputFile.cancelWriting();
        outputFile.commit();
        LOG_ERROR("Failed: %s\n", error.toLocal8Bit().constData());
    }
    endEntry(currentUrl, error);
    reply->deleteLater();
    startNextDownload();
}

QString DownloadManager::failureOf(QNetworkReply* reply) const
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut)
        return QStringLiteral("Connection timed out: no data for %1 ms").arg(transferTimeoutMs);
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QStringLiteral("Server replied with HTTP status %1").arg(status.toInt());
    return writeError;
}

void DownloadManager::endEntry(const QUrl& url, const QString& error)
{
    const float done = totalCount > 0 ? static_cast<float>(finishedCount) / static_cast<float>(totalCount) : 0.0f;
    emit onProgress(progressMin + done * (progressMax - progressMin));
    ++finishedCount;
    if (error.isEmpty())
        ++succeededCount;
    else
        emit onError(url, error);
}
