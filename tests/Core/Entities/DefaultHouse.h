#pragma once

#include <string>

#include "Core/Application/Application.h"
#include "Core/Application/ArchitectureSite.h"
#include "Core/Application/ArchitectureSiteManager.h"
#include "Core/Application/SceneManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Engine3D/RenderTarget.h"
#include "support/TestSupport.h"

namespace dmvtest {

// The application drawing into `target`, initialised, with a copy of the built-in default
// house open: its active storey node, or null when the house did not open.
inline core::StoreyNode* openDefaultHouse(core::Application& application, engine3D::RenderTarget& target,
                                          const ScratchDir& scratch)
{
    application.setMainRenderTarget(&target);
    application.initialize();
    if (!application.loadProject(copyOfDefaultProject(scratch)))
        return nullptr;
    core::ArchitectureSite* site =
        application.getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    return site ? site->getActiveStoreyNode() : nullptr;
}

} // namespace dmvtest
