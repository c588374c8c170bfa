// Where the scene stands a first-person visitor: in a room of the active storey, clear of its
// walls, facing the way that sees across it, whatever the orbit looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/NodeList.h"
#include "Core/Application/Application.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/core.pb.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

using Plan = math::Vector2f;

// A scene manager over one site holding the house, without drawing.
class SceneVisitTest : public ::testing::Test {
protected:
    SceneVisitTest()
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
    }
    ~SceneVisitTest() override
    {
        app->destroyManagers();
        app.reset();
    }
    void load(dmvtest::HouseFixture& house)
    {
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 1, 0, 0);
        proto::arch::Architecture* saved =
            record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture();
        saved->Clear();
        house.architecture().saveToProto(saved);
        ASSERT_TRUE(app->getSceneManager()->loadFromProto(record));
    }
    // The visitor's place and the plan direction they look along, for an orbit around the plan
    // point turned by the yaw; false when the scene has none.
    bool visit(const Plan& near, float yaw, Plan& at, Plan& ahead)
    {
        math::Vector3<float> standing;
        float facing = 0.0f;
        if (!app->getSceneManager()->visitStart({near.y, 1.7f, near.x}, yaw, standing, facing))
            return false;
        at = {standing.z, standing.x};
        // The view looks along minus the turned z axis; plan (x, y) is the scene's (z, x).
        ahead = {-std::cos(facing), -std::sin(facing)};
        return true;
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
};

// Inside the axis-aligned box (less the walls' half thickness) and how far it reaches ahead.
float reachInside(const Plan& at, const Plan& ahead, const Plan& low, const Plan& high)
{
    const Plan a = low + Plan(0.1f, 0.1f), b = high - Plan(0.1f, 0.1f);
    if (at.x <= a.x || at.x >= b.x || at.y <= a.y || at.y >= b.y)
        return -1.0f;
    float reach = 1e9f;
    if (ahead.x > 1e-4f)
        reach = std::min(reach, (b.x - at.x) / ahead.x);
    if (ahead.x < -1e-4f)
        reach = std::min(reach, (a.x - at.x) / ahead.x);
    if (ahead.y > 1e-4f)
        reach = std::min(reach, (b.y - at.y) / ahead.y);
    if (ahead.y < -1e-4f)
        reach = std::min(reach, (a.y - at.y) / ahead.y);
    return reach;
}

TEST_F(SceneVisitTest, AVisitorStandsInARoomFacingAcrossIt)
{
    dmvtest::HouseFixture house;
    // Six rooms of 4 x 3.5 m in three columns and two rows.
    dmvtest::buildGridHouse(house, dmvtest::GridHouseShape{3, 2, 4.0f, 3.5f, 0, true});
    // A corridor 6 m long and 1.2 m wide beyond the grid.
    house.inGroup([&] { house.addRoom(house.addChain({{0, 9}, {6, 9}, {6, 10.2f}, {0, 10.2f}}, true)); });
    load(house);

    const struct {
        const char* what;
        Plan near;
        float yaw;
        Plan low, high; // the room the visitor must stand in
        float reach;    // at least this far ahead
    } cases[] = {
        {"the orbit's target inside an inner wall", {4.0f, 1.75f}, 0.0f, {0, 0}, {4, 3.5f}, 2.0f},
        {"a target in the middle of a room", {6.0f, 5.0f}, 1.0f, {4, 3.5f}, {8, 7}, 2.0f},
        // Its eight headings all lie askew of the corridor: down it at a slant.
        {"a target far off on the lawn, nearest the corridor", {3.0f, 25.0f}, 0.3f, {0, 9}, {6, 10.2f}, 2.0f},
        // Looking across the corridor, whose far wall is a metre off: it turns along it.
        {"a yaw that faces the corridor's side", {3.0f, 9.6f}, -1.5707964f, {0, 9}, {6, 10.2f}, 3.0f},
    };
    for (const auto& c : cases) {
        Plan at, ahead;
        ASSERT_TRUE(visit(c.near, c.yaw, at, ahead)) << c.what;
        EXPECT_GE(reachInside(at, ahead, c.low, c.high), c.reach)
            << c.what << ": stands at (" << at.x << ", " << at.y << ") looking (" << ahead.x << ", " << ahead.y << ")";
    }
}

TEST_F(SceneVisitTest, AHouseWithoutRoomsLeavesTheVisitToTheCamera)
{
    dmvtest::HouseFixture house;
    house.inGroup([&] { house.addChain({{0, 0}, {4, 0}, {4, 3}}, false); });
    load(house);
    Plan at, ahead;
    EXPECT_FALSE(visit({2, 1}, 0.0f, at, ahead));
}

} // namespace
