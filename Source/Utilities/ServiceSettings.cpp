/*
 * Builds the service settings by laying the values of an INI file over the built-in ones. Loading
 * starts from a default-constructed object, finds the file through the platform object and reads
 * key by key, passing the present value as the fallback. Most addresses go through one check that
 * admits HTTPS and loopback HTTP, while the print service's go through a stricter one. A refused
 * address is logged by its key alone, without its value.
 */
#include "Utilities/ServiceSettings.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace utilities {

namespace {

// value is both the fallback and the result: a key missing from the file leaves it as it was,
// while a key present but empty empties it without a warning. A refused address ends up empty too;
// the built-in one is not restored.
void readAddress(const QSettings& file, const char* key, QString& value)
{
    value = file.value(QLatin1String(key), value).toString();
    if (!value.isEmpty() && !ServiceSettings::isSafeAddress(value)) {
        LOG_WARNING("Service address %s is neither HTTPS nor local: not used", key);
        value.clear();
    }
}

// The print service carries the customer's login and address: HTTPS only, even to this machine.
void readPrintSettings(const QSettings& file, ServiceSettings& settings)
{
    // A bare host name gets the https prefix before the check, so it passes as HTTPS; a value that
    // names another scheme keeps it and is refused below.
    QString host = file.value(QStringLiteral("print/apiHost")).toString().trimmed();
    if (!host.isEmpty() && !host.contains(QLatin1String("://")))
        host = QStringLiteral("https://") + host;
    const QUrl url(host, QUrl::StrictMode);
    if (!host.isEmpty() && (url.scheme() != QLatin1String("https") || url.host().isEmpty())) {
        LOG_WARNING("Service address print/apiHost is not HTTPS: not used");
        host.clear();
    }
    // Trailing slashes go one by one, so values that differ only in them are stored alike.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    settings.printApiHost = host;
    // No fallback is passed here, so a missing key gives an empty string, which
    // isPrintServiceConfigured() takes as not configured.
    settings.printClientId = file.value(QStringLiteral("print/clientId")).toString();
    settings.printClientSecret = file.value(QStringLiteral("print/clientSecret")).toString();
    settings.printPublisherEmail = file.value(QStringLiteral("print/publisherEmail")).toString();
    settings.printPublisherPassword = file.value(QStringLiteral("print/publisherPassword")).toString();
    settings.printCaFile = file.value(QStringLiteral("print/caFile")).toString();
    // Unlike the API host, a start page without a scheme is not completed but refused, and a
    // refused one leaves the built-in page in place.
    const QString start = file.value(QStringLiteral("print/startPage")).toString().trimmed();
    if (!start.isEmpty()) {
        if (QUrl(start, QUrl::StrictMode).scheme() == QLatin1String("https"))
            settings.printStartPage = start;
        else
            LOG_WARNING("Service address print/startPage is not HTTPS: not used");
    }
}

} // namespace

QString ServiceSettings::filePath()
{
    // Without a platform object the path is empty, and load() then returns the built-in values
    // alone.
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
    // A file that does not exist is no error: QSettings then holds no keys and each lookup gives
    // its fallback.
    const QSettings file(path, QSettings::IniFormat);
    settings.cloudAppKey = file.value(QStringLiteral("cloud/appKey"), settings.cloudAppKey).toString();
    settings.cloudAppSecret = file.value(QStringLiteral("cloud/appSecret"), settings.cloudAppSecret).toString();
    readAddress(file, "cloud/webHost", settings.cloudWebHost);
    readAddress(file, "cloud/apiHost", settings.cloudApiHost);
    readAddress(file, "cloud/contentHost", settings.cloudContentHost);
    readAddress(file, "cloud/redirectUri", settings.cloudRedirectUri);
    readAddress(file, "gallery/baseAddress", settings.galleryBaseAddress);
    settings.gallerySalt = file.value(QStringLiteral("gallery/salt"), settings.gallerySalt).toString();
    readAddress(file, "gallery/registerUrl", settings.galleryRegisterUrl);
    readAddress(file, "gallery/forgotPasswordUrl", settings.galleryForgotPasswordUrl);
    readAddress(file, "content/baseAddress", settings.contentBaseAddress);
    settings.contentCaFile = file.value(QStringLiteral("content/caFile")).toString();
    settings.supportAddress = file.value(QStringLiteral("support/address"), settings.supportAddress).toString();
    readPrintSettings(file, settings);
    return settings;
}

bool ServiceSettings::isPrintServiceConfigured() const
{
    // The certificate file and the start page are not asked for, as both have a meaning when left
    // unset.
    return !printApiHost.isEmpty() && !printClientId.isEmpty() && !printClientSecret.isEmpty()
           && !printPublisherEmail.isEmpty() && !printPublisherPassword.isEmpty();
}

bool ServiceSettings::isSafeAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl stores the scheme in lower case, so an address written with HTTPS in capitals matches
    // too.
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // Compared by name, because QHostAddress below understands only numeric addresses. It does no
    // name lookup: another host name gives a null address and is refused.
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace utilities
