#pragma once

#include <string>

#include "Core/Presentation/ListenerList.h"
#include "Utilities/Property.h"

namespace core {

class Settings;

// Hears each real change of a preference, with the value now stored. No virtual
// destructor: listeners are never deleted through this interface.
class SettingsListener {
public:
    virtual void onCameraControlChanged(Settings*, const std::string&) { }
    virtual void onSkinChanged(Settings*, const std::string&) { }
    virtual void onInMetersChanged(Settings*, bool) { }
    virtual void onRoomNameDisplayedChanged(Settings*, bool) { }
    virtual void onWallCotationsDisplayedChanged(Settings*, bool) { }
    virtual void onSnapChanged(Settings*, bool) { }
    virtual void onGraphicalQualityChanged(Settings*, int) { }
    virtual void onCELShadingChanged(Settings*, int) { }
    virtual void onLensFlareChanged(Settings*, bool) { }
    virtual void onLightScatteringChanged(Settings*, bool) { }
    virtual void onSsaoChanged(Settings*, bool) { }
    virtual void onMaxShadowsChanged(Settings*, int) { }
    virtual void onFovChanged(Settings*, float) { }
    virtual void onLanguageChanged(Settings*, const std::string&) { }

protected:
    ~SettingsListener() = default;
};

// What the settings need of the running application and its engine. The application
// implements it; without one, saves write nothing, only level 0 of each quality runs and
// the shadow count is bounded by the light engine's own slot limit.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    // Saves write only once this holds (the scene graph exists).
    virtual bool isApplicationInitialized() const = 0;
    virtual bool isGraphicalQualityAvailable(int level) const = 0;
    virtual bool isCELShadingAvailable(int level) const = 0;
    // The most shadow-casting lights the engine can keep, known before its maps exist.
    virtual int maxShadowCount() const = 0;
};

// The user's preferences, kept as bound properties (bindings that read one re-run when it
// changes) and stored whole in "settings.proto". One instance, handed to what reads it; the
// program's entry and the interface reach it through instance().
class Settings {
public:
    static constexpr float kDefaultFov = 60.000004f;
    static constexpr float kMinFov = 1.0f;
    static constexpr float kMaxFov = 179.0f;
    // No quality level above this exists; a stored level beyond it reads as the best one
    // the machine runs.
    static constexpr int kHighestQualityLevel = 1;
    // The light engine's own slot limit, used when no host answers.
    static constexpr int kShadowSlotLimit = 8;

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    static Settings* instance();

    // Not owned; null detaches.
    void setHost(SettingsHost* host) { m_host = host; }
    SettingsHost* getHost() const { return m_host; }

    void addListener(SettingsListener* listener) { m_listeners.add(listener); }
    void removeListener(SettingsListener* listener) { m_listeners.remove(listener); }

    // False when no file could be read (the first launch). A file that does not parse is
    // kept beside it as "<path>.bad", the current values stay, and the answer is true.
    bool loadFile(const std::string& path);
    // Writes every value to the loaded path; true without writing before the application
    // is initialised.
    bool save();
    const std::string& getFilePath() const { return m_filePath; }

    // Each: no change → nothing; else stored, dependants dirty, listeners told, saved
    // (except the camera control, which waits for the next save).
    void setCameraControl(const std::string& value);
    void setSkin(const std::string& value);
    void setInMeters(bool value);
    void setRoomNameDisplayed(bool value);
    void setWallCotationsDisplayed(bool value);
    void setSnap(bool value);
    void setGraphicalQuality(int value);
    void setCELShading(int value);
    void setLensFlare(bool value);
    void setLightScattering(bool value);
    void setSsao(bool value);
    // Bounded to [0, the engine's maximum]; also sets the light engine's shadow count.
    void setMaxShadows(int value);
    // NaN is stored (and counts as a change); the file gets a sane whole number of degrees.
    void setFov(float value);
    // The interface language's code ("en", "fr"); empty follows the system's.
    void setLanguage(const std::string& value);

