#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Core/Entities/LightManager.h"
#include "Engine3D/Frustum.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/Scene/SceneNode.h"

using core::LightManager;
using core::RoomLight;
using engine3D::Light;
using engine3D::LightEngine;

namespace {

// Square rooms along the engine's x axis (the plan's y), each with its lamp 1.2 m up.
class LightManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LightEngine& engine = LightEngine::instance();
        savedMaps = engine.getShadowMaps();
        savedCount = engine.getShadowCount();
        engine.getShadowMaps().clear();
        view.setViewMatrix(math::Matrix4<float>());
    }
    void TearDown() override
    {
        LightEngine& engine = LightEngine::instance();
        for (engine3D::ShadowMap& map : engine.getShadowMaps())
            if (map.owner)
                map.owner->setShadowMap(nullptr);
        engine.getShadowMaps() = savedMaps;
        engine.setShadowCount(savedCount);
        for (Light* light : lights)
            light->setSceneNode(nullptr);
        lights.clear();
        owned.clear();
        nodes.clear();
    }

    void useSlots(int count)
    {
        LightEngine& engine = LightEngine::instance();
        engine.getShadowMaps().assign(static_cast<std::size_t>(count), engine3D::ShadowMap());
        engine.setShadowCount(count);
    }

    Light* lamp(const math::Vector3<float>& at)
    {
        nodes.push_back(std::make_unique<engine3D::SceneNode>("lamp"));
        nodes.back()->setPosition(at);
        owned.push_back(std::make_unique<Light>());
        Light* light = owned.back().get();
        light->setType(engine3D::LIGHT_TYPE_POINT);
        light->setSceneNode(nodes.back().get());
        lights.push_back(light);
        return light;
    }

    // A 4 m square room whose engine-frame centre is (x, 0, z); the plan holds (z, x).
    RoomLight room(float x, float z, bool ceiling = true)
    {
        RoomLight r;
        r.light = lamp({x, 1.2f, z});
        r.ceilingVisible = ceiling;
        r.contour.addContour(math::Polygon2f{{z - 2, x - 2}, {z + 2, x - 2}, {z + 2, x + 2}, {z - 2, x + 2}});
        r.box = {{x - 2, 0, z - 2}, {x + 2, 2.5f, z + 2}};
        return r;
    }

    std::vector<Light*> owners() const
    {
        std::vector<Light*> out;
        for (const engine3D::ShadowMap& map : LightEngine::instance().getShadowMaps())
            out.push_back(map.owner);
        return out;
    }

    // A camera at the origin looking down -z, seeing 100 m.
    engine3D::Frustum view{1.5f, 1.0f, 0.1f, 100.0f};
    std::vector<engine3D::ShadowMap> savedMaps;
    int savedCount = 0;
    std::vector<std::unique_ptr<engine3D::SceneNode>> nodes;
    std::vector<std::unique_ptr<Light>> owned;
    std::vector<Light*> lights;
    Light sun;
};

TEST_F(LightManagerTest, OneSlotHoldsOnlyTheSun)
{
    useSlots(1);
    const std::vector<RoomLight> rooms = {room(0, -5), room(0, -10)};
    LightManager::assign(&sun, rooms, {0, 1.6f, 0}, false, &view);
    EXPECT_EQ(owners(), (std::vector<Light*>{&sun}));
    EXPECT_EQ(sun.getShadowMap(), &LightEngine::instance().getShadowMaps()[0]);
    EXPECT_EQ(rooms[0].light->getShadowMap(), nullptr);

    // Without a site there is no sun: the slot goes to the nearest lamp.
    LightManager::assign(nullptr, rooms, {0, 1.6f, 0}, false, &view);
    EXPECT_EQ(owners(), (std::vector<Light*>{rooms[0].light}));
    EXPECT_EQ(sun.getShadowMap(), nullptr) << "the freed slot leaves its last owner";
}

TEST_F(LightManagerTest, NearestVisibleLampsWithOpenRoomsAndTiesLeftOut)
{
    useSlots(4);
    std::vector<RoomLight> rooms = {
        room(0, -20),        // far
        room(0, -10),        // near
        room(6, -8),         // as near, in view, later in the list
        room(0, -8, false),  // open room: never a slot
        room(0, 30),         // behind the camera, outside the view
    };
    LightManager::assign(&sun, rooms, {0, 1.2f, 0}, false, &view);
    EXPECT_EQ(owners(), (std::vector<Light*>{&sun, rooms[1].light, rooms[0].light, nullptr}));
    EXPECT_EQ(rooms[2].light->getShadowMap(), nullptr) << "a tie keeps only the first room";
    EXPECT_EQ(rooms[4].light->getShadowMap(), nullptr);

    // Every frame starts from empty slots.
    rooms.erase(rooms.begin() + 1);
    LightManager::assign(&sun, rooms, {0, 1.2f, 0}, false, &view);
    EXPECT_EQ(owners(), (std::vector<Light*>{&sun, rooms[1].light, rooms[0].light, nullptr}));
}

TEST_F(LightManagerTest, FirstPersonTakesTheRoomAroundAndTheRoomsBehindItsWalls)
{
    useSlots(4);
    // The viewer stands in room 0; room 1 is behind one wall, room 2 (far, in view) behind
    // another, room 3 is nearer than room 2 but behind no wall of room 0.
    std::vector<RoomLight> rooms = {room(0, 0), room(0, -4), room(0, -40), room(-4, -4)};
    rooms[0].wallRooms = {{0, 1}, {2, 0}, {0}};
    LightManager::assign(&sun, rooms, {0, 1.6f, 0}, true, &view);
    EXPECT_EQ(owners(), (std::vector<Light*>{&sun, rooms[0].light, rooms[1].light, rooms[2].light}));

    // Outside first person the same rooms go strictly by distance.
    LightManager::assign(&sun, rooms, {0, 1.6f, 0}, false, &view);
    EXPECT_EQ(owners(), (std::vector<Light*>{&sun, rooms[0].light, rooms[1].light, rooms[3].light}));
}

} // namespace
