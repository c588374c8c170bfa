#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslError>
#include <QString>

#include "Core/Presentation/ApplicationListener.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace qml {

// Keeps a copy of the catalogue's downloadable assets in step with the content server: a hash
// file says whether the file list changed, the list says which files are missing or changed
// here, those download in parallel into "DLC_TMP" with a journal, and the set is installed
// into "DLC" once complete. Runs only while the application enables the online catalogue.
// Everything that arrives is checked before it is kept: a body must match the SHA-1 its list
// gives (the list the one its hash file gives), and a listed path must stay inside the
// catalogue folder.
class OnlineDatabaseWrapper : public QObject, public core::ApplicationListener {
    Q_OBJECT
    Q_PROPERTY(bool entireDBDownloaded READ isEntireDBDownloaded NOTIFY entireDBDownloadedChanged)
    Q_PROPERTY(bool mustDownloadAssets READ getMustDownloadAssets NOTIFY mustDownloadAssetsChanged)
    Q_PROPERTY(float downloadProgression READ getDownloadProgression NOTIFY downloadProgressionChanged)
    Q_PROPERTY(bool connectionOK READ isConnectionOK NOTIFY connectionOKChanged)
    Q_PROPERTY(bool projectAlreadyLoaded READ isProjectAlreadyLoaded NOTIFY projectAlreadyLoadedChanged)
    Q_PROPERTY(bool newDBAvailable READ isNewDBAvailable WRITE setNewDBAvailable NOTIFY newDBAvailableChanged)

public:
    // Parallel requests before the first project load, and after it.
    static constexpr int kMaxInFlightBeforeProject = 30;
    static constexpr int kMaxInFlightAfterProject = 1;

    using FileList = QMap<QString, QString>;

    OnlineDatabaseWrapper();
    ~OnlineDatabaseWrapper() override;
    OnlineDatabaseWrapper(const OnlineDatabaseWrapper&) = delete;
    OnlineDatabaseWrapper& operator=(const OnlineDatabaseWrapper&) = delete;

    static OnlineDatabaseWrapper* getInstance();

    bool isEntireDBDownloaded() const { return m_entireDBDownloaded; }
    bool getMustDownloadAssets() const { return m_mustDownloadAssets; }
    float getDownloadProgression() const;
    bool isConnectionOK() const { return m_connectionOK; }
    bool isProjectAlreadyLoaded() const { return m_projectAlreadyLoaded; }
    bool isNewDBAvailable() const { return m_newDBAvailable; }
    void setNewDBAvailable(bool available);

    Q_INVOKABLE void downloadHashFile();
    Q_INVOKABLE bool isAvailable() const;
    Q_INVOKABLE void finishDownloadingAssets();
    // Developer tools.
    Q_INVOKABLE void generateHashFile();
    Q_INVOKABLE void deleteLocalDatabase();
    Q_INVOKABLE void simulateDatabaseUpdate();

    // The front end's first rendered frame, when the online catalogue is enabled.
    void onFirstFrame();

    // Scheme and host the requests go to (the settings' value at construction).
    void setBaseUrl(const QString& url) { m_baseUrl = url; }
    QString getBaseUrl() const { return m_baseUrl; }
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

    // core::ApplicationListener
    void onProjectLoading() override;
    void onHasCommandGroupChanged(core::Application* sender, bool hasGroup) override;
    void onApplicationDeviceStateChanged(int oldState, int newState) override;

public slots:
    void downloadFinished(QNetworkReply* reply);
    void sslErrors(const QList<QSslError>& errors);

signals:
    void entireDBDownloadedChanged();
    void downloadProgressionChanged();
    void connectionOKChanged();
    void mustDownloadAssetsChanged();
    void projectAlreadyLoadedChanged();
    void newDBAvailableChanged();

private:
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
    void setFlag(bool& flag, bool value, void (OnlineDatabaseWrapper::*changed)());
    void setMustDownloadAssets(bool value);
    void setConnectionOK(bool value);
    void setEntireDBDownloaded(bool value);

    QNetworkAccessManager* m_network = nullptr;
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

} // namespace qml
