#pragma once

#include <QObject>
#include <QString>

namespace qml {

// The interface's handle on the photo-gallery client: invokables call the one client, and
// the client's signals come back as this object's own once logUser or sendImages connected
// them (anew on every call; they end with the object).
class GalleryManagerWrapper : public QObject {
    Q_OBJECT
public:
    explicit GalleryManagerWrapper(QObject* parent = nullptr);

signals:
    void userRegistered(bool result);
    void imagesSent(bool result);
    void requestTimeout();
    void requestError(int error);
    void steamImagesSent(bool result);

private slots:
    void userRegisteredSlot(bool result);
    void imagesSentSlot(bool result);
    void requestTimeoutSlot();
    void requestErrorSlot(int error);

public:
    Q_INVOKABLE void logUser(const QString& login, const QString& password);
    Q_INVOKABLE void sendImages();
    Q_INVOKABLE bool isUserRegistered();
    Q_INVOKABLE void resetUser();
    Q_INVOKABLE void steamSendImages() {}
};

} // namespace qml
