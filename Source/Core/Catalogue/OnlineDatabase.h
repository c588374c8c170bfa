#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslError>
#include <QString>

#include <memory>

#include "Utilities/ContentFileList.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace core {

class Settings;

// What the catalogue updater needs of the running editor.
class OnlineDatabaseHost {
public:
    // Nothing touches the network unless this answers true.
    virtual bool isOnlineDatabaseEnabled() const = 0;
    // An update that arrives while an undo group is open is announced once it closes.
    virtual bool hasCommandGroup() const = 0;
    virtual void requestRedraw() = 0;

protected:
    ~OnlineDatabaseHost() = default;
};

// Keeps a copy of the catalogue's downloadable assets in step with the content server: a hash
// file says whether the file list changed, the list says which files are missing or changed
// here, those download in parallel into "DLC_TMP" with a journal, and the set is installed
// into "DLC" once complete. Everything that arrives is checked before it is kept: a body must
// match the SHA-1 its list gives (the list the one its hash file gives), a listed path must
// stay inside the catalogue folder, and the server is reached only over HTTPS (or plain HTTP
// on this machine), since the list and its hash come from the same server. No answer is read
// beyond its cap, and redirects stay on the server's host, never from HTTPS to HTTP.
class OnlineDatabase : public QObject {
    Q_OBJECT
public:
    // Parallel requests before the first project load, and after it.
    static constexpr int kMaxInFlightBeforeProject = 30;
    static constexpr int kMaxInFlightAfterProject = 1;
    // What one answer may bring: the hash file is one line; the largest catalogue asset is a few
    // megabytes, each held whole until its digest is checked.
    static constexpr qint64 kMaxHashBytes = 4 * 1024;
    static constexpr qint64 kMaxListBytes = utilities::ContentFileList::kMaxListBytes;
    static constexpr qint64 kMaxAssetBytes = 16 * 1024 * 1024;

    using FileList = QMap<QString, QString>;

    // productName names the file lists of this variant of the program.
    // The content server's address is read from the settings; the default one without them.
    OnlineDatabase(OnlineDatabaseHost& host, const QString& productName, const Settings* settings);
    ~OnlineDatabase() override;
    OnlineDatabase(const OnlineDatabase&) = delete;
    OnlineDatabase& operator=(const OnlineDatabase&) = delete;

    bool isEntireDBDownloaded() const { return m_entireDBDownloaded; }
    bool getMustDownloadAssets() const { return m_mustDownloadAssets; }
    float getDownloadProgression() const;
    bool isConnectionOK() const { return m_connectionOK; }
    bool isProjectAlreadyLoaded() const { return m_projectAlreadyLoaded; }
    bool isNewDBAvailable() const { return m_newDBAvailable; }
    void setNewDBAvailable(bool available);
    bool isAvailable() const { return m_host.isOnlineDatabaseEnabled(); }

    // Starts a run: the hash file first.
    void downloadHashFile();
    void finishDownloadingAssets();
    // Developer tools.
    void generateHashFile();
    void deleteLocalDatabase();
    void simulateDatabaseUpdate();

    // The editor's events the updater follows.
    void onProjectLoading();
    void onCommandGroupChanged();
    void onApplicationDeviceStateChanged(int oldState, int newState);

    // Scheme and host the requests go to (the settings' value at construction).
    void setBaseUrl(const QString& url) { m_baseUrl = url; }
    QString getBaseUrl() const { return m_baseUrl; }
    // The manager the later runs' requests go through; between runs.
    void setNetworkManager(std::unique_ptr<QNetworkAccessManager> network);
    QString getServerFolder() const { return m_serverFolder; }
    QString getFileListName() const { return m_fileListName; }
    QString getHashFileName() const { return m_hashFileName; }
    // Requests of the current run not yet answered.
    int getRequestsInFlight() const { return static_cast<int>(m_inFlight.size()); }
    // Folder the developer tool lists, ending in "/".
    void setGenerateRoot(const QString& root) { m_generateRoot = root; }

    // Entries "relative path;sha1" in key order; a line without two fields, with a path that
    // would leave the catalogue folder or without a 40-digit hash is left out.
    static FileList readFileList(const QString& path);
    static QByteArray formatFileList(const FileList& list);
    // Relative, "/"-separated, no empty, "." or ".." component, no backslash, colon or NUL.
    static bool isSafeRelativePath(const QString& path);
    static QString computeFileHash(const QString& path);

signals:
    void entireDBDownloadedChanged();
    void downloadProgressionChanged();
    void connectionOKChanged();
    void mustDownloadAssetsChanged();
    void projectAlreadyLoadedChanged();
    void newDBAvailableChanged();

private:
    void downloadFinished(QNetworkReply* reply);
    void disconnectReplies();
    void sslErrors(const QList<QSslError>& errors);
    QString backupPath(const QString& relative) const;
    void downloadFile(const QString& name);
    void failDownload(const QString& key, const QString& hash, QNetworkReply* reply, const QString& why);
    bool saveReplyToFile(const QString& relative, const QByteArray& body) const;
    void compareHashFiles();
    void processFileList();
    void removeAlreadyPresent(FileList& server, const FileList& local, const QString& folder) const;
    void startNextDownloads();
    void announceOrInstall(bool installNow);
    void logProgress() const;
    void setFlag(bool& flag, bool value, void (OnlineDatabase::*changed)());
    void setMustDownloadAssets(bool value);
    void setConnectionOK(bool value);
    void setEntireDBDownloaded(bool value);

    OnlineDatabaseHost& m_host;
    std::unique_ptr<QNetworkAccessManager> m_network;
    FileList m_pending;
    FileList m_inFlight;
    FileList m_done;
    QString m_serverFolder;
    QString m_fileListName;
    QString m_hashFileName;
    QString m_baseUrl;
    QString m_generateRoot;
    bool m_entireDBDownloaded = false;
    int m_filesToDownload = 0;
    int m_fileListStep = 1;
    bool m_mustDownloadAssets = false;
    bool m_connectionOK = true;
    bool m_projectAlreadyLoaded = false;
    bool m_newDBAvailable = false;
    bool m_newDBPending = false;
    // From the start of a run until it knows how many assets it fetches: the progress reads 0
    // then, so that it only rises during a run.
    bool m_countingFiles = false;
    // The first line of the hash file this run fetched, until its file list arrived intact.
    QString m_expectedListHash;
};

} // namespace core
