#pragma once

#include <QSslConfiguration>
#include <QString>

namespace dmvtest {

// A certificate authority and server certificates for loopback TLS services, made afresh with
// Debian's `openssl` command in the given folder (nothing of it is kept in the repository).
struct TestCertificates {
    QString caFile;         // the authority's certificate, for a client's "CA file"
    QString serverCert;     // issued by it for IP 127.0.0.1
    QString serverKey;
    QString wrongHostCert;  // issued by it for another host name only
    QString wrongHostKey;
    QString untrustedCert;  // for 127.0.0.1, issued by an authority the client does not know
    QString untrustedKey;

    // False (with the command's output on standard error) when a step fails.
    bool make(const QString& folder);
};

// What a loopback server serves TLS with: the certificate chain and key of the PEM files, asking
// clients for no certificate. False when either cannot be read.
bool serverTls(const QString& certificatePemPath, const QString& keyPemPath, QSslConfiguration& tls);

} // namespace dmvtest
