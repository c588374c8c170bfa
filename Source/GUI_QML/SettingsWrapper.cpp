/*
 * Connects core::Settings with QML properties. Getters and setters forward straight to the
 * settings and keep no copy, converting strings between UTF-8 and QString on the way. No setter
 * emits a signal itself: the signals come from the listener callbacks, so a change made elsewhere
 * in the program reaches QML by the same path. The wrapper is registered as a listener from its
 * construction to its destruction.
 */
#include "GUI_QML/SettingsWrapper.h"

#include "GUI_QML/ApplicationWrapper.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include "Core/Application/Application.h"
#include "GUI_QML/QtText.h"

namespace qml {

namespace {
// Not an owner: it points to the wrapper built last, and is null before the first one and after
// that one is destroyed.
SettingsWrapper* g_instance = nullptr;
// Dereferenced without a check, so the settings must exist whenever a getter, setter or save()
// runs.
core::Settings& settings() { return *core::Settings::instance(); }
} // namespace

SettingsWrapper::SettingsWrapper()
{
    g_instance = this;
    settings().addListener(this);
}

SettingsWrapper::~SettingsWrapper()
{
    // Asks for the pointer instead of using settings(), since the settings may already be gone at
    // shutdown. If they remain, they must forget this listener or they would call a destroyed
    // object.
    if (core::Settings* s = core::Settings::instance())
        s->removeListener(this);
    // A wrapper built later may have taken the place; it must stay reachable when an older one
    // goes.
    if (g_instance == this)
        g_instance = nullptr;
}

SettingsWrapper* SettingsWrapper::instance() { return g_instance; }

QString SettingsWrapper::cameraControl() const { return fromUtf8(settings().getCameraControl()); }
QString SettingsWrapper::skin() const { return fromUtf8(settings().getSkin()); }
bool SettingsWrapper::inMeters() const { return settings().isInMeters(); }
bool SettingsWrapper::roomNameDisplayed() const { return settings().isRoomNameDisplayed(); }
bool SettingsWrapper::wallCotationsDisplayed() const { return settings().areWallCotationsDisplayed(); }
bool SettingsWrapper::snap() const { return settings().isSnapEnabled(); }
int SettingsWrapper::graphicalQuality() const { return settings().getGraphicalQuality(); }
int SettingsWrapper::celShading() const { return settings().getCELShading(); }
bool SettingsWrapper::lensFlare() const { return settings().isLensFlareEnabled(); }
bool SettingsWrapper::lightScattering() const { return settings().isLightScatteringEnabled(); }
bool SettingsWrapper::ssao() const { return settings().isSsaoEnabled(); }
int SettingsWrapper::maxShadows() const { return settings().getMaxShadows(); }
float SettingsWrapper::fov() const { return settings().getFov(); }

void SettingsWrapper::setCameraControl(const QString& arg) { settings().setCameraControl(toUtf8(arg)); }
void SettingsWrapper::setSkin(const QString& arg) { settings().setSkin(toUtf8(arg)); }
void SettingsWrapper::setInMeters(bool arg) { settings().setInMeters(arg); }
void SettingsWrapper::setRoomNameDisplayed(bool arg) { settings().setRoomNameDisplayed(arg); }
void SettingsWrapper::setWallCotationsDisplayed(bool arg) { settings().setWallCotationsDisplayed(arg); }
void SettingsWrapper::setSnap(bool arg) { settings().setSnap(arg); }
void SettingsWrapper::setGraphicalQuality(int arg) { settings().setGraphicalQuality(arg); }
void SettingsWrapper::setCELShading(int arg) { settings().setCELShading(arg); }
void SettingsWrapper::setLensFlare(bool arg) { settings().setLensFlare(arg); }
void SettingsWrapper::setLightScattering(bool arg) { settings().setLightScattering(arg); }
void SettingsWrapper::setSsao(bool arg) { settings().setSsao(arg); }
void SettingsWrapper::setMaxShadows(int arg) { settings().setMaxShadows(arg); }
void SettingsWrapper::setFov(float arg) { settings().setFov(arg); }

QString SettingsWrapper::language() const { return fromUtf8(settings().getLanguage()); }

void SettingsWrapper::setLanguage(const QString& arg)
{
    core::Application* application = ApplicationWrapper::coreApplication();
    // The application gets the first try. The preference is written directly only when there is no
    // application or it answers false.
    if (!application || !application->setInterfaceLanguage(toUtf8(arg)))
        settings().setLanguage(toUtf8(arg));
}

// The signal goes out first, then the engine of each top-level QQuickView is told to translate
// again. Windows of other types are skipped by the cast.
void SettingsWrapper::onLanguageChanged(core::Settings*, const std::string& value)
{
    emit languageChanged(fromUtf8(value));
    // The texts are the translator's answers, asked again by every binding that shows one.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* view = qobject_cast<QQuickView*>(window))
            view->engine()->retranslate();
}

// None of the setters above calls this; QML decides when to save.
void SettingsWrapper::save() { settings().save(); }

bool SettingsWrapper::display3DPerformanceSettings()
{
    // Classes 1 and 3 give false and every other value gives true, 2 for example.
    const int performance = settings().getPerformanceClass();
    return performance != 1 && performance != 3;
}

// The two string callbacks here only decode the UTF-8 value before passing it on.
void SettingsWrapper::onCameraControlChanged(core::Settings*, const std::string& value)
{
    emit cameraControlChanged(fromUtf8(value));
}

void SettingsWrapper::onSkinChanged(core::Settings*, const std::string& value) { emit skinChanged(fromUtf8(value)); }

} // namespace qml
