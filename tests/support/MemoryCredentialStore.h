/*
 * Keeps account secrets in a map that the test owns and can inspect, with a switch that makes
 * reads, writes and removals report failure.
 */
#pragma once

#include <QMap>
#include <QString>

#include "Utilities/CredentialStore.h"

namespace dmvtest {

// Secrets in memory, shared with the test through `secrets`; `failing` makes every call fail.
class MemoryCredentialStore : public utilities::CredentialStore {
public:
    // The map is not owned and must outlive the store.
    explicit MemoryCredentialStore(QMap<QString, QString>* secrets) : m_secrets(secrets) {}

    QString kind() const override { return QStringLiteral("memory"); }
    bool read(const QString& account, QString* secret) override
    {
        // On failure the caller's string is left untouched.
        if (failing)
            return false;
        *secret = m_secrets->value(account);
        // An unknown account succeeds too, giving a default QString.
        return true;
    }
    bool write(const QString& account, const QString& secret) override
    {
        if (!failing)
            m_secrets->insert(account, secret);
        return !failing;
    }
    bool remove(const QString& account) override
    {
        // Removing an absent account still returns true.
        if (!failing)
            m_secrets->remove(account);
        return !failing;
    }

    bool failing = false;

private:
    QMap<QString, QString>* m_secrets;
};

} // namespace dmvtest
