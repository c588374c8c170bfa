// The scene entities a site creates and drives: one storey node per storey, the ground and
// the ruler. The ruler comes with its entity class; until then it is null.
#include "Core/Application/ArchitectureSite.h"
#include "Core/Entities/GroundEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

StoreyNode* ArchitectureSite::createStoreyNode(arch::Storey* storey, ArchitectureSite* site)
{
    return storey ? new StoreyNode(storey, site) : nullptr;
}

void ArchitectureSite::destroyStoreyNode(StoreyNode* node) { delete node; }

void ArchitectureSite::activateStoreyNode(StoreyNode* node)
{
    if (node)
        node->activate();
}

void ArchitectureSite::deactivateStoreyNode(StoreyNode* node)
{
    if (node)
        node->deactivate();
}

void ArchitectureSite::updateStoreyNode(StoreyNode* node, float dt)
{
    if (node)
        node->update(dt);
}

// The ground draws with the engine's GL entry points; headless record work goes without.
GroundEntity* ArchitectureSite::createGroundEntity(ArchitectureSite* site)
{
    return engine3D::RenderDriver::capabilitiesDetected() ? new GroundEntity(site) : nullptr;
}

RulerEntity* ArchitectureSite::createRulerEntity(ArchitectureSite* /*site*/) { return nullptr; }

void ArchitectureSite::destroyGroundEntity(GroundEntity* entity) { delete entity; }

void ArchitectureSite::destroyRulerEntity(RulerEntity* /*entity*/) {}

void ArchitectureSite::attachEnvironmentEntities(engine3D::SceneNode* node, GroundEntity* ground,
                                                 RulerEntity* /*ruler*/)
{
    if (node && ground)
        node->attachObject(ground);
}

void ArchitectureSite::updateEnvironmentEntities(GroundEntity* ground, RulerEntity* /*ruler*/, int /*mode*/,
                                                 float /*dt*/)
{
    if (ground)
        ground->update();
}

} // namespace core
