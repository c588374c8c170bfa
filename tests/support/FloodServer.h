#pragma once

#include <QSslConfiguration>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QThread;

namespace dmvtest {

// A web server on 127.0.0.1 that answers every request with a body without end, on a thread of
// its own, as fast as the connection takes it: the client's event loop neither paces nor
// stops it. It counts what it handed to the system.
class FloodServer {
public:
    enum class EBody {
        Announced,      // "Content-Length" of two gigabytes
        Chunked,        // chunks that never end
        RedirectChunked, // a redirect to another path of the same server, its chunks never ending
        Redirected       // a redirect without a body to another path, whose chunks never end
    };

    explicit FloodServer(EBody body);
    // Over HTTPS with this certificate and key (PEM); not listening when they cannot be read.
    FloodServer(EBody body, const QString& certificatePemPath, const QString& keyPemPath);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    bool listening() const { return m_listener >= 0; }
    // "http://127.0.0.1:<port>/" + path ("https://" over TLS).
    QString url(const QString& path) const;
    long long sentBytes() const { return m_sent.load(); }
    int connections() const { return m_connections.load(); }

private:
    void listen();
    void serve();
    void flood(int connection);
    void floodTls(int connection);
    // The answer's head for a request of the path, and whether a body without end follows it.
    std::string head(const std::string& path) const;
    bool floods(const std::string& path) const { return m_body != EBody::Redirected || path == "/moved"; }
    // The path of the request line.
    static std::string pathOf(const std::string& request);
    std::string block() const;

    const EBody m_body;
    bool m_useTls = false;
    QSslConfiguration m_tls;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<long long> m_sent{0};
    std::atomic<int> m_connections{0};
    // A thread of Qt's, so that the TLS socket has the event dispatcher it wants.
    std::unique_ptr<QThread> m_thread;
};

// A flood as a capped client meets it: what the server sends, and whether the program's thread
// is late the moment each request has gone out (the client's requests through a
// LateNetworkManager).
struct FloodCase {
    FloodServer::EBody body;
    bool late;
    const char* name;
};

// What each capped client is tried against.
inline std::vector<FloodCase> clientFloods()
{
    using EBody = FloodServer::EBody;
    return {{EBody::Announced, false, "announced"},      {EBody::Chunked, false, "chunked"},
            {EBody::Announced, true, "announced, late"}, {EBody::Chunked, true, "chunked, late"},
            {EBody::Redirected, true, "redirected, late"}};
}

} // namespace dmvtest
