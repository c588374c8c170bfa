/*
 * Holds the figures of a surface report for QML and works out wallpaper rolls and display colours.
 * Entries for the same material are recognised by name and colour together and can then be summed;
 * the setters emit no change signals.
 */
#include "GUI_QML/SurfaceProperties.h"

#include <cmath>

namespace qml {

ProjectMaterialProperties::ProjectMaterialProperties(const QString& name, const QColor& overlayColor, float surface)
    : QObject(nullptr), m_name(name), m_overlayColor(overlayColor), m_surface(surface)
{
}

void ProjectMaterialProperties::setCatalogueInfo(const QString& category, const QString& fileName)
{
    m_category = category;
    m_fileName = fileName;
}

void ProjectMaterialProperties::setRolls(float rolls, float joined)
{
    m_rolls = rolls;
    m_rollsJoined = joined;
}

void ProjectMaterialProperties::add(const ProjectMaterialProperties& other)
{
    m_surface += other.m_surface;
    m_rolls += other.m_rolls;
    m_rollsJoined += other.m_rollsJoined;
}

bool ProjectMaterialProperties::isSameMaterial(const QString& name, const QColor& colour) const
{
    return m_name == name && m_overlayColor == colour;
}

// The side's height is taken as surface / width. For 14 square metres along 5 m, ceil(5 / 0.53)
// gives 10 strips of 2.8 + 0.1 = 2.9 m, so 29 m in all and 3 rolls. Matched strips are 3.2 m long,
// so 32 m and 4 rolls.
void ProjectMaterialProperties::computeRolls(float surface, float width, float& rolls, float& joined)
{
    rolls = 0.0f;
    joined = 0.0f;
    // No width (or a broken outline) would divide by zero and carry NaN into every sum.
    if (!(width > 0.0f) || !std::isfinite(width) || !std::isfinite(surface))
        return;
    const float strips = std::ceil(width / kRollWidth);
    const float stripLength = surface / width + kCutMargin;
    rolls = std::ceil(strips / (kRollLength / stripLength));
    joined = std::ceil(strips / (kRollLength / (stripLength + kMatchMargin)));
}

QColor ProjectMaterialProperties::reportColor(const float* overlay)
{
    if (!overlay || overlay[0] == -1.0f)
        return QColor(255, 255, 255, 255);
    // Clamps before scaling, and fmax turns NaN into 0. The cast drops the fraction: 0.5 becomes
    // 127.
    auto channel = [](float v) { return static_cast<int>(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f); };
    return QColor(channel(overlay[0]), channel(overlay[1]), channel(overlay[2]), 255);
}

RoomProperties::RoomProperties(const QString& name, float surface) : QObject(nullptr), m_name(name), m_surface(surface)
{
}

} // namespace qml
