/*
 * Holds what the program needs to know about its platform, such as folders, language, version and
 * device type, and gives access to it through one registered instance. init runs the compute steps
 * that gather these values, and the getters then return them; a getter called too early logs a
 * warning but still returns the current value. Permission answers go to a callback shared by all
 * instances. Crash texts, web views and device contacts are passed on to the system bridge, and
 * calls made while no bridge exists are dropped or answered with false.
 */
#include "Platform/PlatformSpecifications.h"
#include "Platform/StringUtils.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "Platform/Logger.h"
#include "Platform/MacOSSpecifications.h"

namespace platform {

namespace {
std::atomic<PlatformSpecifications*> g_instance{nullptr};
// Guards the callback below. Both live outside the class, so the callback outlasts any one
// instance.
std::mutex g_callbackMutex;
PermissionCallback g_permissionCallback;
} // namespace

// The instance is published before init has run, so others can already reach it and get the
// early-call warning.
PlatformSpecifications::PlatformSpecifications() { g_instance = this; }

PlatformSpecifications::~PlatformSpecifications()
{
    PlatformSpecifications* self = this;
    // Leaves the pointer alone if a later instance has taken over, as in the bridge's destructor.
    g_instance.compare_exchange_strong(self, nullptr);
}

// Null before the first construction and after the registered instance is destroyed.
PlatformSpecifications* PlatformSpecifications::instance() { return g_instance; }

// Replaces the previous callback; an empty one turns delivery off, and answers are then only
// logged.
void PlatformSpecifications::setPermissionCallback(PermissionCallback callback)
{
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    g_permissionCallback = std::move(callback);
}

void PlatformSpecifications::answerPermission(Permissions kind, bool granted)
{
    // A copy is called after the lock is released, so the callback may itself set a new one
    // without deadlock. An answer already under way can therefore still reach the callback that
    // was just replaced.
    PermissionCallback callback;
    {
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        callback = g_permissionCallback;
    }
    if (callback)
        callback(kind, granted);
    else
        LOG_WARNING("Permission %u answered but no permission callback is set", static_cast<unsigned>(kind));
}

// Values are ready only after this returns. The flag is set last, so a getter used inside one of
// the steps logs the early-call warning.
void PlatformSpecifications::init()
{
    computeVersion();
    computeOS();
    computeUserPath();
    computeBackupPath();
    computeTempPath();
    computeResourcePath(false);
    computeUserLanguage();
    computeDpi();
    computeDeviceType();
    computeInternalStoragePath();
    finishInit();
    initialized = true;
}

double PlatformSpecifications::devicePixelRatio() { return 0.0; }

// Chosen when the program is compiled, not by asking the running system.
void PlatformSpecifications::computeOS()
{
#if defined(__APPLE__)
    os = "MacOS";
#elif defined(__linux__)
    os = "Linux";
#elif defined(_WIN32)
    os = "Windows";
#else
    os = "Unknown";
#endif
}

// Only reports: the getters go on and return whatever the field holds at that moment.
void PlatformSpecifications::warnIfNotInitialized() const
{
    if (!initialized)
        LOG_WARNING("PlatformSpecification not initalized");
}

std::string PlatformSpecifications::getResourcePath() const
{
    warnIfNotInitialized();
    return resourcePath;
}

std::string PlatformSpecifications::getUserPath() const
{
    warnIfNotInitialized();
    return userPath;
}

std::string PlatformSpecifications::getBackupPath() const
{
    warnIfNotInitialized();
    return backupPath;
}

std::string PlatformSpecifications::getTempPath() const
{
    warnIfNotInitialized();
    return tempPath;
}

std::string PlatformSpecifications::getInternalStoragePath() const
{
    warnIfNotInitialized();
    return internalStoragePath;
}

std::string PlatformSpecifications::getUserLanguage() const
{
    warnIfNotInitialized();
    // The fallback is returned but not stored, so every call with an empty language warns again.
    // The country below works the same way.
    if (userLanguage.empty()) {
        LOG_WARNING("Can't find the current language of the device!!!\nSwitch to english.");
        return "en";
    }
    return userLanguage;
}

std::string PlatformSpecifications::getUserCountry() const
{
    warnIfNotInitialized();
    if (userCountry.empty()) {
        LOG_WARNING("Can't find the current country of the device!!!\nSwitch to US.");
        return "US";
    }
    return userCountry;
}

std::string PlatformSpecifications::getOS() const
{
    warnIfNotInitialized();
    return os;
}

std::string PlatformSpecifications::getVersion() const
{
    warnIfNotInitialized();
    return version;
}

std::string PlatformSpecifications::getBuildNumber() const
{
    warnIfNotInitialized();
    return buildNumber;
}

double PlatformSpecifications::getDpi() const
{
    warnIfNotInitialized();
    return dpi;
}

DeviceType PlatformSpecifications::getDeviceType() const
{
    warnIfNotInitialized();
    return deviceType;
}

// Types without a case give an empty string, not a placeholder name.
std::string PlatformSpecifications::deviceTypeName(DeviceType type)
{
    switch (type) {
    case DeviceTypePhone:
        return "Phone";
    case DeviceTypeTablet:
        return "Tablet";
    case DeviceTypeDesktop:
        return "Desktop";
    default:
        return std::string();
    }
}

// Phones and tablets share touch input; a type without a case maps to InputTypeUndefined, whose
// name is then empty.
InputType PlatformSpecifications::inputTypeOf(DeviceType type)
{
    switch (type) {
    case DeviceTypePhone:
    case DeviceTypeTablet:
        return InputTypeTouch;
    case DeviceTypeDesktop:
        return InputTypeDesktop;
    default:
        return InputTypeUndefined;
    }
}

std::string PlatformSpecifications::inputTypeName(InputType type)
{
    switch (type) {
    case InputTypeTouch:
        return "Touch";
    case InputTypeDesktop:
        return "Desktop";
    default:
        return std::string();
    }
}

// Reads the field directly, so unlike getDeviceType it gives no warning before init. The two input
// type getters below do the same.
std::string PlatformSpecifications::getDeviceTypeName() const { return deviceTypeName(deviceType); }

InputType PlatformSpecifications::getInputType() const { return inputTypeOf(deviceType); }

// For a tablet, inputTypeOf gives InputTypeTouch, and the name is "Touch".
std::string PlatformSpecifications::getInputTypeName() const { return inputTypeName(getInputType()); }

// Expands the printf arguments here, because the bridge takes finished text. The bridge writes it
// as one line of the reporter log.
void PlatformSpecifications::crashLog(const char* format, ...)
{
    // A null format is turned away before va_start, so no argument list is left open.
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    std::string text;
    utilities::vformat(format, args, text);
    va_end(args);
    // Without a bridge the text is dropped; it is not sent to the logger instead.
    if (MacOSSpecifications* bridge = MacOSSpecifications::getInstance())
        bridge->crashLog(text);
}

void PlatformSpecifications::showWebView(const std::string& url, int x, int y, int width, int height)
{
    if (MacOSSpecifications* bridge = MacOSSpecifications::getInstance())
        bridge->showWebView(url, x, y, width, height);
}

void PlatformSpecifications::moveWebView(int x, int y, int width, int height)
{
    if (MacOSSpecifications* bridge = MacOSSpecifications::getInstance())
        bridge->moveWebView(x, y, width, height);
}

void PlatformSpecifications::hideWebView()
{
    if (MacOSSpecifications* bridge = MacOSSpecifications::getInstance())
        bridge->hideWebView();
}

bool PlatformSpecifications::isWebViewAvailable()
{
    MacOSSpecifications* bridge = MacOSSpecifications::getInstance();
    return bridge && bridge->isWebViewAvailable();
}

bool PlatformSpecifications::isDeviceContactsAvailable()
{
    MacOSSpecifications* bridge = MacOSSpecifications::getInstance();
    // No bridge counts as not available, so callers need no null check of their own.
    return bridge && bridge->isDeviceContactsAvailable();
}

void PlatformSpecifications::accessDeviceContacts()
{
    if (MacOSSpecifications* bridge = MacOSSpecifications::getInstance())
        bridge->accessDeviceContacts();
}

void PlatformSpecifications::playVideo() {}

} // namespace platform
