#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class CloudSyncHandler;
class DesktopServices;

// Told before files are shared, so the current project's thumbnail can be saved first.
class MacOSSpecificationsListener {
public:
    virtual ~MacOSSpecificationsListener() = default;
    virtual void onBeforeShareFiles() {}
};

// The system bridge of the desktop platform, one per process. On Linux: notices, mail,
// sharing and URL opening go to the desktop when there is a display and are recorded otherwise
// (so tests never block or launch programs); the reporter's log is a line file beside the
// logs; project sync is carried out by the handler registered for it.
class MacOSSpecifications {
public:
    struct RecordedCall {
        std::string kind; // "showMessage", "shareFiles", "openUrl", "sendMail", "openFolder"
        std::vector<std::string> arguments;
    };

    // Auto: the desktop's programs with a display, recorded without; Record: always recorded;
    // Launch: always the desktop's programs (tests with stand-ins of them).
    enum class ELaunchMode { Auto, Record, Launch };

    MacOSSpecifications();
    ~MacOSSpecifications();
    MacOSSpecifications(const MacOSSpecifications&) = delete;
    MacOSSpecifications& operator=(const MacOSSpecifications&) = delete;

    static MacOSSpecifications* getInstance();

    void logAnalyticsEvent(const std::string& name, const std::map<std::string, std::string>& parameters,
                           bool timed);
    void endTimedAnalyticsEvent(const std::string& name);
    void crashLog(const std::string& text);

    void iCloudUploadProject(const std::string& project);
    void iCloudDeleteProject(const std::string& project);
    void iCloudUpdateProjects();
    std::string iCloudGetCloudThumbnail(const std::string& project);
    void iCloudGetCloudVersion(const std::string& project);
    bool isSavingToCloud();

    // The file manager with the files selected, or their folder opened.
    void shareFiles(const std::vector<std::string>& files);
    // A new mail in the desktop's mail program; the attachments stay where they are.
    void sendMail(const std::string& subject, const std::vector<std::string>& recipients, const std::string& body,
                  const std::vector<std::string>& attachments);
    void openFolder(const std::string& folder);
    // Returns at once; the notice closes itself after timeoutMs (0: stays until closed).
    void showMessage(const std::string& title, const std::string& message, int timeoutMs = 5000);
    std::string computerName();
    // Opens a URL with the desktop's handler, or records it without a display.
    void openUrl(const std::string& url);

    void showWebView(const std::string& url, int x, int y, int width, int height);
    void moveWebView(int x, int y, int width, int height);
    void hideWebView();
    bool isDeviceContactsAvailable();
    void accessDeviceContacts();

    void setListener(MacOSSpecificationsListener* listener);
    void setCloudSyncHandler(CloudSyncHandler* handler);
    CloudSyncHandler* cloudSyncHandler() const;

    // Record instead of acting even with a display (Record), or Auto again.
    void setRecording(bool recording);
    bool isRecording() const;
    void setLaunchMode(ELaunchMode mode);
    DesktopServices& desktop() { return *m_desktop; }
    std::vector<RecordedCall> recordedCalls() const;
    void clearRecordedCalls();

    // The reporter's line log; by default "reporter.log" in the logger's folder.
    void setLineLogPath(const std::string& path);
    std::string lineLogPath() const;

private:
    void record(const std::string& kind, std::vector<std::string> arguments);
    void appendLine(const std::string& line);
    // Whether a call is recorded rather than carried out.
    bool records() const;

    mutable std::mutex m_mutex;
    ELaunchMode m_mode = ELaunchMode::Auto;
    std::unique_ptr<DesktopServices> m_desktop;
    CloudSyncHandler* m_cloud = nullptr;
    std::vector<RecordedCall> m_recorded;
    std::string m_lineLogPath;
    MacOSSpecificationsListener* m_listener = nullptr;
};

} // namespace platform
