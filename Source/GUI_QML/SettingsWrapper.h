/*
 * Declares an object that is at once QML's view of the preferences and a listener on them. A write
 * from QML runs through the setter into core::Settings, comes back through the matching callback
 * and leaves as the property's signal, on which bindings call the getter again. Callbacks whose
 * value needs no conversion are inline; those taking a std::string are defined in the source file.
 * A new preference therefore needs a property, getter, setter, callback and signal that agree with
 * each other.
 */
#pragma once

#include <QObject>
#include <QString>

#include "Core/Presentation/Settings.h"

namespace qml {

// The user preferences for QML: every property reads and writes core::Settings, and every
// change the settings announce becomes the property's signal.
class SettingsWrapper : public QObject, public core::SettingsListener {
    Q_OBJECT
    Q_PROPERTY(QString cameraControl READ cameraControl WRITE setCameraControl NOTIFY cameraControlChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(bool inMeters READ inMeters WRITE setInMeters NOTIFY inMetersChanged)
    Q_PROPERTY(bool roomNameDisplayed READ roomNameDisplayed WRITE setRoomNameDisplayed NOTIFY roomNameDisplayedChanged)
    Q_PROPERTY(bool wallCotationsDisplayed READ wallCotationsDisplayed WRITE setWallCotationsDisplayed NOTIFY
                   wallCotationsDisplayedChanged)
    Q_PROPERTY(bool snap READ snap WRITE setSnap NOTIFY snapChanged)
    Q_PROPERTY(int graphicalQuality READ graphicalQuality WRITE setGraphicalQuality NOTIFY graphicalQualityChanged)
    Q_PROPERTY(int CELShading READ celShading WRITE setCELShading NOTIFY CELShadingChanged)
    Q_PROPERTY(bool lensFlare READ lensFlare WRITE setLensFlare NOTIFY lensFlareChanged)
    Q_PROPERTY(bool lightScattering READ lightScattering WRITE setLightScattering NOTIFY lightScatteringChanged)
    Q_PROPERTY(bool ssao READ ssao WRITE setSsao NOTIFY ssaoChanged)
    Q_PROPERTY(int maxShadows READ maxShadows WRITE setMaxShadows NOTIFY maxShadowsChanged)
    Q_PROPERTY(float fov READ fov WRITE setFov NOTIFY fovChanged)
    // The interface language's code; empty follows the system. A change shows every text of
    // the interface in the new language at once.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    // The settings must exist and outlive the wrapper.
    SettingsWrapper();
    // Unregisters from the settings if they still exist.
    ~SettingsWrapper() override;
    // Null while no wrapper exists; the caller does not own the result.
    static SettingsWrapper* instance();

    // The getters ask the settings on each call, so a binding that is evaluated again sees the
    // present value.
    QString cameraControl() const;
    QString skin() const;
    bool inMeters() const;
    bool roomNameDisplayed() const;
    bool wallCotationsDisplayed() const;
    bool snap() const;
    int graphicalQuality() const;
    // The property is spelled CELShading, and QML must use that spelling; this lower-case name is
    // only its READ function.
    int celShading() const;
    bool lensFlare() const;
    bool lightScattering() const;
    bool ssao() const;
    int maxShadows() const;
    float fov() const;
    QString language() const;

    // Setters send no signal of their own. If the settings announce nothing after a write,
    // bindings are not evaluated again.
    void setCameraControl(const QString& arg);
    void setSkin(const QString& arg);
    void setInMeters(bool arg);
    void setRoomNameDisplayed(bool arg);
    void setWallCotationsDisplayed(bool arg);
    void setSnap(bool arg);
    void setGraphicalQuality(int arg);
    void setCELShading(int arg);
    void setLensFlare(bool arg);
    void setLightScattering(bool arg);
    void setSsao(bool arg);
    void setMaxShadows(int arg);
    void setFov(float arg);
    // Unlike the other setters, this goes through the application when there is one and falls back
    // to the settings.
    void setLanguage(const QString& arg);

    Q_INVOKABLE void save();
    // A plain call, not a property: it has no change signal, so a QML binding that uses it is not
    // evaluated again when the performance class changes.
    Q_INVOKABLE bool display3DPerformanceSettings();

    // These callbacks are public for the settings to call; QML cannot call them, as they are
    // neither slots nor invokable.
    void onCameraControlChanged(core::Settings*, const std::string& value) override;
    void onSkinChanged(core::Settings*, const std::string& value) override;
    // The signal carries the new value, but bindings read the property again through inMeters().
    // The settings must therefore already hold the value when they announce it; the same goes for
    // the callbacks below.
    void onInMetersChanged(core::Settings*, bool value) override { emit inMetersChanged(value); }
    void onRoomNameDisplayedChanged(core::Settings*, bool value) override { emit roomNameDisplayedChanged(value); }
    void onWallCotationsDisplayedChanged(core::Settings*, bool value) override
    {
        emit wallCotationsDisplayedChanged(value);
    }
    void onSnapChanged(core::Settings*, bool value) override { emit snapChanged(value); }
    void onGraphicalQualityChanged(core::Settings*, int value) override { emit graphicalQualityChanged(value); }
    void onCELShadingChanged(core::Settings*, int value) override { emit CELShadingChanged(value); }
    void onLensFlareChanged(core::Settings*, bool value) override { emit lensFlareChanged(value); }
    void onLightScatteringChanged(core::Settings*, bool value) override { emit lightScatteringChanged(value); }
    void onSsaoChanged(core::Settings*, bool value) override { emit ssaoChanged(value); }
    void onMaxShadowsChanged(core::Settings*, int value) override { emit maxShadowsChanged(value); }
    void onFovChanged(core::Settings*, float value) override { emit fovChanged(value); }
    // Besides emitting the signal, it makes the QML views translate their texts again.
    void onLanguageChanged(core::Settings*, const std::string& value) override;

signals:
    // QML handlers can read the value under the parameter name arg, so renaming a signal's
    // parameter can break them.
    void cameraControlChanged(QString arg);
    void skinChanged(QString arg);
    void inMetersChanged(bool arg);
    void roomNameDisplayedChanged(bool arg);
    void wallCotationsDisplayedChanged(bool arg);
    void snapChanged(bool arg);
    void graphicalQualityChanged(int arg);
    // QML hears it as onCELShadingChanged, after the property.
    void CELShadingChanged(int arg); // NOLINT(readability-identifier-naming)
    void lensFlareChanged(bool arg);
    void lightScatteringChanged(bool arg);
    void ssaoChanged(bool arg);
    void maxShadowsChanged(int arg);
    void fovChanged(float arg);
    // Sent before the views are translated again, so a handler runs while the shown texts may
    // still be in the old language.
    void languageChanged(QString arg);
};

} // namespace qml
