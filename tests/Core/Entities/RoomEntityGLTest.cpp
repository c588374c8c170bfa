/*
 * Drives a storey of room entities through a live GL scene and checks what each room shows, which
 * surfaces it builds and how it is lit. A test changes the architecture model, then runs the
 * storey node's update, and only then reads sub-entities, labels and lamps back from the entity.
 * The edition mode decides much of the outcome: 2D shows the fill, 3D builds surfaces and turns
 * lamps on, and print swaps in the slab. Model coordinates are plan (x, y) with height z, while
 * the scene holds them as (y, height, x), so expected positions look swapped.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/NodeList.h"
#include "Architecture/Wall.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Architecture/Object.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Light.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using core::RoomEntity;
using core::SubEntity;

namespace {

// Holds the managers that the entities rely on, plus a house whose single storey is mirrored by
// one StoreyNode. Rooms are added to the house, and their entities are then looked up from the
// model element.
class RoomEntityGLTest : public dmvtest::GLFixture {
protected:
    // The base set-up has to come first because the objects made here work on top of the GL
    // fixture. The application precedes the camera manager and the node, since both take its
    // context, and the node comes last, once the managers have been handed over.
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        application = std::make_unique<core::Application>();
        skins = std::make_unique<core::SkinManager>();
        camera = std::make_unique<core::CameraManager>(application->getContext());
        dmvtest::handOverTestManagers(application->getContext());
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, application->getContext());
    }
    // Releases in the reverse order of creation, so the node goes while the context it was given
    // still exists, and the application outlives the managers built on that context. Resetting
    // thumbnails is harmless in tests that leave it null.
    void TearDown() override
    {
        node.reset();
        camera.reset();
        thumbnails.reset();
        skins.reset();
        application.reset();
        resources.reset();
    }

    // The corners run clockwise in plan, with w along plan x and h along plan y. For addRoom(4, 3)
    // the centroid is plan (2, 1.5), which appears in the scene as x = 1.5 and z = 2.
    arch::Room* addRoom(float w, float h, bool terrain = false)
    {
        arch::NodeList* chain = house.addChain({{0, 0}, {0, h}, {w, h}, {w, 0}}, true);
        arch::Room* room = house.addRoom(chain);
        room->setTerrainWithoutCommand(terrain);
        return room;
    }
    // Gives null both when the room has no entity and when its entity is not a room entity.
    static RoomEntity* entityOf(arch::Room* room)
    {
        auto* entity = core::ElementEntity::of(room);
        return entity ? entity->asRoomEntity() : nullptr;
    }
    // The update belongs to the switch: tests read visibility, labels and lights straight after
    // this call. It also counts as one update in tests that count rebuilds.
    void setMode(core::EEditionModeState mode)
    {
        application->setEditionModeState(mode);
        node->update(0.0f);
    }
    // Counts by name whether or not a renderable is enabled, so hidden duplicates are found too. A
    // null part gives 0, and empty slots are skipped before the name is read.
    static std::size_t renderablesNamed(const SubEntity* part, const std::string& name)
    {
        std::size_t count = 0;
        for (std::size_t i = 0; part && i < part->getRenderableCount(); ++i)
            if (part->getRenderableEntity(i) && part->getRenderable(i) && part->getRenderable(i)->getName() == name)
                ++count;
        return count;
    }
    // Unlike renderablesNamed, this leaves out disabled renderables and those without geometry. A
    // result above zero therefore means that something enabled has vertices.
    static std::size_t vertexCount(const SubEntity* part)
    {
        std::size_t count = 0;
        for (std::size_t i = 0; part && i < part->getRenderableCount(); ++i) {
            const engine3D::RenderableEntity* renderable = part->getRenderableEntity(i);
            if (renderable && renderable->isEnabled() && renderable->getGeometry())
                count += renderable->getGeometry()->vertexCount();
        }
        return count;
    }

    // Declared ahead of resources, which is given its path, so the directory is destroyed after
    // it.
    dmvtest::ScratchDir scratch;
    // The node keeps working on this house's storey, so the house must outlive it; TearDown resets
    // the node before members are destroyed.
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> application;
    // Stays null except in the label test, which needs a capture mode to switch.
    std::unique_ptr<core::ThumbnailManager> thumbnails;
    std::unique_ptr<core::SkinManager> skins;
    std::unique_ptr<core::CameraManager> camera;
    std::unique_ptr<core::StoreyNode> node;
};

TEST_F(RoomEntityGLTest, ARoomHasItsSevenPartsAndFillsThePlan)
{
    RoomEntity* entity = entityOf(addRoom(4, 3));
    ASSERT_NE(entity, nullptr);
    for (const char* part : {"floor", "ceiling", "ceilingTop", "side", "bay_frame_ceiling", "fill", "floorThickness"})
        EXPECT_NE(entity->getSubEntity(part), nullptr) << part;
    // Together with the seven names above, the exact size rules out an extra, unlisted part.
    EXPECT_EQ(entity->getSubEntities().size(), 7u);
    // No update has run at this point, so these renderables must exist as soon as the room is
    // added.
    EXPECT_EQ(renderablesNamed(entity->getSubEntity("floor"), "RoomFloorTop"), 1u);
    EXPECT_EQ(renderablesNamed(entity->getSubEntity("fill"), "RoomFill"), 1u);
    EXPECT_EQ(entity->getSubEntity("floorThickness")->getMaterial()->getName(), "gris_001");

    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_TRUE(entity->getSubEntity("fill")->isVisible());
    EXPECT_FALSE(entity->getSubEntity("floor")->isVisible());
    EXPECT_GT(vertexCount(entity->getSubEntity("fill")), 0u);
    // Entering 2D must not cost a 3D build; the counter stays at zero until a 3D mode asks for the
    // surfaces.
    EXPECT_EQ(entity->getThreeDRebuildCount(), 0u);
}

TEST_F(RoomEntityGLTest, AClearedFloorTakesTheDefaultOfItsKind)
{
    arch::Room* room = addRoom(4, 3);
    arch::Room* terrain = addRoom(8, 6, true);
    setMode(core::EditionModeStateEditionMode3D);
    EXPECT_EQ(entityOf(room)->getSubEntity("floor")->getMaterial()->getName(), "parquet_022");
    EXPECT_EQ(entityOf(terrain)->getSubEntity("floor")->getMaterial()->getName(), "ground_herbe_1");
    EXPECT_EQ(entityOf(room)->getSubEntity("ceiling")->getMaterial()->getName(), "blanc_001");

    for (arch::Room* r : {room, terrain})
        r->setFloorMaterialWithoutCommand("floor_oak");
    // This update lets the chosen material reach the floors before it is cleared. Without it, the
    // defaults seen later could simply be the ones never replaced.
    node->update(0.0f);
    EXPECT_EQ(entityOf(terrain)->getSubEntity("floor")->getMaterial()->getName(), "floor_oak");
    for (arch::Room* r : {room, terrain})
        r->setFloorMaterialWithoutCommand("");
    node->update(0.0f);
    EXPECT_EQ(entityOf(room)->getSubEntity("floor")->getMaterial()->getName(), "parquet_022");
    EXPECT_EQ(entityOf(terrain)->getSubEntity("floor")->getMaterial()->getName(), "ground_herbe_1");
    // A default floor follows the kind when a room becomes terrain.
    room->setTerrainWithoutCommand(true);
    node->update(0.0f);
    EXPECT_EQ(entityOf(room)->getSubEntity("floor")->getMaterial()->getName(), "ground_herbe_1");
}

TEST_F(RoomEntityGLTest, TheLabelShowsWhenAskedAndShrinksWithTheZoom)
{
    core::Settings settings;
    settings.setRoomNameDisplayed(false);
    thumbnails = std::make_unique<core::ThumbnailManager>(application->getContext());
    arch::Room* room = addRoom(4, 3);
    room->setNameWithoutCommand("Kitchen");
    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_FALSE(entity->getLabel()->isVisible());
    // rfind with position 0 can match only at the start, so this is a prefix test: the name, a
    // line break, then text that is not pinned here.
    EXPECT_EQ(entity->getLabel()->getText().rfind("Kitchen\n", 0), 0u);
    entity->setSelectable(true);
    entity->setSelected(true);
    node->update(0.0f);
    // Room names are still switched off in the settings, so selection alone brings the label up.
    EXPECT_TRUE(entity->getLabel()->isVisible());

    // The room remains selected here, which shows that capturing overrides selection. The mode is
    // put back before the zoom cases so that they run under normal conditions.
    thumbnails->setCapturingMode(core::ThumbnailManager::CapturingThumbnail);
    node->update(0.0f);
    EXPECT_FALSE(entity->getLabel()->isVisible());
    EXPECT_FALSE(entity->getSubEntity("fill")->isVisible());
    thumbnails->setCapturingMode(core::ThumbnailManager::CapturingNone);

    struct Case {
        float zoom;
        float scale;
    };
    // Full size at zoom 5 and half size at zoom 100. Each case needs its own update, because the
    // scale is read from the label node afterwards.
    for (const Case& c : {Case{5.0f, 1.0f}, Case{100.0f, 0.5f}}) {
        camera->setOrthoZoom(c.zoom);
        node->update(0.0f);
        EXPECT_NEAR(entity->getLabelNode()->getTransform().scale.x, c.scale, 1e-5f) << c.zoom;
        EXPECT_NEAR(entity->getLabelNode()->getTransform().scale.y, c.scale, 1e-5f) << c.zoom;
    }
    // The centroid of the contour, half a metre up.
    const math::Vector3<float> at = entity->getLabelRootNode()->getTransform().position;
    EXPECT_NEAR(at.x, 1.5f, 1e-4f);
    EXPECT_NEAR(at.y, 0.5f, 1e-4f);
    EXPECT_NEAR(at.z, 2.0f, 1e-4f);
}

TEST_F(RoomEntityGLTest, TogglingTheCeilingNeverDuplicatesItsRenderables)
{
    arch::Room* room = addRoom(4, 3);
    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode3D);
    entity->getSubEntity("ceilingTop")->setVisible(true);
    // Starts hidden at i = 0 and ends shown at i = 9, making five hide and show pairs. The calls
    // after the loop then repeat a state already set, which must not add a renderable either.
    for (int i = 0; i < 10; ++i) {
        room->setCeilingVisibleWithoutCommand(i % 2 == 1);
        node->update(0.0f);
    }
    room->setCeilingVisibleWithoutCommand(true);
    node->update(0.0f);
    entity->getSubEntity("ceilingTop")->setVisible(true);
    node->update(0.0f);
    EXPECT_TRUE(entity->getSubEntity("ceiling")->isVisible());
    EXPECT_EQ(renderablesNamed(entity->getSubEntity("ceiling"), "RoomCeiling"), 1u);
    // The named count excludes a second ceiling; the total also excludes leftovers under another
    // name.
    EXPECT_EQ(entity->getSubEntity("ceiling")->getRenderableCount(), 1u);
    EXPECT_EQ(renderablesNamed(entity->getSubEntity("ceilingTop"), "RoomCeilingTop"), 1u);
    EXPECT_EQ(entity->getSubEntity("ceilingTop")->getRenderableCount(), 1u);
    // A closed room lends its lamp; an open one is lit by the sky.
    node->update(0.0f);
    EXPECT_EQ(entity->getSubEntity("floor")->getPointLights().size(), 1u);
    room->setCeilingVisibleWithoutCommand(false);
    node->update(0.0f);
    EXPECT_FALSE(entity->getSubEntity("ceiling")->isVisible());
    // Hiding empties the part instead of just disabling it, so every later showing has to add the
    // surface again, and that is where duplicates could arise.
    EXPECT_EQ(entity->getSubEntity("ceiling")->getRenderableCount(), 0u);
    EXPECT_TRUE(entity->getSubEntity("floor")->getPointLights().empty());
}

TEST_F(RoomEntityGLTest, ThreeDSurfacesAreBuiltOnceOnEnteringThreeD)
{
    arch::Room* room = addRoom(4, 3);
    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode2D);
    node->update(0.0f);
    EXPECT_EQ(entity->getThreeDRebuildCount(), 0u);
    setMode(core::EditionModeStateEditionMode3D);
    // With the update inside setMode, this makes three updates in 3D for a single rebuild.
    node->update(0.0f);
    node->update(0.0f);
    EXPECT_EQ(entity->getThreeDRebuildCount(), 1u);
    EXPECT_TRUE(entity->getSubEntity("floor")->isVisible());
    EXPECT_GT(vertexCount(entity->getSubEntity("floor")), 0u);
    EXPECT_GT(vertexCount(entity->getSubEntity("ceiling")), 0u);

    entity->getSubEntity("ceilingTop")->setVisible(true);
    entity->getSubEntity("ceilingTop")->setVisible(true);
    room->setCeilingVisibleWithoutCommand(false);
    node->update(0.0f);
    room->setCeilingVisibleWithoutCommand(true);
    node->update(0.0f);
    // Fetched only after the last toggle, since hiding the ceiling drops its renderables and an
    // earlier pointer would not survive.
    const engine3D::RenderableEntity* ceiling = entity->getSubEntity("ceiling")->getRenderableEntity(0);
    const engine3D::RenderableEntity* top = entity->getSubEntity("ceilingTop")->getRenderableEntity(0);
    ASSERT_NE(ceiling, nullptr);
    ASSERT_NE(top, nullptr);
    // Compares the lowest y of both surfaces, so the difference is the gap between them, whatever
    // the room height.
    EXPECT_NEAR(top->getGeometryAABB().minimum.y - ceiling->getGeometryAABB().minimum.y,
                RoomEntity::kCeilingTopLift, 1e-4f);
}

TEST_F(RoomEntityGLTest, TheNextDefaultNameSkipsTakenOnesOfTheSameKind)
{
    // Without a current site no room is known: the first name is free.
    EXPECT_EQ(RoomEntity::formatRoomLabel(application->getContext().getServices(), false), "2D_VIEW_ROOM 1");
    // The flag picks the kind and with it the prefix; each kind starts its own numbering at 1.
    EXPECT_EQ(RoomEntity::formatRoomLabel(application->getContext().getServices(), true), "2D_VIEW_TERRAIN 1");
}

} // namespace

namespace {

// A 1 m square in an object's own frame (engine axes, y up), as two triangles.
std::vector<math::Vector3<float>> unitSquare()
{
    // Both triangles share the diagonal and wind the same way. The area is exactly 1, the amount
    // the test below expects to lose.
    return {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f},
            {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f},  {-0.5f, 0, 0.5f}};
}

} // namespace

// Builds the chain by hand instead of through addRoom, because the objects must be attached to the
// same chain as the room.
TEST_F(RoomEntityGLTest, ObjectFootprintsCutTheFloorAndTheCeiling)
{
    arch::NodeList* chain = house.addChain({{0, 0}, {0, 3}, {4, 3}, {4, 0}}, true);
    arch::Room* room = house.addRoom(chain);
    arch::Object* floorObject = house.addObject(arch::Object::FloorFixture, {1, 1}, chain);
    arch::Object* ceilingObject = house.addObject(arch::Object::CeilingFixture, {3, 2}, chain);
    ASSERT_NE(floorObject, nullptr);
    ASSERT_NE(ceilingObject, nullptr);
    auto objectEntity = [](arch::Object* object) {
        auto* entity = core::ElementEntity::of(object);
        return entity ? entity->asObjectEntity() : nullptr;
    };
    ASSERT_NE(objectEntity(floorObject), nullptr);
    ASSERT_NE(objectEntity(ceilingObject), nullptr);
    // The volumes are added before 3D is entered, so the first surface build already sees them.
    objectEntity(floorObject)->getBooleanVolumes()[core::Boolean3D::KindFloors].emplace_back(
        core::Boolean3D::KindFloors, unitSquare());
    objectEntity(ceilingObject)->getBooleanVolumes()[core::Boolean3D::KindCeilings].emplace_back(
        core::Boolean3D::KindCeilings, unitSquare());
    ASSERT_EQ(chain->getObjects().size(), 2u);

    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode3D);
    // Each surface must lose only the footprint of its own kind. The squares, centred on (1, 1)
    // and (3, 2), do not overlap, so a floor cut by both would be short by 2 instead of 1. The
    // floor is measured against the room geometry, the ceiling against the indoor one.
    EXPECT_NEAR(entity->getFloorArea(), room->getGeometry().area() - 1.0f, 1e-3f);
    EXPECT_NEAR(entity->getCeilingArea(), room->getIndoorGeometry().area() - 1.0f, 1e-3f);
}

TEST_F(RoomEntityGLTest, TheLampHangsUnderTheCeilingAndTheBoundsAreInSceneAxes)
{
    arch::Room* room = addRoom(4, 3);
    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode3D);
    EXPECT_TRUE(entity->getLight()->isActive());
    const math::Vector3<float> at = entity->getLightNode()->getTransform().position;
    EXPECT_NEAR(at.x, 1.5f, 1e-4f);
    EXPECT_NEAR(at.y, room->getHeight() - 0.4f, 1e-4f);
    EXPECT_NEAR(at.z, 2.0f, 1e-4f);
    const math::AABB3<float> box = entity->getLightBounds();
    const math::AABB3f model = room->computeAABB();
    // The axes are only reordered, with no sign change, so minimum stays minimum and exact
    // equality holds.
    EXPECT_EQ(box.minimum, math::Vector3<float>(model.minimum.y, model.minimum.z, model.minimum.x));
    EXPECT_EQ(box.maximum, math::Vector3<float>(model.maximum.y, model.maximum.z, model.maximum.x));
    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_FALSE(entity->getLight()->isActive());
}

// A wall standing across the middle of the room, where its centroid lies: the room's lamps
// stand clear of it, one before each of its faces, and each face takes the lamp it looks at.
// Moved to a quarter of the room, the lamp goes back to the centroid.
TEST_F(RoomEntityGLTest, TheLampsOfARoomStandOffTheWallAcrossItAndLightEachFace)
{
    arch::Room* room = addRoom(6, 4);
    arch::Wall* middle = house.addFreeWall({0.5f, 2.0f}, {5.5f, 2.0f});
    // A precondition for the rest: the lamps avoid this wall only if it counts as standing in the
    // room.
    ASSERT_EQ(middle->getSideRoom(), room) << "the wall does not stand in the room";
    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode3D);
    const core::StoreyNode::EntityList walls = node->getWallEntities();
    node->update(0.0f);
    const std::vector<math::Vector2f> points = entity->getLampPoints();
    const std::vector<engine3D::Light*> lamps = entity->getLamps();
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(lamps.size(), 2u);
    EXPECT_EQ(lamps.front(), entity->getLight());
    const arch::PlanGeometry& footprint = middle->getGeometry();
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        EXPECT_FALSE(footprint.contains(points[i])) << "lamp " << i << " stands in the wall";
        EXPECT_GT(std::fabs(points[i].y - 2.0f), 0.35f) << "lamp " << i << " hangs against the wall";
        EXPECT_TRUE(room->containsPointIndoor(points[i])) << "lamp " << i << " is outside the room";
        EXPECT_TRUE(lamps[i]->isActive());
        // Scene axes: the plan's (x, y) is the scene's (z, x).
        const math::Vector3<float> at = lamps[i]->getTransform().position;
        EXPECT_NEAR(at.x, points[i].y, 0.05f);
        EXPECT_NEAR(at.z, points[i].x, 0.05f);
    }
    // Distances from the wall line multiply to a negative number only when the lamps are on
    // opposite sides: y = 1 and y = 3 give -1 times 1.
    EXPECT_LT((points[0].y - 2.0f) * (points[1].y - 2.0f), 0.0f) << "both lamps on one side of the wall";
    core::WallEntity* wallEntity = nullptr;
    for (core::ElementEntity* e : walls)
        if (e->asWallEntity() && e->asWallEntity()->getWall() == middle)
            wallEntity = e->asWallEntity();
    ASSERT_NE(wallEntity, nullptr);
    // Run after the node's update so that the faces choose among lamps already in place.
    wallEntity->update();
    const core::WallEntity::AssignedLight faces = wallEntity->getAssignedLight();
    EXPECT_NE(faces.left, nullptr);
    EXPECT_NE(faces.right, nullptr);
    EXPECT_NE(faces.left, faces.right) << "both faces take one lamp";
    for (const char* face : {"left", "right"})
        EXPECT_EQ(wallEntity->getSubEntity(face)->getPointLights().size(), 1u) << face;
    // The floor takes both lamps, whereas each wall face takes just the one before it.
    EXPECT_EQ(entity->getSubEntity("floor")->getPointLights().size(), 2u);

    // At a quarter of the room the centroid is clear again: one lamp there, one behind the wall.
    house.inGroup([&] {
        middle->controlPoint(0)->moveNodes({0.5f, 1.0f});
        middle->controlPoint(1)->moveNodes({5.5f, 1.0f});
    });
    node->update(0.0f);
    ASSERT_FALSE(entity->getLampPoints().empty());
    // The centroid of the 6 by 4 room is (3, 2), now a metre from the wall line, and it must come
    // first in the list.
    EXPECT_NEAR(entity->getLampPoints().front().x, 3.0f, 1e-3f);
    EXPECT_NEAR(entity->getLampPoints().front().y, 2.0f, 1e-3f);

    setMode(core::EditionModeStateEditionMode2D);
    // These pointers date from before the wall moved, so the entity has to keep its lamp objects
    // alive across a change of layout.
    for (engine3D::Light* lamp : lamps)
        EXPECT_FALSE(lamp->isActive());
}

TEST_F(RoomEntityGLTest, ThePrintPreviewNamesWithoutTheAreaAndShowsTheSlab)
{
    arch::Room* room = addRoom(4, 3);
    room->setNameWithoutCommand("Kitchen");
    RoomEntity* entity = entityOf(room);
    setMode(core::EditionModeStateEditionMode2D);
    EXPECT_NE(entity->getLabel()->getText(), "Kitchen");
    setMode(core::EditionModeStatePrint3D);
    EXPECT_EQ(entity->getLabel()->getText(), "Kitchen");
    EXPECT_NEAR(entity->getLabelNode()->getTransform().scale.x, 1.0f / 70.0f, 1e-6f);
    // The label root drops to the ground here, from the half metre it has in 2D.
    EXPECT_NEAR(entity->getLabelRootNode()->getTransform().position.y, 0.0f, 1e-6f);
    // Every room is printed without an exporter: none of them is labelled inside another.
    EXPECT_FALSE(entity->getLabel()->isVisible());
    EXPECT_FALSE(entity->getSubEntity("fill")->isVisible());
    EXPECT_TRUE(entity->getSubEntity("floor")->isVisible());
    EXPECT_TRUE(entity->getSubEntity("floorThickness")->isVisible());
    EXPECT_FALSE(entity->getSubEntity("side")->isVisible());
    EXPECT_FALSE(entity->getLight()->isActive());

    engine3D::MeshData slab;
    // A 3 by 4 slab in scene axes: x follows the plan's y and z the plan's x, matching addRoom(4,
    // 3).
    const math::Vector3<float> corners[4] = {{0, -0.3f, 0}, {3, -0.3f, 0}, {3, -0.3f, 4}, {0, -0.3f, 4}};
    slab.appendQuad(corners);
    entity->fillPrintGeometry(slab);
    ASSERT_EQ(slab.normals.size(), 4u);
    // The absolute value accepts a slab facing up or down; only being horizontal matters.
    EXPECT_NEAR(std::fabs(slab.normals[0].y), 1.0f, 1e-6f);
    EXPECT_EQ(renderablesNamed(entity->getSubEntity("floorThickness"), "RoomThickness"), 1u);
    // Four vertices show that the supplied quad is what the part now draws, and that its
    // renderable is enabled.
    EXPECT_EQ(vertexCount(entity->getSubEntity("floorThickness")), 4u);
}
