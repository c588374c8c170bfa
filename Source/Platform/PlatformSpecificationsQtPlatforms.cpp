/*
 * Answers the platform interface on the desktop, partly from Qt and partly by passing calls to a
 * bridge object it owns. The compute methods fill the base class's fields; each folder comes from
 * the Locations given at construction or, where that field is empty, from the system. The
 * temporary folder gets the most care: it must belong to this user and be closed to others, or a
 * fresh one is made. Ads, video recording and the start-up hooks have empty bodies here, so shared
 * code can call them without asking which platform it runs on.
 */
#include "Platform/PlatformSpecificationsQtPlatforms.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/MacOSSpecifications.h"

namespace platform {

namespace {

const char* const kVersion = "4.1.1";
const char* const kBuildNumber = "237";
const double kDefaultLatitude = 48.851971;
const double kDefaultLongitude = 2.425938;

// An override wins whenever it is not empty, so an empty string can't be used to ask for an empty
// path. Both branches give the byte form that FileHelper converts back for Qt.
std::string orSystem(const std::string& chosen, const QString& system)
{
    // The system's folders come from the environment in the file-name encoding: kept as bytes.
    return chosen.empty() ? FileHelper::fromQtPath(system) : chosen;
}

} // namespace

// Delegates with every location empty, which makes each folder the system's own.
PlatformSpecificationsQtPlatforms::PlatformSpecificationsQtPlatforms() : PlatformSpecificationsQtPlatforms(Locations())
{
}

PlatformSpecificationsQtPlatforms::PlatformSpecificationsQtPlatforms(const Locations& locations)
    : m_locations(locations), m_bridge(new MacOSSpecifications())
{
    // Done at construction so that it comes before the path conversions in the compute methods.
    FileHelper::keepFileNameBytes();
}

PlatformSpecificationsQtPlatforms::~PlatformSpecificationsQtPlatforms()
{
    // The bridge is created in the constructor and owned here alone. The delete has to stand in
    // this source file, where the full type is known; the header only declares its name.
    delete m_bridge;
    m_bridge = nullptr;
}

std::pair<std::string, std::string> PlatformSpecificationsQtPlatforms::languageAndCountry(
    const QStringList& uiLanguages, const QString& localeName)
{
    // With no interface language to read, first() below would have nothing to return, so a fixed
    // pair is answered.
    if (uiLanguages.isEmpty())
        return {"en", "US"};
    const QString first = uiLanguages.first();
    // Cuts at whichever separator comes first, since both forms occur: "de-AT" and "de_AT" each
    // give "de", and the last two characters give "AT".
    QString language = first.section('_', 0, 0).section('-', 0, 0);
    QString country = first.right(2);
    // Chinese needs the script rather than the bare code, and that is judged from the locale name.
    // With "zh-TW" as first language and "zh_TW" as locale the result is "zh-Hant" and "CN"; with
    // "zh_CN" it is "zh-Hans" and "CN". The country is thus "CN" for both scripts.
    if (language == "zh") {
        const bool traditional = localeName == "zh_HK" || localeName == "zh_MO" || localeName == "zh_TW";
        language = traditional ? "zh-Hant" : "zh-Hans";
        country = "CN";
    }
    return {language.toStdString(), country.toStdString()};
}

bool PlatformSpecificationsQtPlatforms::makePrivateFolder(const std::string& path)
{
    // An empty path would name no folder, so it is refused before any system call and without a
    // log line.
    if (path.empty())
        return false;
    // An existing entry is no failure yet: it may be the folder from an earlier run. Who owns it
    // and what it is gets decided below, on the opened descriptor.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        LOG_ERROR("Can't create the private folder \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // Checked on the opened folder itself, so a link swapped in meanwhile is not followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW makes the open fail on a link and O_DIRECTORY makes it fail on a plain file, so
    // both end here.
    if (fd < 0) {
        LOG_ERROR("Refusing \"%s\" as private folder: not a plain folder (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info;
    // The owner is compared with the effective user, the identity under which files will be
    // created, and the same one that computeTempPath() puts in the folder's name.
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    // An own folder with wider rights is narrowed rather than refused. Mode 0755 & 077 leaves 055,
    // so it is changed to 0700; mode 0700 leaves 0 and is kept. The change goes through the
    // descriptor, so it hits the folder that was just checked.
    if (!ok)
        LOG_ERROR("Refusing \"%s\" as private folder: it belongs to another user", path.c_str());
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        LOG_ERROR("Can't make \"%s\" private: %s", path.c_str(), std::strerror(errno));
        ok = false;
    }
    ::close(fd);
    return ok;
}

// No question is put to the user here: every kind is answered as granted through the callback.
void PlatformSpecificationsQtPlatforms::requestPermission(Permissions kind) { answerPermission(kind, true); }

bool PlatformSpecificationsQtPlatforms::usesImperialUnits()
{
    // Qt knows a US and a UK imperial system besides the metric one, and both count as imperial
    // here.
    return QLocale::system().measurementSystem() != QLocale::MetricSystem;
}

double PlatformSpecificationsQtPlatforms::devicePixelRatio()
{
    // The pointer is a QPointer and turns null when the window is destroyed, so a late call falls
    // through to the primary screen instead of using a dead window.
    if (m_mainWindow)
        return m_mainWindow->devicePixelRatio();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without any screen the ratio is 1.0, which leaves sizes unchanged when multiplied.
    return screen ? screen->devicePixelRatio() : 1.0;
}

int PlatformSpecificationsQtPlatforms::minScreenSide()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    // Turning the screen does not change the result: 1920 by 1080 and 1080 by 1920 both give 1080.
    const QRect geometry = screen->geometry();
    return std::min(geometry.width(), geometry.height());
}

std::string PlatformSpecificationsQtPlatforms::computerName() { return m_bridge->computerName(); }

void PlatformSpecificationsQtPlatforms::defaultGeoLocation(double& latitude, double& longitude)
{
    // Fixed values: no position service is asked, and both outputs are always set.
    latitude = kDefaultLatitude;
    longitude = kDefaultLongitude;
}

// Steps through desktop, phone, tablet and back to desktop, while an undefined type starts at
// phone. Only the field changes, so a later computeDeviceType() puts it back to desktop.
void PlatformSpecificationsQtPlatforms::SwitchDeviceType()
{
    switch (deviceType) {
    case DeviceTypeDesktop:
        deviceType = DeviceTypePhone;
        break;
    case DeviceTypePhone:
        deviceType = DeviceTypeTablet;
        break;
    case DeviceTypeTablet:
        deviceType = DeviceTypeDesktop;
        break;
    default:
        deviceType = DeviceTypePhone;
        break;
    }
    qDebug() << "[SwitchDeviceType] type : " << static_cast<unsigned>(deviceType);
}

void PlatformSpecificationsQtPlatforms::analyticsLogEvent(const std::string& name, bool timed)
{
    // The short form goes through the full one with an empty map, so the bridge is called from a
    // single place.
    analyticsLogEvent(name, std::map<std::string, std::string>(), timed);
}

void PlatformSpecificationsQtPlatforms::analyticsEndTimedEvent(const std::string& name)
{
    analyticsEndTimedEvent(name, std::map<std::string, std::string>());
}

void PlatformSpecificationsQtPlatforms::analyticsLogEvent(const std::string& name,
                                                          const std::map<std::string, std::string>& parameters,
                                                          bool timed)
{
    m_bridge->logAnalyticsEvent(name, parameters, timed);
}

void PlatformSpecificationsQtPlatforms::analyticsEndTimedEvent(const std::string& name,
                                                               const std::map<std::string, std::string>&)
{
    // The bridge ends an event by name alone, so parameters given at the end are dropped; pass
    // them when the event starts.
    m_bridge->endTimedAnalyticsEvent(name);
}

void PlatformSpecificationsQtPlatforms::displayAdBanner(bool) {}
void PlatformSpecificationsQtPlatforms::setAdBannerId(const std::string&) {}
void PlatformSpecificationsQtPlatforms::displayAdInterstitial(const std::string&) {}
void PlatformSpecificationsQtPlatforms::prepareAdInterstitial(const std::string&) {}

void PlatformSpecificationsQtPlatforms::pickImage() { LOG_DEBUG("pickImage"); }

void PlatformSpecificationsQtPlatforms::flushBeforeExit() {}

// Asks the event loop to end and then returns, so the caller's next lines still run.
void PlatformSpecificationsQtPlatforms::quit() { QCoreApplication::quit(); }

void PlatformSpecificationsQtPlatforms::showFatalError(const std::string& title, const std::string& message)
{
    LOG_ERROR("%s: %s", title.c_str(), message.c_str());
    // Stays on screen until the user closes it; the caller goes on meanwhile.
    m_bridge->showMessage(title, message, 0);
}

void PlatformSpecificationsQtPlatforms::showMessage(const std::string& title, const std::string& message)
{
    m_bridge->showMessage(title, message);
}

void PlatformSpecificationsQtPlatforms::iCloudUploadProject(const std::string& project)
{
    m_bridge->iCloudUploadProject(project);
}

void PlatformSpecificationsQtPlatforms::iCloudDeleteProject(const std::string& project)
{
    m_bridge->iCloudDeleteProject(project);
}

void PlatformSpecificationsQtPlatforms::iCloudUpdateProjects() { m_bridge->iCloudUpdateProjects(); }

std::string PlatformSpecificationsQtPlatforms::iCloudGetCloudThumbnail(const std::string& project)
{
    // No project, no thumbnail: the bridge is not asked, and the empty string is the answer.
    if (project.empty())
        return std::string();
    return m_bridge->iCloudGetCloudThumbnail(project);
}

void PlatformSpecificationsQtPlatforms::iCloudGetCloudVersion(const std::string& project)
{
    if (!project.empty())
        m_bridge->iCloudGetCloudVersion(project);
}

bool PlatformSpecificationsQtPlatforms::isSavingToCloud() { return m_bridge->isSavingToCloud(); }

void PlatformSpecificationsQtPlatforms::importV2Projects() {}
void PlatformSpecificationsQtPlatforms::afterInitialize0() {}
void PlatformSpecificationsQtPlatforms::afterInitialize1() {}
// Answers false to match the empty start and stop below; change the three together.
bool PlatformSpecificationsQtPlatforms::isVideoRecordingAvailable() { return false; }
void PlatformSpecificationsQtPlatforms::startScreenRecording() {}
void PlatformSpecificationsQtPlatforms::stopScreenRecording() {}

void PlatformSpecificationsQtPlatforms::shareFiles(const std::vector<std::string>& files, const std::string&,
                                                   const std::string&, const std::string&, bool)
{
    // Only the file paths reach the bridge; the type, title, text and flag have no effect on this
    // platform.
    m_bridge->shareFiles(files);
}

void PlatformSpecificationsQtPlatforms::sendMail(const std::string& subject,
                                                 const std::vector<std::string>& recipients,
                                                 const std::string& body, const std::vector<std::string>& attachments,
                                                 bool)
{
    // The texts go to the mail program as they are; the attachments stay with the caller (the
    // crash log among them), since the mail program reads them after this returns.
    LOG_DEBUG("Mail \"%s\" to %zu recipient(s) with %zu attachment(s)", subject.c_str(), recipients.size(),
              attachments.size());
    m_bridge->sendMail(subject, recipients, body, attachments);
}

void PlatformSpecificationsQtPlatforms::setCursorPos(int x, int y) { QCursor::setPos(x, y); }

void PlatformSpecificationsQtPlatforms::showCursor(bool show)
{
    QGuiApplication::setOverrideCursor(QCursor(show ? Qt::ArrowCursor : Qt::BlankCursor));
}

void PlatformSpecificationsQtPlatforms::getCursorPos(int& x, int& y)
{
    // Read once, so x and y belong to the same moment. These are global screen coordinates, the
    // same kind setCursorPos() takes.
    const QPoint position = QCursor::pos();
    x = position.x();
    y = position.y();
}

// Starts from the executable's folder: "/opt/app/bin" gives "/opt/app/bin/../Resources", with the
// ".." left in place.
void PlatformSpecificationsQtPlatforms::computeResourcePath(bool)
{
    const std::string dir = orSystem(m_locations.applicationDir, QCoreApplication::applicationDirPath());
    resourcePath = dir + "/../Resources";
#ifdef DMV_INSTALLED_RESOURCES
    // An installed program keeps its resources under the data prefix, not beside its folder.
    const std::string installed = dir + "/" DMV_INSTALLED_RESOURCES;
    // The installed folder is taken only if the first one is missing and this one exists. When
    // neither exists the first path stays, so the path alone doesn't prove that resources are
    // there.
    if (!QFileInfo::exists(FileHelper::toQtPath(resourcePath)) && QFileInfo::exists(FileHelper::toQtPath(installed)))
        resourcePath = installed;
#endif
    qDebug() << "[computeResourcePath] path : " << resourcePath.c_str();
}

void PlatformSpecificationsQtPlatforms::computeUserPath()
{
    // The home folder is only looked up, not created, unlike the data and temporary folders.
    userPath = orSystem(m_locations.homeFolder, QDir::homePath());
    qDebug() << "[computeUserPath] path : " << userPath.c_str();
}

std::string PlatformSpecificationsQtPlatforms::dataFolder() const
{
    // Qt builds this location from the organisation and application names, so those must be set
    // before the paths are computed.
    return orSystem(m_locations.dataFolder, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

void PlatformSpecificationsQtPlatforms::computeBackupPath()
{
    // The same folder as internalStoragePath, since both come from dataFolder(); files written
    // through one path are seen through the other, so their names must not clash.
    backupPath = dataFolder();
    QDir().mkpath(FileHelper::toQtPath(backupPath));
    qDebug() << "[computeBackupPath] path : " << backupPath.c_str();
}

void PlatformSpecificationsQtPlatforms::computeTempPath()
{
    // The system temporary folder is shared by every user: logs and the crash lock live in a
    // folder of our own that nobody else can enter, plant files in or redirect.
    const std::string root = orSystem(m_locations.tempRoot, QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    // The root may be an override that does not exist yet, and mkdir() in makePrivateFolder()
    // creates only the last level.
    QDir().mkpath(FileHelper::toQtPath(root));
    // The user id keeps users apart under a shared root and stays the same between runs: user 1000
    // gets a name ending in "-1000" each time.
    const std::string mine = root + "/domovia-" + std::to_string(::geteuid());
    // Emptied first, so that when both attempts fail no path from an earlier call is left behind.
    tempPath.clear();
    if (makePrivateFolder(mine)) {
        tempPath = mine;
    } else {
        // Reached when the usual name is taken by a link, a file or another user's folder. The
        // name made here differs from run to run.
        std::string pattern = mine + "-XXXXXX";
        // mkdtemp() writes the final name over the six X characters, hence the writable string,
        // and creates the folder with mode 0700, so no further check is needed.
        if (::mkdtemp(pattern.data())) {
            tempPath = pattern;
            LOG_WARNING("Using the fresh temporary folder \"%s\" instead", tempPath.c_str());
        } else {
            LOG_ERROR("No private temporary folder can be made under \"%s\"", root.c_str());
        }
    }
    qDebug() << "[computeTempPath] path : " << tempPath.c_str();
}

void PlatformSpecificationsQtPlatforms::computeUserLanguage()
{
    const QLocale locale = QLocale::system();
    const auto result = languageAndCountry(locale.uiLanguages(), locale.name());
    userLanguage = result.first;
    userCountry = result.second;
    qDebug() << "[computeUserLanguage] language : " << userLanguage.c_str();
}

void PlatformSpecificationsQtPlatforms::computeDeviceType()
{
    // Fixed rather than detected; SwitchDeviceType() can change it afterwards.
    deviceType = DeviceTypeDesktop;
    qDebug() << "[computeDeviceType] type : " << static_cast<unsigned>(deviceType);
}

void PlatformSpecificationsQtPlatforms::computeDpi()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // This is the logical value used for sizing text, not the physical density of the panel.
    dpi = screen ? screen->logicalDotsPerInchX() : 0.0;
    qDebug() << "[computeDpi] dpi : " << dpi;
    qDebug() << "[computeDpi] devicePixelRatio : " << devicePixelRatio();
}

void PlatformSpecificationsQtPlatforms::computeVersion()
{
    // Both values are compiled in, so they are available without reading any file.
    version = kVersion;
    buildNumber = kBuildNumber;
}

void PlatformSpecificationsQtPlatforms::computeInternalStoragePath()
{
    internalStoragePath = dataFolder();
    QDir().mkpath(FileHelper::toQtPath(internalStoragePath));
    qDebug() << "[computeInternalStoragePath] path : " << internalStoragePath.c_str();
}

void PlatformSpecificationsQtPlatforms::finishInit() {}

} // namespace platform
