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
#include "Core/Entities/WireEntity.h"

namespace core {

namespace {

ElementEntityFactory g_builtInFactory;
ElementEntityFactory* g_factory = &g_builtInFactory;

} // namespace

ElementEntityFactory& ElementEntityFactory::instance() { return *g_factory; }

void ElementEntityFactory::setInstance(ElementEntityFactory* factory)
{
    g_factory = factory ? factory : &g_builtInFactory;
}

ElementEntity* ElementEntityFactory::createWallEntity(arch::Wall* wall, StoreyNode* node)
{
    return new ElementEntity(wall, node);
}

ElementEntity* ElementEntityFactory::createControlPointEntity(arch::ControlPoint* point, StoreyNode* node)
{
    return new ControlPointEntity(point, node);
}

ElementEntity* ElementEntityFactory::createRoomEntity(arch::Room* room, StoreyNode* node)
{
    return new ElementEntity(room, node);
}

ElementEntity* ElementEntityFactory::createObjectEntity(arch::Object* object, StoreyNode* node)
{
    return new ElementEntity(object, node);
}

ElementEntity* ElementEntityFactory::createPlanEntity(arch::Plan* plan, StoreyNode* node)
{
    return new ElementEntity(plan, node);
}

ElementEntity* ElementEntityFactory::createWireEntity(arch::Wire* wire, StoreyNode* node)
{
    return new WireEntity(wire, node);
}

ElementEntity* ElementEntityFactory::createCommentEntity(arch::Comment* comment, StoreyNode* node)
{
    return new CommentEntity(comment, node);
}

bool ElementEntityFactory::wallFacesMatch(const ElementEntity* /*entity*/, const arch::Wall* wall) const
{
    return wall && wall->nodeAnchorSide(0, 4) && wall->nodeAnchorSide(0, 1);
}

} // namespace core
