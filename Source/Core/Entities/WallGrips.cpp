/*
 * Owns one translate grip for each of a wall's two ends, numbered 0 and 1, and passes update() on
 * to both.
 */
#include "Core/Entities/WallGrips.h"

#include "Core/Entities/TranslateGripWall.h"

namespace core {

WallGrips::WallGrips(EditorContext& context)
{
    for (int side = 0; side < 2; ++side)
        m_grips[side] = std::make_unique<TranslateGripWall>(side, context);
}

WallGrips::~WallGrips() = default;

void WallGrips::update()
{
    for (const std::unique_ptr<TranslateGripWall>& grip : m_grips)
        grip->update();
}

} // namespace core
