#include "Utilities/CloudClient.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>

#include "Platform/Logger.h"
#include "Utilities/ServiceSettings.h"

namespace utilities {

namespace {

QByteArray pathArgument(const QString& path, const char* mode = nullptr)
{
    QJsonObject argument{{QStringLiteral("path"), path}};
    if (mode)
        argument.insert(QStringLiteral("mode"), QLatin1String(mode));
    return QJsonDocument(argument).toJson(QJsonDocument::Compact);
}

std::string describe(const CloudClient::Reply& reply)
{
    if (reply.error != QNetworkReply::NoError && reply.status == 0)
        return reply.errorText.toStdString();
    return "status " + std::to_string(reply.status) + " " + QString::fromUtf8(reply.body.left(300)).toStdString();
}

} // namespace

CloudClient::CloudClient(const QString& accessToken, const ServiceSettings& settings)
    : m_network(new QNetworkAccessManager()),
      m_accessToken(accessToken),
      m_apiHost(settings.cloudApiHost),
      m_contentHost(settings.cloudContentHost)
{
}

CloudClient::~CloudClient() = default;

QUrl CloudClient::routeUrl(const QString& host, const QString& route)
{
    if (host.isEmpty())
        return QUrl(route);
    return QUrl(host.endsWith('/') ? host + route : host + '/' + route);
}

QByteArray CloudClient::headerJson(const QByteArray& compactJson)
{
    const QString text = QString::fromUtf8(compactJson);
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            out += static_cast<char>(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out;
}

QNetworkRequest CloudClient::apiRequest(const QString& host, const QString& route, const QByteArray& argument) const
{
    QNetworkRequest request(routeUrl(host, route));
    request.setRawHeader("Authorization", "Bearer " + m_accessToken.toUtf8());
    if (!argument.isEmpty())
        request.setRawHeader("Dropbox-API-Arg", headerJson(argument));
    return request;
}

CloudClient::Reply CloudClient::send(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                                     QIODevice* bodyDevice, QIODevice* sink)
{
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = bodyDevice ? network.post(request, bodyDevice) : network.post(request, body);
    QEventLoop loop;
    Reply out;
    bool sinkFailed = false;
    if (sink)
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
            const QByteArray chunk = reply->readAll();
            if (!sinkFailed && sink->write(chunk) != chunk.size())
                sinkFailed = true;
        });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    out.error = reply->error();
    out.errorText = reply->errorString();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray rest = reply->readAll();
    if (sink) {
        if (!sinkFailed && sink->write(rest) != rest.size())
            sinkFailed = true;
        if (sinkFailed && out.error == QNetworkReply::NoError) {
            out.error = QNetworkReply::UnknownContentError;
            out.errorText = QStringLiteral("the local file could not be written");
        }
    } else {
        out.body = rest;
    }
    reply->deleteLater();
    return out;
}

QStringList CloudClient::lsFolder(const QString& path)
{
    QStringList names;
    QByteArray body = pathArgument(path);
    QString route = QStringLiteral("2/files/list_folder");
    for (int page = 0; page < kMaxListPages; ++page) {
        QNetworkRequest request = apiRequest(m_apiHost, route, QByteArray());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const Reply reply = send(*m_network, request, body);
        const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
        if (!reply.ok() || !answer.isObject()) {
            LOG_WARNING("Cloud folder listing failed: %s", describe(reply).c_str());
            return names;
        }
        const QJsonObject object = answer.object();
        for (const QJsonValue& entry : object.value(QStringLiteral("entries")).toArray()) {
            const QString name = entry.toObject().value(QStringLiteral("name")).toString();
            if (!name.isEmpty())
                names << name;
        }
        const QString cursor = object.value(QStringLiteral("cursor")).toString();
        if (!object.value(QStringLiteral("has_more")).toBool() || cursor.isEmpty())
            return names;
        route = QStringLiteral("2/files/list_folder/continue");
        body = QJsonDocument(QJsonObject{{QStringLiteral("cursor"), cursor}}).toJson(QJsonDocument::Compact);
    }
    LOG_WARNING("Cloud folder listing stopped after %d pages", kMaxListPages);
    return names;
}

bool CloudClient::downloadFile(const QString& remotePath, const QString& localPath)
{
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_WARNING("Cloud download: can't open %s", localPath.toUtf8().constData());
        return false;
    }
    QNetworkRequest request = apiRequest(m_contentHost, QStringLiteral("2/files/download"), pathArgument(remotePath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    const Reply reply = send(*m_network, request, QByteArray(), nullptr, &file);
    if (!reply.ok()) {
        file.cancelWriting();
        LOG_WARNING("Cloud download of %s failed: %s", remotePath.toUtf8().constData(), describe(reply).c_str());
        return false;
    }
    if (!file.commit()) {
        LOG_WARNING("Cloud download: can't write %s", localPath.toUtf8().constData());
        return false;
    }
    return true;
}

bool CloudClient::uploadFile(const QString& localPath, const QString& remotePath, bool overwrite)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_WARNING("Cloud upload: can't open %s", localPath.toUtf8().constData());
        return false;
    }
    QNetworkRequest request = apiRequest(m_contentHost, QStringLiteral("2/files/upload"),
                                         pathArgument(remotePath, overwrite ? "overwrite" : "add"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, file.size());
    const Reply reply = send(*m_network, request, QByteArray(), &file);
    if (!reply.ok()) {
        LOG_WARNING("Cloud upload of %s failed: %s", remotePath.toUtf8().constData(), describe(reply).c_str());
        return false;
    }
    return true;
}

} // namespace utilities
