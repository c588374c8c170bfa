// The scene entities a site creates and drives: one storey node per storey, the ground and
// the ruler.
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/GroundEntity.h"
#include "Core/Entities/RulerEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

StoreyNode* ArchitectureSite::createStoreyNode(arch::Storey* storey, ArchitectureSite* site)
{
    return storey ? new StoreyNode(storey, site, site->getContext()) : nullptr;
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
    return engine3D::RenderDriver::capabilitiesDetected() ? new GroundEntity(*site) : nullptr;
}

// The ruler's labels and strips draw with GL as the ground does.
RulerEntity* ArchitectureSite::createRulerEntity(ArchitectureSite* site)
{
    return engine3D::RenderDriver::capabilitiesDetected() ? new RulerEntity(*site) : nullptr;
}

void ArchitectureSite::destroyGroundEntity(GroundEntity* entity) { delete entity; }

void ArchitectureSite::destroyRulerEntity(RulerEntity* entity) { delete entity; }

void ArchitectureSite::offerStoreyNodeToRuler(RulerEntity* ruler, StoreyNode* node, bool added)
{
    if (!ruler || !node)
        return;
    if (!added) {
        if (ruler->getStoreyNode() == node)
            ruler->setStoreyNode(nullptr);
        return;
    }
    // Only the ground storey is measured: a storey above leaves the ruler where it is.
    if (!ruler->getStoreyNode() && node->getStorey() && node->getStorey()->getAltitude() == 0.0f)
        ruler->setStoreyNode(node);
}

void ArchitectureSite::attachEnvironmentEntities(engine3D::SceneNode* node, GroundEntity* ground,
                                                 RulerEntity* ruler)
{
    if (node && ground)
        node->attachObject(ground);
    if (node && ruler)
        node->attachObject(ruler);
}

void ArchitectureSite::updateEnvironmentEntities(GroundEntity* ground, RulerEntity* ruler, int /*mode*/,
                                                 float /*dt*/)
{
    if (ground)
        ground->update();
    if (ruler)
        ruler->update();
}

} // namespace core
