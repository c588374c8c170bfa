/*
 * Holds the user's settings, tells listeners when one changes, and reads and writes them as a
 * protobuf file. Most setters go through change(), which stores and broadcasts a value that
 * differs, and then call save(). save() does nothing until there is a host that reports the
 * application initialized, so values loaded before that do not rewrite the file. loadFile() has to
 * come before a save that writes, since it sets the path. The host also bounds what the machine
 * can do: the quality getters and the shadow count are cut down to what it offers.
 */
#include "Core/Presentation/Settings.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/LightEngine.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Core/core.pb.h"
#include "Utilities/ProtoFile.h"

namespace core {

namespace {

Settings* g_instance = nullptr;

// Without a platform instance the message is dropped, so callers log the failure themselves.
void showMessage(const std::string& title, const std::string& text)
{
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->showMessage(title, text);
}

// Floats compare ordered: NaN on either side is a change.
template <typename T> bool differs(const T& a, const T& b)
{
    return !(a == b);
}

} // namespace

Settings::Settings()
{
    // The newest instance becomes the one instance() returns. The setters below may reach save(),
    // which writes nothing as long as no host is set.
    g_instance = this;
    setGraphicalQuality(1);
    setCELShading(0);
}

Settings::~Settings()
{
    // An older instance that goes must not take away a newer one that has replaced it.
    if (g_instance == this)
        g_instance = nullptr;
}

Settings* Settings::instance()
{
    return g_instance;
}

template <typename T, typename Property, typename Notify>
bool Settings::change(Property& property, const T& value, Notify notify)
{
    // getStoredValue() is the plain read, while get() may be recorded as a dependency of a
    // binding. The result tells the setter whether there is anything to save.
    if (!differs(value, property.getStoredValue()))
        return false;
    property.set(value);
    // The property is set before the broadcast, so a listener that asks the settings sees the new
    // value. The copy gives the listeners of this broadcast one and the same value, even if one of
    // them sets the property again.
    const T stored = property.getStoredValue();
    m_listeners.broadcast([&](SettingsListener* listener) { (listener->*notify)(this, stored); });
    return true;
}

void Settings::setCameraControl(const std::string& value)
{
    // Listeners are told but nothing is written here; the value reaches the file with the next
    // save().
    change(m_cameraControl, value, &SettingsListener::onCameraControlChanged);
}

void Settings::setSkin(const std::string& value)
{
    if (change(m_skin, value, &SettingsListener::onSkinChanged))
        save();
}

void Settings::setInMeters(bool value)
{
    if (change(m_inMeters, value, &SettingsListener::onInMetersChanged))
        save();
}

void Settings::setRoomNameDisplayed(bool value)
{
    if (change(m_roomNameDisplayed, value, &SettingsListener::onRoomNameDisplayedChanged))
        save();
}

void Settings::setWallCotationsDisplayed(bool value)
{
    if (change(m_wallCotationsDisplayed, value, &SettingsListener::onWallCotationsDisplayedChanged))
        save();
}

void Settings::setSnap(bool value)
{
    if (change(m_snap, value, &SettingsListener::onSnapChanged))
        save();
}

void Settings::setLanguage(const std::string& value)
{
    if (change(m_language, value, &SettingsListener::onLanguageChanged))
        save();
}

void Settings::setGraphicalQuality(int value)
{
    if (change(m_graphicalQuality, value, &SettingsListener::onGraphicalQualityChanged))
        save();
}

void Settings::setCELShading(int value)
{
    if (change(m_celShading, value, &SettingsListener::onCELShadingChanged))
        save();
}

void Settings::setLensFlare(bool value)
{
    if (change(m_lensFlare, value, &SettingsListener::onLensFlareChanged))
        save();
}

void Settings::setLightScattering(bool value)
{
    if (change(m_lightScattering, value, &SettingsListener::onLightScatteringChanged))
        save();
}

void Settings::setSsao(bool value)
{
    if (change(m_ssao, value, &SettingsListener::onSsaoChanged))
        save();
}

void Settings::setMaxShadows(int value)
{
    // The light engine sizes its per-shadow arrays from this count.
    const int bounded = std::clamp(value, 0, shadowLimit());
    if (bounded != value)
        LOG_WARNING("Shadow count %d out of [0, %d], using %d", value, shadowLimit(), bounded);
    if (!change(m_maxShadows, bounded, &SettingsListener::onMaxShadowsChanged))
        return;
    engine3D::LightEngine::instance().setShadowCount(bounded);
    save();
}

void Settings::setFov(float value)
{
    if (change(m_fov, value, &SettingsListener::onFovChanged))
        save();
}

void Settings::setProjectIndexToLoadAtStart(int value)
{
    // A plain field without listeners; it is saved even when the value is the same.
    m_projectIndexToLoadAtStart = value;
    save();
}

int Settings::shadowLimit() const
{
    // A negative answer from the host becomes 0, because std::clamp needs its upper bound not to
    // lie below the lower one.
    return m_host ? std::max(0, m_host->maxShadowCount()) : kShadowSlotLimit;
}

int Settings::highestAvailable(int stored, bool (SettingsHost::*available)(int) const) const
{
    // Zero and below need no support from the host and pass through unchanged. Above that, the
    // host is asked level by level downwards: with 2 stored and only level 1 available the answer
    // is 1, and with none available, or no host to ask, it is 0.
    if (stored <= 0)
        return stored;
    if (!m_host)
        return 0;
    // From the highest level that exists: a file may hold any int, and asking for each
    // level down from two thousand million would hang the program.
    for (int level = std::min(stored, kHighestQualityLevel); level >= 1; --level)
        if ((m_host->*available)(level))
            return level;
    return 0;
}

int Settings::getGraphicalQuality() const
{
    // The setter stores the wanted level untouched and the lowering happens at each read, so the
    // answer follows the host if its support changes. get() lets a binding depend on the setting.
    return highestAvailable(m_graphicalQuality.get(), &SettingsHost::isGraphicalQualityAvailable);
}

int Settings::getCELShading() const
{
    return highestAvailable(m_celShading.get(), &SettingsHost::isCELShadingAvailable);
}

float Settings::sanitizedFov(float degrees)
{
    // std::clamp compares, and comparisons with NaN are false, so it would hand NaN back.
    // Infinities need no case of their own and end at a bound.
    if (std::isnan(degrees))
        return kDefaultFov;
    return std::clamp(degrees, kMinFov, kMaxFov);
}

int Settings::fovForFile(float degrees)
{
    // In range before the conversion, which is undefined for values an int cannot hold.
    return static_cast<int>(sanitizedFov(degrees));
}

// Names m_filePath in the message, so loadFile() sets the path before it calls this.
void Settings::reportLoadFailure(const std::string& why)
{
    // A regular file that can't be read keeps the short notice; anything else in its place is named.
    showMessage("Error", why.empty() ? std::string("Can't load settings.")
                                     : "Can't load settings from \"" + m_filePath + "\": " + why + " is in its place.");
    LOG_ERROR("Can't load settings from : \"%s\"", m_filePath.c_str());
}

bool Settings::loadFile(const std::string& path)
{
    LOG_DEBUG("Settings::loadFile : \"%s\"", path.c_str());
    // Set before anything can fail: even when no file exists yet, the next save knows where to
    // write.
    m_filePath = path;
    // Looked up before reading, to tell a missing file, which is no error and is not reported,
    // from one that is there but can't be read.
    const platform::FileHelper::EEntry kind = platform::FileHelper::entryAt(path);
    if (kind == platform::FileHelper::EEntry::Missing)
        return false;
    std::string bytes;
    // Never through a link, never waiting on a pipe.
    if (!platform::FileHelper::readPlainFile(path, bytes)) {
        reportLoadFailure(kind == platform::FileHelper::EEntry::File ? std::string()
                                                                     : platform::FileHelper::describeEntry(path));
        return false;
    }
    // Parsed into a message of its own, so a file that fails to parse leaves the current settings
    // untouched.
    proto::core::Settings message;
    if (!utilities::parseMessage(bytes, &message, "\"" + path + "\"")) {
        // The next save replaces the file; what the user had stays readable beside it.
        const std::string aside = path + ".bad";
        if (platform::FileHelper::writeFile(aside, bytes))
            LOG_WARNING("Settings file \"%s\" is unreadable, current settings kept; it was kept as \"%s\"",
                path.c_str(), aside.c_str());
        else
            LOG_WARNING(
                "Settings file \"%s\" is unreadable, current settings kept; it could not be kept as \"%s\"",
                path.c_str(), aside.c_str());
        // True although nothing was applied: a file was found and read, and the current settings
        // stand. False is left for a missing file or a failed read.
        return true;
    }

    setCameraControl(message.camera_control());
    setSkin(message.skin());
    // Fields behind a has_ test keep their current value when the file does not hold them.
    if (message.has_in_meters())
        setInMeters(message.in_meters());
    setRoomNameDisplayed(message.room_name_displayed());
    setWallCotationsDisplayed(message.wall_cotations_displayed());
    setSnap(message.snap());
    // The window's place and size are plain fields, set without telling a listener or saving.
    m_windowX = message.window_x();
    m_windowY = message.window_y();
    m_windowWidth = message.window_width();
    m_windowHeight = message.window_height();
    m_windowMaximized = message.window_maximized();
    if (message.has_graphical_quality())
        setGraphicalQuality(message.graphical_quality());
    if (message.has_celshading())
        setCELShading(message.celshading());
    // Kept in the file as a number; whatever is not 0 reads as fullscreen, and save() writes 1 or
    // 0.
    if (message.has_window_fullscreen())
        m_windowFullscreen = message.window_fullscreen() != 0;
    if (message.has_project_index_to_load_at_start())
        setProjectIndexToLoadAtStart(message.project_index_to_load_at_start());
    if (message.has_lens_flare())
        setLensFlare(message.lens_flare());
    if (message.has_light_scattering())
        setLightScattering(message.light_scattering());
    if (message.has_ssao())
        setSsao(message.ssao());
    if (message.has_max_shadows())
        setMaxShadows(message.max_shadows());
    if (message.has_content_server_url())
        m_contentServerUrl = message.content_server_url();
    if (message.has_language())
        setLanguage(message.language());
    if (message.has_last_build_number())
        m_lastBuildNumber = message.last_build_number();
    if (message.has_fov()) {
        // setFov() stores what it is given, so a value from the file is brought into range before
        // it gets there. The comparison with the original serves the warning.
        const float fov = static_cast<float>(message.fov());
        const float usable = sanitizedFov(fov);
        if (usable != fov)
            LOG_WARNING("Field of view %d in \"%s\" out of range, using %g", message.fov(), path.c_str(),
                static_cast<double>(usable));
        setFov(usable);
    }
    return true;
}

bool Settings::save()
{
    // Having nothing to do yet counts as success, so that an early setter call is not taken for a
    // failed write.
    if (!m_host || !m_host->isApplicationInitialized())
        return true;
    proto::core::Settings message;
    // getStoredValue() is used for the properties because save() can run inside a binding through
    // a setter.
    message.set_camera_control(m_cameraControl.getStoredValue());
    message.set_skin(m_skin.getStoredValue());
    message.set_in_meters(m_inMeters.getStoredValue());
    message.set_room_name_displayed(m_roomNameDisplayed.getStoredValue());
    message.set_wall_cotations_displayed(m_wallCotationsDisplayed.getStoredValue());
    message.set_snap(m_snap.getStoredValue());
    message.set_window_x(m_windowX);
    message.set_window_y(m_windowY);
    message.set_window_width(m_windowWidth);
    message.set_window_height(m_windowHeight);
    message.set_window_maximized(m_windowMaximized);
    {
        // Saving is no binding: nothing here may become a dependency of one.
        utilities::ScopedCaptureOff off;
        // These getters read through get(), hence the guard around them. They also give the level
        // in use, so the file receives that one and not a higher level the host can't offer.
        message.set_graphical_quality(getGraphicalQuality());
        message.set_celshading(getCELShading());
    }
    message.set_window_fullscreen(m_windowFullscreen ? 1 : 0);
    message.set_project_index_to_load_at_start(m_projectIndexToLoadAtStart);
    message.set_lens_flare(m_lensFlare.getStoredValue());
    message.set_light_scattering(m_lightScattering.getStoredValue());
    message.set_ssao(m_ssao.getStoredValue());
    // Bounded again because the limit may have dropped since the count was set, for example when a
    // host came that offers fewer shadows.
    message.set_max_shadows(std::clamp(m_maxShadows.getStoredValue(), 0, shadowLimit()));
    // setFov() does not limit its value, so the range is applied on the way to the file.
    message.set_fov(fovForFile(m_fov.getStoredValue()));
    message.set_content_server_url(m_contentServerUrl);
    message.set_language(m_language.getStoredValue());
    message.set_last_build_number(m_lastBuildNumber);
    std::string bytes;
    platform::FileHelper::WriteFailure failure;
    // Serialized in full before the file is touched; if that fails, the write is not attempted and
    // the file stays as it was.
    if (!utilities::serializeMessage(message, &bytes) || !platform::FileHelper::writePlainFile(m_filePath, bytes, &failure)) {
        // A full disk, or a failure that gives no reason, gets the advice to free space; otherwise
        // the path and the reason are shown.
        showMessage("ERROR", failure.diskFull || failure.reason.empty()
                                 ? std::string("Can't save settings, please free disk space on your storage.")
                                 : "Can't save settings in \"" + m_filePath + "\": " + failure.reason + ".");
        LOG_ERROR("Can't save settings in file : \"%s\"", m_filePath.c_str());
        return false;
    }
    return true;
}

} // namespace core
