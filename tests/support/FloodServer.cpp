#include "support/FloodServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace dmvtest {

FloodServer::FloodServer(EBody body) : m_body(body)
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
    m_thread = std::thread([this]() { serve(); });
}

FloodServer::~FloodServer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

QString FloodServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port) + path;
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
        flood(connection);
        ::close(connection);
    }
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
    const std::string head = m_body == EBody::Announced
                                 ? "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\n"
                                 : "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    std::string block(64 * 1024, 'x');
    if (m_body == EBody::Chunked)
        block = "10000\r\n" + block + "\r\n";
    if (::send(connection, head.data(), head.size(), MSG_NOSIGNAL) < 0)
        return;
    // Until the client hangs up.
    while (!m_stopping) {
        pollfd writable{connection, POLLOUT, 0};
        if (::poll(&writable, 1, 50) <= 0)
            continue;
        const ssize_t sent = ::send(connection, block.data(), block.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        m_sent += sent;
    }
}

} // namespace dmvtest
