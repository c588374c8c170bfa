/*
 * Turns a clock, a date and a place into a sun direction and lights the attached scene from it.
 * update moves the clock through advance, which ends in recompute, as do attachToScene and
 * setPlanOrientation. recompute reads the public fields, gets the sun's angles from sunPosition
 * and its colours from the two tables, then writes to the sky dome, the sun node and the scene's
 * light. It does nothing without an attached scene, so changes made before attaching show up once
 * attachToScene runs.
 */
#include "Engine3D/DayTimeSimulation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/SkyDome.h"
#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "Math/Transform3.h"
#include "Platform/FileHelper.h"

namespace engine3D {

namespace {

constexpr double kDegToRad = 0.017453292;
constexpr double kRadToDeg = 57.29578;
constexpr double kPi = 3.14159265358979323846;

// Brings an angle in degrees into 0 to 360 by whole turns: 725 becomes 5 and -30 becomes 330.
// Exactly 360 is left as it is.
double rev(double a)
{
    while (a < 0)
        a += 360;
    while (a > 360)
        a -= 360;
    return a;
}

// Quaternion with w first, built from the half angle in radians. The axis must have unit length,
// or the result is not a pure rotation.
math::Quaternion<float> rotation(const math::Vector3<float>& axis, double angle)
{
    const float s = static_cast<float>(std::sin(angle / 2));
    return {static_cast<float>(std::cos(angle / 2)), axis.x * s, axis.y * s, axis.z * s};
}

const math::Vector3<float> kAxisY(0, 1, 0);
const math::Vector3<float> kAxisZ(0, 0, 1);

} // namespace

DayTimeSimulation::DayTimeSimulation()
    : m_skyDome(new SkyDome()), m_sunNode(new SceneNode()), m_skyNode(new SceneNode()),
      m_skyBaseColors(loadColorTable("3D/clear_sky_base.webp")),
      m_sunAmbientColors(loadColorTable("3D/sun_ambient_colors.webp"))
{
}

DayTimeSimulation::~DayTimeSimulation()
{
    // The sun light belongs to the scene, so it has to leave m_sunNode before the node is deleted.
    // An attached scene must therefore still be alive here.
    if (m_target)
        detachFromScene(m_target);
    delete m_skyDome;
    delete m_sunNode;
    delete m_skyNode;
}

std::vector<math::Vector3<float>> DayTimeSimulation::loadColorTable(const char* name)
{
    std::vector<math::Vector3<float>> table;
    int width = 0, height = 0;
    bool alpha = false;
    std::unique_ptr<unsigned char[]> pixels(platform::FileHelper::loadImage((std::string("/") + name).c_str(), width,
                                                                             height, alpha));
    if (!pixels || width <= 0 || height <= 0)
        return table;
    const int step = alpha ? 4 : 3;
    table.reserve(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Reads just the first row in memory, so further rows of a taller image have no effect. A
        // pixel takes 4 bytes with alpha and 3 without; the alpha byte is skipped.
        const unsigned char* p = pixels.get() + static_cast<size_t>(x) * static_cast<size_t>(step);
        table.emplace_back(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    return table;
}

math::Vector3<float> DayTimeSimulation::lookup(const std::vector<math::Vector3<float>>& table, float c,
                                               const math::Vector3<float>& fallback)
{
    // A NaN would pass through the clamp below and make the cast to an index undefined, so it is
    // caught first.
    if (table.empty() || !std::isfinite(c))
        return fallback;
    // With 5 entries, c = 0.6 gives f = 2.4, which mixes 0.6 of entry 2 with 0.4 of entry 3.
    const float f = std::min(std::max(c, 0.0f), 1.0f) * static_cast<float>(table.size() - 1);
    const size_t i = std::min(static_cast<size_t>(std::floor(f)), table.size() - 1);
    const float w = f - static_cast<float>(i);
    // At c = 1 the index is the last entry and there is no right neighbour to blend with.
    if (w <= 0.0f || i + 1 >= table.size())
        return table[i];
    return table[i] * (1.0f - w) + table[i + 1] * w;
}

DayTimeSimulation::SunPosition DayTimeSimulation::sunPosition(int dayOfYear, double timeOfDay, double latitude,
                                                              double longitude)
{
    static const int kMonthLengths[12] = {31, 30, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // b stays 12 when none of the first 11 lengths reaches the day. Day 91 passes 31 and 61, stops
    // at 92, and so gives b = 3 and d0 = 30.
    int b = 12, before = 0, cumulative = 0;
    for (int m = 0; m < 11; ++m) {
        if (cumulative + kMonthLengths[m] > dayOfYear) {
            b = m + 1;
            break;
        }
        cumulative += kMonthLengths[m];
    }
    before = cumulative;
    const int d0 = dayOfYear - before;
    // The divisions are meant to be integer ones, as the calendar formula relies on truncation.
    // For day 91 it gives 91 + 30 - 3522 + 7875 = 4474.
    const double d = 275 * b / 9 + d0 - (7 * ((b + 9) / 12) + 14084) / 4 + 7875;

    const double w = 282.9404 + 4.70935e-5 * d;
    const double e = 0.016709 - 1.151e-9 * d;
    const double M = rev(356.047 + 0.9856002585 * d);
    const double L = rev(w + M);
    const double Mr = M * kDegToRad;
    // One correction step towards solving Kepler's equation, in degrees. That is close enough
    // because the eccentricity e is only about 0.017.
    const double E = M + e * (180 / kPi) * std::sin(Mr) * (1 + e * std::cos(Mr));
    const double Er = E * kDegToRad;
    const double x = std::cos(Er) - e;
    const double y = std::sqrt(1 - e * e) * std::sin(Er);
    const double v = std::atan2(y, x) * kRadToDeg;
    const double r = std::sqrt(x * x + y * y);
    const double lambda = rev(w + v) * kDegToRad;
    const double obliquity = (23.4393 - 3.563e-7 * d) * kDegToRad;
    // Turns the sun's ecliptic position by the tilt of the Earth's axis into equatorial
    // coordinates, from which right ascension and declination follow.
    const double xe = r * std::cos(lambda);
    const double ye = r * std::sin(lambda) * std::cos(obliquity);
    const double ze = r * std::sin(lambda) * std::sin(obliquity);
    const double ra = std::atan2(ye, xe) * kRadToDeg;
    const double dec = std::asin(ze / std::sqrt(xe * xe + ye * ye + ze * ze));
    const double gmst0 = rev((L + 180) / 15);
    // Local hour angle. The sum is in hours and 15 converts it to degrees; since longitude is
    // added here, timeOfDay counts as universal time.
    const double H = rev(15 * (longitude / 15 + timeOfDay / 3600 + gmst0 - ra / 15)) * kDegToRad;
    const double phi = latitude * kDegToRad;
    SunPosition p;
    // atan2 measures from south, and adding pi moves the zero to north: with the sun due south the
    // azimuth is pi.
    p.azimuth = std::atan2(std::sin(H) * std::cos(dec),
                           std::cos(H) * std::cos(dec) * std::sin(phi) - std::sin(dec) * std::cos(phi)) +
                kPi;
    p.elevation = std::asin(std::sin(dec) * std::sin(phi) + std::cos(H) * std::cos(dec) * std::cos(phi));
    return p;
}

void DayTimeSimulation::update(float dt)
{
    if (!stopped)
        advance(dt);
}

void DayTimeSimulation::advance(float dt)
{
    // At the default speed of 900 a day lasts 96 real seconds. From 86000, one second leads to
    // 86900, which becomes 500 on the next day. One step must stay shorter than a day, because a
    // single day is taken off.
    timeOfDay += dt * speed;
    if (timeOfDay >= 86400.0f) {
        timeOfDay -= 86400.0f;
        ++dayOfYear;
    }
    if (timeOfDay < 0.0f)
        timeOfDay += 86400.0f;
    if (dayOfYear > 365)
        dayOfYear = 0;
    recompute();
}

void DayTimeSimulation::setPlanOrientation(float degrees)
{
    m_planOrientation = degrees;
    recompute();
}

void DayTimeSimulation::attachToScene(Scene* scene)
{
    if (!scene)
        return;
    // Has to be set before recompute, which returns early without a target.
    m_target = scene;
    m_skyNode->attachObject(m_skyDome);
    m_sunNode->setParent(m_skyNode);
    m_skyNode->setParent(scene->getRootNode());
    m_sunNode->attachObject(scene->getSunLight());
    recompute();
}

void DayTimeSimulation::detachFromScene(Scene* scene)
{
    if (!scene)
        return;
    m_sunNode->detachObject(scene->getSunLight());
    m_skyNode->setParent(nullptr);
    m_sunNode->setParent(nullptr);
    m_skyNode->detachObject(m_skyDome);
    if (m_target == scene)
        m_target = nullptr;
}

void DayTimeSimulation::recompute()
{
    Scene* scene = m_target;
    // While the impostor is active the scene keeps its last lighting; the clock still runs, and a
    // later recompute catches up.
    if (!scene || scene->isImpostorActive())
        return;
    const math::Quaternion<float> qPlan = rotation(kAxisY, -m_planOrientation * kDegToRad);
    const SunPosition sun = sunPosition();
    // Maps elevation to a table position: 0 with the sun overhead, 0.5 at the horizon, 1 straight
    // below.
    const float c = static_cast<float>(1.0 - (sun.elevation + kPi / 2) / kPi);
    const float t = timeOfDay / 86400.0f;

    Pass* skyPass = m_skyDome->sky()->getMaterial()->getPass();
    skyPass->setCustomValue(1, 5.0f * t);
    skyPass->setCustomValue(0, c);
    skyPass->setCustomValue(2, skyFactor);
    for (Renderable* r : {m_skyDome->sunDome(), m_skyDome->sunDisk(), m_skyDome->stars()})
        r->getMaterial()->getPass()->setCustomValue(0, c);

    const math::Vector3<float> skyBase = lookup(m_skyBaseColors, c, {0.55f, 0.7f, 0.85f});
    scene->setSkyColor(skyBase);
    m_skyDome->ground()->getMaterial()->getPass()->setDiffuseRGB(skyBase.x, skyBase.y, skyBase.z);

    // Runs from 0.6 at the turn of the year to about 1 in the middle, and dims both ambient and
    // sun light.
    const float season = static_cast<float>(0.6 + 0.4 * std::sin(kPi * dayOfYear / 365.25));
    math::Vector3<float> ambient = lookup(m_sunAmbientColors, c, {0.4f, 0.4f, 0.4f}) * (1.5f * season);
    const float mean = (ambient.x + ambient.y + ambient.z) / 3;
    // Keeps nights readable in two steps: grey is added up to a mean of 0.1, then the colour is
    // scaled to a length of at least 0.4. Black becomes 0.1 per channel and ends near 0.23.
    if (mean < 0.1f)
        ambient = ambient + math::Vector3<float>(0.1f - mean, 0.1f - mean, 0.1f - mean);
    const float length = ambient.length();
    if (length < 1e-5f)
        ambient = {0.4f, 0.4f, 0.4f};
    else if (length < 0.4f)
        ambient = ambient * (0.4f / length);
    scene->setAmbientColor(ambient);

    const math::Quaternion<float> qLat = rotation(kAxisZ, latitude * kDegToRad - kPi / 2);
    const math::Quaternion<float> qTime =
        rotation(kAxisY, kPi / 2 - 2 * kPi * (longitude / 180.0 + t + dayOfYear / 365.25));
    const math::Vector3<float> zero(0, 0, 0), one(1, 1, 1);
    m_skyDome->stars()->setTransform(math::composeTransformMatrix(zero, qPlan * qLat * qTime, one));

    // Applied from right to left: tilt +Y away from the zenith, turn it to the azimuth, then
    // follow the plan's orientation. A sun overhead needs no tilt.
    const math::Quaternion<float> qSun =
        qPlan * rotation(kAxisY, kPi - sun.azimuth) * rotation(kAxisZ, kPi / 2 - sun.elevation);
    m_skyDome->sunDome()->setTransform(math::composeTransformMatrix(zero, qSun, one));
    const math::Vector3<float> P = math::Quaternion<float>::rotatePoint(qSun, {0, 10, 0});
    // The disk grows as the sun sinks: scale 1 overhead and 1.5 at the horizon.
    const float scale = 1 + 2 * c * c;
    m_skyDome->sunDisk()->setTransform(math::composeTransformMatrix(P, qSun, {scale, scale, scale}));

    const float pLength = P.length();
    const math::Vector3<float> direction = pLength > 1.1920929e-7f ? P * (1.0f / pLength) : zero;
    const math::Vector3<float> S = centre + direction * sunDistance;
    math::Transform3<float> local = m_sunNode->getTransform();
    math::Transform3<float>::lookAt(local, S, centre, kAxisY);
    m_sunNode->setTransform(local);

    // Read after setTransform, since the light values below depend on the new orientation of the
    // node.
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(m_sunNode->getWorldTransform().orientation);
    const float z = R.m[7];
    Light* light = scene->getSunLight();
    light->intensity = std::min(1.0f, std::max(0.0f, z));
    const float g = std::max(season * std::max(z, 0.0f), 0.15f);
    light->color[0] = light->color[1] = light->color[2] = g;
    // Shadows fade in while z goes from 0.1 to 0.2, so they do not pop in at sunrise: z = 0.15
    // gives k = 0.5 and a strength of 0.075.
    const float k = std::max(0.0f, (z - 0.1f) * 10.0f);
    light->setShadowIntensity(k < 1.0f ? 0.15f * k : 0.15f);
}

} // namespace engine3D
