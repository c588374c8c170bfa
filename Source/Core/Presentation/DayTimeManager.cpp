/*
 * Drives a sun simulation from a time of day, a day of the year and a speed, and switches four
 * post effects and the shadows to match. Setters write to the simulation or an effect, then
 * broadcast the result to listeners. Settings callbacks lead into the same effect setters, so a
 * changed setting and a direct call notify alike. A per-frame update moves the simulated time on
 * and broadcasts both time factors while the clock runs. The current time is read back from the
 * simulation, which holds the only copy.
 */
#include "Core/Presentation/DayTimeManager.h"

#include <cmath>

#include "Core/Presentation/EditorContext.h"
#include "Core/core.pb.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/DayTimeSimulation.h"
#include "Engine3D/LensFlarePostEffect.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/SAOPostEffect.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

DayTimeManager* g_instance = nullptr;

// An effect that is switched on but not supported counts as off, so the getters and broadcasts
// report what can really be shown.
bool usable(engine3D::PostEffect* effect) { return effect->isSupported() && effect->enabled; }

} // namespace

// Null until a manager is constructed, and again once the registered one is destroyed.
DayTimeManager* DayTimeManager::instance() { return g_instance; }

float DayTimeManager::speedOfStep(int step)
{
    switch (step) {
    case 2:
        return 960.0f;
    case 3:
        return 2880.0f;
    case 4:
        return 5760.0f;
    // Step 1 lands here too. At 240 a simulated day takes 86400 / 240 = 360 real seconds; at step
    // 4 it takes 15.
    default:
        return 240.0f;
    }
}

DayTimeManager::DayTimeManager(EditorContext& context, ShadowSwitch* shadows)
    : m_context(context), m_settings(context.getServices().settings), m_shadows(shadows)
{
    if (m_settings)
        m_settings->addListener(this);
    g_instance = this;
    m_simulation = std::make_unique<engine3D::DayTimeSimulation>();
    m_simulation->advance(0.0f);

    m_lightScattering = std::make_unique<engine3D::LightScatteringPostEffect>();
    m_lensFlare = std::make_unique<engine3D::LensFlarePostEffect>();
    m_celShading = std::make_unique<engine3D::CELShadingPostEffect>();
    m_ssao = std::make_unique<engine3D::SAOPostEffect>();
    for (engine3D::PostEffect* e : std::initializer_list<engine3D::PostEffect*>{
             m_lightScattering.get(), m_lensFlare.get(), m_celShading.get(), m_ssao.get()})
        m_context.addPostEffect(e);

    // Must come after the four effects exist, because the setters it calls dereference them. With
    // false, all of them start switched off.
    applyQuality(false);
    m_simulation->skyFactor = 0.0f;
    m_simulation->recompute();
    readDefaultLocation();
    setTimeSimulationRunning(false);
    // Step 0 differs from 1, so the next call gets past its equality check and hands the speed of
    // 240 to the simulation.
    m_speedStep = 0;
    setTimeSimulationSpeed(1);
    setDayTimeFactor(0.5f);
    setYearTimeFactor(0.5f);
}

DayTimeManager::~DayTimeManager()
{
    // A manager constructed later may have taken the slot; then it stays registered.
    if (g_instance == this)
        g_instance = nullptr;
    m_simulation.reset();
    // The context was given raw pointers, so each effect is taken out of it before being destroyed
    // below.
    m_context.removePostEffect(m_lightScattering.get());
    m_context.removePostEffect(m_lensFlare.get());
    m_context.removePostEffect(m_celShading.get());
    m_context.removePostEffect(m_ssao.get());
    m_lightScattering.reset();
    m_lensFlare.reset();
    m_celShading.reset();
    m_ssao.reset();
    if (m_settings)
        m_settings->removeListener(this);
}

void DayTimeManager::readDefaultLocation()
{
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    // Without a platform object the simulation keeps the location it has.
    if (!platform)
        return;
    // Starts from the current location, in doubles for the platform call; the simulation stores
    // floats.
    double latitude = m_simulation->latitude, longitude = m_simulation->longitude;
    platform->defaultGeoLocation(latitude, longitude);
    m_simulation->latitude = static_cast<float>(latitude);
    m_simulation->recompute();
    m_simulation->longitude = static_cast<float>(longitude);
    m_simulation->recompute();
}

bool DayTimeManager::isTimeSimulationRunning() const { return !m_simulation->stopped; }

