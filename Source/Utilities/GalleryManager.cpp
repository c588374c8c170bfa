/*
 * Runs the gallery dialogue as a chain of asynchronous HTTP requests, in which the handler of one
 * answer starts the next step. An accepted login is saved and followed by a fetch of the project
 * list. A publication posts the project, asks for one image id per screenshot, uploads the files
 * once the ids are in, and ends with imagesSent. Requests wait in m_pendingRequests until
 * removeRequest takes them out, and they share one timer, so a time-out drops them all together.
 * Handlers stop that timer first, and a request sent afterwards starts it again.
 */
#include "Utilities/GalleryManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <memory>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/BoundedReply.h"
#include "Utilities/PrivateFile.h"
#include "Utilities/ProtoFile.h"
#include "Utilities/ServiceSettings.h"

namespace utilities {

namespace {

// Set by the constructor and cleared by the destructor, so getInstance() gives null outside the
// client's lifetime.
GalleryManager* g_instance = nullptr;

// The login record of the core schema, reached by name: this layer sits below the schema's
// own headers.
std::unique_ptr<google::protobuf::Message> newLoginMessage()
{
    // The lookup finds the type only if its generated code is linked into the program; otherwise
    // the result is null, which loadLogin and saveLogin both check.
    const google::protobuf::Descriptor* type =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("proto.core.GalleryLogin");
    if (!type)
        return nullptr;
    const google::protobuf::Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
    return std::unique_ptr<google::protobuf::Message>(prototype ? prototype->New() : nullptr);
}

// Only the value is percent-encoded, so a key must be plain text without reserved characters. The
// value "a b&c" becomes "a%20b%26c" and can't be taken for a separator between items.
QByteArray formItem(const char* key, const QString& value)
{
    return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
}

// The body goes out as given: multipart parts are split by a boundary, so the percent-encoding of
// formItem isn't needed here.
QHttpPart textPart(const char* name, const QByteArray& body)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data;name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(body);
    return part;
}

// The part reads from the device while the request is being sent and doesn't own it. The device
// must be open and must outlive the upload.
QHttpPart imagePart(const char* name, const char* fileName, QIODevice* device)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(QLatin1String(name), QLatin1String(fileName)));
    part.setBodyDevice(device);
    return part;
}

} // namespace

GalleryManager::GalleryManager(QNetworkAccessManager* network)
{
    g_instance = this;
    // The saved login has to be in place before getGalleryProjectsIDs() below, which sends nothing
    // without one. That call also uses the network manager and the timer, so it comes last.
    loadLogin();
    m_networkAccessManager = network ? network : new QNetworkAccessManager();
    m_timeoutTimer = new QTimer(this);
    connect(m_timeoutTimer, &QTimer::timeout, this, &GalleryManager::timeOut);
    m_timeoutTimer->setInterval(kTimeoutMs);
    m_imageIds.clear();
    getGalleryProjectsIDs();
}

GalleryManager::~GalleryManager()
{
    g_instance = nullptr;
    // No handler may run on a client that is going: the replies die with the network object.
    for (const PendingRequest& request : m_pendingRequests)
        QObject::disconnect(request.reply, nullptr, nullptr, nullptr);
    delete m_timeoutTimer;
    m_timeoutTimer = nullptr;
    delete m_networkAccessManager;
    m_networkAccessManager = nullptr;
}

GalleryManager* GalleryManager::getInstance() { return g_instance; }

void GalleryManager::setTimeoutInterval(int milliseconds) { m_timeoutTimer->setInterval(milliseconds); }

// Without a platform instance the path is empty, and loadLogin then finds no file and leaves the
// user unregistered.
QString GalleryManager::loginFilePath()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? QString::fromStdString(p->getInternalStoragePath()) + QStringLiteral("/gallery.dat") : QString();
}

QString GalleryManager::hashPassword(const QString& salt, const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Md5).toHex());
}

// ---------------------------------------------------------------------------------------------
// The login file