    // Reads are recorded as dependencies of the binding being evaluated.
    const std::string& getCameraControl() const { return m_cameraControl.get(); }
    const std::string& getSkin() const { return m_skin.get(); }
    bool isInMeters() const { return m_inMeters.get(); }
    bool isRoomNameDisplayed() const { return m_roomNameDisplayed.get(); }
    bool areWallCotationsDisplayed() const { return m_wallCotationsDisplayed.get(); }
    bool isSnapEnabled() const { return m_snap.get(); }
    bool isLensFlareEnabled() const { return m_lensFlare.get(); }
    bool isLightScatteringEnabled() const { return m_lightScattering.get(); }
    bool isSsaoEnabled() const { return m_ssao.get(); }
    int getMaxShadows() const { return m_maxShadows.get(); }
    float getFov() const { return m_fov.get(); }
    const std::string& getLanguage() const { return m_language.get(); }
    // The stored level lowered to the highest one the machine can run (never below 0
    // unless stored so); the stored level itself is kept.
    int getGraphicalQuality() const;
    int getCELShading() const;
    int getStoredGraphicalQuality() const { return m_graphicalQuality.getStoredValue(); }
    int getStoredCELShading() const { return m_celShading.getStoredValue(); }

    // Window and start values: plain, neither notified nor saved by themselves.
    void setWindowX(int value) { m_windowX = value; }
    void setWindowY(int value) { m_windowY = value; }
    void setWindowWidth(int value) { m_windowWidth = value; }
    void setWindowHeight(int value) { m_windowHeight = value; }
    void setWindowMaximized(bool value) { m_windowMaximized = value; }
    void setWindowFullscreen(bool value) { m_windowFullscreen = value; }
    int getWindowX() const { return m_windowX; }
    int getWindowY() const { return m_windowY; }
    int getWindowWidth() const { return m_windowWidth; }
    int getWindowHeight() const { return m_windowHeight; }
    bool isWindowMaximized() const { return m_windowMaximized; }
    bool isWindowFullscreen() const { return m_windowFullscreen; }
    // Scheme and host of the online catalogue's content server, without a trailing "/".
    static constexpr const char* kDefaultContentServerUrl = "https://dlc.velmor-interactive.example";
    void setContentServerUrl(const std::string& url) { m_contentServerUrl = url; }
    const std::string& getContentServerUrl() const { return m_contentServerUrl; }
    // The build number of the program that ran last; empty before any ran.
    void setLastBuildNumber(const std::string& build) { m_lastBuildNumber = build; }
    const std::string& getLastBuildNumber() const { return m_lastBuildNumber; }
    // Stores and saves.
    void setProjectIndexToLoadAtStart(int value);
    int getProjectIndexToLoadAtStart() const { return m_projectIndexToLoadAtStart; }

    // The device's class of 3D performance.
    int getPerformanceClass() const { return 2; }

    // The field of view as the file stores it: NaN gives the default, the range is
    // clamped, then truncated toward zero.
    static int fovForFile(float degrees);
    // A loaded field of view made usable the same way, as a float.
    static float sanitizedFov(float degrees);

    void emptySlot() { }

private:
    template <typename T, typename Property, typename Notify>
    bool change(Property& property, const T& value, Notify notify);
    int highestAvailable(int stored, bool (SettingsHost::*available)(int) const) const;
    int shadowLimit() const;
    // `why`: what stands in the file's place, empty for a file that can't be read.
    void reportLoadFailure(const std::string& why);

    ListenerList<SettingsListener> m_listeners;
    std::string m_filePath;
    SettingsHost* m_host = nullptr;

    utilities::BasicProperty<std::string, Settings, &Settings::emptySlot> m_cameraControl { this,
        std::string() };
    utilities::BasicProperty<std::string, Settings, &Settings::emptySlot> m_skin { this, std::string() };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_inMeters { this, true };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_roomNameDisplayed { this, false };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_wallCotationsDisplayed { this, true };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_snap { this, true };
    utilities::BasicProperty<int, Settings, &Settings::emptySlot> m_graphicalQuality { this, -1 };
    utilities::BasicProperty<int, Settings, &Settings::emptySlot> m_celShading { this, -1 };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_lensFlare { this, false };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_lightScattering { this, false };
    utilities::BasicProperty<bool, Settings, &Settings::emptySlot> m_ssao { this, true };
    utilities::BasicProperty<int, Settings, &Settings::emptySlot> m_maxShadows { this, 2 };
    utilities::BasicProperty<float, Settings, &Settings::emptySlot> m_fov { this, kDefaultFov };
    utilities::BasicProperty<std::string, Settings, &Settings::emptySlot> m_language { this, std::string() };

    int m_windowX = 0;
    int m_windowY = 0;
    int m_windowWidth = 1024;
    int m_windowHeight = 600;
    bool m_windowMaximized = false;
    bool m_windowFullscreen = false;
    int m_projectIndexToLoadAtStart = 0;
    std::string m_contentServerUrl = kDefaultContentServerUrl;
    std::string m_lastBuildNumber;
};

} // namespace core
