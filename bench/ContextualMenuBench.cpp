// The context menu's per-frame update with nothing changed (its properties' and fields' clean
// reads) against the same update after every one was marked, which re-runs every binding as an
// eager menu would.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Architecture/Element.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Presentation/Settings.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

// A loaded house with its first wall selected.
struct MenuScene {
    MenuScene()
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 20, 4, 10);
        // Nothing below has a house to work on without it.
        if (!app->getSceneManager()->loadFromProto(record)) {
            std::fprintf(stderr, "ContextualMenuBench: the scene did not load\n");
            std::abort();
        }
        core::StoreyNode* node =
            app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStoreyNode();
        node->getWallEntities();
        menu = std::make_unique<core::ContextualMenuInterface>(app->getContext(), nullptr);
        for (core::ElementEntity* e : node->getEntities())
            if (e->getElement() && e->getElement()->getType() == static_cast<int>(arch::ElementType::Wall)) {
                selected = e;
                menu->onSelectionChanged({e});
                break;
            }
        menu->update();
    }
    ~MenuScene()
    {
        menu.reset();
        app->destroyManagers();
        app.reset();
    }
    // The selection handed over again marks every property and field.
    void markAll() { menu->onSelectionChanged({selected}); }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    core::Settings settings;
    std::unique_ptr<core::ContextualMenuInterface> menu;
    core::Entity* selected = nullptr;
};

MenuScene& scene()
{
    static MenuScene s;
    return s;
}

void BM_MenuUpdateNothingDirty(benchmark::State& state)
{
    MenuScene& s = scene();
    for (auto _ : state)
        s.menu->update();
}
BENCHMARK(BM_MenuUpdateNothingDirty);

void BM_ReferenceMenuUpdateEverythingRecomputed(benchmark::State& state)
{
    MenuScene& s = scene();
    for (auto _ : state) {
        s.markAll();
        s.menu->update();
    }
}
BENCHMARK(BM_ReferenceMenuUpdateEverythingRecomputed);

} // namespace

BENCHMARK_MAIN();
