// The scene entities a site creates and drives: one storey node per storey, the ground and
// the ruler. The ground and the ruler come with their entity classes; until then they are null.
#include "Core/Application/ArchitectureSite.h"
#include "Core/Entities/StoreyNode.h"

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

GroundEntity* ArchitectureSite::createGroundEntity(ArchitectureSite* /*site*/) { return nullptr; }

RulerEntity* ArchitectureSite::createRulerEntity(ArchitectureSite* /*site*/) { return nullptr; }

void ArchitectureSite::destroyGroundEntity(GroundEntity* /*entity*/) {}

void ArchitectureSite::destroyRulerEntity(RulerEntity* /*entity*/) {}

void ArchitectureSite::attachEnvironmentEntities(engine3D::SceneNode* /*node*/, GroundEntity* /*ground*/,
                                                 RulerEntity* /*ruler*/)
{
}

void ArchitectureSite::updateEnvironmentEntities(GroundEntity* /*ground*/, RulerEntity* /*ruler*/, int /*mode*/,
                                                 float /*dt*/)
{
}

} // namespace core
