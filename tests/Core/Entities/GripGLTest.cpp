/*
 * Drives the translate and rotate grips by calling their drag handlers directly with 3D points, so
 * the figures a listener receives can be checked exactly. A Moves recorder stands in as the
 * listener and stores each callback for later comparison. The translate grip takes drag calls
 * itself, while the rotate grip takes them through its getEntity(). Visibility is tested as a
 * two-step path: setVisible() files a request, and update() applies it unless a thumbnail is being
 * captured. Every grip is built on the fixture's application context.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/Application/EngineFixture.h"
#include "Core/Entities/RotateGrip.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGrip.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "support/OffscreenGL.h"

namespace {

using V3 = math::Vector3<float>;
constexpr float kPi = 3.1415927f;

using GripGLTest = dmvtest::EngineApplicationTest;

// Begin and end callbacks of both grips go into one vector as distinct negative codes, so a test
// can check their order and number with a single comparison. Moves are kept apart, one entry per
// callback.
struct Moves : core::TranslateGripListener, core::RotateGripListener {
    void onTranslateBegin(core::TranslateGrip*) override { events.push_back(-1); }
    void onTranslate(core::TranslateGrip*, const V3& d) override { displacements.push_back(d); }
    void onTranslateEnd(core::TranslateGrip*) override { events.push_back(-2); }
    void onRotateBegin(core::RotateGrip*) override { events.push_back(-3); }
    void onRotate(core::RotateGrip*, float angle) override { angles.push_back(angle); }
    void onRotateEnd(core::RotateGrip*) override { events.push_back(-4); }
    std::vector<int> events;
    std::vector<V3> displacements;
    std::vector<float> angles;
};

// Reads the largest x of the part's first renderable, which equals half its width only if the
// geometry is centred on x = 0.
float halfSpan(core::SubEntity* part)
{
    const math::AABB3<float>& box = part->getRenderableEntity(0)->getGeometryAABB();
    return box.maximum.x;
}

TEST_F(GripGLTest, TranslateGripSizesPartsAndDrags)
{
    struct Case {
        std::uint32_t direction;
        float size;
        const char* part;
        float half;
    };
    // The size reaches the x extent for direction 2 only: 37.5 gives 37.5 and 70 gives 70, while
    // directions 0 and 1 stay at 10 with a size of 37.5.
    const Case cases[] = {{0, 37.5f, "horizontal", 10.0f}, {1, 37.5f, "vertical", 10.0f},
                          {2, 37.5f, "all", 37.5f}, {2, 70.0f, "all", 70.0f}};
    for (const Case& c : cases) {
        core::TranslateGrip grip(c.direction, "controlPoint.webp", c.size, app->getContext());
        ASSERT_NE(grip.getSubEntity(c.part), nullptr) << c.part;
        ASSERT_NE(grip.getSubEntity(std::string(c.part) + "Overlay"), nullptr) << c.part;
        EXPECT_FLOAT_EQ(halfSpan(grip.getMainPart()), c.half) << c.direction << " " << c.size;
        EXPECT_FLOAT_EQ(halfSpan(grip.getOverlayPart()), c.half);
        EXPECT_EQ(grip.getKind(), core::Entity::KindGrip);
        EXPECT_EQ(grip.getVisibilityMask(), 512u);
        EXPECT_TRUE(grip.isDraggable());
    }

    core::TranslateGrip grip(2, "controlPoint.webp", 37.5f, app->getContext());
    // Declared after the grip, the node is destroyed before it, so the test has to detach the grip
    // at its end.
    engine3D::SceneNode node;
    grip.attachTo(&node);
    Moves moves;
    grip.setListener(&moves);
    EXPECT_FALSE(grip.isDragging());
    grip.onDragBegin(grip.getMainPart(), {1, 0, 2}, false);
    EXPECT_TRUE(grip.isDragging());
    // Each move reports the distance from the begin point, not from the previous move.
    EXPECT_TRUE(grip.onDragMove(grip.getMainPart(), {4, 1, 2}, false));
    // The same point is sent twice on purpose: from a start of (1, 0, 2) both moves give (3, 1,
    // 0), where a step from the previous move would give (0, 0, 0) the second time.
    EXPECT_TRUE(grip.onDragMove(grip.getMainPart(), {4, 1, 2}, false));
    ASSERT_EQ(moves.displacements.size(), 2u);
    EXPECT_EQ(moves.displacements[0], V3(3, 1, 0));
    EXPECT_EQ(moves.displacements[1], V3(3, 1, 0));
    // Attaching again ends the drag state.
    grip.attachTo(&node);
    EXPECT_FALSE(grip.isDragging());
    grip.onDragBegin(grip.getMainPart(), {0, 0, 0}, false);
    EXPECT_TRUE(grip.onDragEnd(grip.getMainPart(), {0, 0, 0}, false));
    EXPECT_FALSE(grip.isDragging());
    // Two begins but one end: attaching again dropped the first drag without telling the listener.
    EXPECT_EQ(moves.events, (std::vector<int>{-1, -1, -2}));

    // Without a listener drags still answer true.
    grip.setListener(nullptr);
    EXPECT_TRUE(grip.onDragMove(grip.getMainPart(), {1, 1, 1}, false));
    grip.detachFrom(&node);
}

TEST_F(GripGLTest, GripsAreHiddenUntilShownAndUpdated)
{
    // A frame may be drawn before the grip's first update: it must not show a handle that
    // nobody asked for.
    core::TranslateGrip grip(2, "controlPoint.webp", 37.5f, app->getContext());
    core::RotateGrip rotate(app->getContext());
    EXPECT_FALSE(grip.getMainPart()->isVisible() || grip.getOverlayPart()->isVisible());
    EXPECT_FALSE(rotate.isVisible());
    grip.update();
    rotate.update();
    // An update with no request before it must leave the grips hidden.
    EXPECT_FALSE(grip.getMainPart()->isVisible() || grip.getOverlayPart()->isVisible());
    EXPECT_FALSE(rotate.isVisible());
    grip.setVisible(true);
    rotate.setVisible(true);
    EXPECT_FALSE(rotate.isVisible()) << "shown by the next update, not at once";
    grip.update();
    rotate.update();
    EXPECT_TRUE(grip.getMainPart()->isVisible() && grip.getOverlayPart()->isVisible());
    EXPECT_TRUE(rotate.isVisible());
}

TEST_F(GripGLTest, GripsStayHiddenWhileAThumbnailIsCaptured)
{
    core::ThumbnailManager thumbnails(app->getContext());
    core::TranslateGrip grip(2, "controlPoint.webp", 37.5f, app->getContext());
    core::RotateGrip rotate(app->getContext());
    grip.setVisible(true);
    rotate.setVisible(true);
    // Set after both grips were asked to show, so the capture has to override a standing request.
    thumbnails.setCapturingMode(core::ThumbnailManager::CapturingThumbnail);
    grip.update();
    rotate.update();
    EXPECT_FALSE(grip.getMainPart()->isVisible() || grip.getOverlayPart()->isVisible());
    EXPECT_FALSE(rotate.isVisible());
    thumbnails.setCapturingMode(core::ThumbnailManager::CapturingNone);
    // No second setVisible(true) is made: the request must outlive the capture.
    grip.update();
    rotate.update();
    EXPECT_TRUE(grip.getMainPart()->isVisible() && grip.getOverlayPart()->isVisible());
    EXPECT_TRUE(rotate.isVisible());
    grip.setVisible(false);
    grip.update();
    EXPECT_FALSE(grip.getMainPart()->isVisible());
}

TEST_F(GripGLTest, RotateGripReportsTheSignedTurnAboutItsCentre)
{
    engine3D::SceneNode centre;
    // Off the origin, so that an angle measured about the world's origin would fail the checks
    // below.
    centre.setPosition({10, 0, 10});
    core::RotateGrip grip(app->getContext());
    grip.attachTo(&centre);
    Moves moves;
    grip.setListener(&moves);
    // Seen from above a counter-clockwise quarter turn is positive.
    grip.getEntity()->onDragBegin(grip.getMainPart(), {10, 0, 12}, false);
    EXPECT_TRUE(grip.isDragging());
    // The drag starts at offset (0, 2) in (x, z) from the centre. The first point, at (2, 0), is
    // therefore a quarter turn, and the next two, at (0.2, -2) and (-0.2, -2), lie atan(0.2 / 2) =
    // 0.0997 either side of the half turn.
    const V3 points[] = {{12, 0, 10}, {10.2f, 0, 8}, {9.8f, 0, 8}, {8, 0, 10}, {10, 0, 12}};
    for (const V3& p : points)
        grip.getEntity()->onDragMove(grip.getMainPart(), p, false);
    ASSERT_EQ(moves.angles.size(), 5u);
    EXPECT_NEAR(moves.angles[0], 1.5708f, 1e-4f);
    // Just short of the half turn and just past it: the angle jumps from +pi to -pi.
    EXPECT_NEAR(moves.angles[1], kPi - 0.0997f, 1e-3f);
    EXPECT_NEAR(moves.angles[2], -kPi + 0.0997f, 1e-3f);
    EXPECT_NEAR(moves.angles[3], -1.5708f, 1e-4f);
    // Back at the start after a full circle the angle is 0, not 2 pi: whole turns are not
    // accumulated.
    EXPECT_NEAR(moves.angles[4], 0.0f, 1e-4f);

    // On the centre, or straight above it, the turn stays where it was.
    grip.getEntity()->onDragMove(grip.getMainPart(), {12, 0, 10}, false);
    grip.getEntity()->onDragMove(grip.getMainPart(), {10, 0, 10}, false);
    // Height does not count: this point has no horizontal offset from the centre, hence no
    // direction to measure.
    grip.getEntity()->onDragMove(grip.getMainPart(), {10, 3, 10}, false);
    EXPECT_NEAR(moves.angles.back(), 1.5708f, 1e-4f);
    EXPECT_TRUE(grip.getEntity()->onDragEnd(grip.getMainPart(), {0, 0, 0}, false));
    EXPECT_FALSE(grip.isDragging());
    EXPECT_EQ(moves.events, (std::vector<int>{-3, -4}));

    // Snap: 1 and 2 fix it, 0 follows the setting.
    app->getSettings()->setSnap(false);
    // With the setting off, mode 1 alone gives true. Modes 2 and 0 look alike here and are told
    // apart once the setting is on.
    const std::pair<int, bool> snaps[] = {{1, true}, {2, false}, {0, false}};
    for (const auto& s : snaps) {
        grip.setSnapMode(s.first);
        EXPECT_EQ(grip.isSnapEnabled(), s.second) << s.first;
    }
    app->getSettings()->setSnap(true);
    // Mode 0 is still in force from the loop, so the changed setting must show without another
    // setSnapMode call.
    EXPECT_TRUE(grip.isSnapEnabled());
    grip.setSnapMode(2);
    EXPECT_FALSE(grip.isSnapEnabled());

    // The owner detaches the grip before the node it hangs under goes.
    auto* owner = new engine3D::SceneNode();
    grip.detachFrom(&centre);
    grip.attachTo(owner);
    EXPECT_EQ(grip.getNode()->getParent(), owner);
    grip.detachFrom(owner);
    delete owner;
    // Still readable after the delete because the grip's node was unhooked from the owner first.
    EXPECT_EQ(grip.getNode()->getParent(), nullptr);
}

} // namespace
