#include "Utilities/ServiceSettings.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace utilities {

namespace {

void readAddress(const QSettings& file, const char* key, QString& value)
{
    value = file.value(QLatin1String(key), value).toString();
    if (!value.isEmpty() && !ServiceSettings::isSafeAddress(value)) {
        LOG_WARNING("Service address %s is neither HTTPS nor local: not used", key);
        value.clear();
    }
}

} // namespace

QString ServiceSettings::filePath()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return QString();
    return QString::fromStdString(p->getInternalStoragePath()) + QStringLiteral("/services.ini");
}

ServiceSettings ServiceSettings::load()
{
    ServiceSettings settings;
    const QString path = filePath();
    if (path.isEmpty())
        return settings;
    const QSettings file(path, QSettings::IniFormat);
    settings.cloudAppKey = file.value(QStringLiteral("cloud/appKey"), settings.cloudAppKey).toString();
    settings.cloudAppSecret = file.value(QStringLiteral("cloud/appSecret"), settings.cloudAppSecret).toString();
    readAddress(file, "cloud/webHost", settings.cloudWebHost);
    readAddress(file, "cloud/apiHost", settings.cloudApiHost);
    readAddress(file, "cloud/contentHost", settings.cloudContentHost);
    readAddress(file, "cloud/redirectUri", settings.cloudRedirectUri);
    readAddress(file, "gallery/baseAddress", settings.galleryBaseAddress);
    settings.gallerySalt = file.value(QStringLiteral("gallery/salt"), settings.gallerySalt).toString();
    settings.supportAddress = file.value(QStringLiteral("support/address"), settings.supportAddress).toString();
    return settings;
}

bool ServiceSettings::isSafeAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace utilities
