#pragma once

#include <QString>

namespace utilities {

// The cloud access token kept between runs: "dropbox_tokens.dat" in the internal storage
// folder, a one-member JSON object ("access_token"), readable and writable by its owner only.
class CloudTokenStore {
public:
    explicit CloudTokenStore(const QString& path) : m_path(path) {}

    // The internal storage folder + "/dropbox_tokens.dat".
    static QString defaultPath();
    const QString& path() const { return m_path; }

    // False for a missing, unreadable or unparsable file (token left as it was); otherwise
    // the member read as text (empty when missing or not a string) and true.
    bool read(QString* token) const;
    [[nodiscard]] bool write(const QString& token) const;
    // True when no file is left.
    bool remove() const;

private:
    QString m_path;
};

} // namespace utilities
