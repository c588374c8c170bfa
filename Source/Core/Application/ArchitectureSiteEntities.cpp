// The scene entities a site creates and drives: one storey node per storey, the ground and
// the ruler. They come with the entity layer; until then every creation answers null.
#include "Core/Application/ArchitectureSite.h"

namespace core {

StoreyNode* ArchitectureSite::createStoreyNode(arch::Storey* /*storey*/, ArchitectureSite* /*site*/)
{
    return nullptr;
}

void ArchitectureSite::destroyStoreyNode(StoreyNode* node)
{
    if (!node)
        return;
}

void ArchitectureSite::activateStoreyNode(StoreyNode* /*node*/) {}

void ArchitectureSite::deactivateStoreyNode(StoreyNode* /*node*/) {}

void ArchitectureSite::updateStoreyNode(StoreyNode* /*node*/, float /*dt*/) {}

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
