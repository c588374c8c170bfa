#include "Utilities/CloudTokenStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "Platform/PlatformSpecifications.h"
#include "Utilities/PrivateFile.h"

namespace utilities {

QString CloudTokenStore::defaultPath()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? QString::fromStdString(p->getInternalStoragePath()) + QStringLiteral("/dropbox_tokens.dat") : QString();
}

bool CloudTokenStore::read(QString* token) const
{
    QJsonObject object;
    if (!readJsonObjectFile(m_path, &object))
        return false;
    *token = object.value(QStringLiteral("access_token")).toString();
    return true;
}

bool CloudTokenStore::write(const QString& token) const
{
    const QJsonDocument document(QJsonObject{{QStringLiteral("access_token"), token}});
    return writePrivateFile(m_path, document.toJson(QJsonDocument::Indented));
}

bool CloudTokenStore::remove() const { return !QFile::exists(m_path) || QFile::remove(m_path); }

} // namespace utilities
