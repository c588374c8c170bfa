#pragma once

#include <QSslConfiguration>
#include <QString>

#include <atomic>
#include <memory>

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
        RedirectChunked // a redirect to another path of the same server, its chunks never ending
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
    std::string head() const;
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

} // namespace dmvtest
