/*
 * Carries out desktop requests such as notices, mail, sharing and URLs, or stores them as recorded
 * calls. Each such request asks records(), which weighs the launch mode against the presence of a
 * display, and then goes either to the desktop or to record(). Analytics and crash texts take
 * another path: appendLine writes them as single lines to the reporter log. Cloud calls are
 * forwarded to the registered handler and do nothing without one. One mutex guards the mode, the
 * pointers, the recorded calls and the log path; it is not recursive, so code holding it must not
 * call a method that locks it again.
 */
#include "Platform/MacOSSpecifications.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Platform/CloudSyncHandler.h"
#include "Platform/DesktopServices.h"
#include "Platform/Logger.h"

namespace platform {

namespace {

// Set by the constructor and read without the mutex. Reading it does not keep the bridge alive.
std::atomic<MacOSSpecifications*> g_bridge{nullptr};

// False without a GUI application object, and also for Qt platforms that draw to no screen.
bool hasDisplay()
{
    if (!qobject_cast<QGuiApplication*>(qApp))
        return false;
    const QString name = QGuiApplication::platformName();
    return name != "offscreen" && name != "minimal" && name != "minimalegl";
}

// One reporter entry per line: a line break inside the text would split it.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

MacOSSpecifications::MacOSSpecifications() : m_desktop(new DesktopServices())
{
    // Notices from the desktop services pass 0 as the timeout, so they stay open until the user
    // closes them.
    m_desktop->setNotice([this](const std::string& title, const std::string& text) { showMessage(title, text, 0); });
    g_bridge = this;
}

MacOSSpecifications::~MacOSSpecifications()
{
    // Clears the pointer only if it still names this object, so destroying an older bridge leaves
    // a newer one registered. The exchange needs a variable because it writes the value found into
    // it on failure.
    MacOSSpecifications* self = this;
    g_bridge.compare_exchange_strong(self, nullptr);
}

MacOSSpecifications* MacOSSpecifications::getInstance() { return g_bridge; }

void MacOSSpecifications::logAnalyticsEvent(const std::string& name,
                                            const std::map<std::string, std::string>& parameters, bool)
{
    // The map yields its keys in sorted order: "save" with b=2 and a=1 becomes "save, a:1, b:2".
    std::string line = name;
    for (const auto& parameter : parameters)
        line += ", " + parameter.first + ":" + parameter.second;
    appendLine(line);
}

void MacOSSpecifications::endTimedAnalyticsEvent(const std::string&) {}

void MacOSSpecifications::crashLog(const std::string& text) { appendLine(text); }

void MacOSSpecifications::iCloudUploadProject(const std::string& project)
{
    if (CloudSyncHandler* cloud = cloudSyncHandler())
        cloud->uploadProject(project);
}

void MacOSSpecifications::iCloudDeleteProject(const std::string& project)
{
    if (CloudSyncHandler* cloud = cloudSyncHandler())
        cloud->deleteProject(project);
}

void MacOSSpecifications::iCloudUpdateProjects()
{
    if (CloudSyncHandler* cloud = cloudSyncHandler())
        cloud->updateProjects();
}

std::string MacOSSpecifications::iCloudGetCloudThumbnail(const std::string& project)
{
    CloudSyncHandler* cloud = cloudSyncHandler();
    // An empty string stands for no handler.
    return cloud ? cloud->cloudThumbnail(project) : std::string();
}

void MacOSSpecifications::iCloudGetCloudVersion(const std::string& project)
{
    if (CloudSyncHandler* cloud = cloudSyncHandler())
        cloud->takeCloudVersion(project);
}

bool MacOSSpecifications::isSavingToCloud()
{
    CloudSyncHandler* cloud = cloudSyncHandler();
    return cloud && cloud->isSaving();
}

// The handler is not owned. Whoever registers it must keep it alive while calls may reach it, and
// can pass null to unregister it.
void MacOSSpecifications::setCloudSyncHandler(CloudSyncHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cloud = handler;
}

// The lock covers only the reading of the pointer; callers use the handler after it is released,
// so a slow handler does not block the bridge.
CloudSyncHandler* MacOSSpecifications::cloudSyncHandler() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cloud;
}

void MacOSSpecifications::shareFiles(const std::vector<std::string>& files)
{
    // The listener is copied and called outside the lock, so it may call back into the bridge. It
    // is told even when the sharing is only recorded.
    MacOSSpecificationsListener* listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener->onBeforeShareFiles();
    if (records()) {
        record("shareFiles", files);
        return;
    }
    m_desktop->showItems(files);
}

void MacOSSpecifications::sendMail(const std::string& subject, const std::vector<std::string>& recipients,
                                   const std::string& body, const std::vector<std::string>& attachments)
{
    if (records()) {
        // Records the arguments built for the mail program, not the raw fields, so a test can
        // check them.
        record("sendMail", DesktopServices::mailArguments(subject, recipients, body, attachments));
        return;
    }
    m_desktop->sendMail(subject, recipients, body, attachments);
}

void MacOSSpecifications::openFolder(const std::string& folder)
{
    if (records()) {
        record("openFolder", {folder});
        return;
    }
    m_desktop->openFolder(folder);
}

void MacOSSpecifications::showMessage(const std::string& title, const std::string& message, int timeoutMs)
{
    LOG_INFO("Message \"%s\": %s", title.c_str(), message.c_str());
    // A message box needs a QApplication, so without one the notice is recorded even in Launch
    // mode. The timeout is not part of the record.
    if (records() || !qobject_cast<QApplication*>(qApp)) {
        record("showMessage", {title, message});
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(title),
                                QString::fromStdString(message));
    // Nothing keeps the pointer, so the box deletes itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    // The box is the timer's context object: if the user closes it first and it is deleted, the
    // timer does not fire.
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, box, &QWidget::close);
}

