/*
 * Keeps secrets by account, either in one JSON file or in the desktop's secret service;
 * createDefault probes the session bus and picks the store. The file store loads the whole object
 * on each call and writes it back whole after a change, caching nothing. The keychain store makes
 * one QtKeychain job per call and hands it to runJob, which turns the asynchronous job into a
 * blocking call with a time limit.
 */
#include "Utilities/CredentialStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include "Platform/Logger.h"
#include "Utilities/PrivateFile.h"

namespace utilities {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// The file's object (empty when there is no file); false for a file that cannot be read as one.
bool readSecrets(const QString& path, QJsonObject* secrets)
{
    // An absent file counts as an empty object, not a failure, so read then gives an empty secret
    // and remove succeeds without creating a file.
    if (!QFile::exists(path)) {
        *secrets = QJsonObject();
        return true;
    }
    return readJsonObjectFile(path, secrets);
}

// Runs the job to its end (or the time-out) in a nested loop; true when it succeeded.
bool runJob(QKeychain::Job& job, const char* what)
{
    // The callers keep the job on their stack and read its result afterwards, so it must not
    // delete itself when it finishes, as QtKeychain jobs do by default.
    job.setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop]() {
        finished = true;
        loop.quit();
    });
    // With the loop as its context, the timer's call is dropped once the loop is gone, so a job
    // that ends early leaves nothing to fire later.
    QTimer::singleShot(KeychainCredentialStore::kTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish inside start(); its quit() would then come before exec() and be lost,
    // leaving the loop to wait for the time-out. User input is held back meanwhile, but other
    // events still run, so other slots of this thread can be called during the wait.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        LOG_WARNING("Keychain %s: no answer", what);
        return false;
    }
    // A missing entry is an answer, not a failure: read turns it into an empty secret, and remove
    // has nothing left to do.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        LOG_WARNING("Keychain %s failed: error %d", what, static_cast<int>(job.error()));
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::createDefault(const QString& service, const QString& fallbackPath)
{
    if (KeychainCredentialStore::isAvailable())
        return std::make_unique<KeychainCredentialStore>(service);
    LOG_INFO("No secret service on the session bus: secrets are kept in an owner-only file");
    return std::make_unique<FileCredentialStore>(fallbackPath);
}

// -------------------------------------------------------------------------------------------

bool FileCredentialStore::read(const QString& account, QString* secret)
{
    QJsonObject secrets;
    if (!readSecrets(m_path, &secrets))
        return false;
    *secret = secrets.value(account).toString();
    return true;
}

bool FileCredentialStore::write(const QString& account, const QString& secret)
{
    QJsonObject secrets;
    if (!readSecrets(m_path, &secrets))
        secrets = QJsonObject(); // a damaged file holds nothing worth keeping
    secrets.insert(account, secret);
    return writePrivateFile(m_path, QJsonDocument(secrets).toJson(QJsonDocument::Indented));
}

bool FileCredentialStore::remove(const QString& account)
{
    QJsonObject secrets;
    // Unlike write, this does not start afresh from an unreadable file: whether the account is in
    // it cannot be told, so success cannot be reported.
    if (!readSecrets(m_path, &secrets))
        return false;
    if (!secrets.contains(account))
        return true;
    secrets.remove(account);
    if (secrets.isEmpty())
        return QFile::remove(m_path);
    return writePrivateFile(m_path, QJsonDocument(secrets).toJson(QJsonDocument::Indented));
}

// -------------------------------------------------------------------------------------------

bool KeychainCredentialStore::isAvailable()
{
    // Without an address Qt would try to start a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    if (names->isServiceRegistered(kSecretService).value())
        return true;
    // A service that is not running yet still counts if the bus can start it on demand; such names
    // appear only in this list, not among the registered ones.
    const QDBusReply<QStringList> activatable =
        names->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kSecretService);
}

bool KeychainCredentialStore::read(const QString& account, QString* secret)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(account);
    if (!runJob(job, "read"))
        return false;
    *secret = job.error() == QKeychain::EntryNotFound ? QString() : job.textData();
    return true;
}

bool KeychainCredentialStore::write(const QString& account, const QString& secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(account);
    job.setTextData(secret);
    return runJob(job, "write");
}

bool KeychainCredentialStore::remove(const QString& account)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(account);
    return runJob(job, "remove");
}

} // namespace utilities
