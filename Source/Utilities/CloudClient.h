#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

namespace utilities {

struct ServiceSettings;

// The calls of the cloud storage's HTTP API that project archives need, each waiting for its
// answer in a nested event loop on the calling (main) thread. Built for one access token;
// failures answer false or what was gathered, with a warning that never holds the token.
class CloudClient {
public:
    // What came back from one request.
    struct Reply {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = 0;
        QByteArray body;
        QString errorText;
        bool ok() const { return error == QNetworkReply::NoError && status == 200; }
    };

    // One entry of a folder listing, as the service describes it.
    struct Entry {
        QString name;
        bool folder = false;
        qint64 size = -1; // bytes; -1 when the service gave none
    };
    // Bytes received so far and the whole (-1 while unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    static constexpr int kTransferTimeoutMs = 30000;
    // A listing that keeps saying "more" stops after this many pages.
    static constexpr int kMaxListPages = 1000;

    CloudClient(const QString& accessToken, const ServiceSettings& settings);
    ~CloudClient();
    CloudClient(const CloudClient&) = delete;
    CloudClient& operator=(const CloudClient&) = delete;

    // Every entry of the folder ("" is the root), files and folders alike, in the service's
    // order: names (no paths), kinds and sizes, nothing downloaded.
    QList<Entry> listFolder(const QString& path);
    // The names of listFolder.
    QStringList lsFolder(const QString& path);
    // Into the local file, which holds the whole download or is left as it was. A download
    // that would pass maxBytes (when not negative) is cut off and fails.
    bool downloadFile(const QString& remotePath, const QString& localPath, qint64 maxBytes = -1,
                      const Progress& progress = Progress());
    bool uploadFile(const QString& localPath, const QString& remotePath, bool overwrite);

    // Sends the request (POST with the body or the device, when given) and waits for the
    // whole answer; a transfer silent for kTransferTimeoutMs fails.
    static Reply send(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                      QIODevice* bodyDevice = nullptr, QIODevice* sink = nullptr, qint64 maxBytes = -1,
                      const Progress& progress = Progress());
    // The address of a route below a host ("https://host/" + "2/files/upload").
    static QUrl routeUrl(const QString& host, const QString& route);
    // JSON for an HTTP header: compact, every non-ASCII character escaped.
    static QByteArray headerJson(const QByteArray& compactJson);

private:
    QNetworkRequest apiRequest(const QString& host, const QString& route, const QByteArray& argument) const;

    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_accessToken;
    QString m_apiHost;
    QString m_contentHost;
};

} // namespace utilities
