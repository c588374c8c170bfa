#pragma once

#include <string>

#include "Architecture/Object.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/CatalogueModels.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/RenderTarget.h"
#include "support/AppBoot.h"
#include "support/TestSupport.h"

namespace dmvtest {

// The program's catalogue of models without its object database: the catalogue's own ids
// tell doors and windows from furniture.
struct OpeningsByName : core::CatalogueModels {
    int placementKind(const std::string& id) const override
    {
        for (const char* opening : {"door", "window", "opening"})
            if (id.rfind(opening, 0) == 0)
                return arch::Object::Opening;
        return arch::Object::FreeStanding;
    }
};

// The application drawing into `target`, initialised, with a copy of the built-in default
// house open: its active storey node, or null when the house did not open.
inline core::StoreyNode* openDefaultHouse(core::Application& application, engine3D::RenderTarget& target,
                                          const ScratchDir& scratch)
{
    AppBoot::Options options;
    options.managers = false;
    options.target = &target;
    const AppBoot boot(application, options);
    if (!boot.isStarted() || !application.loadProject(copyOfDefaultProject(scratch)))
        return nullptr;
    core::ArchitectureSite* site =
        application.getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    return site ? site->getActiveStoreyNode() : nullptr;
}

} // namespace dmvtest
