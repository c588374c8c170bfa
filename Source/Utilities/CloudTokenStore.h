#pragma once

#include <QString>

#include <memory>

namespace utilities {

class CredentialStore;

// The cloud access token kept between runs, where the print password is kept: the desktop's
// secret service when a session bus offers one, otherwise the token file ("dropbox_tokens.dat"
// in the internal storage folder: a one-member JSON object, "access_token", readable and
// writable by its owner only). A token file an earlier run left moves into the secret service,
// and goes once the service holds its token.
class CloudTokenStore {
public:
    // The token in `store`; `tokenFile` is the token file, which is `store` itself when that
    // is the file store of that path.
    CloudTokenStore(std::unique_ptr<CredentialStore> store, const QString& tokenFile);
    ~CloudTokenStore();
    CloudTokenStore(const CloudTokenStore&) = delete;
    CloudTokenStore& operator=(const CloudTokenStore&) = delete;

    // The secret service when one answers, otherwise the file.
    static std::unique_ptr<CloudTokenStore> createDefault(const QString& tokenFile = defaultPath());
    // The internal storage folder + "/dropbox_tokens.dat".
    static QString defaultPath();

    // Where the token is, for the log: the file's path or the store's kind.
    QString location() const;
    // True with the token kept; false when none is kept (an empty one included) or the store
    // cannot be read, the token then left as it was.
    bool read(QString* token);
    [[nodiscard]] bool write(const QString& token);
    // True when no token is left, in the store nor in a token file.
    bool remove();

private:
    // The store is not the token file: a token file is an earlier run's, to move.
    bool movesTokenFile() const;
    // The token of an earlier run's file, moved into the store when it takes it; false when
    // there is none.
    bool takeTokenFile(QString* token);

    std::unique_ptr<CredentialStore> m_store;
    QString m_tokenFile;
};

} // namespace utilities
