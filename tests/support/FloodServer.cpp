#include "support/FloodServer.h"

#include "support/TestCertificates.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace dmvtest {

namespace {

// What a TLS socket may hold unsent before more is written.
constexpr qint64 kTlsBacklog = 256 * 1024;
// How long a connection answered in full waits for its client to hang up.
constexpr qint64 kDrainMs = 5000;

} // namespace

FloodServer::FloodServer(EBody body) : m_body(body) { listen(); }

FloodServer::FloodServer(EBody body, const QString& certificatePemPath, const QString& keyPemPath) : m_body(body)
{
    m_useTls = serverTls(certificatePemPath, keyPemPath, m_tls);
    if (m_useTls)
        listen();
}

void FloodServer::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 4) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread.reset(QThread::create([this]() { serve(); }));
    m_thread->start();
}

FloodServer::~FloodServer()
{
    m_stopping = true;
    if (m_thread)
        m_thread->wait();
    if (m_listener >= 0)
        ::close(m_listener);
}

QString FloodServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_useTls ? "https" : "http").arg(m_port) + path;
}

void FloodServer::serve()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        ++m_connections;
        if (m_useTls) {
            floodTls(connection); // the socket closes the connection
            continue;
        }
        flood(connection);
        ::close(connection);
    }
}

std::string FloodServer::pathOf(const std::string& request)
{
    const std::size_t start = request.find(' ');
    const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    return end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
}

std::string FloodServer::head(const std::string& path) const
{
    switch (m_body) {
    case EBody::Announced:
        return "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\n";
    case EBody::Chunked:
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    case EBody::RedirectChunked:
        return "HTTP/1.1 302 Found\r\nLocation: /moved\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    case EBody::Redirected:
        if (path != "/moved")
            return "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    }
    return std::string();
}

std::string FloodServer::block() const
{
    const std::string bytes(64 * 1024, 'x');
    return m_body == EBody::Announced ? bytes : "10000\r\n" + bytes + "\r\n";
}

void FloodServer::flood(int connection)
{
    // The request, up to its blank line.
    std::string request;
    char in[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !m_stopping) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        const ssize_t got = ::recv(connection, in, sizeof in, 0);
        if (got <= 0)
            return;
        request.append(in, static_cast<std::size_t>(got));
    }
    const std::string path = pathOf(request);
    const std::string start = head(path);
    const std::string bytes = block();
    if (::send(connection, start.data(), start.size(), MSG_NOSIGNAL) < 0)
        return;
    if (!floods(path)) {
        // Closed with the rest of the request unread, the connection would be reset and the
        // answer lost: the client hangs up first.
        ::shutdown(connection, SHUT_WR);
        QElapsedTimer clock;
        clock.start();
        while (!m_stopping && clock.elapsed() < kDrainMs) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 50) > 0 && ::recv(connection, in, sizeof in, 0) <= 0)
                return;
        }
        return;
    }
    // Until the client hangs up.
    while (!m_stopping) {
        pollfd writable{connection, POLLOUT, 0};
        if (::poll(&writable, 1, 50) <= 0)
            continue;
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        m_sent += sent;
    }
}

void FloodServer::floodTls(int connection)
{
    QSslSocket socket;
    if (!socket.setSocketDescriptor(connection)) {
        ::close(connection);
        return;
    }
    socket.setSslConfiguration(m_tls);
    socket.startServerEncryption();
    QByteArray request;
    while (!request.contains("\r\n\r\n") && !m_stopping) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            return;
        if (socket.waitForReadyRead(50))
            request += socket.readAll();
    }
    const std::string path = pathOf(request.toStdString());
    const std::string start = head(path);
    const std::string bytes = block();
    socket.write(start.data(), static_cast<qint64>(start.size()));
    if (!floods(path)) {
        // As above: the client hangs up first.
        QElapsedTimer clock;
        clock.start();
        while (!m_stopping && socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < kDrainMs) {
            socket.waitForReadyRead(50);
            socket.readAll();
        }
        socket.abort();
        return;
    }
    while (!m_stopping && socket.state() == QAbstractSocket::ConnectedState) {
        // Counted once the socket has handed the block before it on.
        if (socket.bytesToWrite() + socket.encryptedBytesToWrite() < kTlsBacklog) {
            socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
            m_sent += static_cast<long long>(bytes.size());
        }
        socket.waitForBytesWritten(50);
    }
    socket.abort();
}

} // namespace dmvtest
