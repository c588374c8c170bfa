// The context menu's per-frame update with nothing changed (27 clean reads) against the same
// update after every property was marked, which re-runs every binding as an eager menu would.

#include <benchmark/benchmark.h>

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
        app->getSceneManager()->loadFromProto(record);
        core::StoreyNode* node =
            app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStoreyNode();
        node->getWallEntities();
        menu = std::make_unique<core::ContextualMenuInterface>(app->getContext(), nullptr);
        for (core::ElementEntity* e : node->getEntities())
            if (e->getElement() && e->getElement()->getType() == static_cast<int>(arch::ElementType::Wall)) {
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
    void markAll()
    {
        for (utilities::PropertyDirty* p : std::initializer_list<utilities::PropertyDirty*>{
                 &menu->isScalingAvailable, &menu->isMirroringAvailable, &menu->isMirrored, &menu->isVisibleAvailable,
                 &menu->isVisible, &menu->isChangingWallThicknessAvailable, &menu->wallThickness,
                 &menu->isWallHeightAvailable, &menu->wallHeight, &menu->isChangingObjectAltitudeAvailable,
                 &menu->objectAltitude, &menu->isResetDimensionsAvailable, &menu->isResetMaterialsAvailable,
                 &menu->isRenameAvailable, &menu->name, &menu->isChangingCommentTextAvailable, &menu->commentText,
                 &menu->commentScreenPosition, &menu->isChangingCommentColorAvailable, &menu->commentColor,
                 &menu->isCeilingVisibleAvailable, &menu->isCeilingVisible, &menu->isAddControlPointAvailable,
                 &menu->isAddControlPointEnabled, &menu->isOpacityAvailable, &menu->opacity,
                 &menu->isCopyObjectAvailable})
            p->markDirty();
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    core::Settings settings;
    std::unique_ptr<core::ContextualMenuInterface> menu;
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