void GalleryManager::loadLogin()
{
    QFile file(loginFilePath());
    // A missing file is the normal state before the first login, so it isn't logged; both fields
    // stay empty and isUserRegistered() is false.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    std::unique_ptr<google::protobuf::Message> message = newLoginMessage();
    if (!message || !parseMessage(bytes.constData(), static_cast<std::size_t>(bytes.size()), message.get(), "gallery login")) {
        LOG_ERROR("Can't parse Gallery login data.");
        return;
    }
    const google::protobuf::Reflection* reflection = message->GetReflection();
    const google::protobuf::Descriptor* type = message->GetDescriptor();
    // Fields are found by name at run time, so "login" and "passwordKey" must match the string
    // fields of the schema here and in saveLogin; the compiler can't check them.
    m_login = QString::fromStdString(reflection->GetString(*message, type->FindFieldByName("login")));
    m_passwordKey = QString::fromStdString(reflection->GetString(*message, type->FindFieldByName("passwordKey")));
}

void GalleryManager::saveLogin()
{
    const QString path = loginFilePath();
    std::unique_ptr<google::protobuf::Message> message = newLoginMessage();
    std::string bytes;
    bool ok = message != nullptr;
    if (ok) {
        const google::protobuf::Reflection* reflection = message->GetReflection();
        const google::protobuf::Descriptor* type = message->GetDescriptor();
        reflection->SetString(message.get(), type->FindFieldByName("login"), m_login.toStdString());
        reflection->SetString(message.get(), type->FindFieldByName("passwordKey"), m_passwordKey.toStdString());
        ok = serializeMessage(*message, &bytes);
    }
    // The file is written only if the record was built and serialized, so a failure there leaves
    // the old file untouched.
    if (!ok || !writePrivateFile(path, QByteArray::fromStdString(bytes)))
        LOG_ERROR("Can't save file : \"%s\"", path.toUtf8().constData());
}

// ---------------------------------------------------------------------------------------------
// Requests

QString GalleryManager::address(const QString& script) const
{
    return ServiceSettings::load().galleryBaseAddress + script;
}

// The reply is both sender and context of the connection, so the handler can't be called once the
// reply is gone, and disconnecting the reply's signals silences it. The handler runs inside the
// reply's own finished signal, which is why removeRequest uses deleteLater and not delete.
void GalleryManager::track(QNetworkReply* reply, void (GalleryManager::*handler)(QNetworkReply*),
                           const QString& screenshotPath, QIODevice* file, QIODevice* thumbnailFile)
{
    m_pendingRequests.push_back(PendingRequest{screenshotPath, file, thumbnailFile, reply});
    connect(
        reply, &QNetworkReply::finished, reply, [this, reply, handler]() { (this->*handler)(reply); },
        Qt::DirectConnection);
}

// Login and key are percent-encoded here, but the command is inserted as it stands and must be
// plain URL-safe text. fromEncoded then keeps the escapes: an "&" in the login travels as "%26"
// and doesn't start a new parameter.
QNetworkReply* GalleryManager::sendCommand(const QString& command, void (GalleryManager::*handler)(QNetworkReply*))
{
    const QByteArray query = "api.php?login=" + QUrl::toPercentEncoding(m_login) + "&password="
                             + QUrl::toPercentEncoding(m_passwordKey) + "&command=" + command.toLatin1();
    const QByteArray base = address(QString()).toUtf8();
    const QNetworkRequest request(QUrl::fromEncoded(base + query));
    // Starting a running timer restarts it, so the interval counts from the latest request and not
    // from the oldest one waiting.
    m_timeoutTimer->start();
    QNetworkReply* reply = BoundedReply::get(*m_networkAccessManager, request, BoundedReply::kAnswerBytes);
    track(reply, handler);
    return reply;
}

// For handlers of requests sent in batches: they stop the shared timer on entry, and the rest of
// the batch would otherwise wait without a time-out. Call it after removeRequest, or the finished
// request still counts as pending.
void GalleryManager::restartTimerIfPending()
{
    if (!m_pendingRequests.empty())
        m_timeoutTimer->start();
}

