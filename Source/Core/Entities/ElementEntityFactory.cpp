/*
 * Turns a model element into the entity that stands for it on a storey node. The create methods
 * pass their element to one template, which asks whether the render driver has detected its
 * capabilities and then makes either the kind's own class or a plain ElementEntity. A Services
 * record can name another factory to be used instead of the built-in one.
 */
#include "Core/Entities/ElementEntityFactory.h"

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Core/Entities/CommentEntity.h"
#include "Core/Entities/ControlPointEntity.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Entities/WireEntity.h"
#include "Core/Presentation/Services.h"
#include "Engine3D/GL/RenderDriver.h"

namespace core {

namespace {

ElementEntityFactory g_builtInFactory;

// Entities with parts need a GL context; without one (the model-only tests and tools) an
// element is still bound, drawing nothing.
bool drawable() { return engine3D::RenderDriver::capabilitiesDetected(); }

template <class Drawn, class Element>
ElementEntity* drawnOrBound(Element* element, StoreyNode* node)
{
    // Asked at each creation and not again: an entity made before the capabilities are detected
    // stays a plain one.
    if (drawable())
        return new Drawn(element, node);
    return new ElementEntity(element, node);
}

} // namespace

ElementEntityFactory& ElementEntityFactory::of(const Services& services)
{
    // The built-in factory holds no state, so one instance can serve every caller that brings
    // none.
    return services.entityFactory ? *services.entityFactory : g_builtInFactory;
}

ElementEntity* ElementEntityFactory::createWallEntity(arch::Wall* wall, StoreyNode* node)
{
    return drawnOrBound<WallEntity>(wall, node);
}

ElementEntity* ElementEntityFactory::createControlPointEntity(arch::ControlPoint* point, StoreyNode* node)
{
    return drawnOrBound<ControlPointEntity>(point, node);
}

ElementEntity* ElementEntityFactory::createRoomEntity(arch::Room* room, StoreyNode* node)
{
    return drawnOrBound<RoomEntity>(room, node);
}

ElementEntity* ElementEntityFactory::createObjectEntity(arch::Object* object, StoreyNode* node)
{
    return drawnOrBound<ObjectEntity>(object, node);
}

ElementEntity* ElementEntityFactory::createPlanEntity(arch::Plan* plan, StoreyNode* node)
{
    return drawnOrBound<PlanEntity>(plan, node);
}

ElementEntity* ElementEntityFactory::createWireEntity(arch::Wire* wire, StoreyNode* node)
{
    return drawnOrBound<WireEntity>(wire, node);
}

ElementEntity* ElementEntityFactory::createCommentEntity(arch::Comment* comment, StoreyNode* node)
{
    return drawnOrBound<CommentEntity>(comment, node);
}

bool ElementEntityFactory::wallFacesMatch(const ElementEntity* entity, const arch::Wall* wall) const
{
    // A null wall, or one without both sides at anchor 0, matches nothing, whatever the entity is.
    const arch::NodeAnchorSide* left = wall ? wall->nodeAnchorSide(0, arch::Wall::LeftSide) : nullptr;
    const arch::NodeAnchorSide* right = wall ? wall->nodeAnchorSide(0, arch::Wall::RightSide) : nullptr;
    if (!left || !right)
        return false;
    const WallEntity* walls = entity ? entity->asWallEntity() : nullptr;
    // A null or plain entity has no faces that could differ, so it matches. Otherwise both names
    // must agree side by side: faces "oak" and "white" against sides "white" and "oak" give false.
    return !walls ||
           (walls->getLeftFaceMaterialName() == left->material() && walls->getRightFaceMaterialName() == right->material());
}

} // namespace core
