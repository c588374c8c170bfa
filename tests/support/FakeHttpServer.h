#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <vector>

namespace dmvtest {

// A stand-in web service on 127.0.0.1 (or another loopback address): every request is recorded
// whole and answered by the handler (by default 404). An answer may also drop the connection or
// never come.
class FakeHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        QByteArray query() const { return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1); }
    };
    struct Response {
        int status = 200;
        QByteArray body;
        bool drop = false;  // close the connection without answering
        bool never = false; // keep the connection open, answer nothing
        // Further header lines ("Location: ..."), each without its line end.
        QList<QByteArray> headers = {};
        // The length announced when it is not the body's (a body cut short).
        int announcedLength = -1;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit FakeHttpServer(const QHostAddress& address = QHostAddress::LocalHost);
    ~FakeHttpServer() override;

    // Serves HTTPS from now on with this certificate and key; false when they cannot be read.
    bool enableTls(const QString& certificatePemPath, const QString& keyPemPath);
    // "http://<address>:<port>/" + path ("https://" once TLS is on).
    QString url(const QString& path = QString()) const;
    bool listening() const { return m_server.isListening(); }
    // No more connections: a client then finds nobody at the port.
    void stop() { m_server.close(); }

    Handler handler;
    std::vector<Request> requests;
    // The requests whose path ends with the text.
    std::vector<Request> to(const QByteArray& pathEnd) const;

    // Connections whose TLS handshake failed (the client refused the certificate).
    int tlsFailures = 0;
    // Connections accepted.
    int connections = 0;

private:
    // Hands out TLS sockets once a configuration is set.
    class Listener : public QTcpServer {
    public:
        QSslConfiguration tls;
        bool useTls = false;
        std::function<void()> onHandshakeFailure;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    void accept();

    Listener m_server;
};

// The value of one part of a multipart/form-data body, found by the name in its disposition.
QByteArray multipartValue(const QByteArray& body, const QByteArray& name);

} // namespace dmvtest