void DayTimeManager::setTimeSimulationRunning(bool run)
{
    if (run == isTimeSimulationRunning())
        return;
    // Drops the real time that passed before the start; otherwise the next update would count it
    // as simulated time.
    if (run)
        m_timer.restart();
    m_simulation->stopped = !run;
    m_simulation->recompute();
    broadcast([this, run](DayTimeManagerListener* l) { l->onTimeSimulationRunningChanged(this, run); });
}

void DayTimeManager::setTimeSimulationSpeed(int step)
{
    if (step == m_speedStep)
        return;
    // The step is kept as given, even an unknown one: 7 runs at 240 but is reported and saved as
    // 7.
    m_speedStep = step;
    m_speed = speedOfStep(step);
    m_simulation->speed = m_speed;
    m_simulation->recompute();
    broadcast([this, step](DayTimeManagerListener* l) { l->onTimeSimulationSpeedChanged(this, step); });
}

float DayTimeManager::getDayTimeFactor() const { return m_simulation->timeOfDay / 86400.0f; }

void DayTimeManager::setDayTimeFactor(float f)
{
    if (f == getDayTimeFactor())
        return;
    // The factor is a fraction of a day: 0.5 gives 43200 seconds, which is noon.
    m_simulation->timeOfDay = 3600.0f * f * 24.0f;
    m_simulation->recompute();
    broadcast([this, f](DayTimeManagerListener* l) { l->onDayTimeFactorChanged(this, f); });
}

float DayTimeManager::getYearTimeFactor() const { return static_cast<float>(m_simulation->dayOfYear / 365.25); }

void DayTimeManager::setYearTimeFactor(float f)
{
    // Compares with the factor of the stored whole day, not with the last f. After setting 0.5 the
    // getter gives 183 / 365.25, about 0.501, so setting 0.5 again still recomputes and
    // broadcasts.
    if (f == getYearTimeFactor())
        return;
    const double day = 365.25 * f;
    const double whole = std::floor(day);
    // Rounds to the nearest day: 0.5 gives 182.625, hence day 183. Rounding also lets a saved
    // factor return to the same day when the float product falls just below a whole number.
    m_simulation->dayOfYear = static_cast<int>(whole) + (day - whole >= 0.5 ? 1 : 0);
    m_simulation->recompute();
    broadcast([this, f](DayTimeManagerListener* l) { l->onYearTimeFactorChanged(this, f); });
}

void DayTimeManager::setPlanOrientation(float angle)
{
    m_simulation->setPlanOrientation(angle);
    broadcast([this, angle](DayTimeManagerListener* l) { l->onPlanOrientationChanged(this, angle); });
}

float DayTimeManager::getPlanOrientation() const { return m_simulation->planOrientation(); }

engine3D::SkyDome* DayTimeManager::getSkyDome() const { return m_simulation->getSkyDome(); }

void DayTimeManager::setLightScatteringEnabled(bool v)
{
    m_lightScattering->enabled = v;
    // Listeners get the effective state, not v: switching on an unsupported effect broadcasts
    // false.
    const bool on = isLightScatteringEnabled();
    broadcast([this, on](DayTimeManagerListener* l) { l->onLightScatteringChanged(this, on); });
}

void DayTimeManager::setLensFlareEnabled(bool v)
{
    m_lensFlare->enabled = v;
    const bool on = isLensFlareEnabled();
    broadcast([this, on](DayTimeManagerListener* l) { l->onLensFlareChanged(this, on); });
}

void DayTimeManager::setSsaoEnabled(bool v)
{
    m_ssao->enabled = v;
    const bool on = isSsaoEnabled();
    broadcast([this, on](DayTimeManagerListener* l) { l->onSsaoChanged(this, on); });
}

void DayTimeManager::setCELShadingEnabled(bool v)
{
    m_celShading->enabled = v;
    if (engine3D::RenderEngine* engine = engine3D::RenderEngine::instance()) {
        const std::uint32_t bit = engine3D::RenderEngine::FLAG_CEL_SHADING;
        // Changes only the CEL bit and leaves the engine's other flags as they were.
        engine->setDebugFlags(v ? engine->flags() | bit : engine->flags() & ~bit);
    }
    const bool on = isCELShadingEnabled();
    broadcast([this, on](DayTimeManagerListener* l) { l->onCELShadingChanged(this, on); });
}

bool DayTimeManager::isLightScatteringEnabled() const { return usable(m_lightScattering.get()); }
bool DayTimeManager::isLensFlareEnabled() const { return usable(m_lensFlare.get()); }
bool DayTimeManager::isSsaoEnabled() const { return usable(m_ssao.get()); }
bool DayTimeManager::isCELShadingEnabled() const { return usable(m_celShading.get()); }

