/*
 * Follows one GUI manager through its life on a 64 by 48 render target: empty at first, filled
 * when it gets a pick layer, rebuilt when given the layer again, emptied by null, and finally
 * destroyed. At each stage the test compares the manager's own layer and component with the list
 * of post effects on the viewport, since the manager has to keep the two in step.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <memory>

#include "Core/Application/EngineFixture.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/Viewport.h"
#include "support/OffscreenGL.h"

namespace {

using GUIManagerGLTest = dmvtest::EngineApplicationTest;

TEST_F(GUIManagerGLTest, ThePickLayerBringsTheLayerTheComponentAndTwoDisabledEffects)
{
    engine3D::RenderTarget target;
    target.setSize(64, 48);
    auto* viewport = new engine3D::Viewport();
    target.addViewport(viewport);
    viewport->setAutoResize(true);
    {
        // The inner block ends the manager's life before the viewport's. Declared after the pick
        // layer, the manager is destroyed first, while that layer still exists.
        engine3D::PickLayer pick(viewport);
        core::GUIManager manager(app->getContext(), nullptr);
        EXPECT_EQ(core::GUIManager::instance(), &manager);
        EXPECT_EQ(manager.getGUILayer(), nullptr);
        EXPECT_EQ(manager.getInteractionComponent(), nullptr);
        EXPECT_TRUE(viewport->getPostEffects().empty());

        manager.setPickLayer(&pick);
        ASSERT_NE(manager.getGUILayer(), nullptr);
        core::GUIInteractionComponent* component = manager.getInteractionComponent();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getName(), "GUIInteractionComponent");
        EXPECT_EQ(manager.getGUILayer()->getRoot()->getChildren().front(), component);
        // The component fills the whole viewport, which took its size from the target.
        EXPECT_EQ(component->pixelSize(), math::Vector2<std::int32_t>(64, 48));
        // Keys reach the shortcuts: Ctrl+B from the layer switches the mode.
        EXPECT_EQ(manager.getGUILayer()->getKeyFocus(), component);
        EXPECT_TRUE(manager.getGUILayer()->keyPress(core::GUIInteractionComponent::kKeyB, 0, engine3D::Ctrl));
        EXPECT_EQ(app->getEditionModeState(), core::EditionModeStateTransition2DTo3D);
        const auto& effects = viewport->getPostEffects();
        // The order in the list is checked as well: blur first, then colour.
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects[0], manager.getBlurEffect());
        EXPECT_EQ(effects[1], manager.getColorEffect());
        EXPECT_FALSE(effects[0]->enabled);
        EXPECT_FALSE(effects[1]->enabled);
        EXPECT_FLOAT_EQ(manager.getBlurEffect()->getBlurScale(), 2.0f);
        manager.setEffectsEnabled(true);
        EXPECT_TRUE(effects[0]->enabled && effects[1]->enabled);

        // Given again, the layer is rebuilt and the effects are not listed twice.
        manager.setPickLayer(&pick);
        EXPECT_EQ(viewport->getPostEffects().size(), 2u);
        // Null only takes the layer away.
        manager.setPickLayer(nullptr);
        EXPECT_EQ(manager.getGUILayer(), nullptr);
        EXPECT_EQ(manager.getInteractionComponent(), nullptr);
        EXPECT_TRUE(viewport->getPostEffects().empty());
        // The layer is set once more so that the effects are listed again when the manager is
        // destroyed; otherwise the empty list below would prove nothing about its destructor.
        manager.setPickLayer(&pick);
    }
    // The manager took its effects along.
    EXPECT_TRUE(viewport->getPostEffects().empty());
    EXPECT_EQ(core::GUIManager::instance(), nullptr);
    // The test deletes the viewport itself, after the pick layer and the manager that used it are
    // gone.
    delete viewport;
}

} // namespace