// Takes one value from a JSON object as text: both {"postProjet":"42"} and {"postProjet":42} give
// "42". An empty body, another kind of document, a missing key or a value of another type gives an
// empty string.
QString GalleryManager::readAnswer(QNetworkReply* reply, const QString& key)
{
    const QByteArray body = BoundedReply::bodyOf(reply);
    if (body.isEmpty())
        return QString();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    LOG_INFO("Answer for command %s: %s", key.toUtf8().constData(), body.constData());
    if (!document.isObject())
        return QString();
    const QJsonValue value = document.object().value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toVariant().toLongLong());
    return QString();
}

// When this returns true the request is already removed and its reply is due for deletion, so the
// handler must return at once. The signal comes after the removal, so its receivers see the list
// without the failed request.
bool GalleryManager::checkReplyError(QNetworkReply* reply)
{
    const int code = reply->error();
    if (code == QNetworkReply::NoError)
        return false;
    LOG_ERROR("CONNECTION ERROR Received: %d", code);
    removeRequest(reply);
    emit requestError(code);
    return true;
}

void GalleryManager::removeRequest(QNetworkReply* reply)
{
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end(); ++it) {
        if (it->reply != reply)
            continue;
        // The files are closed here but not deleted: they belong to the multipart body, which
        // belongs to the reply, and go with it.
        if (it->file)
            it->file->close();
        if (it->thumbnailFile)
            it->thumbnailFile->close();
        reply->deleteLater();
        if (!it->screenshotPath.isEmpty())
            LOG_INFO("Closing file: %s", it->screenshotPath.toUtf8().constData());
        // Erasing makes the iterator invalid, so whatever is needed of the entry is read before
        // this and the loop is left right after.
        m_pendingRequests.erase(it);
        return;
    }
    LOG_INFO("Reply not in list - deleteLater anyway");
    reply->deleteLater();
}

void GalleryManager::timeOut()
{
    m_timeoutTimer->stop();
    LOG_ERROR("Server didn't respond in time - deleting %d requests", static_cast<int>(m_pendingRequests.size()));
    // Taking the front entry anew each time is safe against the erasing in removeRequest, which
    // shortens the list by one per pass and so ends the loop.
    while (!m_pendingRequests.empty()) {
        QNetworkReply* reply = m_pendingRequests.front().reply;
        // A dropped request is answered by nobody.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        // abort() emits finished. Were the handler still connected, it would report requestError
        // for the request and remove it a first time.
        reply->abort();
        removeRequest(reply);
    }
    emit requestTimeout();
}

// ---------------------------------------------------------------------------------------------
// Login check and the list of gallery projects

void GalleryManager::logUser(const QString& login, const QString& password)
{
    // sendCommand reads the credentials from these fields, so they hold the new ones while the
    // check is still running. They reach the login file only when the answer is "OK"; another
    // answer clears them.
    m_login = login;
    m_passwordKey = hashPassword(ServiceSettings::load().gallerySalt, password);
    sendCommand(QStringLiteral("checkuser"), &GalleryManager::onCheckUserFinished);
}

void GalleryManager::onCheckUserFinished(QNetworkReply* reply)
{
    m_timeoutTimer->stop();
    if (checkReplyError(reply))
        return;
    const QString answer = readAnswer(reply, QStringLiteral("connect"));
    LOG_INFO("Answer : %s", answer.toUtf8().constData());
    if (answer == QLatin1String("OK")) {
        LOG_INFO("User registered - saving data");
        saveLogin();
        emit userRegistered(true);
        // This starts the timer again for the new request, which is why the handler stops it at
        // the top and not at the end.
        getGalleryProjectsIDs();
    } else {
        LOG_INFO("User not registered");
        m_passwordKey.clear();
        m_login.clear();
        emit userRegistered(false);
    }
    removeRequest(reply);
}

