/*
 * Checks how the scene pulls points onto nearby geometry and how it sizes the box used for the
 * sun's shadows. The axis tests call a static function on a bare storey and need no application.
 * The wire and shadow tests share a fixture that loads a generated scene through the scene manager
 * and works on its active storey. Snapping depends on the settings object each fixture owns, so
 * tests switch it on or off between calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Presentation/Settings.h"
#include "Core/core.pb.h"
#include "Engine3D/Light.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

using core::AxisSnap;
using core::SceneManager;

namespace {

class AxisSnapTest : public ::testing::Test {
protected:
    dmvtest::HouseFixture house;
    core::Settings settings;
};

// The two axes are searched separately, so one point can give x and another y. The query is (4, 2)
// with a tolerance of 0.1: a and b are both 0.05 away in y, and c is 0.02 away in x.
TEST_F(AxisSnapTest, EachAxisTakesItsNearestCandidateAndTheFirstOfEqualOnes)
{
    settings.setSnap(false);
    arch::ControlPoint* a = house.addControlPointAt({1.0f, 2.05f});
    arch::ControlPoint* b = house.addControlPointAt({3.0f, 1.95f});
    arch::ControlPoint* c = house.addControlPointAt({4.02f, 9.0f});
    const math::Vector2f p(4.0f, 2.0f);

    // Only the extra candidates while snapping is off; y to the first of two at 0.05.
    AxisSnap s = SceneManager::computeAxisSnap(&house.storey(), {a, b}, {}, p, 0.1f, &settings);
    EXPECT_TRUE(s.yFound);
    EXPECT_FLOAT_EQ(s.snapped.y, 2.05f);
    // The nearest x among a and b is 1 away, so x is not found and keeps the query's own value.
    EXPECT_FALSE(s.xFound);
    EXPECT_FLOAT_EQ(s.snapped.x, 4.0f);
    // The same two points in the other order: the tie now goes to b, which shows that list order
    // decides.
    s = SceneManager::computeAxisSnap(&house.storey(), {b, a}, {}, p, 0.1f, &settings);
    EXPECT_FLOAT_EQ(s.snapped.y, 1.95f);

    // With snapping on the storey's own points join: x snaps to c, y stays with a.
    settings.setSnap(true);
    // No extra candidates are passed, so these hits come from the storey itself. That c lies 7
    // away in y does not stop it from giving x.
    s = SceneManager::computeAxisSnap(&house.storey(), {}, {}, p, 0.1f, &settings);
    EXPECT_TRUE(s.xFound);
    EXPECT_FLOAT_EQ(s.snapped.x, 4.02f);
    EXPECT_TRUE(s.yFound);
    EXPECT_FLOAT_EQ(s.snapped.y, 2.05f);

    // An excluded point never snaps; nothing within the tolerance leaves the point.
    s = SceneManager::computeAxisSnap(&house.storey(), {}, {a, c}, p, 0.1f, &settings);
    // With a left out, the equally near b takes over in y. With c left out, nothing is near enough
    // in x.
    EXPECT_FLOAT_EQ(s.snapped.y, 1.95f);
    EXPECT_FALSE(s.xFound);
    s = SceneManager::computeAxisSnap(&house.storey(), {}, {}, {20.0f, 20.0f}, 0.1f, &settings);
    EXPECT_FALSE(s.xFound || s.yFound);
    EXPECT_EQ(s.snapped, math::Vector2f(20.0f, 20.0f));
}

// A scene manager with one loaded site, without drawing.
class WireSnapTest : public ::testing::Test {
protected:
    WireSnapTest()
    {
        // The platform object is set up before the application, and the settings are put in the
        // services before the scene manager is created.
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->getContext().services().settings = &settings;
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 2, 0, 0);
        // A fatal assertion cannot be used in a constructor, so a failed load is only recorded
        // here. The tests check the storey pointer themselves before using it.
        EXPECT_TRUE(app->getSceneManager()->loadFromProto(record));
        storey = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    }
    ~WireSnapTest() override
    {
        // The settings are declared after the application and would be destroyed before it. Taking
        // down the managers and the application here, in the body, keeps the settings alive for as
        // long as they may be used.
        app->destroyManagers();
        app.reset();
    }
    // Adds a wire to the active storey. The scene finds it there when snapping, so callers may
    // ignore the returned pointer unless they need to name the edited wire.
    arch::Wire* wire(const math::Vector3f& start, const math::Vector3f& end)
    {
        arch::ShallowWire w;
        w.startPoint = start;
        w.endPoint = end;
        return storey->createWireWithoutCommand(w);
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    core::Settings settings;
    arch::Storey* storey = nullptr;
};

// The point is changed in place, and distance is measured to wire ends, not to the line between
// them.
TEST_F(WireSnapTest, APointMovesOntoTheNearestEndOfAnotherWire)
{
    ASSERT_NE(storey, nullptr);
    arch::Wire* edited = wire({0, 0, 1}, {0.05f, 0, 1});
    wire({1, 0, 1}, {2, 0, 1});
    wire({0.3f, 0, 1}, {5, 5, 1});
    SceneManager* scene = app->getSceneManager();

    settings.setSnap(false);
    math::Vector3f p(0.9f, 0, 1);
    // With snapping off the point stays put, although an end lies only 0.1 away.
    scene->snapNode(edited, p, 0.5f);
    EXPECT_EQ(p, math::Vector3f(0.9f, 0, 1));

    settings.setSnap(true);
    // From x = 0.9 the end at 1 is 0.1 away and the one at 0.3 is 0.6 away, beyond the radius of
    // 0.5, so the point moves to 1.
    scene->snapNode(edited, p, 0.5f);
    EXPECT_EQ(p, math::Vector3f(1, 0, 1));
    // The edited wire's own ends are skipped; an end at exactly the radius snaps.
    p = {0.0f, 0, 1};
    // The edited wire's ends at 0 and 0.05 are both nearer than 0.3 and would win if they were not
    // skipped.
    scene->snapNode(edited, p, 0.3f);
    EXPECT_EQ(p, math::Vector3f(0.3f, 0, 1));
    p = {3.5f, 0, 1};
    // The nearest end of another wire is at x = 2, which is 1.5 away, so the point is left alone.
    scene->snapNode(edited, p, 0.5f);
    EXPECT_EQ(p, math::Vector3f(3.5f, 0, 1));
}

} // namespace

namespace {

using SceneShadowBoxTest = WireSnapTest;

TEST_F(SceneShadowBoxTest, TheSunsBoxHoldsWhatTheStoreysShowInSceneAxes)
{
    SceneManager* scene = app->getSceneManager();
    ASSERT_NE(storey, nullptr);
    // The box is worked out by this call, so it has to run before the box is read.
    scene->updateSunShadowBounds();
    const math::AABB3<float>& box = scene->getSunLight()->shadowReceiverBox;
    ASSERT_TRUE(box.isValid());
    int visible = 0;
    for (const arch::Wall* wall : storey->getWalls()) {
        // Hidden walls are passed over, since the box is only required to hold what is shown.
        if (!wall->isVisible())
            continue;
        ++visible;
        const math::AABB3f w = wall->getAABB();
        // Model (x, y, z) is scene (y, z, x).
        EXPECT_LE(box.minimum.z, w.minimum.x);
        EXPECT_GE(box.maximum.z, w.maximum.x);
        EXPECT_LE(box.minimum.x, w.minimum.y);
        EXPECT_GE(box.maximum.x, w.maximum.y);
        EXPECT_GE(box.maximum.y, w.maximum.z);
    }
    // Without a visible wall the loop would check nothing and still pass.
    EXPECT_GT(visible, 0);
    // A site with nothing on it leaves the box empty.
    scene->clear();
    // A fresh site replaces the loaded one, so the second update must empty a box that was valid
    // before and not leave the old bounds standing.
    scene->getArchitectureSiteManager()->createArchitectureSite();
    scene->updateSunShadowBounds();
    EXPECT_FALSE(scene->getSunLight()->shadowReceiverBox.isValid());
}

} // namespace
