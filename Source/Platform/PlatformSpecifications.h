/*
 * Splits platform support into a base that stores results and subclasses that find them. The
 * protected compute methods write what they learn straight into the protected fields, and the
 * getters later return copies of those fields. Permissions take another route: requestPermission()
 * returns nothing, and a subclass replies through answerPermission() to the callback set for the
 * process. Calls that act on the system, such as mail, sharing, cloud and cursor, are virtual and
 * bypass the stored values.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/PlatformTypes.h"

namespace platform {

// The process-wide door to the operating system. Values are computed once by init() and
// handed out by plain getters (read-only afterwards, so worker threads may read them);
// what differs per platform is virtual.
class PlatformSpecifications {
public:
    PlatformSpecifications();
    virtual ~PlatformSpecifications();
    // Copying is ruled out because a subclass may own raw resources: the Qt one deletes its bridge
    // pointer, which a copy would delete a second time.
    PlatformSpecifications(const PlatformSpecifications&) = delete;
    PlatformSpecifications& operator=(const PlatformSpecifications&) = delete;

    // Treat the result as optional: defaultExportFolder() tests it for null before asking for the
    // temporary folder.
    static PlatformSpecifications* instance();
    static void setPermissionCallback(PermissionCallback callback);

    // The answer does not come back from this call, so set the callback with
    // setPermissionCallback() before asking.
    virtual void requestPermission(Permissions kind) = 0;
    virtual void init();
    virtual bool usesImperialUnits() = 0;
    // Not pure, so a platform without its own answer inherits the base one; the Qt platform
    // overrides it to follow its main window.
    virtual double devicePixelRatio();
    // The Qt platform returns 0 when there is no screen, so check before dividing by it or scaling
    // with it.
    virtual int minScreenSide() = 0;
    virtual std::string computerName() = 0;
    virtual void defaultGeoLocation(double& latitude, double& longitude) = 0;
    virtual void SwitchDeviceType() = 0;
    // A subclass that overrides one overload of this name hides the other, so override both, as
    // the Qt platform does. A timed event is ended later by its name.
    virtual void analyticsLogEvent(const std::string& name, bool timed) = 0;
    virtual void analyticsEndTimedEvent(const std::string& name) = 0;
    virtual void analyticsLogEvent(const std::string& name, const std::map<std::string, std::string>& parameters,
                                   bool timed) = 0;
    virtual void analyticsEndTimedEvent(const std::string& name,
                                        const std::map<std::string, std::string>& parameters) = 0;
    virtual void displayAdBanner(bool show) = 0;
    virtual void setAdBannerId(const std::string& identifier) = 0;
    virtual void displayAdInterstitial(const std::string& identifier) = 0;
    virtual void prepareAdInterstitial(const std::string& identifier) = 0;
    virtual void pickImage() = 0;
    virtual void flushBeforeExit() = 0;
    virtual void quit() = 0;
    virtual void showFatalError(const std::string& title, const std::string& message) = 0;
    virtual void showMessage(const std::string& title, const std::string& message) = 0;
    virtual void iCloudUploadProject(const std::string& project) = 0;
    virtual void iCloudDeleteProject(const std::string& project) = 0;
    virtual void iCloudUpdateProjects() = 0;
    virtual std::string iCloudGetCloudThumbnail(const std::string& project) = 0;
    virtual void iCloudGetCloudVersion(const std::string& project) = 0;
    virtual bool isSavingToCloud() = 0;
    virtual void importV2Projects() = 0;
    virtual void afterInitialize0() = 0;
    virtual void afterInitialize1() = 0;
    virtual bool isVideoRecordingAvailable() = 0;
    virtual void startScreenRecording() = 0;
    virtual void stopScreenRecording() = 0;
    virtual void shareFiles(const std::vector<std::string>& files, const std::string& mimeType,
                            const std::string& title, const std::string& text, bool flag) = 0;
    virtual void sendMail(const std::string& subject, const std::vector<std::string>& recipients,
                          const std::string& body, const std::vector<std::string>& attachments, bool flag) = 0;

protected:
    // Unlike the other compute steps this one has a base version, which the Qt platform keeps.
    virtual void computeOS();
    // The compute methods return nothing: an override must fill the matching field itself. Some
    // fill two, as computeVersion() sets version and buildNumber, and computeUserLanguage() sets
    // language and country.
    virtual void computeResourcePath(bool flag) = 0;
    virtual void computeUserPath() = 0;
    virtual void computeBackupPath() = 0;
    virtual void computeTempPath() = 0;
    virtual void computeUserLanguage() = 0;
    virtual void computeDeviceType() = 0;
    virtual void computeDpi() = 0;
    virtual void computeVersion() = 0;
    virtual void computeInternalStoragePath() = 0;
    virtual void finishInit() = 0;

public:
    virtual void setCursorPos(int x, int y) = 0;
    virtual void showCursor(bool show) = 0;
    virtual void getCursorPos(int& x, int& y) = 0;

    // Cached values; before init() each logs "PlatformSpecification not initalized" and
    // returns what it holds so far (empty or 0).
    std::string getResourcePath() const;
    std::string getUserPath() const;
    std::string getBackupPath() const;
    std::string getTempPath() const;
    std::string getInternalStoragePath() const;
    std::string getUserLanguage() const;
    std::string getUserCountry() const;
    std::string getOS() const;
    std::string getVersion() const;
    std::string getBuildNumber() const;
    double getDpi() const;
    DeviceType getDeviceType() const;
    std::string getDeviceTypeName() const;
    InputType getInputType() const;
    std::string getInputTypeName() const;
    // Lets a caller ask about readiness without the log line the getters write when used too
    // early.
    bool isInitialized() const { return initialized; }

    // The implicit this counts as argument 1, so the format string is argument 2 and the values to
    // check against it start at 3.
    void crashLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void showWebView(const std::string& url, int x, int y, int width, int height);
    void moveWebView(int x, int y, int width, int height);
    void hideWebView();
    bool isWebViewAvailable();
    bool isDeviceContactsAvailable();
    void accessDeviceContacts();
    void playVideo();

    static std::string deviceTypeName(DeviceType type);
    static InputType inputTypeOf(DeviceType type);
    static std::string inputTypeName(InputType type);

protected:
    // Answers a permission request through the process-wide callback.
    static void answerPermission(Permissions kind, bool granted);
    void warnIfNotInitialized() const;

    bool initialized = false;
    std::string resourcePath;
    std::string internalStoragePath;
    std::string backupPath;
    // Stays empty when the Qt platform can't get a private folder, so test it before building a
    // file path from it.
    std::string tempPath;
    std::string userPath;
    std::string userLanguage;
    std::string userCountry;
    std::string os;
    std::string version;
    std::string buildNumber;
    // 0.0 means unknown, both before it is computed and when the Qt platform finds no screen.
    double dpi = 0.0;
    DeviceType deviceType = DeviceTypeUndefined;
};

} // namespace platform
