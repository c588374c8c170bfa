#pragma once

#include <memory>

#include "Core/Presentation/ListenerList.h"
#include "Core/Presentation/Settings.h"
#include "Math/Vector3.h"
#include "Platform/Timer.h"

namespace proto {
namespace core {
class DayTimeManager;
}
} // namespace proto

namespace engine3D {
class CELShadingPostEffect;
class DayTimeSimulation;
class LensFlarePostEffect;
class LightScatteringPostEffect;
class Renderable;
class SAOPostEffect;
class Scene;
class SkyDome;
} // namespace engine3D

namespace core {

class DayTimeManager;
class EditorContext;

// What switches the lights' shadows with the quality the day time applies.
class ShadowSwitch {
public:
    virtual void setShadowsEnabled(bool on) = 0;

protected:
    ~ShadowSwitch() = default;
};

// What the time slider, the speed buttons, the compass and the effect switches follow.
class DayTimeManagerListener {
public:
    virtual void onLightScatteringChanged(DayTimeManager*, bool) {}
    virtual void onLensFlareChanged(DayTimeManager*, bool) {}
    virtual void onSsaoChanged(DayTimeManager*, bool) {}
    virtual void onCELShadingChanged(DayTimeManager*, bool) {}
    virtual void onPlanOrientationChanged(DayTimeManager*, float) {}
    virtual void onTimeSimulationRunningChanged(DayTimeManager*, bool) {}
    virtual void onTimeSimulationSpeedChanged(DayTimeManager*, int) {}
    virtual void onDayTimeFactorChanged(DayTimeManager*, float) {}
    virtual void onYearTimeFactorChanged(DayTimeManager*, float) {}

protected:
    ~DayTimeManagerListener() = default;
};

// The simulated hour and day that place the sun, the plan's orientation to north, and the
// four quality effects with their switches (edition mode, quality setting, effect settings).
class DayTimeManager : public SettingsListener {
public:
    // Its effects go on the context's main view; shadows (may be null) follow the quality.
    DayTimeManager(EditorContext& context, ShadowSwitch* shadows);
    ~DayTimeManager();
    DayTimeManager(const DayTimeManager&) = delete;
    DayTimeManager& operator=(const DayTimeManager&) = delete;

    static DayTimeManager* instance();
    // Simulated seconds per real second of a speed step; 240 for an unknown step.
    static float speedOfStep(int step);

    void setTimeSimulationRunning(bool run);
    bool isTimeSimulationRunning() const;
    void setTimeSimulationSpeed(int step);
    int getTimeSimulationSpeed() const { return m_speedStep; }
    void setDayTimeFactor(float f);
    float getDayTimeFactor() const;
    void setYearTimeFactor(float f);
    float getYearTimeFactor() const;
    void setPlanOrientation(float angle);
    float getPlanOrientation() const;
    engine3D::SkyDome* getSkyDome() const;
    engine3D::DayTimeSimulation* getSimulation() const { return m_simulation.get(); }

    void setLightScatteringEnabled(bool v);
    void setLensFlareEnabled(bool v);
    void setSsaoEnabled(bool v);
    void setCELShadingEnabled(bool v);
    bool isLightScatteringEnabled() const;
    bool isLensFlareEnabled() const;
    bool isSsaoEnabled() const;
    bool isCELShadingEnabled() const;
    engine3D::LightScatteringPostEffect* getLightScatteringEffect() const { return m_lightScattering.get(); }
    engine3D::LensFlarePostEffect* getLensFlareEffect() const { return m_lensFlare.get(); }
    engine3D::SAOPostEffect* getSsaoEffect() const { return m_ssao.get(); }
    engine3D::CELShadingPostEffect* getCELShadingEffect() const { return m_celShading.get(); }

    // The edition mode's choice of effects, under the graphical-quality and CEL settings.
    void applyQuality(bool in3D);

    void addLightScatteringRenderable(engine3D::Renderable* renderable);
    void removeLightScatteringRenderable(engine3D::Renderable* renderable);
    void setSimulationTarget(engine3D::Scene* scene);
    void setSimulationCentre(const math::Vector3<float>& centre);

    // Advances the sun by the real time since the previous call; the argument is not used.
    void update(float elapsedSeconds);

    void addListener(DayTimeManagerListener* listener) { m_listeners.add(listener); }
    void removeListener(DayTimeManagerListener* listener) { m_listeners.remove(listener); }

    void loadFromProto(const proto::core::DayTimeManager& message);
    void saveToProto(proto::core::DayTimeManager& message) const;

    void onGraphicalQualityChanged(Settings* settings, int level) override;
    void onCELShadingChanged(Settings* settings, int level) override;
    void onLensFlareChanged(Settings* settings, bool value) override;
    void onLightScatteringChanged(Settings* settings, bool value) override;
    void onSsaoChanged(Settings* settings, bool value) override;

private:
    void readDefaultLocation();
    template <typename Call> void broadcast(Call&& call)
    {
        m_listeners.broadcast(call);
    }

    ListenerList<DayTimeManagerListener> m_listeners;
    std::unique_ptr<engine3D::DayTimeSimulation> m_simulation;
    std::unique_ptr<engine3D::LightScatteringPostEffect> m_lightScattering;
    std::unique_ptr<engine3D::LensFlarePostEffect> m_lensFlare;
    std::unique_ptr<engine3D::SAOPostEffect> m_ssao;
    std::unique_ptr<engine3D::CELShadingPostEffect> m_celShading;
    float m_speed = 240.0f;
    bool m_quality3D = false;
    Timer m_timer;
    EditorContext& m_context;
    // The settings it listens to, from the context when it is made: they outlive the scene
    // that owns this manager.
    Settings* const m_settings;
    ShadowSwitch* m_shadows;
    int m_speedStep = 0;
};

} // namespace core
