#pragma once

#include <QNetworkAccessManager>
#include <QThread>

namespace dmvtest {

// A manager after each of whose requests the program's thread is kept from its next step for a
// while, at once and again on the loop's next turn, as a frame being drawn or the system giving
// the core to another program right then would: Qt starts a request without a body within the
// call, one with a body on that next turn.
class LateNetworkManager : public QNetworkAccessManager {
public:
    static constexpr unsigned long kLateMs = 20;

    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, body);
        QThread::msleep(kLateMs);
        QMetaObject::invokeMethod(this, [] { QThread::msleep(kLateMs); }, Qt::QueuedConnection);
        return reply;
    }
};

} // namespace dmvtest
