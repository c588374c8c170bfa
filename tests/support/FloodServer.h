#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace dmvtest {

// A web server on 127.0.0.1 that answers every request with a body without end, on a thread of
// its own, as fast as the connection takes it: the client's event loop neither paces nor
// stops it. It counts what it handed to the system.
class FloodServer {
public:
    enum class EBody {
        Announced, // "Content-Length" of two gigabytes
        Chunked    // chunks that never end
    };

    explicit FloodServer(EBody body);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    bool listening() const { return m_listener >= 0; }
    // "http://127.0.0.1:<port>/" + path.
    QString url(const QString& path) const;
    long long sentBytes() const { return m_sent.load(); }
    int connections() const { return m_connections.load(); }

private:
    void serve();
    void flood(int connection);

    const EBody m_body;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<long long> m_sent{0};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

} // namespace dmvtest
