#pragma once

#include <QSaveFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads a queue of URLs into files, one after the other. Each finished download,
// failed or not, reports onProgress; a failed one also reports onError (its partial file
// is removed); finished() tells the end of the queue.
class DownloadManager : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QUrl url;
        QString fileName; // empty: the name comes from the URL
    };

    static constexpr int kDefaultTransferTimeoutMs = 30000;
    // Redirects followed for one download before it fails.
    static constexpr int kMaxRedirects = 5;

    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    void enqueue(const QUrl& url);
    void enqueueEntry(const Entry& entry);
    void start();
    void append(const QUrl& url);
    void appendUrls(const QStringList& urls);
    QString saveFileName(const Entry& entry) const;

    // A transfer that receives nothing for this long fails as timed out.
    void setTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }
    int transferTimeout() const { return transferTimeoutMs; }

    QNetworkAccessManager* networkManager;
    QString saveDirectory;
    bool overwriteExisting = true;
    float progressMax = 100.0f;
    float progressMin = 0.0f;
    // A download bigger than this fails (its partial file is removed); 0: no limit.
    qint64 maximumBytes = 0;

signals:
    void finished();
    void onProgress(float progress);
    void onError(QUrl url, QString error);

public slots:
    void startNextDownload();
    void downloadFinished();
    void downloadReadyRead();
    void downloadProgress(qint64 received, qint64 total);

private slots:
    void transferTimedOut();

private:
    void endEntry(const QUrl& url, const QString& error);
    // Fails the transfer in flight once it announces or brings more than maximumBytes.
    bool refuseOversized(qint64 size);
    static bool isRedirect(QNetworkReply* reply);

    QList<Entry> queue;
    QNetworkReply* currentReply = nullptr;
    QUrl currentUrl;
    // Written beside the target and put in its place only when the download succeeded,
    // so a failed download neither leaves a partial file nor destroys an older copy.
    QSaveFile outputFile;
    QTimer stallTimer;
    int transferTimeoutMs = kDefaultTransferTimeoutMs;
    bool timedOut = false;
    QString writeError;
    qint64 receivedBytes = 0;
    bool oversized = false;
    int succeededCount = 0;
    int finishedCount = 0;
    int totalCount = 0;
};
