#include "support/FakeHttpServer.h"

#include <QTcpSocket>

#include <memory>

namespace dmvtest {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    default:
        return "Error";
    }
}

} // namespace

FakeHttpServer::FakeHttpServer()
{
    handler = [](const Request&) { return Response{404, "no such route"}; };
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer() = default;

QString FakeHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()) + path;
}

std::vector<FakeHttpServer::Request> FakeHttpServer::to(const QByteArray& pathEnd) const
{
    std::vector<Request> out;
    for (const Request& r : requests)
        if (r.path().endsWith(pathEnd))
            out.push_back(r);
    return out;
}

void FakeHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            for (;;) {
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                Request request;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                const int length = request.headers.value("content-length", "0").toInt();
                if (buffer->size() < end + 4 + length)
                    return;
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                requests.push_back(request);
                const Response response = handler(request);
                if (response.never)
                    return;
                if (response.drop) {
                    socket->abort();
                    return;
                }
                socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                              + "\r\nContent-Length: " + QByteArray::number(response.body.size())
                              + "\r\nConnection: close\r\n\r\n" + response.body);
                socket->disconnectFromHost();
                return;
            }
        });
    }
}

QByteArray multipartValue(const QByteArray& body, const QByteArray& name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const int at = body.indexOf(marker);
    if (at < 0)
        return QByteArray();
    const int start = body.indexOf("\r\n\r\n", at);
    if (start < 0)
        return QByteArray();
    const int end = body.indexOf("\r\n--", start + 4);
    return body.mid(start + 4, end < 0 ? -1 : end - start - 4);
}

} // namespace dmvtest
