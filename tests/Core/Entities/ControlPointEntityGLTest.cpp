/*
 * Checks how a control point is shown: its height and grips, the alignment guides and the render
 * group for an edition mode. Points and walls are created in a session transaction, and the
 * fixture's helper then finds the entity for a point. Visibility depends on state held elsewhere,
 * such as the selection of an adjoining wall or the thumbnail manager's capturing mode, and is
 * worked out in update(), so the tests call that after a change of state and before they check.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/EngineFixture.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ControlPointEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace {

using V3 = math::Vector3<float>;

class ControlPointEntityGLTest : public dmvtest::EngineApplicationTest {
protected:
    void SetUp() override
    {
        dmvtest::EngineApplicationTest::SetUp();
        app->createSceneManager();
        site = core::ArchitectureSiteManager::instance()->createArchitectureSite();
    }
    void TearDown() override { app->getSceneManager()->clear(); }

    // Searches the active storey's control point entities by pointer identity and returns null
    // when the point has none. Call it after the transaction that created the point has ended.
    core::ControlPointEntity* entityOf(const arch::ControlPoint* point)
    {
        for (core::ElementEntity* entity : site->getActiveStoreyNode()->getControlPointEntities())
            if (core::ControlPointEntity* c = entity->asControlPointEntity())
                if (c->getControlPoint() == point)
                    return c;
        return nullptr;
    }

    core::ArchitectureSite* site = nullptr;
};

TEST_F(ControlPointEntityGLTest, APointStandsOnItsWallsTopAndShowsItsGripForASelectedWall)
{
    core::ThumbnailManager thumbnails(app->getContext());
    arch::Storey* storey = site->getActiveStorey();
    core::Transaction edit = app->getSession().begin("Edit");
    arch::ControlPoint* lone = storey->createControlPoint();
    arch::ControlPoint* a = storey->createControlPoint();
    arch::ControlPoint* b = storey->createControlPoint();
    // `a` and `b` become the ends of this wall, while `lone` stays without one, which gives both
    // cases of the height rule.
    arch::Wall* wall = storey->createWallBetween(a, b);
    edit.end(true);
    ASSERT_NE(wall, nullptr);

    core::ControlPointEntity* alone = entityOf(lone);
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(alone->getKind() & core::Entity::KindControlPoint);
    alone->update();
    // Without walls it stands just above the floor.
    EXPECT_FLOAT_EQ(alone->getNode()->getTransform().position.y, core::ControlPointEntity::kMinimumHeight);
    EXPECT_FALSE(alone->isVisible());

    core::ControlPointEntity* end = entityOf(a);
    ASSERT_NE(end, nullptr);
    end->update();
    // The height is that of the tallest wall value at the point, but not less than 0.02.
    EXPECT_FLOAT_EQ(end->getNode()->getTransform().position.y, std::max(a->maxWallValue(), 0.02f));
    EXPECT_FALSE(end->isVisible());
    site->getActiveStoreyNode()->getWallEntities();
    auto* wallEntity = core::ElementEntity::of(wall);
    ASSERT_NE(wallEntity, nullptr);
    // The wall is selected, not the point: a point's grips appear because a wall that ends there
    // is selected.
    wallEntity->setState(core::Entity::StateSelected, true);
    end->update();
    EXPECT_TRUE(end->isVisible());
    EXPECT_TRUE(end->getPlanGripPart()->isVisible());
    // The 3D grip is stretched to the same height at which the node stands.
    EXPECT_FLOAT_EQ(end->get3DGripPart()->getTransform().scale.y, std::max(a->maxWallValue(), 0.02f));

    // Nothing of it during a capture.
    thumbnails.setCapturingMode(core::ThumbnailManager::CapturingThumbnail);
    // Capturing overrides the selection: the wall is still selected here, yet the point hides, and
    // it returns once capturing ends.
    end->update();
    EXPECT_FALSE(end->isVisible());
    thumbnails.setCapturingMode(core::ThumbnailManager::CapturingNone);
    end->update();
    EXPECT_TRUE(end->isVisible());
    wallEntity->setState(core::Entity::StateSelected, false);
    end->update();
    EXPECT_FALSE(end->isVisible());
}

TEST_F(ControlPointEntityGLTest, GuidesAppearWhileAlignedAroundTheCamerasCoordinate)
{
    core::Transaction edit2 = app->getSession().begin("Edit");
    arch::ControlPoint* point = site->getActiveStorey()->createControlPoint();
    edit2.end(true);
    core::ControlPointEntity* entity = entityOf(point);
    ASSERT_NE(entity, nullptr);
    // Puts the point away from the origin, so that a guide centred on the point could be told from
    // one centred on the camera.
    entity->getNode()->setPosition({30, 0, -20});
    entity->update();
    // The guide's geometry is created on demand, so a null renderable is the normal state before
    // the first alignment.
    EXPECT_EQ(entity->getGuidePart(0)->getRenderableEntity(0), nullptr) << "a hidden guide is not built";

    core::CameraManager* camera = core::CameraManager::instance();
    ASSERT_NE(camera, nullptr);
    // The two axes are independent: aligning index 0 must leave guide 1 hidden.
    entity->setAligned(0, true);
    entity->update();
    engine3D::RenderableEntity* guide = entity->getGuidePart(0)->getRenderableEntity(0);
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(entity->getGuidePart(0)->isVisible());
    EXPECT_FALSE(entity->getGuidePart(1)->isVisible());
    // The guide spans 800 along x with its middle at the camera's x, where the view is.
    const math::AABB3<float>& box = guide->getGeometryAABB();
    // The box is relative to the node, so the node's world x is added to compare it with the
    // camera. With the node at 30, a local middle of -30 would be world x 0.
    const float middle = (box.minimum.x + box.maximum.x) * 0.5f + entity->getNode()->getWorldTransform().position.x;
    EXPECT_NEAR(middle, camera->getCameraPosition().x, 1e-3f);
    EXPECT_NEAR(box.maximum.x - box.minimum.x, 800.0f, 1e-3f);
    entity->setAligned(0, false);
    entity->update();
    EXPECT_FALSE(entity->getGuidePart(0)->isVisible());
}

TEST(ControlPointEntityGroups, PlanOverlayIn2DAndViewOverlayElsewhere)
{
    EXPECT_EQ(core::ControlPointEntity::renderGroupFor(core::EditionModeStateEditionMode2D), 6);
    EXPECT_EQ(core::ControlPointEntity::renderGroupFor(core::EditionModeStateEditionMode3D), 5);
    // A transition already counts as a 3D view; the plan's group is for the settled 2D mode.
    EXPECT_EQ(core::ControlPointEntity::renderGroupFor(core::EditionModeStateTransition2DTo3D), 5);
}

} // namespace