// The file isn't deleted but overwritten with empty fields, so the next start loads them and finds
// no registered user.
void GalleryManager::resetUser()
{
    m_login.clear();
    m_passwordKey.clear();
    m_galleryProjectIds.clear();
    saveLogin();
}

void GalleryManager::getGalleryProjectsIDs()
{
    m_galleryProjectIds.clear();
    if (!isUserRegistered())
        return;
    LOG_INFO("START TIMER - getGalleryProjectsIDs");
    sendCommand(QStringLiteral("getProjet"), &GalleryManager::onGetProjetFinished);
}

void GalleryManager::onGetProjetFinished(QNetworkReply* reply)
{
    m_timeoutTimer->stop();
    if (checkReplyError(reply))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(BoundedReply::bodyOf(reply));
    if (document.isArray()) {
        for (const QJsonValue& element : document.array()) {
            // Expects elements of the form {"projet":{"id":"12"}}. A missing or differently typed
            // level turns into an empty object, so an odd element doesn't break the loop.
            const QJsonValue id = element.toObject().value(QStringLiteral("projet")).toObject().value(QStringLiteral("id"));
            const QString text = id.isString() ? id.toString() : QString();
            if (!m_galleryProjectIds.contains(text))
                m_galleryProjectIds << text;
        }
    }
    removeRequest(reply);
}

// ---------------------------------------------------------------------------------------------
// Publication

QStringList GalleryManager::currentScreenshots() const { return m_source ? m_source->screenshots() : QStringList(); }

