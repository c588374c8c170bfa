#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

#include "Utilities/CloudClient.h"
#include "Utilities/ServiceSettings.h"

namespace utilities {
class CloudAuthorization;
class CloudTokenStore;
}

namespace qml {

// One project archive listed in the cloud account.
struct DropboxFile {
    QString name;     // the project name: fullName without its date stamp
    QString fullName; // the file name without its ".dmva"
    QString fileName; // the file name as listed, which the service knows it by
    QString image;    // the thumbnail's file name in the local folder, once there
    QDateTime date;   // invalid when the name carries no stamp
    bool isV2 = false;
    bool readable = true;
};

// Project archives kept in a cloud account: connects it (OAuth 2 code flow, the token kept
// between runs), lists the ".dmva" archives of its root with thumbnails and dates, imports
// one as a new project and exports the current project as a date-stamped archive. Every
// operation waits for the service in a nested event loop; one that starts while another
// waits is refused.
class DropboxChooserWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList files READ files NOTIFY filesChanged)
    Q_PROPERTY(QStringList filesV2 READ filesV2)
    Q_PROPERTY(QStringList fullNames READ fullNames)
    Q_PROPERTY(QStringList fullNamesV2 READ fullNamesV2)
    Q_PROPERTY(QStringList images READ images)
    Q_PROPERTY(QStringList imagesV2 READ imagesV2)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectStatusChanged)
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY authorizedStatusChanged)
    Q_PROPERTY(QString projectImported READ emptyText NOTIFY projectImported)
    Q_PROPERTY(QString projectExported READ emptyText NOTIFY projectExported)

public:
    explicit DropboxChooserWrapper(QObject* parent = nullptr);
    ~DropboxChooserWrapper() override;

    bool isConnected() const { return m_connected; }
    bool isAuthorized();
    QString emptyText() const { return QString(); }

    // An archive bigger than this is listed without being fetched for its thumbnail.
    static constexpr qint64 kMaxListedArchiveBytes = 64LL * 1024 * 1024;

    // Local-time date of an archive's date stamp (the date rule); invalid for no stamp.
    static QDateTime dateOf(const QString& rest);
    // The archive name an export at that moment gets for the project.
    static QString archiveNameFor(const QString& projectName, const QDateTime& at);
    const std::vector<DropboxFile>& records() const { return m_files; }

signals:
    void filesChanged();
    void connectStatusChanged();
    void authorizedStatusChanged(bool authorized);
    void projectImported(QString name);
    void projectExported(QString name);
    void importError(QString name);
    void exportError();
    // While a file is fetched: bytes received and the whole (-1 while unknown).
    void transferProgress(qint64 received, qint64 total);

public:
    Q_INVOKABLE QStringList files() const;
    Q_INVOKABLE QStringList filesV2() const;
    Q_INVOKABLE QStringList fullNames() const;
    Q_INVOKABLE QStringList fullNamesV2() const;
    Q_INVOKABLE QStringList images() const;
    Q_INVOKABLE QStringList imagesV2() const;
    Q_INVOKABLE bool isReadable(const QString& name) const;
    Q_INVOKABLE void resetUser();
    Q_INVOKABLE void updateFiles(bool emitSignal);
    Q_INVOKABLE void updateFiles();
    Q_INVOKABLE void exportFile();
    Q_INVOKABLE void importProject(const QString& fullName);
    Q_INVOKABLE bool requestToken(const QString& auth_code);
    Q_INVOKABLE QUrl authorizationLink() const;
    Q_INVOKABLE QUrl getRedirectURI() const;
    Q_INVOKABLE QString getTempPath() const;

private:
    QStringList listed(bool v2, int what) const;
    const DropboxFile* findRecord(const QString& fullName) const;
    void listInto(const QString& localFolder);
    void addThumbnailAndMetadata(DropboxFile& record, const QString& archive, const QString& remoteName);
    utilities::CloudClient::Progress progressReporter();
    bool enter(const char* operation);
    static QString temporaryFolder();

    utilities::ServiceSettings m_settings;
    std::unique_ptr<utilities::CloudAuthorization> m_authorization;
    std::unique_ptr<utilities::CloudTokenStore> m_tokens;
    QString m_accessToken;
    bool m_connected = false;
    std::vector<DropboxFile> m_files;
    bool m_busy = false;
};

} // namespace qml
