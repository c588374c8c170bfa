/*
 * Talks to the cloud storage's HTTP API through one blocking call, send, which posts a request and
 * spins a local event loop until the reply finishes. The listing, download and upload calls build
 * their requests with apiRequest, which adds the token, and judge the result by Reply::ok. Small
 * arguments travel as JSON, in the body for listings and in a header for file transfers, whose
 * body is the file's content. An answer is gathered in memory or, given a sink, written there as
 * it arrives.
 */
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
#include "Utilities/DownloadManager.h"
#include "Utilities/ServiceSettings.h"

namespace utilities {

namespace {

// Without a mode the key is left out altogether. The result may hold raw UTF-8, which suits a
// body; for a header apiRequest passes it through headerJson.
QByteArray pathArgument(const QString& path, const char* mode = nullptr)
{
    QJsonObject argument{{QStringLiteral("path"), path}};
    if (mode)
        argument.insert(QStringLiteral("mode"), QLatin1String(mode));
    return QJsonDocument(argument).toJson(QJsonDocument::Compact);
}

// Status 0 means no HTTP answer came, so the transport's error text is all there is. Otherwise the
// status and the first 300 bytes of the body are given, since the service may explain a refusal
// there.
std::string describe(const CloudClient::Reply& reply)
{
    if (reply.error != QNetworkReply::NoError && reply.status == 0)
        return reply.errorText.toStdString();
    const std::string text
        = reply.error != QNetworkReply::NoError ? reply.errorText.toStdString() + ", " : "";
    return text + "status " + std::to_string(reply.status) + " "
        + QString::fromUtf8(reply.body.left(300)).toStdString();
}

} // namespace

CloudClient::CloudClient(const QString& accessToken, const ServiceSettings& settings)
    : m_network(new QNetworkAccessManager()),
      m_accessToken(accessToken),
      m_apiHost(settings.cloudApiHost),
      m_contentHost(settings.cloudContentHost)
{
}

// Defined here because the unique_ptr needs the complete QNetworkAccessManager to delete it, and
// the header only declares that class.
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

// The lambdas below refer to this call's locals, so the function must not return before the reply
// has finished. A bodyDevice must stay open and alive until then, because Qt reads it during the
// transfer.
CloudClient::Reply CloudClient::send(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                                     QIODevice* bodyDevice, QIODevice* sink, qint64 maxBytes, const Progress& progress)
{
    request.setTransferTimeout(kTransferTimeoutMs);
    // Unread data stops the network thread: an answer without end waits in the system's
    // buffers, not in ours, until the cap ends it.
    QNetworkReply* reply = DownloadManager::limitReadAhead(network, [&]() {
        return bodyDevice ? network.post(request, bodyDevice) : network.post(request, body);
    });
    QEventLoop loop;
    Reply out;
    bool sinkFailed = false;
    bool tooLarge = false;
    qint64 received = 0;
    // Bytes past the cap are never kept: the transfer stops as soon as it announces or brings them.
    const auto take = [&](const QByteArray& chunk) {
        // Counted before the test, so exactly maxBytes still passes: with a cap of 100, chunks of
        // 60 and 40 are kept, but of 60 and 41 the second is dropped whole. The first 60 are in
        // the sink by then, so discarding them is up to the caller.
        received += chunk.size();
        if (maxBytes >= 0 && received > maxBytes) {
            tooLarge = true;
            return;
        }
        // After one short write the sink gets nothing more, so it never holds later data behind a
        // gap; the failure is reported once the transfer ends.
        if (sink && !sinkFailed && sink->write(chunk) != chunk.size())
            sinkFailed = true;
        if (!sink)
            out.body += chunk;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&]() {
        // An answer without a Content-Length gives an invalid value here, and the count in take
        // alone enforces the cap.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (maxBytes >= 0 && length.isValid() && length.toLongLong() > maxBytes) {
            // Set before abort(), which emits finished itself, so that what runs from then on
            // already sees the flag.
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        if (tooLarge)
            return;
        take(reply->readAll());
        if (tooLarge)
            reply->abort();
    });
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [&](qint64 done, qint64 total) { progress(done, total); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished won't emit finished again, and the loop would then wait
    // forever. User input is held back meanwhile, so a click can't start another action inside
    // this call.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    out.error = reply->error();
    out.errorText = reply->errorString();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Bytes may still be buffered after the last readyRead. They count towards the cap too, so
    // tooLarge is tested again below instead of in an else.
    if (!tooLarge)
        take(reply->readAll());
    if (tooLarge) {
        // Replaces the cancellation error left by abort(), or no error at all when the last bytes
        // broke the cap. The status may still be 200, so it is this error that makes ok() false.
        out.error = QNetworkReply::UnknownContentError;
        out.errorText = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
        out.body.clear();
    } else if (sinkFailed && out.error == QNetworkReply::NoError) {
        out.error = QNetworkReply::UnknownContentError;
        out.errorText = QStringLiteral("the local file could not be written");
    }
    reply->deleteLater();
    return out;
}

// The first request names the folder; each further one goes to the "continue" route with only the
// cursor of the page before. If the third page fails, the entries of the first two are returned.
QList<CloudClient::Entry> CloudClient::listFolder(const QString& path)
{
    QList<Entry> entries;
    QByteArray body = pathArgument(path);
    QString route = QStringLiteral("2/files/list_folder");
    for (int page = 0; page < kMaxListPages; ++page) {
        QNetworkRequest request = apiRequest(m_apiHost, route, QByteArray());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const Reply reply = send(*m_network, request, body);
        const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
        if (!reply.ok() || !answer.isObject()) {
            LOG_WARNING("Cloud folder listing failed: %s", describe(reply).c_str());
            return entries;
        }
        const QJsonObject object = answer.object();
        for (const QJsonValue& value : object.value(QStringLiteral("entries")).toArray()) {
            const QJsonObject item = value.toObject();
            Entry entry;
            entry.name = item.value(QStringLiteral("name")).toString();
            entry.folder = item.value(QStringLiteral(".tag")).toString() == QLatin1String("folder");
            // JSON numbers are read as doubles, exact for sizes up to 2^53 bytes. An entry without
            // a size, or with one that isn't a number, keeps -1.
            if (item.contains(QStringLiteral("size")))
                entry.size = static_cast<qint64>(item.value(QStringLiteral("size")).toDouble(-1));
            if (!entry.name.isEmpty())
                entries << entry;
        }
        const QString cursor = object.value(QStringLiteral("cursor")).toString();
        // Without a cursor there is nothing to continue from, so the listing ends even if has_more
        // is set.
        if (!object.value(QStringLiteral("has_more")).toBool() || cursor.isEmpty())
            return entries;
        route = QStringLiteral("2/files/list_folder/continue");
        body = QJsonDocument(QJsonObject{{QStringLiteral("cursor"), cursor}}).toJson(QJsonDocument::Compact);
    }
    LOG_WARNING("Cloud folder listing stopped after %d pages", kMaxListPages);
    return entries;
}

QStringList CloudClient::lsFolder(const QString& path)
{
    QStringList names;
    for (const Entry& entry : listFolder(path))
        names << entry.name;
    return names;
}

bool CloudClient::downloadFile(const QString& remotePath, const QString& localPath, qint64 maxBytes,
                               const Progress& progress)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit(), so
    // a failure on the way leaves an existing file untouched.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_WARNING("Cloud download: can't open %s", localPath.toUtf8().constData());
        return false;
    }
    QNetworkRequest request = apiRequest(m_contentHost, QStringLiteral("2/files/download"), pathArgument(remotePath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    const Reply reply = send(*m_network, request, QByteArray(), nullptr, &file, maxBytes, progress);
    if (!reply.ok()) {
        // The sink receives the body whatever the status, so the temporary file may hold an error
        // message or a cut-off download.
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
    // The file is a local that outlives the call, as send needs of its device.
    const Reply reply = send(*m_network, request, QByteArray(), &file);
    if (!reply.ok()) {
        LOG_WARNING("Cloud upload of %s failed: %s", remotePath.toUtf8().constData(), describe(reply).c_str());
        return false;
    }
    return true;
}

} // namespace utilities