void GalleryManager::sendImages()
{
    QNetworkRequest request(QUrl(address(QStringLiteral("api.php"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!m_source || !m_source->hasCurrentProject())
        return;
    // Six significant digits: 123.4567 is sent as "123.457".
    const QString surface = QString::number(m_source->currentAreaSize(), 'g', 6);
    const int rooms = m_source->currentRoomCount();
    if (currentScreenshots().isEmpty())
        return;
    m_galleryProjectId = m_source->currentProjectGalleryId();
    // An id stored in the project counts only if this user's list has it. With "57" stored and a
    // list of "12" and "40", "-1" is sent, and onPostProjetFinished takes over the id from the
    // answer.
    if (m_galleryProjectId.isEmpty() || !m_galleryProjectIds.contains(m_galleryProjectId))
        m_galleryProjectId = QStringLiteral("-1");
    const QByteArray body = formItem("command", QStringLiteral("postProjet")) + '&' + formItem("id", m_galleryProjectId)
                            + '&' + formItem("username", m_login) + '&' + formItem("password", m_passwordKey) + '&'
                            + formItem("title", m_source->currentProjectName()) + '&' + formItem("description", QString())
                            + '&' + formItem("nbrpiece", QString::number(rooms)) + '&' + formItem("surface", surface)
                            + '&' + formItem("tags", QString()) + '&' + formItem("public", QStringLiteral("1"));
    LOG_INFO("STARTING TIMER");
    m_timeoutTimer->start();
    track(BoundedReply::send(*m_networkAccessManager, request, "POST", body, BoundedReply::kAnswerBytes),
          &GalleryManager::onPostProjetFinished);
}

void GalleryManager::onPostProjetFinished(QNetworkReply* reply)
{
    m_timeoutTimer->stop();
    if (checkReplyError(reply))
        return;
    // Must be set before requestImageIds() starts the next step, as sendFiles puts this id into
    // the uploads. It's also stored in the project, so a later publication sends it again if the
    // list contains it.
    m_galleryProjectId = readAnswer(reply, QStringLiteral("postProjet"));
    if (!m_galleryProjectId.isEmpty()) {
        LOG_INFO("Received project Id : %s", m_galleryProjectId.toUtf8().constData());
        if (m_source && m_source->hasCurrentProject())
            m_source->setCurrentProjectGalleryId(m_galleryProjectId);
        if (!m_galleryProjectIds.contains(m_galleryProjectId))
            m_galleryProjectIds << m_galleryProjectId;
        requestImageIds();
    }
    removeRequest(reply);
}

// The requests are all alike and name no screenshot, so it doesn't matter which answer comes
// first: ids are matched to screenshots by order of arrival. Three screenshots make three
// requests.
void GalleryManager::requestImageIds()
{
    m_imageIds.clear();
    const QStringList shots = currentScreenshots();
    for (int i = 0; i < shots.size(); ++i)
        sendCommand(QStringLiteral("getIdImage"), &GalleryManager::onGetIdImageFinished);
}

void GalleryManager::onGetIdImageFinished(QNetworkReply* reply)
{
    m_timeoutTimer->stop();
    if (checkReplyError(reply))
        return;
    const QByteArray body = BoundedReply::bodyOf(reply);
    if (body.isEmpty()) {
        removeRequest(reply);
        return;
    }
    // This answer is plain text, not JSON, and ends at the first zero byte if it has one: the
    // bytes "ab", zero, "xy" give "ab".
    const int zero = body.indexOf('\0');
    const QString id = QString::fromUtf8(zero < 0 ? body : body.left(zero));
    LOG_INFO("Received guid: %s", id.toUtf8().constData());
    m_imageIds << id;
    // With three screenshots, the first two answers only add their ids and the third starts the
    // uploads.
    if (m_imageIds.size() == currentScreenshots().size())
        sendFiles();
    removeRequest(reply);
    restartTimerIfPending();
}

void GalleryManager::sendFiles()
{
    const QStringList shots = currentScreenshots();
    // Guarantees that m_imageIds[i] exists for each screenshot in the loop below.
    if (m_imageIds.size() < shots.size()) {
        LOG_INFO("Waiting for more guids");
        return;
    }
    LOG_INFO("Received all guids needed, sending files");
    m_sentFiles = 0;
    for (int i = 0; i < shots.size(); ++i) {
        const QString& path = shots[i];
        auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        body->append(textPart("id", m_galleryProjectId.toUtf8()));
        body->append(textPart("username", m_login.toUtf8()));
        body->append(textPart("password", m_passwordKey.toUtf8()));
        body->append(textPart("guid", m_imageIds[i].toUtf8()));
        auto* file = new QFile(path, body);
        file->open(QIODevice::ReadOnly);
        LOG_INFO("Opening file to send %s", path.toUtf8().constData());
        // A second QFile on the same path, because the two parts are read one after the other and
        // each needs its own read position.
        auto* thumbnail = new QFile(path, body);
        thumbnail->open(QIODevice::ReadOnly);
        body->append(imagePart("fichier", "filename.jpg", file));
        body->append(imagePart("thumbnail", "thumbnail.jpg", thumbnail));
        m_timeoutTimer->start();
        const QNetworkRequest request(QUrl(address(QStringLiteral("postFile.php"))));
        QNetworkReply* reply = BoundedReply::send(*m_networkAccessManager, request, "POST", body, BoundedReply::kAnswerBytes);
        // Possible only now that the reply exists. Deleting the reply then frees the body and both
        // files, and not before the upload is done with them.
        body->setParent(reply);
        track(reply, &GalleryManager::onPostFileFinished, path, file, thumbnail);
    }
}

void GalleryManager::onPostFileFinished(QNetworkReply* reply)
{
    m_timeoutTimer->stop();
    if (checkReplyError(reply))
        return;
    LOG_INFO("postFile answer : %s", BoundedReply::bodyOf(reply).constData());
    removeRequest(reply);
    restartTimerIfPending();
    onFileSent();
}

// Counts answered uploads against the ids collected for this publication: with three ids, the
// third call emits the signal. A failed upload isn't counted, as its handler returns after
// checkReplyError.
void GalleryManager::onFileSent()
{
    ++m_sentFiles;
    if (m_sentFiles == m_imageIds.size()) {
        LOG_INFO("All files sent - emitting signal");
        emit imagesSent(true);
    }
}

} // namespace utilities
