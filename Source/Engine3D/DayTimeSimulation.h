#pragma once

#include <vector>

#include "Math/Vector3.h"

namespace engine3D {

class Scene;
class SceneNode;
class SkyDome;

// Something that animates a scene's environment over time.
class AmbientSimulation {
public:
    virtual ~AmbientSimulation() = default;
    virtual void update(float dt) = 0;
    virtual void attachToScene(Scene* scene) { (void)scene; }
    virtual void detachFromScene(Scene* scene) { (void)scene; }

    Scene* getTarget() const { return m_target; }

protected:
    Scene* m_target = nullptr;
};

// The sun over the day and the year at a place on Earth: it places the scene's sun light and
// the sky dome, and sets the sun's strength, the ambient and sky colours from it.
class DayTimeSimulation : public AmbientSimulation {
public:
    struct SunPosition {
        double azimuth;   // radians
        double elevation; // radians above the horizon
    };

    DayTimeSimulation();
    ~DayTimeSimulation() override;
    DayTimeSimulation(const DayTimeSimulation&) = delete;
    DayTimeSimulation& operator=(const DayTimeSimulation&) = delete;

    void update(float dt) override;
    void attachToScene(Scene* scene) override;
    void detachFromScene(Scene* scene) override;

    // Moves the clock by dt real seconds at the current speed, wrapping days and the year.
    void advance(float dt);
    void recompute();
    void setPlanOrientation(float degrees);
    float planOrientation() const { return m_planOrientation; }

    // The low-precision solar ephemeris for a day of the year (0-365) at a time of day in seconds.
    static SunPosition sunPosition(int dayOfYear, double timeOfDay, double latitude, double longitude);
    SunPosition sunPosition() const { return sunPosition(dayOfYear, timeOfDay, latitude, longitude); }
    // Linear lookup at c in [0, 1]; `fallback` for an empty table.
    static math::Vector3<float> lookup(const std::vector<math::Vector3<float>>& table, float c,
                                       const math::Vector3<float>& fallback);
    // One colour per pixel of the image's bottom row; empty when the image cannot be read.
    static std::vector<math::Vector3<float>> loadColorTable(const char* name);

    SkyDome* getSkyDome() const { return m_skyDome; }
    SceneNode* getSunNode() const { return m_sunNode; }
    SceneNode* getSkyNode() const { return m_skyNode; }
    const std::vector<math::Vector3<float>>& skyBaseColors() const { return m_skyBaseColors; }
    const std::vector<math::Vector3<float>>& sunAmbientColors() const { return m_sunAmbientColors; }

    // Written by the day-time manager, which then calls recompute.
    math::Vector3<float> centre{0, 0, 0};
    float sunDistance = 1000.0f;
    float timeOfDay = 43200.0f;
    int dayOfYear = 91;
    float speed = 900.0f;
    float skyFactor = 0.2f;
    float latitude = 45.0f;
    float longitude = 0.0f;
    bool stopped = false;

private:
    SkyDome* m_skyDome;
    SceneNode* m_sunNode;
    SceneNode* m_skyNode;
    float m_planOrientation = 0.0f;
    std::vector<math::Vector3<float>> m_skyBaseColors;
    std::vector<math::Vector3<float>> m_sunAmbientColors;
};

} // namespace engine3D