void DayTimeManager::applyQuality(bool in3D)
{
    // Only level 1 counts as high, and missing settings count as low. In 3D at another level, the
    // lens flare stays on, CEL shading follows its own setting, and light scattering, SSAO and
    // shadows go off.
    const bool high = m_settings && m_settings->getGraphicalQuality() == 1;
    setLightScatteringEnabled(in3D && high);
    setLensFlareEnabled(in3D);
    setSsaoEnabled(in3D && high);
    if (m_shadows)
        m_shadows->setShadowsEnabled(in3D && high);
    setCELShadingEnabled(in3D && m_settings && m_settings->getCELShading() != 0);
    // Remembered so that a later change of the quality setting can be applied to the same mode.
    m_quality3D = in3D;
}

void DayTimeManager::addLightScatteringRenderable(engine3D::Renderable* renderable)
{
    m_lightScattering->addOccluder(renderable);
}

void DayTimeManager::removeLightScatteringRenderable(engine3D::Renderable* renderable)
{
    m_lightScattering->removeOccluder(renderable);
}

void DayTimeManager::setSimulationTarget(engine3D::Scene* scene)
{
    // The old scene is detached before the new one is attached, so the simulation serves one
    // target at a time; null just detaches.
    if (engine3D::Scene* old = m_simulation->getTarget())
        m_simulation->detachFromScene(old);
    if (scene)
        m_simulation->attachToScene(scene);
}

void DayTimeManager::setSimulationCentre(const math::Vector3<float>& centre)
{
    m_simulation->centre = centre;
    m_simulation->recompute();
}

void DayTimeManager::update(float)
{
    // The timer gives milliseconds. It restarts even while the simulation is stopped, so paused
    // time does not pile up.
    const float seconds = static_cast<float>(m_timer.restart()) / 1000.0f;
    m_simulation->update(seconds);
    if (m_simulation->stopped)
        return;
    m_context.requestRedraw();
    const float day = getDayTimeFactor();
    // Broadcasts directly instead of through the setter, since the simulation has already moved on
    // and there is nothing to write back.
    broadcast([this, day](DayTimeManagerListener* l) { l->onDayTimeFactorChanged(this, day); });
    const float year = getYearTimeFactor();
    broadcast([this, year](DayTimeManagerListener* l) { l->onYearTimeFactorChanged(this, year); });
}

void DayTimeManager::loadFromProto(const proto::core::DayTimeManager& message)
{
    setPlanOrientation(message.plan_orientation());
    // Absent fields fall back to the constructor's starting state: stopped, step 1, noon and
    // mid-year. Going through the setters keeps listeners in step with the loaded values.
    setTimeSimulationRunning(message.has_is_time_simulation_running() && message.is_time_simulation_running());
    setTimeSimulationSpeed(message.has_time_simulation_speed() ? message.time_simulation_speed() : 1);
    setDayTimeFactor(message.has_day_time_factor() ? message.day_time_factor() : 0.5f);
    setYearTimeFactor(message.has_year_time_factor() ? message.year_time_factor() : 0.5f);
    // The location is not part of the message, so it is read from the platform again.
    readDefaultLocation();
}

void DayTimeManager::saveToProto(proto::core::DayTimeManager& message) const
{
    message.set_plan_orientation(getPlanOrientation());
    message.set_is_time_simulation_running(isTimeSimulationRunning());
    message.set_time_simulation_speed(m_speedStep);
    message.set_day_time_factor(getDayTimeFactor());
    // Saves the factor of the whole day, so a year factor set to 0.5 is written as about 0.501.
    message.set_year_time_factor(getYearTimeFactor());
}

// Reapplies the last mode under the new level, which overwrites effect switches set one by one
// since then.
void DayTimeManager::onGraphicalQualityChanged(Settings*, int) { applyQuality(m_quality3D); }

void DayTimeManager::onCELShadingChanged(Settings*, int level) { setCELShadingEnabled(level != 0); }

void DayTimeManager::onLensFlareChanged(Settings*, bool value) { setLensFlareEnabled(value); }

void DayTimeManager::onLightScatteringChanged(Settings*, bool value) { setLightScatteringEnabled(value); }

void DayTimeManager::onSsaoChanged(Settings*, bool value) { setSsaoEnabled(value); }

} // namespace core
