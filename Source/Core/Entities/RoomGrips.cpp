/*
 * Makes the room's move handle, marks it a control-point grip and enters it in the scene at
 * construction, then takes it off any node and out of the scene before it is freed.
 */
#include "Core/Entities/RoomGrips.h"

#include "Core/Entities/TranslateGrip.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

RoomGrips::RoomGrips(EditorContext& context)
    : m_grip(std::make_unique<TranslateGrip>(TranslateGrip::DirectionAll, "controlPoint_move.webp", kSize, context))
{
    m_grip->setKind(Entity::KindControlPointGrip);
    m_grip->onAddedToScene();
}

RoomGrips::~RoomGrips()
{
    if (engine3D::SceneNode* node = m_grip->getSceneNode())
        m_grip->detachFrom(node);
    m_grip->onRemovedFromScene();
}

void RoomGrips::update() { m_grip->update(); }

} // namespace core
