#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

namespace utilities {

// What a publication needs of the open project and the screenshots, given by the layers
// above. No virtual destructor: a source is never deleted through this interface.
class GalleryProjectSource {
public:
    virtual bool hasCurrentProject() const = 0;
    virtual QString currentProjectName() const = 0;
    virtual QString currentProjectGalleryId() const = 0;
    virtual void setCurrentProjectGalleryId(const QString& id) = 0;
    // Rooms of the storey the current site shows; 0 without a site.
    virtual int currentRoomCount() const = 0;
    // Area of the current site's architecture in square metres; 0 without one.
    virtual double currentAreaSize() const = 0;
    // Absolute paths of the screenshots to publish, in order.
    virtual QStringList screenshots() const = 0;

protected:
    ~GalleryProjectSource() = default;
};

// The client of the photo-gallery web service: checks a login, keeps the accepted login and
// password key in "gallery.dat" (owner-only; the password itself is never kept), lists the
// user's gallery projects and publishes the current project with its screenshots. One
// instance, made by the application core; everything runs on the main thread.
class GalleryManager : public QObject {
    Q_OBJECT
public:
    struct PendingRequest {
        QString screenshotPath;
        QIODevice* file = nullptr;
        QIODevice* thumbnailFile = nullptr;
        QNetworkReply* reply = nullptr;
    };

    static constexpr int kTimeoutMs = 30000;

    // The requests go through `network` when one is given (the client deletes it), else through
    // a manager of its own.
    explicit GalleryManager(QNetworkAccessManager* network = nullptr);
    ~GalleryManager() override;

    static GalleryManager* getInstance();

    // Not owned; null: nothing to publish.
    void setProjectSource(GalleryProjectSource* source) { m_source = source; }
    GalleryProjectSource* getProjectSource() const { return m_source; }

    void logUser(const QString& login, const QString& password);
    void sendImages();
    bool isUserRegistered() const { return !m_login.isEmpty() && !m_passwordKey.isEmpty(); }
    void resetUser();

    const QString& getLogin() const { return m_login; }
    const QStringList& getGalleryProjectIds() const { return m_galleryProjectIds; }
    const QStringList& getImageIds() const { return m_imageIds; }
    const QString& getGalleryProjectId() const { return m_galleryProjectId; }
    std::size_t getPendingRequestCount() const { return m_pendingRequests.size(); }
    // The request time-out (kTimeoutMs unless changed).
    void setTimeoutInterval(int milliseconds);

    // The internal storage folder + "/gallery.dat".
    static QString loginFilePath();
    // MD5 of the UTF-8 bytes of salt + password, as 32 lower-case hexadecimal digits.
    static QString hashPassword(const QString& salt, const QString& password);

signals:
    void userRegistered(bool result);
    void imagesSent(bool result);
    void requestTimeout();
    void requestError(int error);

private slots:
    void timeOut();

private:
    void loadLogin();
    void saveLogin();
    void getGalleryProjectsIDs();
    void requestImageIds();
    void sendFiles();
    void onFileSent();
    static QString readAnswer(QNetworkReply* reply, const QString& key);
    bool checkReplyError(QNetworkReply* reply);
    void removeRequest(QNetworkReply* reply);
    void restartTimerIfPending();
    QString address(const QString& script) const;
    QNetworkReply* sendCommand(const QString& command, void (GalleryManager::*handler)(QNetworkReply*));
    void track(QNetworkReply* reply, void (GalleryManager::*handler)(QNetworkReply*),
               const QString& screenshotPath = QString(), QIODevice* file = nullptr,
               QIODevice* thumbnailFile = nullptr);
    QStringList currentScreenshots() const;

    void onCheckUserFinished(QNetworkReply* reply);
    void onGetProjetFinished(QNetworkReply* reply);
    void onPostProjetFinished(QNetworkReply* reply);
    void onGetIdImageFinished(QNetworkReply* reply);
    void onPostFileFinished(QNetworkReply* reply);

    QNetworkAccessManager* m_networkAccessManager = nullptr;
    QString m_login;
    QString m_passwordKey;
    QString m_galleryProjectId;
    QStringList m_imageIds;
    std::vector<PendingRequest> m_pendingRequests;
    int m_sentFiles = 0;
    QStringList m_galleryProjectIds;
    QTimer* m_timeoutTimer = nullptr;
    GalleryProjectSource* m_source = nullptr;
};

} // namespace utilities
