#include "Utilities/DownloadManager.h"

#include "Platform/Logger.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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

        QNetworkRequest request(entry.url);
        // Redirects are followed, but never from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        timedOut = false;
        writeError.clear();
        receivedBytes = 0;
        oversized = false;
        currentUrl = entry.url;
        currentReply = networkManager->get(request);
        connect(currentReply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
        connect(currentReply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
        connect(currentReply, &QNetworkReply::readyRead, this, &DownloadManager::downloadReadyRead);
        stallTimer.start(transferTimeoutMs);
        return;
    }
}

bool DownloadManager::isRedirect(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400;
}

void DownloadManager::downloadReadyRead()
{
    if (!currentReply)
        return;
    stallTimer.start(transferTimeoutMs);
    const QByteArray bytes = currentReply->readAll();
    // The body of a redirect is not the file.
    if (isRedirect(currentReply) || !writeError.isEmpty())
        return;
    receivedBytes += bytes.size();
    if (refuseOversized(receivedBytes))
        return;
    if (outputFile.write(bytes) != bytes.size())
        writeError = outputFile.errorString();
}

void DownloadManager::downloadProgress(qint64, qint64 total)
{
    if (!currentReply)
        return;
    stallTimer.start(transferTimeoutMs);
    if (!isRedirect(currentReply))
        refuseOversized(total);
}

bool DownloadManager::refuseOversized(qint64 size)
{
    if (maximumBytes <= 0 || size <= maximumBytes || !currentReply)
        return false;
    if (!oversized) {
        oversized = true;
        writeError = QStringLiteral("The file is larger than %1 bytes").arg(maximumBytes);
        // Finishes the reply: downloadFinished reports the error and drops the partial file.
        QTimer::singleShot(0, currentReply, &QNetworkReply::abort);
    }
    return true;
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
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut)
        error = QStringLiteral("Connection timed out: no data for %1 ms").arg(transferTimeoutMs);
    else if (oversized)
        error = writeError;
    else if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        error = QStringLiteral("Server replied with HTTP status %1").arg(status.toInt());
    else if (!writeError.isEmpty())
        error = writeError;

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
