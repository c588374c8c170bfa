/*
 * Checks what a wall shows and passes on beyond its own shape: the dimension lines with their
 * labels and frames, and the paint that spreads from one face to the connected ones. The dimension
 * tests change a setting, a selection, the language or the units, update the node and read the
 * labels and parts of the entity. The paint tests call spreadMaterial on a single entity and read
 * the result from the anchor sides of the walls in the model. Both kinds start from walls, chains
 * and square rooms built in the test house.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using core::SubEntity;
using core::WallEntity;

namespace {

// The three colours differ clearly in the channels that are compared: red is 0.9 only in the
// selected line, green is 0.8 only in the selected frame. A single channel is therefore enough to
// tell which colour a part took.
const math::Vector4<float> kLine(0.1f, 0.2f, 0.3f, 1.0f);
const math::Vector4<float> kLineSelected(0.9f, 0.1f, 0.1f, 1.0f);
const math::Vector4<float> kFrameSelected(0.2f, 0.8f, 0.2f, 1.0f);

// A storey of the test house under its own node, in the plan, with the settings and skin the
// dimension lines read.
class WallPaintGLTest : public dmvtest::GLFixture {
protected:
    // The skin colours are set before the node is built, so no entity sees other values. The
    // thumbnail manager is created here for every test, ahead of handOverTestManagers, and the
    // plan mode is set last.
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        settings = std::make_unique<core::Settings>();
        application = std::make_unique<core::Application>();
        skins = std::make_unique<core::SkinManager>();
        skins->dimensionLineColor.set(kLine);
        skins->dimensionLineSelectedColor.set(kLineSelected);
        skins->dimensionFrameSelectedColor.set(kFrameSelected);
        thumbnails = std::make_unique<core::ThumbnailManager>(application->getContext());
        dmvtest::handOverTestManagers(application->getContext());
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, application->getContext());
        application->setEditionModeState(core::EditionModeStateEditionMode2D);
    }
    void TearDown() override
    {
        node.reset();
        thumbnails.reset();
        skins.reset();
        application.reset();
        settings.reset();
        resources.reset();
    }

    WallEntity* entityOf(const arch::Wall* wall)
    {
        node->getWallEntities();
        auto* entity = core::ElementEntity::of(wall);
        return entity ? entity->asWallEntity() : nullptr;
    }
    // Updates twice, so that the checks see a settled state even if the first pass changes an
    // entity that had already had its turn.
    void select(core::ElementEntity* entity, bool on)
    {
        entity->setSelectable(true);
        entity->setSelected(on);
        node->update(0.0f);
        node->update(0.0f);
    }
    // Looks at the first renderable alone and does not ask whether it is visible. A part that does
    // not exist gives 0.
    static std::size_t vertices(const WallEntity* entity, const char* part)
    {
        const SubEntity* sub = entity->getSubEntity(part);
        const engine3D::RenderableEntity* renderable = sub ? sub->getRenderableEntity(0) : nullptr;
        return renderable && renderable->getGeometry() ? renderable->getGeometry()->vertexCount() : 0u;
    }
    // Which dimension sides stand, and with frames: "L", "R", "LR", and "*" for framed.
    static std::string dimensions(const WallEntity* entity)
    {
        std::string out;
        if (entity->getDimensionLabel(arch::Wall::LeftSide) && entity->getSubEntity("leftLine"))
            out += "L";
        if (entity->getDimensionLabel(arch::Wall::RightSide) && entity->getSubEntity("rightLine"))
            out += "R";
        if (entity->getSubEntity("leftFrame") || entity->getSubEntity("rightFrame"))
            out += "*";
        return out;
    }
    // Reads the paint at the first end of the wall only. The "?" for a missing anchor side matches
    // none of the material names used here, so such a side never passes for a painted one.
    static std::string material(const arch::Wall* wall, int side)
    {
        const arch::NodeAnchorSide* anchor = wall->nodeAnchorSide(0, side);
        return anchor ? anchor->material() : std::string("?");
    }
    // A closed square room of walls 4 m long, its corners at (x0, y0) and (x0 + 4, y0 + 4).
    arch::Room* addSquareRoom(float x0, float y0)
    {
        arch::NodeList* contour =
            house.addChain({{x0, y0}, {x0 + 4, y0}, {x0 + 4, y0 + 4}, {x0, y0 + 4}}, true);
        return house.addRoom(contour);
    }
    // Keeps the order in which the room lists its segments and leaves out null entries and
    // elements that are not walls. The tests take the front one as their starting wall.
    std::vector<arch::Wall*> wallsOf(const arch::Room* room) const
    {
        std::vector<arch::Element*> elements;
        room->collectSegmentElements(elements);
        std::vector<arch::Wall*> out;
        for (arch::Element* e : elements)
            if (e && e->asWall())
                out.push_back(e->asWall());
        return out;
    }

    dmvtest::ScratchDir scratch;
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Settings> settings;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<core::SkinManager> skins;
    std::unique_ptr<core::ThumbnailManager> thumbnails;
    std::unique_ptr<core::StoreyNode> node;
};

TEST_F(WallPaintGLTest, DimensionsFollowTheSettingTheRoomsAndTheSelectedLook)
{
    arch::Room* room = addSquareRoom(0, 0);
    ASSERT_NE(room, nullptr);
    arch::Wall* wall = wallsOf(room).front();
    arch::Wall* free = house.addFreeWall({10, 0}, {14, 0});
    WallEntity* entity = entityOf(wall);
    WallEntity* lone = entityOf(free);
    ASSERT_TRUE(entity && lone);
    // Which side of the wall faces the room depends on how the contour runs, so the expected
    // letter is worked out from the wall instead of being fixed.
    const int roomSide = wall->getSideFacing(room);
    const std::string roomOnly = roomSide == arch::Wall::LeftSide ? "L" : "R";

    settings->setWallCotationsDisplayed(false);
    node->update(0.0f);
    EXPECT_EQ(dimensions(entity), "");
    EXPECT_EQ(dimensions(lone), "");

    settings->setWallCotationsDisplayed(true);
    node->update(0.0f);
    // Only the side with a room; a free wall has none.
    EXPECT_EQ(dimensions(entity), roomOnly);
    EXPECT_EQ(dimensions(lone), "");

    settings->setWallCotationsDisplayed(false);
    node->update(0.0f);
    struct Case {
        const char* what;
        core::ElementEntity* selected;
        WallEntity* watched;
    };
    WallEntity* neighbour = entityOf(wall->neighbourWall(0, arch::Wall::LeftSide));
    ASSERT_NE(neighbour, nullptr);
    // The setting is off here, so the dimensions can come from the selection alone. In the second
    // case the selected and the watched wall differ, which shows that selecting a wall also brings
    // up both dimensions of its neighbour.
    for (const Case& c : {Case{"the wall", entity, entity}, Case{"a neighbour", neighbour, entity},
                          Case{"a free wall", lone, lone}}) {
        select(c.selected, true);
        EXPECT_EQ(dimensions(c.watched), "LR*") << c.what;
        // Line, arrows and frame of each side, in the selected colours.
        for (const char* part : {"leftLine", "rightLine"})
            EXPECT_EQ(vertices(c.watched, part), 4u) << c.what << " " << part;
        for (const char* part : {"leftArrow", "rightArrow"})
            EXPECT_EQ(vertices(c.watched, part), 12u) << c.what << " " << part;
        EXPECT_GT(vertices(c.watched, "leftFrame"), 0u) << c.what;
        EXPECT_EQ(c.watched->getSubEntity("leftFrame")->getMaterial()->getPass()->diffuseColor()[1], kFrameSelected.y)
            << c.what;
        EXPECT_EQ(c.watched->getSubEntity("rightLine")->getMaterial()->getPass()->diffuseColor()[0],
                  kLineSelected.x)
            << c.what;
        // During a thumbnail capture nothing of it stands, selected or not.
        thumbnails->setCapturingMode(core::ThumbnailManager::CapturingThumbnail);
        // The wall is still selected at this point, so the empty result comes from the capture.
        // The capture ends before the deselection, so the second empty result comes from the
        // deselection.
        node->update(0.0f);
        EXPECT_EQ(dimensions(c.watched), "") << c.what;
        thumbnails->setCapturingMode(core::ThumbnailManager::CapturingNone);
        select(c.selected, false);
        EXPECT_EQ(dimensions(c.watched), "") << c.what;
    }
}

// A language picked while the plan shows: the wall's lengths and the room's area are written
// again with its decimal separator, as they are again for another unit.
TEST_F(WallPaintGLTest, DimensionAndAreaTextsFollowTheLanguageAndTheUnits)
{
    core::Localizer localizer(settings.get());
    application->getContext().services().localizer = &localizer;
    const std::string table = "key;en;fr\nDone;Done;Fait\n";
    localizer.loadTable(table, "en");
    settings->setRoomNameDisplayed(true);
    settings->setWallCotationsDisplayed(true);
    arch::Room* room = addSquareRoom(0, 0);
    ASSERT_NE(room, nullptr);
    WallEntity* entity = entityOf(wallsOf(room).front());
    ASSERT_NE(entity, nullptr);
    node->update(0.0f);
    const int side = wallsOf(room).front()->getSideFacing(room);
    // The pointer is kept across the later updates, so the test relies on the text being rewritten
    // in the same TextEntity rather than in a new one.
    const core::TextEntity* label = entity->getDimensionLabel(side);
    ASSERT_NE(label, nullptr);
    auto* roomEntity = core::ElementEntity::of(room)->asRoomEntity();
    ASSERT_NE(roomEntity, nullptr);
    const std::string length = label->getText();
    const std::string area = roomEntity->getLabel()->getText();
    // Both texts must contain a point to begin with. Without one, find would return npos, and the
    // replacement further down would index past the end of the string.
    ASSERT_NE(length.find('.'), std::string::npos) << length;
    ASSERT_NE(area.find('.'), std::string::npos) << area;

    localizer.loadTable(table, "fr");
    settings->setLanguage("fr");
    node->update(0.0f);
    node->update(0.0f);
    std::string comma = length;
    // The whole text is expected to stay the same except for the separator, so a length such as
    // "3.80" would have to read "3,80".
    comma[comma.find('.')] = ',';
    EXPECT_EQ(label->getText(), comma);
    EXPECT_NE(roomEntity->getLabel()->getText().find(','), std::string::npos) << roomEntity->getLabel()->getText();

    settings->setInMeters(false);
    node->update(0.0f);
    node->update(0.0f);
    EXPECT_NE(label->getText().find('\''), std::string::npos) << label->getText();
}

TEST_F(WallPaintGLTest, ASelectedOpeningGivesItsWallBothDimensions)
{
    arch::NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    arch::Object* window =
        house.addWallObject(arch::Object::Opening, "window_test", math::AABB3f({-0.45f, -0.1f, 0.0f}, {0.45f, 0.1f, 1.2f}),
                            list, 0.0f);
    ASSERT_NE(window, nullptr);
    arch::Wall* wall = house.storey().getWalls().front();
    WallEntity* entity = entityOf(wall);
    auto* opening = core::ElementEntity::of(window);
    ASSERT_TRUE(entity && opening);
    std::vector<arch::Object*> attached;
    wall->attachedElements(attached);
    // Makes sure the window really belongs to this wall; otherwise the missing dimensions before
    // the selection would prove nothing.
    ASSERT_EQ(attached.size(), 1u);
    node->update(0.0f);
    EXPECT_EQ(dimensions(entity), "");
    select(opening, true);
    // The opening is selected, not the wall. Marking the wall's dimensions makes the next update
    // work them out again, and that has to find the selected opening among the attached elements.
    entity->markDimensionsDirty();
    node->update(0.0f);
    EXPECT_EQ(dimensions(entity), "LR*");
}

TEST_F(WallPaintGLTest, TheLabelsReadAlongTheWallBesideTheirLines)
{
    // The wall runs along plan y at x = 0, so its two faces lie on opposite sides of zero and the
    // sign of a coordinate is enough to tell which side a label is on.
    arch::Wall* wall = house.addFreeWall({0, 0}, {0, 4});
    WallEntity* entity = entityOf(wall);
    select(entity, true);
    ASSERT_EQ(dimensions(entity), "LR*");
    math::Segment2f left, right;
    entity->getSideSegments(left, right);
    for (int side : {arch::Wall::LeftSide, arch::Wall::RightSide}) {
        const engine3D::SceneNode* labelNode = entity->getDimensionNode(side);
        const math::Vector3<float> at = labelNode->getTransform().position;
        EXPECT_NEAR(at.y, 11.0f, 1e-4f);
        // Off the wall on its own side: beyond the face in plan x (the 3D z axis).
        const float face = side == arch::Wall::LeftSide ? left.start.x : right.start.x;
        EXPECT_GT(std::fabs(at.z), std::fabs(face)) << side;
        EXPECT_TRUE((at.z > 0) == (face > 0)) << side;
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
    }
}

TEST_F(WallPaintGLTest, NearARoomWallsEndEveryFaceFacingTheRoomIsPainted)
{
    arch::Room* room = addSquareRoom(0, 0);
    ASSERT_NE(room, nullptr);
    node->update(0.0f);
    const std::vector<arch::Wall*> walls = wallsOf(room);
    ASSERT_EQ(walls.size(), 4u);
    WallEntity* entity = entityOf(walls.front());
    const int inner = walls.front()->getSideFacing(room);
    house.inGroup([&] {
        // The paint is given to one face only, the one turned to the room. The loop below then
        // expects it on the room side of all four walls, with the outer sides left as they were.
        entity->spreadMaterial(inner == arch::Wall::LeftSide ? WallEntity::FaceLeft : WallEntity::FaceRight,
                               "plaster_blue");
    });
    for (arch::Wall* wall : walls) {
        const int facing = wall->getSideFacing(room);
        const int away = facing == arch::Wall::LeftSide ? arch::Wall::RightSide : arch::Wall::LeftSide;
        EXPECT_EQ(material(wall, facing), "plaster_blue");
        EXPECT_NE(material(wall, away), "plaster_blue");
    }
}

TEST_F(WallPaintGLTest, TheOuterRunOfAClosedRingIsWalkedRoundAndStops)
{
    arch::Room* room = addSquareRoom(0, 0);
    ASSERT_NE(room, nullptr);
    node->update(0.0f);
    const std::vector<arch::Wall*> walls = wallsOf(room);
    WallEntity* entity = entityOf(walls.front());
    const int outer = walls.front()->getSideAway(room);
    // The capture has to be in place before the spreading starts, so that a line logged during the
    // walk is caught.
    dmvtest::LogCapture log;
    house.inGroup([&] {
        entity->spreadMaterial(outer == arch::Wall::LeftSide ? WallEntity::FaceLeft : WallEntity::FaceRight,
                               "render_grey");
    });
    for (arch::Wall* wall : walls) {
        EXPECT_EQ(material(wall, wall->getSideAway(room)), "render_grey");
        EXPECT_NE(material(wall, wall->getSideFacing(room)), "render_grey");
    }
    // The line would mean that the walk ended at its limit of visits. Its absence shows that the
    // walk round the four outer faces recognised where it had begun.
    EXPECT_FALSE(log.contains(Logger::INFO, "treated 10 times"));
}

TEST_F(WallPaintGLTest, AWalkThatNeverComesBackStopsAtTenVisitsWithItsLogLine)
{
    // An invisible stick ending on a triangle: the walk goes round the triangle and, the stick
    // being no wall to paint, never comes back to it.
    arch::Wall* stick = house.addFreeWall({-4, 0}, {0, 0});
    house.addChain({{0, 0}, {3, 2}, {3, -2}}, true);
    for (int end = 0; end < 2; ++end)
        for (int code : {arch::Wall::LeftSide, arch::Wall::RightSide})
            stick->nodeAnchorSide(end, code)->setVisibleWithoutCommand(false);
    // With its four anchor sides switched off the wall as a whole counts as invisible, and this is
    // the state the test depends on.
    ASSERT_FALSE(stick->isVisible());
    node->update(0.0f);
    WallEntity* entity = entityOf(stick);
    ASSERT_NE(entity, nullptr);
    dmvtest::LogCapture log;
    house.inGroup([&] { entity->spreadMaterial(WallEntity::FaceLeft, "render_grey"); });
    EXPECT_TRUE(log.contains(Logger::INFO, "treated 10 times, exiting loop"));
    // The triangle's outer faces took the paint all the same.
    int painted = 0;
    for (arch::Wall* wall : house.storey().getWalls())
        if (wall != stick)
            painted += material(wall, arch::Wall::LeftSide) == "render_grey" ||
                       material(wall, arch::Wall::RightSide) == "render_grey";
    EXPECT_EQ(painted, 3);
}

} // namespace
