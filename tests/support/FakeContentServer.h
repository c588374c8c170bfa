#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <string>
#include <vector>

#include "support/FakeHttpServer.h"

namespace dmvtest {

// The content server of the print data, on 127.0.0.1 at a port of its own: it serves files
// under "/FabzatDatas/<version>/Database/", lists them with their SHA-1 in "fileList.csv" and
// guards the list with "fileListHash.csv" once published, keeps an access log, and misbehaves
// on the paths it is told to. It answers at most kMaxRequests requests, then 503.
class FakeContentServer {
public:
    static constexpr int kMaxRequests = 300;

    enum class EFault {
        None,
        NotFound,
        Garbage,      // 200 with bytes that are no such file
        Empty,        // 200 with no body
        Truncated,    // announces the whole file, sends half, closes
        RedirectLoop, // redirects to itself
        Never,        // answers nothing
        Huge          // 10 MB of text
    };

    struct Entry {
        QByteArray path;
        int status = 0;
    };

    FakeContentServer();

    // Scheme and host, as the program's setting holds it.
    QString baseAddress() const;
    // The server's path of a file of a version's data.
    static QByteArray pathOf(const QString& version, const QString& relative);

    void put(const QString& version, const QString& relative, const QByteArray& bytes);
    void remove(const QString& version, const QString& relative);
    // Writes the version's "fileList.csv" from its files and "fileListHash.csv" from that.
    void publish(const QString& version);
    // The catalogue's own model of a type and its materials as the type's printable model.
    bool putCatalogueModel(const QString& version, const std::string& typeName);
    // A texture of the resources under a print texture name (".jpg" or ".png").
    bool putResourceTexture(const QString& version, const std::string& resourceTexture, const QString& printName);

    // Misbehaves on every request whose path ends with the text.
    void setFault(const QByteArray& pathEnd, EFault fault);
    void clearFaults() { m_faults.clear(); }
    void stop() { m_http.stop(); }
    // Serves HTTPS from now on (the base address says so); false when the certificate or key
    // cannot be read.
    bool enableTls(const QString& certificatePemPath, const QString& keyPemPath)
    {
        return m_http.enableTls(certificatePemPath, keyPemPath);
    }
    // Connections whose TLS handshake the client broke off.
    int tlsFailures() const { return m_http.tlsFailures; }

    // The requests in order, and those whose path ends with the text.
    const std::vector<Entry>& log() const { return m_log; }
    int countOf(const QByteArray& pathEnd) const;
    std::vector<QByteArray> paths() const;
    void clearLog() { m_log.clear(); }

    static QByteArray sha1(const QByteArray& bytes);

private:
    FakeHttpServer::Response answer(const FakeHttpServer::Request& request);

    FakeHttpServer m_http;
    QMap<QByteArray, QByteArray> m_files;
    QMap<QByteArray, EFault> m_faults;
    std::vector<Entry> m_log;
};

} // namespace dmvtest
