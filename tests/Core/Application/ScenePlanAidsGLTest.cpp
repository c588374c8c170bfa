/*
 * Drives a running application on an offscreen target and checks what the plan view shows and what
 * a pixel picks. The fixture starts the application before a test body and releases it afterwards;
 * its helpers reach the scene, camera and site through that one application object. Tests change
 * state first and then run a frame, because visibility, the grid lines, the background quad and
 * the ground mesh are compared after an update. Counters and pointers read before a change serve
 * as the baseline for the checks after it.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Architecture/Architecture.h"
#include "Architecture/Storey.h"
#include "Core/Application/ApplicationFixture.h"
#include "Core/Presentation/PickCandidate.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/Background.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/Grid.h"
#include "Core/Entities/GroundEntity.h"
#include "Core/Entities/SubEntity.h"
#include "Architecture/Environment.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/Material.h"
#include "Utilities/UndoStack.h"
#include "Core/core.pb.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "support/OffscreenGL.h"
#include "support/SceneFixture.h"

namespace {

using Vec3 = math::Vector3<float>;

// Two pickable boxes of one entity: a small one standing on a large one.
class TwoBoxes : public core::Entity {
public:
    TwoBoxes() : core::Entity(KindElement, nullptr)
    {
        // The large box is made first, so the small one leading the pick results cannot come from
        // creation order.
        large = box("large", {{-5.0f, 0.0f, -5.0f}, {5.0f, 0.1f, 5.0f}});
        small = box("small", {{-0.1f, 0.0f, -0.1f}, {0.1f, 0.4f, 0.1f}});
    }
    core::SubEntity* box(const std::string& name, const math::AABB3f& bounds)
    {
        core::SubEntity* part = createSubEntity(name);
        auto renderable = new engine3D::RenderableEntity(name);
        renderable->setGeometry(engine3D::GeometryBuffer::createSolidBox(bounds));
        // The bounding box is refreshed only once the geometry is set, and before the part is made
        // pickable.
        renderable->updateBoundingBox();
        part->addRenderable(renderable);
        part->setPickable(true);
        return part;
    }
    // Kept so that a test can compare the key of a pick candidate with the exact part it expects.
    core::SubEntity* large = nullptr;
    core::SubEntity* small = nullptr;
};

// The running application over a 640 x 480 target, as the front end starts it.
class ScenePlanAidsGLTest : public dmvtest::ApplicationTest {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with an application that never started.
        ASSERT_TRUE(startOnTarget(640, 480)) << "no GL context";
        ASSERT_NE(scene(), nullptr);
    }
    void TearDown() override
    {
        // The application goes before the target it renders to, so the target still exists while
        // the application is being destroyed.
        app.reset();
        target.reset();
    }
    core::SceneManager* scene() const { return app->getSceneManager(); }
    engine3D::Camera* camera() const { return scene()->getCameraManager()->getCamera(); }
    // Looked up again on each call, since tests load a scene or create a site midway and a pointer
    // kept from before would not follow the change.
    core::ArchitectureSite* site() const
    {
        return scene()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    }
    void frame()
    {
        // One step of 16 ms, roughly a frame at 60 Hz. The update comes before the render, so
        // pending changes are taken in before drawing.
        app->update(0.016f);
        app->render();
    }
    // Pythagoras on the offset from the origin; direction must have unit length. With an offset of
    // (3, 4, 0) and direction (1, 0, 0), along is 3 and the result is sqrt(25 - 9) = 4. The clamp
    // to zero matters for points on the line, where rounding can make the difference slightly
    // negative and the root NaN.
    static float distanceToLine(const Vec3& p, const Vec3& origin, const Vec3& direction)
    {
        const Vec3 d = p - origin;
        const float along = d.dot(direction);
        return std::sqrt(std::max(0.0f, d.dot(d) - along * along));
    }

};

TEST_F(ScenePlanAidsGLTest, PixelsMeetPlanesOnTheCameraAxisOrOneHundredUnitsAhead)
{
    frame();
    const Vec3 eye = camera()->getPosition();
    const Vec3 view = camera()->getDirection();
    // Pixel (320, 240) is the centre of the 640 x 480 target, so its ray is the camera axis and
    // the hit must lie both on the plane y = 0 and on the line through the eye.
    const Vec3 onGround = scene()->screenToPlane({320, 240}, core::PickPlane{{0, 1, 0}, 0.0f});
    EXPECT_NEAR(onGround.y, 0.0f, 1e-3f);
    EXPECT_LT(distanceToLine(onGround, eye, view), 1e-3f);

    // A plane behind the camera, one met edge-on, and nothing under the pixel: 100 units ahead.
    const Vec3 ahead = eye + view * 100.0f;
    // A plane holds the points where normal.dot(p) + offset is 0. Here that gives view.dot(p) =
    // view.dot(eye) - 10, a plane facing the camera 10 units behind it.
    const core::PickPlane behind{view, 10.0f - eye.dot(view)};
    const Vec3 p = scene()->screenToPlane({320, 240}, behind);
    EXPECT_NEAR((p - ahead).length(), 0.0f, 1e-3f);
    // The cross product is perpendicular to the view, so a plane with this normal through the eye
    // contains the whole ray and has no single crossing. The Y axis takes over when the view runs
    // close to X, where the first product would shrink towards zero.
    const Vec3 side = std::fabs(view.x) < 0.9f ? Vec3(1, 0, 0).cross(view) : Vec3(0, 1, 0).cross(view);
    EXPECT_NEAR((scene()->screenToPlane({320, 240}, {side, -eye.dot(side)}) - ahead).length(), 0.0f, 1e-3f);
    core::PickPlane used;
    const Vec3 sky = scene()->pickWorldPoint({320, 240}, &used);
    EXPECT_NEAR((sky - eye).length(), 100.0f, 1e-2f);
    EXPECT_NEAR(used.normal.dot(view), 1.0f, 1e-5f);

    EXPECT_FLOAT_EQ(core::SceneManager::planPixelsPerUnit(1000, 20.0f, true), 50.0f);
    // The same inputs with the flag off give 50 * 0.3048 = 15.24.
    EXPECT_FLOAT_EQ(core::SceneManager::planPixelsPerUnit(1000, 20.0f, false), 15.24f);
    // A zero extent yields 0 instead of a division by zero.
    EXPECT_EQ(core::SceneManager::planPixelsPerUnit(1000, 0.0f, true), 0.0f);
}

TEST_F(ScenePlanAidsGLTest, TheSmallerOfTwoThingsUnderThePointerIsPickedFirst)
{
    TwoBoxes boxes;
    engine3D::SceneNode* node = new engine3D::SceneNode("boxes");
    node->attachObject(&boxes);
    node->setParent(scene()->getRootSceneNode());
    frame();

    core::PickCandidateList candidates;
    app->pickInRadius(320.0f, 240.0f, candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0]->key, boxes.small);
    EXPECT_EQ(candidates[1]->key, boxes.large);
    Vec3 hit(0, 0, 0);
    EXPECT_EQ(scene()->pickEntityAt({320, 240}, &hit), boxes.small);
    // The top of the small box is at 0.4 and that of the large one at 0.1, so the tolerance of
    // 0.05 also proves which box was hit.
    EXPECT_NEAR(hit.y, 0.4f, 0.05f);
    EXPECT_EQ(camera()->pickMask, core::SceneManager::kScenePickMask);
    // Far off both boxes nothing is found.
    EXPECT_EQ(scene()->pickEntityAt({5, 475}), nullptr);
    EXPECT_EQ(scene()->pickSubEntity({5, 475}, &hit), nullptr);
    // The node is deleted while the entity attached to it is still alive; boxes is a local and
    // ends with the test.
    delete node;
}

TEST_F(ScenePlanAidsGLTest, GridAndBackgroundShowIn2DOnlyAndFollowTheView)
{
    core::Grid* grid = scene()->getGrid();
    core::Background* background = scene()->getBackground();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(background, nullptr);
    frame();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(background->isVisible());
    const float extent = scene()->getCameraManager()->getOrthoViewExtent();
    EXPECT_EQ(grid->getSpacings(), core::Grid::spacingsOf(extent, true));
    for (const char* name : {"0", "1", "2", "3"})
        EXPECT_NE(grid->getSubEntity(name)->getRenderableEntity(0), nullptr) << name;

    // A resize rebuilds the quad once, in the next update.
    const unsigned builds = background->getQuadBuildCount();
    // Resizing alone must leave the count unchanged. Of the two frames that follow, the first may
    // rebuild and the second shows that an unchanged size does not rebuild again.
    target->setSize(800, 600);
    EXPECT_EQ(background->getQuadBuildCount(), builds);
    frame();
    frame();
    EXPECT_EQ(background->getQuadBuildCount(), builds + 1);

    // Zooming in rebuilds the lines at finer spacings once.
    const unsigned rebuilds = grid->getRebuildCount();
    // The baseline count was read after the resize frames, so a rebuild caused by the resize is
    // not mistaken for one caused by the zoom.
    scene()->getCameraManager()->setOrthoZoom(10.0f);
    frame();
    frame();
    EXPECT_EQ(grid->getRebuildCount(), rebuilds + 1);
    EXPECT_FLOAT_EQ(grid->getSpacings()[3], 0.1f);

    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    frame();
    EXPECT_FALSE(grid->isVisible());
    EXPECT_FALSE(background->isVisible());
    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    frame();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(background->isVisible());
}

TEST_F(ScenePlanAidsGLTest, TheGroundHasHolesUnderTheGroundLevelStoreyOnly)
{
    proto::core::SceneManager record;
    dmvtest::fillScene(&record, 12, 3, 0);
    // Index 0 must already exist, so the record is filled first. Altitude 0 makes the active
    // storey the one at ground level, which the ground is expected to follow.
    record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->set_active_storey_node_altitude(0.0f);
    ASSERT_TRUE(scene()->loadFromProto(record));
    ASSERT_NE(site(), nullptr);
    core::GroundEntity* ground = site()->getGroundEntity();
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(site()->getActiveStorey()->getAltitude(), 0.0f);
    ASSERT_FALSE(site()->getActiveStorey()->getGeometry().empty());

    // In 2D the ground is not built and its mesh is hidden; the frame stays.
    frame();
    EXPECT_EQ(ground->getTriangleCount(), 0u);
    EXPECT_FALSE(ground->getMeshSubEntity()->isVisible());
    EXPECT_TRUE(ground->getLimitSubEntity()->isVisible());

    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    frame();
    EXPECT_TRUE(ground->getMeshSubEntity()->isVisible());
    EXPECT_EQ(ground->getFollowedStoreyNode(), site()->getActiveStoreyNode());
    // The plain square is two triangles, so a higher count means that holes were cut.
    EXPECT_GT(ground->getTriangleCount(), 2u);
    ASSERT_GT(ground->getMeshSubEntity()->getRenderableCount(), 0u);
    // The sun reaches the ground's pass; without it the ground draws black.
    EXPECT_TRUE(ground->getMeshSubEntity()->getMaterial()->hasFeatureFlags(core::SubEntity::kFeatureSunLight));

    // A new storey at altitude 3 becomes the active one: the ground keeps the holes under the
    // storey at the ground, whose floors lie at its height.
    core::StoreyNode* groundFloor = site()->getActiveStoreyNode();
    // Taken before createStorey, which makes the new storey the active one.
    arch::Storey* groundStorey = site()->getActiveStorey();
    const std::size_t holed = ground->getTriangleCount();
    site()->getArchitecture()->createStorey(3.0f);
    ASSERT_EQ(site()->getActiveStorey()->getAltitude(), 3.0f);
    frame();
    EXPECT_EQ(ground->getFollowedStoreyNode(), groundFloor);
    EXPECT_EQ(ground->getTriangleCount(), holed);

    // With the ground storey gone the ground is the plain square.
    site()->getArchitecture()->destroyStorey(groundStorey);
    ASSERT_EQ(site()->getActiveStorey()->getAltitude(), 3.0f);
    frame();
    // The storey left at altitude 3 is active, yet the ground does not follow it: being active is
    // not enough, the storey has to stand at ground level.
    EXPECT_EQ(ground->getFollowedStoreyNode(), nullptr);
    EXPECT_EQ(ground->getTriangleCount(), 2u);
}

TEST_F(ScenePlanAidsGLTest, DraggingAMaterialOverTheGroundIsOneStepOrNothing)
{
    scene()->getArchitectureSiteManager()->createArchitectureSite();
    ASSERT_NE(site(), nullptr);
    core::GroundEntity* ground = site()->getGroundEntity();
    ASSERT_NE(ground, nullptr);
    arch::Environment* environment = site()->getArchitecture()->getEnvironment();
    ASSERT_NE(environment, nullptr);
    app->projectOpen = true;
    // A copy, because the material is about to change and this value is what leaving and undoing
    // must bring back.
    const std::string before = environment->getMaterial();
    engine3D::Material grass;
    grass.setName("Meadow");
    core::SubEntity* part = ground->getMeshSubEntity();

    // Passing over and leaving changes nothing.
    EXPECT_TRUE(ground->onMaterialDragEnter(part, nullptr, &grass, false));
    EXPECT_EQ(environment->getMaterial(), "Meadow");
    ground->onMaterialDragLeave(part, nullptr, &grass, false);
    EXPECT_EQ(environment->getMaterial(), before);
    // An index of -1 means that no step is recorded: the preview changed the material without
    // touching the undo stack.
    EXPECT_EQ(app->getUndoStack()->getIndex(), -1);

    // A drop is one undo step.
    ground->onMaterialDragEnter(part, nullptr, &grass, false);
    // The preview has already set Meadow by now, so the undo step has to lead back to the material
    // from before the drag, not to the one in place at the drop.
    ground->onMaterialDrop(part, nullptr, &grass, false);
    EXPECT_EQ(environment->getMaterial(), "Meadow");
    EXPECT_EQ(app->getUndoStack()->getIndex(), 0);
    app->undo();
    EXPECT_EQ(environment->getMaterial(), before);
}

TEST_F(ScenePlanAidsGLTest, ScreenDistancesFollowThePlanScale)
{
    frame();
    const float perUnit = scene()->getPlanPixelsPerUnit();
    ASSERT_GT(perUnit, 0.0f);
    const float scale = static_cast<float>(core::SkinManager::instance()->getScaleFactor());
    // One metre across the plan (world z is the screen's horizontal axis). Differences of
    // normalised device coordinates are taken times the full width: twice the pixels.
    const float d = scene()->computeScreenDistance({0, 0, 0}, {0, 0, 1});
    // The screen distance comes divided by the interface scale, so it is multiplied back, with 1
    // standing in for a scale of zero or less. At 50 pixels per unit the expected value is 100,
    // give or take 1, a tolerance of one percent.
    EXPECT_NEAR(d * (scale > 0 ? scale : 1.0f), perUnit * 2.0f, perUnit * 0.02f);
    EXPECT_FLOAT_EQ(scene()->computeScreenDistance({1, 0, 2}, {1, 0, 2}), 0.0f);
}

} // namespace
