/*
 * Answers requests for versioned print data from an in-memory map of full server path to bytes.
 * put, remove and publish change that map, while setFault keeps a second map of path endings that
 * answer() consults before it serves a file. FakeHttpServer does the socket work and calls
 * answer() for each parsed request, and each answer adds an entry to the log. A test puts its
 * files first and publishes afterwards, since the lists describe the files present at that moment.
 */
#include "support/FakeContentServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>

#include "support/TestSupport.h"

namespace dmvtest {

FakeContentServer::FakeContentServer()
{
    m_http.handler = [this](const FakeHttpServer::Request& request) { return answer(request); };
}

QString FakeContentServer::baseAddress() const
{
    QString url = m_http.url();
    // Drops the final slash, because the paths made by pathOf() begin with one.
    url.chop(1);
    return url;
}

QByteArray FakeContentServer::pathOf(const QString& version, const QString& relative)
{
    return ("/FabzatDatas/" + version + "/Database/" + relative).toUtf8();
}

QByteArray FakeContentServer::sha1(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

void FakeContentServer::put(const QString& version, const QString& relative, const QByteArray& bytes)
{
    m_files.insert(pathOf(version, relative), bytes);
}

void FakeContentServer::remove(const QString& version, const QString& relative) { m_files.remove(pathOf(version, relative)); }

void FakeContentServer::publish(const QString& version)
{
    // A snapshot: files put, changed or removed later leave the lists as they are until the next
    // publish, which lets a test serve a file that disagrees with its listed hash.
    const QByteArray prefix = pathOf(version, QString());
    QByteArray list;
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        const QByteArray relative = it.key().mid(prefix.size());
        // The two lists are left out of the list, so publishing again without changes gives the
        // same bytes.
        if (!it.key().startsWith(prefix) || relative == "fileList.csv" || relative == "fileListHash.csv")
            continue;
        list += relative + ";" + sha1(it.value()) + "\n";
    }
    put(version, QStringLiteral("fileList.csv"), list);
    // Hashes the exact bytes of the list, its last newline included.
    put(version, QStringLiteral("fileListHash.csv"), sha1(list) + "\n");
}

bool FakeContentServer::putCatalogueModel(const QString& version, const std::string& typeName)
{
    const QString base = QString::fromStdString(sourcePath("Resources/Database/Models/" + typeName));
    QFile model(base + ".mod");
    if (!model.open(QIODevice::ReadOnly))
        return false;
    put(version, "PrintableModels/" + QString::fromStdString(typeName) + ".mod", model.readAll());
    // The materials are optional: a model without a ".matl" still counts as put.
    QFile materials(base + ".matl");
    if (materials.open(QIODevice::ReadOnly))
        put(version, "PrintableModels/" + QString::fromStdString(typeName) + ".matl", materials.readAll());
    return true;
}

bool FakeContentServer::putResourceTexture(const QString& version, const std::string& resourceTexture,
                                           const QString& printName)
{
    QImage image(QString::fromStdString(sourcePath("Resources/" + resourceTexture)));
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The name's ending picks the format, and whatever does not end in ".png" is encoded as JPEG.
    // The image is encoded anew, so the served bytes differ from the resource file's.
    if (!image.save(&buffer, printName.endsWith(".png") ? "PNG" : "JPEG", 95))
        return false;
    put(version, "PrintableTextures/" + printName, bytes);
    return true;
}

void FakeContentServer::setFault(const QByteArray& pathEnd, EFault fault) { m_faults.insert(pathEnd, fault); }

int FakeContentServer::countOf(const QByteArray& pathEnd) const
{
    int count = 0;
    for (const Entry& entry : m_log)
        count += entry.path.endsWith(pathEnd) ? 1 : 0;
    return count;
}

std::vector<QByteArray> FakeContentServer::paths() const
{
    std::vector<QByteArray> out;
    for (const Entry& entry : m_log)
        out.push_back(entry.path);
    return out;
}

FakeHttpServer::Response FakeContentServer::answer(const FakeHttpServer::Request& request)
{
    const QByteArray path = request.path();
    FakeHttpServer::Response response;
    // The limit counts log entries, refused ones included, so clearLog() also renews the
    // allowance. With 300 entries logged, the next request gets 503.
    if (static_cast<int>(m_log.size()) >= kMaxRequests) {
        response.status = 503;
        m_log.push_back({path, response.status});
        return response;
    }
    EFault fault = EFault::None;
    // There is no break, so when several endings match, the last in the map's byte order wins,
    // whatever order they were set in. For "fileList.csv", a fault on "fileList.csv" beats one on
    // ".csv", as 'f' sorts after '.'.
    for (auto it = m_faults.constBegin(); it != m_faults.constEnd(); ++it)
        if (path.endsWith(it.key()))
            fault = it.value();
    const auto file = m_files.constFind(path);
    switch (fault) {
    case EFault::NotFound:
        response.status = 404;
        break;
    case EFault::Garbage:
        // Sent whether or not the path has a file, as are the empty and the huge body.
        response.body = QByteArray("<html>\x01\x02 no such thing \xff\xfe</html>\n");
        break;
    case EFault::Empty:
        break;
    case EFault::Truncated:
        if (file != m_files.constEnd()) {
            // A file of 101 bytes sends 50 and announces 101, so the client sees the connection
            // close before the body is complete.
            response.body = file.value().left(file.value().size() / 2);
            response.announcedLength = file.value().size();
            response.drop = false;
        } else {
            response.status = 404;
        }
        break;
    case EFault::RedirectLoop:
        response.status = 302;
        response.headers << "Location: " + request.target;
        break;
    case EFault::Never:
        response.never = true;
        break;
    case EFault::Huge:
        response.body = QByteArray(10 * 1024 * 1024, 'f');
        break;
    case EFault::None:
        if (file != m_files.constEnd())
            response.body = file.value();
        else
            response.status = 404;
        break;
    }
    // Status 0 marks a request that got no answer.
    m_log.push_back({path, response.never ? 0 : response.status});
    return response;
}

} // namespace dmvtest
