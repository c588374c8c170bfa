#include <gtest/gtest.h>

#include <vector>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SceneManager.h"

namespace {

// Writes down the edition modes the scene manager hands it as it enters and leaves the scene.
class Visitor : public core::Entity {
public:
    explicit Visitor(core::EditorContext* context) : core::Entity(KindElement, context) {}
    void onEnteredScene(core::EEditionModeState mode) override { entered.push_back(mode); }
    void onLeftScene(core::EEditionModeState mode) override { left.push_back(mode); }
    std::vector<core::EEditionModeState> entered, left;
};

class EntitySceneTest : public dmvtest::ApplicationTest {};

TEST_F(EntitySceneTest, AnEntityTellsTheSceneManagerWhenItEntersAndLeavesTheScene)
{
    app->createSceneManager();
    ASSERT_NE(core::SceneManager::instance(), nullptr);
    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    Visitor visitor(&app->getContext());
    // Made alone, with no editor around it: no scene to tell, and nothing told back.
    Visitor alone(nullptr);
    visitor.onAddedToScene();
    alone.onAddedToScene();
    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    visitor.onRemovedFromScene();
    alone.onRemovedFromScene();
    EXPECT_EQ(visitor.entered, (std::vector<core::EEditionModeState>{core::EditionModeStateEditionMode3D}));
    EXPECT_EQ(visitor.left, (std::vector<core::EEditionModeState>{core::EditionModeStateEditionMode2D}));
    EXPECT_TRUE(alone.entered.empty());
    EXPECT_TRUE(alone.left.empty());
}

} // namespace
