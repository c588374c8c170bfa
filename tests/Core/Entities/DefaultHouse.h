#pragma once

#include <memory>
#include <string>

#include "Architecture/Object.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/CatalogueModels.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/FakeCameraClock.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/ResourcesManager.h"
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

// The default house open in the editor's own view over a target of the test's making, drawn
// frame by frame as the program draws it; taken down application first (a target outlives
// what draws into it).
template <class Target>
struct DefaultHouseScene {
    // False when the house did not open.
    bool open(int width, int height)
    {
        resources = std::make_unique<platform::ResourcesManager>(sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        application->getSession().setModelCatalogue(&openingKinds);
        target = std::make_unique<Target>();
        target->setSize(width, height);
        node = openDefaultHouse(*application, *target, scratch);
        return node != nullptr;
    }
    void close()
    {
        if (application && application->getCameraManager())
            application->getCameraManager()->setClock(nullptr);
        if (application)
            application->terminate();
        application.reset();
        target.reset();
        booleans.reset();
    }
    // An update, then a render.
    void frame()
    {
        clock.advance(20);
        application->update(0.02f);
        application->render();
    }
    // Into 3D as the user goes, the camera's transition run to its end on the scene's clock.
    bool enterThreeDimensions()
    {
        application->getCameraManager()->setClock(&clock);
        application->switchTo3DMode();
        for (int n = 0; n < 300 && application->getEditionModeState() != core::EditionModeStateEditionMode3D; ++n)
            frame();
        return application->getEditionModeState() == core::EditionModeStateEditionMode3D;
    }

    ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    OpeningsByName openingKinds;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    core::StoreyNode* node = nullptr;
    FakeCameraClock clock;
};

} // namespace dmvtest
