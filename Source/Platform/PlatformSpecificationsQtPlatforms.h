#pragma once

#include <QPointer>
#include <QWindow>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>

#include "Platform/PlatformSpecifications.h"

namespace platform {

class MacOSSpecifications;

// The desktop platform: Qt for screens, locale, folders and the cursor; the system bridge
// (MacOSSpecifications) for notices, mail, sharing, project sync, the reporter's log and the
// machine name.
class PlatformSpecificationsQtPlatforms : public PlatformSpecifications {
public:
    // Replaces the system's folders, so that tests and tools never touch the user's own.
    // An empty field keeps the system's answer.
    struct Locations {
        std::string tempRoot;       // instead of the system temporary folder
        std::string dataFolder;     // instead of the per-user application data folder
        std::string homeFolder;     // instead of the home folder
        std::string applicationDir; // instead of the executable's folder
    };

    PlatformSpecificationsQtPlatforms();
    explicit PlatformSpecificationsQtPlatforms(const Locations& locations);
    ~PlatformSpecificationsQtPlatforms() override;

    // Language code and two-character country from the interface languages and the locale
    // name (the latter only matters for Chinese).
    static std::pair<std::string, std::string> languageAndCountry(const QStringList& uiLanguages,
                                                                  const QString& localeName);

    // A folder only this user can enter: created 0700, refused when it is a link, not a
    // folder or owned by someone else. Returns false when it cannot be had.
    static bool makePrivateFolder(const std::string& path);

    // The window the program draws in: its ratio is the one its pixels have, whichever screen
    // it stands on (the primary screen's until one is set). Not owned.
    void setMainWindow(QWindow* window) { m_mainWindow = window; }

    void requestPermission(Permissions kind) override;
    bool usesImperialUnits() override;
    double devicePixelRatio() override;
    int minScreenSide() override;
    std::string computerName() override;
    void defaultGeoLocation(double& latitude, double& longitude) override;
    void SwitchDeviceType() override;
    void analyticsLogEvent(const std::string& name, bool timed) override;
    void analyticsEndTimedEvent(const std::string& name) override;
    void analyticsLogEvent(const std::string& name, const std::map<std::string, std::string>& parameters,
                           bool timed) override;
    void analyticsEndTimedEvent(const std::string& name,
                                const std::map<std::string, std::string>& parameters) override;
    void displayAdBanner(bool show) override;
    void setAdBannerId(const std::string& identifier) override;
    void displayAdInterstitial(const std::string& identifier) override;
    void prepareAdInterstitial(const std::string& identifier) override;
    void pickImage() override;
    void flushBeforeExit() override;
    void quit() override;
    void showFatalError(const std::string& title, const std::string& message) override;
    void showMessage(const std::string& title, const std::string& message) override;
    void iCloudUploadProject(const std::string& project) override;
    void iCloudDeleteProject(const std::string& project) override;
    void iCloudUpdateProjects() override;
    std::string iCloudGetCloudThumbnail(const std::string& project) override;
    void iCloudGetCloudVersion(const std::string& project) override;
    bool isSavingToCloud() override;
    void importV2Projects() override;
    void afterInitialize0() override;
    void afterInitialize1() override;
    bool isVideoRecordingAvailable() override;
    void startScreenRecording() override;
    void stopScreenRecording() override;
    void shareFiles(const std::vector<std::string>& files, const std::string& mimeType, const std::string& title,
                    const std::string& text, bool flag) override;
    void sendMail(const std::string& subject, const std::vector<std::string>& recipients, const std::string& body,
                  const std::vector<std::string>& attachments, bool flag) override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool show) override;
    void getCursorPos(int& x, int& y) override;

protected:
    void computeResourcePath(bool flag) override;
    void computeUserPath() override;
    void computeBackupPath() override;
    void computeTempPath() override;
    void computeUserLanguage() override;
    void computeDeviceType() override;
    void computeDpi() override;
    void computeVersion() override;
    void computeInternalStoragePath() override;
    void finishInit() override;

private:
    std::string dataFolder() const;

    Locations m_locations;
    MacOSSpecifications* m_bridge = nullptr;
    QPointer<QWindow> m_mainWindow;
};

} // namespace platform
