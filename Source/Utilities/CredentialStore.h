#pragma once

#include <QString>

#include <memory>

namespace utilities {

// Where the program keeps a secret of the user's (a service password) between runs, keyed by
// the account it belongs to. Calls answer on the calling thread; a store that talks to
// another process waits for its answer there. Secrets are never logged.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // What the store is, for the log ("keychain", "file", ...).
    virtual QString kind() const = 0;
    // Where the secrets are, for the log: a file's path, otherwise the kind.
    virtual QString location() const { return kind(); }
    // True with the secret kept for the account (empty when none is kept); false when the
    // store cannot be read.
    virtual bool read(const QString& account, QString* secret) = 0;
    [[nodiscard]] virtual bool write(const QString& account, const QString& secret) = 0;
    // True when nothing is left for the account.
    virtual bool remove(const QString& account) = 0;

    // The desktop's secret service when a session bus offers one, otherwise an owner-only
    // file at `fallbackPath`. `service` names the program's entries in the secret service.
    static std::unique_ptr<CredentialStore> createDefault(const QString& service, const QString& fallbackPath);
};

// Secrets in one JSON object (account -> secret, indented) in a file readable and writable by
// its owner only, replaced whole on each change, so a failed write leaves the previous file.
// The file goes once it holds no secret.
class FileCredentialStore : public CredentialStore {
public:
    explicit FileCredentialStore(const QString& path) : m_path(path) {}

    QString kind() const override { return QStringLiteral("file"); }
    QString location() const override { return m_path; }
    bool read(const QString& account, QString* secret) override;
    [[nodiscard]] bool write(const QString& account, const QString& secret) override;
    bool remove(const QString& account) override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The desktop's secret service (the Secret Service D-Bus API, through QtKeychain).
class KeychainCredentialStore : public CredentialStore {
public:
    // How long one call waits for the service, which may first ask the user to unlock it.
    static constexpr int kTimeoutMs = 30000;

    explicit KeychainCredentialStore(const QString& service) : m_service(service) {}

    // A session bus is reachable and a secret service runs on it or can be started by it.
    static bool isAvailable();

    QString kind() const override { return QStringLiteral("keychain"); }
    bool read(const QString& account, QString* secret) override;
    [[nodiscard]] bool write(const QString& account, const QString& secret) override;
    bool remove(const QString& account) override;

private:
    QString m_service;
};

} // namespace utilities
