/*
 * Keeps the cloud access token in a CredentialStore and moves a token found in a separate token
 * file into it. Every read looks at that file first, so a token there wins over the store's; write
 * and remove therefore deal with the file as well, or an old token would come back at the next
 * read.
 */
#include "Utilities/CloudTokenStore.h"

#include <QFile>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/CredentialStore.h"

namespace utilities {

namespace {

// The token file's one member, and the token's name in the secret service.
const QString kAccount = QStringLiteral("access_token");
const QString kService = QStringLiteral("Domovia cloud storage");

} // namespace

CloudTokenStore::CloudTokenStore(std::unique_ptr<CredentialStore> store, const QString& tokenFile)
    : m_store(std::move(store)), m_tokenFile(tokenFile)
{
}

CloudTokenStore::~CloudTokenStore() = default;

std::unique_ptr<CloudTokenStore> CloudTokenStore::createDefault(const QString& tokenFile)
{
    return std::make_unique<CloudTokenStore>(CredentialStore::createDefault(kService, tokenFile), tokenFile);
}

QString CloudTokenStore::defaultPath()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    // Without a platform instance the path is empty, and movesTokenFile then answers false.
    return p ? QString::fromStdString(p->getInternalStoragePath()) + QStringLiteral("/dropbox_tokens.dat") : QString();
}

QString CloudTokenStore::location() const { return m_store->location(); }

// When the store is the token file itself, moving would write the token into that file and then
// delete it, so equal paths mean no move.
bool CloudTokenStore::movesTokenFile() const { return !m_tokenFile.isEmpty() && m_store->location() != m_tokenFile; }

bool CloudTokenStore::takeTokenFile(QString* token)
{
    if (!movesTokenFile() || !QFile::exists(m_tokenFile))
        return false;
    QString kept;
    if (!FileCredentialStore(m_tokenFile).read(kAccount, &kept) || kept.isEmpty())
        return false;
    // The file is removed only after the store has accepted the token. If either step fails the
    // file remains and the next read tries again; the caller gets the token in both cases.
    if (m_store->write(kAccount, kept) && QFile::remove(m_tokenFile))
        LOG_INFO("The cloud access token moved from its file into the %s", m_store->kind().toUtf8().constData());
    else
        LOG_WARNING("The cloud access token stays in its file: the %s did not take it", m_store->kind().toUtf8().constData());
    *token = kept;
    return true;
}

bool CloudTokenStore::read(QString* token)
{
    if (takeTokenFile(token))
        return true;
    QString kept;
    if (!m_store->read(kAccount, &kept) || kept.isEmpty())
        return false;
    *token = kept;
    return true;
}

bool CloudTokenStore::write(const QString& token)
{
    // The store comes first: if it fails, an older token file is still there to read.
    if (!m_store->write(kAccount, token))
        return false;
    // An older token must not stay behind in the clear.
    if (movesTokenFile() && QFile::exists(m_tokenFile) && !QFile::remove(m_tokenFile))
        LOG_WARNING("Can't remove the older cloud token file %s", m_tokenFile.toUtf8().constData());
    return true;
}

bool CloudTokenStore::remove()
{
    bool removed = m_store->remove(kAccount);
    if (movesTokenFile() && QFile::exists(m_tokenFile))
        removed = QFile::remove(m_tokenFile) && removed;
    return removed;
}

} // namespace utilities
