#pragma once

#include <QList>
#include <QObject>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads a queue of URLs into files, one after the other. Each finished download,
// failed or not, reports onProgress; a failed one also reports onError (its partial file
// is removed); finished() tells the end of the queue. A redirect is followed only on the host
// asked and never from HTTPS to HTTP; a transfer stops the moment it announces or brings more
// than its cap, and no more than a few blocks of it are ever held in memory.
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
    // How far the network thread reads ahead of the queue: what a flood can make it hold.
    static constexpr qint64 kReadAheadBytes = 256 * 1024;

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
    // Trusts the certificate authorities of the PEM file besides the system's (a server with an
    // authority of its own); false (logged, nothing changed) when the file holds none.
    bool trustAuthoritiesIn(const QString& caFile);
    // The same for a configuration of one's own.
    static bool trustAuthoritiesIn(QSslConfiguration& tls, const QString& caFile);
    // Keeps Qt's network thread from reading more than kReadAheadBytes ahead of what was taken
    // from the reply `send` makes (a call of the manager's get, post...), from its start on:
    // set on a reply already made, the limit reaches that thread only after the start,
    // and it reads unbounded for as long as this thread is kept from setting it. A request with a
    // body starts on this thread's next turn, a body Qt takes at once (bytes, a file).
    static QNetworkReply* limitReadAhead(QNetworkAccessManager& manager, const std::function<QNetworkReply*()>& send);
    // A redirect from the address asked for to `to` is followed: the same host (and port, but
    // for a step up to HTTPS), never from HTTPS to HTTP.
    static bool isRedirectAllowed(const QUrl& asked, const QUrl& to);

    QNetworkAccessManager* networkManager;
    QString saveDirectory;
    bool overwriteExisting = true;
    float progressMax = 100.0f;
    float progressMin = 0.0f;
    // A download bigger than this fails (its partial file is removed), and so does a redirect
    // whose own body is; 0: no limit.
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
    static void limitReadAhead(QNetworkReply* reply);
    void endEntry(const QUrl& url, const QString& error);
    // Whether the transfer in flight would go beyond maximumBytes with `size` bytes; if so it
    // is ended at once (downloadFinished reports it before this returns).
    bool refuseOversized(qint64 size);
    void checkAnnouncedSize();
    // Issues the GET of the entry in flight (its first, or a redirect's).
    void sendRequest(const QUrl& url);
    // Follows the redirect the reply asks for when it is allowed (true); else false, with why in
    // `error` when it was refused (a 304 or a redirect naming no place is no redirect to follow).
    bool followRedirect(QNetworkReply* reply, QString& error);
    // Why the finished reply failed; empty when it brought the file.
    QString failureOf(QNetworkReply* reply) const;
    // Ends the transfer in flight with this error, at once.
    void refuse(const QString& error);
    static bool isRedirect(QNetworkReply* reply);

    QList<Entry> queue;
    QNetworkReply* currentReply = nullptr;
    QUrl currentUrl;
    // What the request in flight asked for: the entry's URL or the redirect followed last.
    QUrl m_requestUrl;
    // Written beside the target and put in its place only when the download succeeded,
    // so a failed download neither leaves a partial file nor destroys an older copy.
    QSaveFile outputFile;
    QTimer stallTimer;
    int transferTimeoutMs = kDefaultTransferTimeoutMs;
    bool timedOut = false;
    QString writeError;
    qint64 receivedBytes = 0;
    // Why the transfer in flight was ended by the queue itself (too large, a redirect refused).
    QString m_refusal;
    int m_redirects = 0;
    QSslConfiguration m_tls;
    bool m_ownAuthorities = false;
    int succeededCount = 0;
    int finishedCount = 0;
    int totalCount = 0;
};
