/*
 * Runs a small HTTP server on the test's own event loop, so requests are served only while that
 * loop runs. The listener queues plain or TLS sockets, and accept() gives each one a buffer and a
 * reader that gathers bytes until a whole request is there. The request is recorded, passed to the
 * replaceable handler, and the returned Response decides between a reply, an abort and silence.
 * Each connection carries one reply and is then closed.
 */
#include "support/FakeHttpServer.h"

#include "support/TestCertificates.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

namespace dmvtest {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    default:
        // Covers the remaining codes, such as the 503 of the content server's limit.
        return "Error";
    }
}

} // namespace

FakeHttpServer::FakeHttpServer(const QHostAddress& address)
{
    handler = [](const Request&) { return Response{404, "no such route"}; };
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system choose a free port, which url() reads back; several servers can run
    // side by side.
    m_server.listen(address, 0);
}

FakeHttpServer::~FakeHttpServer() = default;

void FakeHttpServer::Listener::incomingConnection(qintptr descriptor)
{
    if (!useTls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // Does the base class's work with a TLS socket: take the descriptor, then queue the socket for
    // nextPendingConnection().
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(tls);
    // A client that refuses the certificate leaves before the handshake ends.
    QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, socket]() {
        if (!socket->isEncrypted() && onHandshakeFailure)
            onHandshakeFailure();
    });
    socket->startServerEncryption();
    // Queued before the handshake has finished, so connections also counts clients that then
    // refuse the certificate.
    addPendingConnection(socket);
}

bool FakeHttpServer::enableTls(const QString& certificatePemPath, const QString& keyPemPath)
{
    QSslConfiguration tls;
    // On failure the listener is left unchanged and goes on serving plain HTTP.
    if (!serverTls(certificatePemPath, keyPemPath, tls))
        return false;
    m_server.tls = tls;
    m_server.useTls = true;
    m_server.onHandshakeFailure = [this]() { ++tlsFailures; };
    return true;
}

QString FakeHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://%2:%3/")
               .arg(m_server.useTls ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(m_server.serverAddress().toString())
               .arg(m_server.serverPort())
           + path;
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
        ++connections;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared with the lambda below, so the bytes of a request that arrives in pieces survive
        // between readyRead signals.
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
                // value() gives an empty array for a missing part, so a malformed first line still
                // yields a request, with an empty method or target.
                request.method = first.value(0);
                request.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    // Names are stored in lower case, so the "content-length" lookup works however
                    // the client spells it.
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                const int length = request.headers.value("content-length", "0").toInt();
                // The 4 is the blank line's "\r\n\r\n". With end at 50 and a length of 10, 64
                // bytes are needed; until then the buffer stays whole and the headers are parsed
                // again on the next read.
                if (buffer->size() < end + 4 + length)
                    return;
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                // Recorded before the handler runs, so requests that are dropped or left
                // unanswered appear too.
                requests.push_back(request);
                const Response response = handler(request);
                // The socket stays open with nothing written, so the client waits until it gives
                // up.
                if (response.never)
                    return;
                if (response.drop) {
                    socket->abort();
                    return;
                }
                QByteArray extra;
                for (const QByteArray& line : response.headers)
                    extra += line + "\r\n";
                // An announced length of 0 or more replaces the real one, which lets a handler
                // promise more bytes than it sends.
                const int announced = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
                socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                              + "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n" + extra
                              + "Connection: close\r\n\r\n" + response.body);
                // Closes after the pending bytes are written, unlike abort() above, which discards
                // them.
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
    // The value runs from the part's blank line to the next "\r\n--", or to the end of the body
    // when none follows. In name="a"\r\n\r\n12\r\n--b, start is 8 and end is 14, so 14 - 8 - 4 = 2
    // bytes are taken: "12".
    const int end = body.indexOf("\r\n--", start + 4);
    return body.mid(start + 4, end < 0 ? -1 : end - start - 4);
}

} // namespace dmvtest