std::string MacOSSpecifications::computerName() { return QSysInfo::machineHostName().toStdString(); }

void MacOSSpecifications::openUrl(const std::string& url)
{
    if (records()) {
        record("openUrl", {url});
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode)))
        LOG_WARNING("No program could open \"%s\"", url.c_str());
}

void MacOSSpecifications::showWebView(const std::string&, int, int, int, int) {}
void MacOSSpecifications::moveWebView(int, int, int, int) {}
void MacOSSpecifications::hideWebView() {}
bool MacOSSpecifications::isDeviceContactsAvailable() { return false; }
void MacOSSpecifications::accessDeviceContacts() {}

void MacOSSpecifications::setListener(MacOSSpecificationsListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = listener;
}

void MacOSSpecifications::setRecording(bool recording)
{
    // Turning recording off selects Auto, even if the mode was Launch before.
    setLaunchMode(recording ? ELaunchMode::Record : ELaunchMode::Auto);
}

bool MacOSSpecifications::isRecording() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode == ELaunchMode::Record;
}

void MacOSSpecifications::setLaunchMode(ELaunchMode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}

bool MacOSSpecifications::records() const
{
    ELaunchMode mode;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        mode = m_mode;
    }
    // Launch skips the display check altogether.
    return mode == ELaunchMode::Record || (mode == ELaunchMode::Auto && !hasDisplay());
}

std::vector<MacOSSpecifications::RecordedCall> MacOSSpecifications::recordedCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recorded;
}

void MacOSSpecifications::clearRecordedCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recorded.clear();
}

// Calls pile up in order until clearRecordedCalls.
void MacOSSpecifications::record(const std::string& kind, std::vector<std::string> arguments)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recorded.push_back({kind, std::move(arguments)});
}

void MacOSSpecifications::setLineLogPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lineLogPath = path;
}

// A path that was set wins over the logger's folder. The result is empty when neither is
// available.
std::string MacOSSpecifications::lineLogPath() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_lineLogPath.empty())
            return m_lineLogPath;
    }
    Logger* logger = Logger::instance();
    return logger && !logger->logsDirectory().empty() ? logger->logsDirectory() + "reporter.log" : std::string();
}

void MacOSSpecifications::appendLine(const std::string& text)
{
    // Fetched before the lock below, since lineLogPath takes the same mutex.
    const std::string path = lineLogPath();
    if (path.empty()) {
        // The text is passed as an argument, not as the format, because it may contain percent
        // signs.
        LOG_DEBUG("Reporter (no log yet): %s", text.c_str());
        return;
    }
    const std::string line = oneLine(text) + "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    // O_APPEND puts each write at the current end of the file. O_NOFOLLOW makes the open fail if
    // the path itself is a symbolic link. A newly created file is accessible to its owner only.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        LOG_WARNING("Can't open the reporter log \"%s\": %s", path.c_str(), std::strerror(errno));
        return;
    }
    // The line goes out with its line break in one write; a short write counts as a failure and is
    // not retried.
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        LOG_WARNING("Can't append to the reporter log \"%s\"", path.c_str());
    ::close(fd);
}

} // namespace platform
