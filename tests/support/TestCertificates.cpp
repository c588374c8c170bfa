/*
 * Runs the openssl command to make short-lived TLS certificates, and turns a certificate and key
 * file into a Qt server configuration. Two authorities come first, then three server certificates
 * built by one recipe that differ in issuer and alternative name. The two halves meet on disk: the
 * PEM paths that a successful make() stores are what serverTls() can read.
 */
#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>

#include <cstdio>

namespace dmvtest {

namespace {

// Runs one command to its end. waitForFinished() also returns false when the program cannot be
// started, so a missing openssl is reported here with empty output.
bool openssl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "openssl %s failed: %s\n", arguments.join(' ').toUtf8().constData(),
                     process.readAll().constData());
        return false;
    }
    return true;
}

// -nodes leaves the key without a pass phrase, which serverTls() depends on because it passes
// none.
const QStringList kNewKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Both authorities get this same subject name, so a certificate of the other one differs in its
// signature and not in the issuer it names.
bool makeAuthority(const QString& base)
{
    return openssl(QStringList{"req", "-x509"} + kNewKey
                   + QStringList{"-keyout", base + ".key", "-out", base + ".pem", "-days", "2", "-subj", "/CN=Domovia test authority",
                                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign"});
}

// The alternative name goes in through an extensions file, which the signing step reads; it is
// closed first so that its text is on disk by then.
bool makeServer(const QString& authority, const QString& base, const QString& altName)
{
    QFile extensions(base + ".cnf");
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=" + altName.toUtf8() + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    return openssl(QStringList{"req"} + kNewKey
                   + QStringList{"-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=Domovia test server"})
           && openssl({"x509", "-req", "-in", base + ".csr", "-CA", authority + ".pem", "-CAkey", authority + ".key",
                       "-set_serial", QString::number(qHash(base)), "-out", base + ".pem", "-days", "2", "-extfile",
                       base + ".cnf"});
}

} // namespace

// The folder must exist, as no step creates it. The fields are set after the last step, so a
// failure leaves them as they were.
bool TestCertificates::make(const QString& folder)
{
    const QString ca = folder + "/authority";
    const QString other = folder + "/other-authority";
    if (!makeAuthority(ca) || !makeAuthority(other) || !makeServer(ca, folder + "/server", "IP:127.0.0.1")
        || !makeServer(ca, folder + "/wrong-host", "DNS:print.invalid")
        || !makeServer(other, folder + "/untrusted", "IP:127.0.0.1"))
        return false;
    caFile = ca + ".pem";
    serverCert = folder + "/server.pem";
    serverKey = folder + "/server.key";
    wrongHostCert = folder + "/wrong-host.pem";
    wrongHostKey = folder + "/wrong-host.key";
    untrustedCert = folder + "/untrusted.pem";
    untrustedKey = folder + "/untrusted.key";
    return true;
}

bool serverTls(const QString& certificatePemPath, const QString& keyPemPath, QSslConfiguration& tls)
{
    QFile certificateFile(certificatePemPath);
    QFile keyFile(keyPemPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
    const QByteArray keyBytes = keyFile.readAll();
    // QSslKey must be told the algorithm: elliptic curve, which make() produces, is tried first,
    // then RSA.
    QSslKey key(keyBytes, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull())
        return false;
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

} // namespace dmvtest
