/*
 * Exercises the selection tool on real walls and rooms: deleting, moving a structure, tapping
 * through stacked boxes, and losing the selection on entering another view. The fixture draws
 * walls with the wall tool, finds them again by their end points and maps them to the entities
 * that can be selected. Most tests then compare the model and the undo index before and after one
 * action, since a deletion or drag should cost one step however much it changes.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Shallow.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/ElementTool.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolFixture.h"
#include "Core/Tools/ToolManager.h"
#include "Core/Tools/WallTracer.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace {

using dmvtest::Plan;

// A selectable box standing on the ground at the plan's origin.
class Box : public core::Entity {
public:
    // The box has its base at height 0 and grows along scene y, so where several stand on one spot
    // the tallest is met first from above.
    Box(const std::string& name, float half, float height) : core::Entity(0, nullptr)
    {
        core::SubEntity* part = createSubEntity(name);
        auto renderable = new engine3D::RenderableEntity(name);
        renderable->setGeometry(engine3D::GeometryBuffer::createSolidBox({{-half, 0.0f, -half}, {half, height, half}}));
        // The bounds are refreshed once the geometry is set, as they are derived from it.
        renderable->updateBoundingBox();
        part->addRenderable(renderable);
        // Both flags are set: the part must be found by a pick, and the entity must accept being
        // selected.
        part->setPickable(true);
        setSelectable(true);
    }
};

class SelectionToolGLTest : public dmvtest::ToolGLTest {
protected:
    void SetUp() override
    {
        ToolGLTest::SetUp();
        // Stops here if the base SetUp failed, as its ASSERT only left that function and app may
        // not be usable.
        ASSERT_FALSE(HasFatalFailure());
        tools = app->getToolManager();
        tracer = dynamic_cast<core::WallTracer*>(tools->getTool(4));
        ASSERT_NE(tracer, nullptr);
    }
    // Traces one wall per pair of neighbouring points and does not close the outline: five points
    // with the first repeated give four walls. An ASSERT inside only leaves this helper, so tests
    // check the rooms or walls afterwards.
    void outline(const std::vector<Plan>& points)
    {
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            ASSERT_TRUE(traceWall(tracer, points[i], points[i + 1]));
    }
    arch::Wall* wallBetween(const Plan& a, const Plan& b) const
    {
        // The wall may have been traced either way round, so both orders of its ends are tried,
        // each within 5 cm. Null when no wall fits.
        for (arch::Wall* wall : storey()->getWalls()) {
            const Plan p = wall->controlPoint(0)->position(), q = wall->controlPoint(1)->position();
            if (((p - a).length() < 0.05f && (q - b).length() < 0.05f) || ((p - b).length() < 0.05f && (q - a).length() < 0.05f))
                return wall;
        }
        return nullptr;
    }
    core::ElementEntity* entityOf(const arch::Element* element) const
    {
        core::StoreyNode* node = app->getSceneManager()
                                     ->getArchitectureSiteManager()
                                     ->getCurrentArchitectureSite()
                                     ->getActiveStoreyNode();
        // Looks through the walls, control points and other entities of the active storey, passing
        // over empty entries. Null when the element has no entity there.
        for (const auto* list : {&node->getWallEntities(), &node->getControlPointEntities(), &node->getEntities()})
            for (core::ElementEntity* entity : *list)
                if (entity && entity->getElement() == element)
                    return entity;
        return nullptr;
    }
    core::SelectionTool* selection() const { return tools->getSelectionTool(); }

    core::ToolManager* tools = nullptr;
    core::WallTracer* tracer = nullptr;
};

TEST_F(SelectionToolGLTest, DeletingTheWallBetweenTwoRoomsLeavesOneMergedRoomInOneUndoStep)
{
    outline({{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}});
    // Only three walls are traced for the second room; its fourth side is the wall at x = 2 that
    // the first room already has.
    outline({{2, 0}, {4, 0}, {4, 3}, {2, 3}});
    ASSERT_EQ(storey()->getRooms().size(), 2u);
    const std::size_t walls = storey()->getWalls().size();
    // The index is the position in the history, so it can be compared before and after an action
    // and falls again on undo.
    const int steps = app->getUndoStack()->getIndex();
    arch::Wall* shared = wallBetween({2, 0}, {2, 3});
    ASSERT_NE(shared, nullptr);
    core::ElementEntity* entity = entityOf(shared);
    ASSERT_NE(entity, nullptr);
    selection()->select(entity, true);
    selection()->deleteSelection();
    frame();
    // The two rooms must become one through the loss of exactly one wall; the walls around them
    // stay.
    EXPECT_EQ(storey()->getWalls().size(), walls - 1);
    ASSERT_EQ(storey()->getRooms().size(), 1u);
    // Removing the wall and merging the rooms must share a step, otherwise one undo would bring
    // back the wall without the two rooms.
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    app->undo();
    frame();
    EXPECT_EQ(storey()->getRooms().size(), 2u);
    EXPECT_EQ(storey()->getWalls().size(), walls);
}

// A room and a terrain side by side share a wall: deleting it makes no room of the two, and
// one undo step gives the wall, the room and the terrain back.
TEST_F(SelectionToolGLTest, DeletingTheWallBetweenARoomAndATerrainMergesNothing)
{
    // Picks the tool by its number and drags it from corner to corner. The two calls use different
    // tools, one for the room and one for the terrain, and both results are counted by getRooms.
    const auto rectangle = [&](int state, const Plan& from, const Plan& to) {
        app->setSelectedTool(state);
        ASSERT_TRUE(trace(tools->getTool(state), from, to));
    };
    rectangle(3, {0, 0}, {4, 3});
    rectangle(2, {4, 0}, {8, 3});
    ASSERT_EQ(storey()->getRooms().size(), 2u);
    arch::Wall* shared = wallBetween({4, 0}, {4, 3});
    ASSERT_NE(shared, nullptr);
    // A precondition: if each rectangle had kept a wall of its own at x = 4, deleting one would
    // not touch the other.
    ASSERT_EQ(shared->rooms().size(), 2u) << "the rectangles do not share their wall";
    // The whole house is kept as bytes, so the comparison after undo covers everything stored in
    // it and not just the counts.
    const std::string before = houseBytes();
    const std::size_t walls = storey()->getWalls().size();
    const int steps = app->getUndoStack()->getIndex();
    // The rectangle tool is still in hand, so the tool is changed before the selection is made.
    app->setSelectedTool(1);
    selection()->select(entityOf(shared), true);
    selection()->deleteSelection();
    frame();
    EXPECT_EQ(wallBetween({4, 0}, {4, 3}), nullptr);
    EXPECT_EQ(storey()->getWalls().size(), walls - 1);
    for (const arch::Room* room : storey()->getRooms()) {
        std::vector<arch::Node*> nodes;
        room->contour()->getNodes(nodes);
        // The limits start the wrong way round so that the first node sets both of them.
        float left = 1e9f, right = -1e9f;
        for (const arch::Node* n : nodes) {
            left = std::min(left, n->position().x);
            right = std::max(right, n->position().x);
        }
        // The margins of 0.1 lie on either side of the wall at x = 4. A contour from 0 to 4 has
        // its right end below 4.1 and passes; a merged one from 0 to 8 would meet both conditions.
        EXPECT_FALSE(left < 3.9f && right > 4.1f) << "a room across the deleted wall";
    }
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    app->undo();
    frame();
    EXPECT_EQ(houseBytes(), before);
}

TEST_F(SelectionToolGLTest, AWallDeletedWithItsOwnControlPointsSkipsWhatWentWithIt)
{
    outline({{0, 0}, {3, 0}});
    arch::Wall* wall = wallBetween({0, 0}, {3, 0});
    ASSERT_NE(wall, nullptr);
    // The wall comes first in the selection, so its control points may already be gone with it
    // when the deletion gets to them.
    std::vector<core::ElementEntity*> picked = {entityOf(wall), entityOf(wall->controlPoint(0)),
                                                entityOf(wall->controlPoint(1))};
    for (core::ElementEntity* entity : picked)
        ASSERT_NE(entity, nullptr);
    // The first call replaces the selection and the next two add to it.
    selection()->select(picked[0], true);
    selection()->select(picked[1], false);
    selection()->select(picked[2], false);
    selection()->deleteSelection();
    frame();
    EXPECT_TRUE(storey()->getWalls().empty());
    EXPECT_TRUE(selection()->getSelectionModel()->isEmpty());
    EXPECT_FALSE(app->hasCommandGroup());
    app->undo();
    frame();
    // One undo must restore the wall, although three elements had been selected for deletion.
    EXPECT_EQ(storey()->getWalls().size(), 1u);
}

TEST_F(SelectionToolGLTest, AStructureDraggedBackToItsGrabPointStaysAndADraggedOneMovesInOneStep)
{
    outline({{0, 0}, {3, 0}});
    arch::Wall* wall = wallBetween({0, 0}, {3, 0});
    ASSERT_NE(wall, nullptr);
    // Ids are kept instead of pointers, and the points are looked up anew whenever their position
    // is needed.
    const std::vector<arch::Id> points = {wall->controlPoint(0)->getId(), wall->controlPoint(1)->getId()};
    const std::vector<arch::Id> elements = {wall->getId()};
    const int steps = app->getUndoStack()->getIndex();
    // Turns a plan point into a scene point on the ground: (1, 2) becomes x = 2, z = 1.
    auto world = [](const Plan& p) { return math::Vector3<float>(p.y, 0.0f, p.x); };
    // Every run grabs the wall at (1, 0) and first goes out to (1, 2), so the end point given
    // differs from the furthest point reached.
    auto run = [&](const Plan& end) {
        core::Transaction group = app->getSession().begin("Edit");
        core::TranslateStructureTool tool(selection(), points, elements);
        EXPECT_TRUE(tool.begin(world({1, 0})));
        EXPECT_TRUE(tool.move(world({1, 2})));
        EXPECT_TRUE(tool.move(world(end)));
        // The result of end decides the fate of the group: true keeps the changes, false takes
        // them back.
        const bool kept = tool.end(world(end));
        if (kept)
            group.end(true);
        else
            group.cancel();
        frame();
        return kept;
    };
    auto at = [&](int i) { return storey()->getControlPoint(points[i])->position(); };
    const Plan start[2] = {at(0), at(1)};
    // The wall goes 2 m out and comes back to the grab point, so the net shift is zero. The drag
    // counts as kept, yet it must add nothing to the history.
    EXPECT_TRUE(run({1, 0}));
    EXPECT_EQ(at(0), start[0]);
    EXPECT_EQ(at(1), start[1]);
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps) << "a drag that changed nothing is no step";

    EXPECT_TRUE(run({1, 1}));
    // The shift is the end point less the grab point: (1, 1) - (1, 0) = (0, 1). The 2 m of the
    // move on the way must not be left in it.
    for (int i = 0; i < 2; ++i)
        EXPECT_LT((at(i) - (start[i] + Plan(0, 1))).length(), 1e-5f);
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    app->undo();
    EXPECT_EQ(at(0), start[0]);
}

// A wall dragged along itself by its own length: one end passes where the other stood, but
// the wall keeps its length, so its door and the cupboard against it stay on it.
TEST_F(SelectionToolGLTest, AWallDraggedAlongItselfByItsLengthKeepsWhatHangsOnIt)
{
    outline({{0, 0}, {3, 0}});
    arch::Wall* wall = wallBetween({0, 0}, {3, 0});
    ASSERT_NE(wall, nullptr);
    // Either side may be without a node list, so the one that exists is taken.
    arch::NodeList* face = wall->leftNodeList() ? wall->leftNodeList() : wall->rightNodeList();
    ASSERT_NE(face, nullptr);
    // Hangs a box on the wall's face at a distance from the middle, which lies at x = 1.5. The
    // door at -0.5 stands at 1.0 and the cupboard at +0.8 stands at 2.3.
    const auto hang = [&](int kind, float along) {
        arch::ShallowObject snapshot;
        snapshot.transform.position = {1.5f + along, 0.0f, 0.0f};
        snapshot.bounds = math::AABB3f({-0.4f, -0.1f, 0.0f}, {0.4f, 0.1f, 2.0f});
        snapshot.constraintKind = kind;
        snapshot.typeName = "test::box";
        core::Transaction made = app->getSession().begin("Edit");
        arch::Object* object = storey()->createObject(snapshot);
        arch::ObjectConstraint constraint;
        constraint.nodeList = face;
        constraint.previousNode = face->firstNode();
        // The offset has to agree with the position set above, as both describe the same place
        // along the wall.
        constraint.positionFromCentre = {along, 0.0f};
        constraint.altitude = 0.0f;
        object->setConstraint(constraint);
        made.end(true);
        return object->getId();
    };
    const arch::Id door = hang(arch::Object::Opening, -0.5f);
    const arch::Id cupboard = hang(arch::Object::FreeStanding, 0.8f);
    frame();
    const std::vector<arch::Id> points = {wall->controlPoint(0)->getId(), wall->controlPoint(1)->getId()};
    const std::vector<arch::Id> elements = {wall->getId()};
    auto world = [](const Plan& p) { return math::Vector3<float>(p.y, 0.0f, p.x); };
    // The wall is 3 m long, so by +3 its first end lands where the second stood, and by -3 the
    // other way round. Both directions are tried because a different end passes the old place each
    // time.
    for (const float by : {3.0f, -3.0f}) {
        SCOPED_TRACE(by);
        const int steps = app->getUndoStack()->getIndex();
        core::Transaction group = app->getSession().begin("Edit");
        core::TranslateStructureTool tool(selection(), points, elements);
        ASSERT_TRUE(tool.begin(world({1, 0})));
        ASSERT_TRUE(tool.move(world({1 + by, 0})));
        ASSERT_TRUE(tool.end(world({1 + by, 0})));
        group.end(true);
        frame();
        for (const arch::Id id : {door, cupboard}) {
            const arch::Object* object = storey()->getObject(id);
            ASSERT_NE(object, nullptr) << "the wall's " << (id == door ? "door" : "cupboard") << " is gone";
            EXPECT_NE(object->getConstraint().previousNode, nullptr) << "off the wall";
            // For +3 the door is expected at 1.5 + 3 - 0.5 = 4.0 and the cupboard at 5.3; for -3
            // at -2.0 and -0.7.
            EXPECT_NEAR(object->getTransform().position.x, 1.5f + by + (id == door ? -0.5f : 0.8f), 1e-3f);
        }
        EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
        // Brings the wall back so that the second direction starts from the same place.
        app->undo();
        frame();
    }
}

// Entering the first-person visit or the 3D-print preview with the selection tool in hand
// empties the selection: neither view takes the taps that would deselect.
TEST_F(SelectionToolGLTest, EnteringTheVisitOrThePrintPreviewEmptiesTheSelection)
{
    outline({{0, 0}, {3, 0}});
    core::ElementEntity* wall = entityOf(wallBetween({0, 0}, {3, 0}));
    ASSERT_NE(wall, nullptr);
    struct Case {
        // Each case holds its own way of leaving the orbital view, run only after the wall is
        // selected.
        const char* what;
        std::function<void()> enter;
    } const cases[] = {
        {"first person", [&] { camera()->setPerspectiveCameraState(core::FPSCamera); }},
        {"print preview", [&] { camera()->enterPrint3DPreview(); }},
    };
    for (const Case& c : cases) {
        // The case before has left the camera in another state, so the 3D view and the orbital
        // camera are set again, and checked after a frame.
        app->setEditionModeState(core::EditionModeStateEditionMode3D);
        camera()->setPerspectiveCameraState(core::OrbitalCamera);
        frame();
        ASSERT_EQ(camera()->getCameraState(), core::CameraState3D) << c.what;
        app->setSelectedTool(core::ToolStateSelection);
        selection()->select(wall, true);
        ASSERT_TRUE(wall->isSelected()) << c.what;
        c.enter();
        // The tool must not have changed, which shows that the selection was emptied by entering
        // the view and not by a switch of tools.
        EXPECT_EQ(app->getSelectedTool(), core::ToolStateSelection) << c.what;
        EXPECT_TRUE(selection()->getSelectionModel()->isEmpty()) << c.what;
        EXPECT_FALSE(wall->isSelected()) << c.what;
    }
}

TEST_F(SelectionToolGLTest, TapsAtOneSpotWalkDownThroughTheStackAndStartOverFromTheTop)
{
    // The boxes share one centre and get wider as they get lower, so a tap at the middle meets
    // small, then middle, then large.
    Box small("small", 0.1f, 0.5f), middle("middle", 0.5f, 0.3f), large("large", 2.0f, 0.1f);
    engine3D::SceneNode* node = new engine3D::SceneNode("boxes");
    for (Box* box : {&small, &middle, &large})
        node->attachObject(box);
    node->setParent(app->getSceneManager()->getRootSceneNode());
    frame();
    core::SelectionTool* tool = selection();
    const core::SelectionModel* model = tool->getSelectionModel();
    auto tapAt = [&](const engine3D::GUIPixel& pixel) {
        engine3D::GUIGestureState g;
        // All positions of the gesture are the same pixel, so it counts as a tap without any
        // movement.
        g.origin = g.gestureStart = g.previous = g.current = pixel;
        g.buttons = 1;
        g.pointerCount = 1;
        g.tapping = true;
        // A tap with the selection tool also closes the browser.
        EXPECT_FALSE(tool->onTap(g));
        // Returns the first selected entity, or null for an empty selection, so that a tap on
        // nothing can be compared like any other.
        return model->isEmpty() ? nullptr : model->getSelection().front();
    };
    const engine3D::GUIPixel spot = pixelAt({0, 0});
    std::vector<core::Entity*> picked;
    // Five taps are enough for the whole cycle: three boxes, one tap that selects nothing, and the
    // top box again.
    for (int tap = 0; tap < 5; ++tap)
        picked.push_back(tapAt(spot));
    const std::vector<core::Entity*> expected = {&small, &middle, &large, nullptr, &small};
    EXPECT_EQ(picked, expected);
    // Within 5 mm the walk goes on; 6 mm away (at 100 dpi, 24 pixels) it starts again.
    EXPECT_EQ(tapAt({spot.x + 3, spot.y}), &middle);
    tapAt({spot.x + 3 + 24, spot.y});
    // The tap before was 27 pixels away, nearly 7 mm, so coming back counts as a new spot and
    // starts from the top.
    EXPECT_EQ(tapAt(spot), &small);
    // A tap on nothing clears the selection.
    EXPECT_EQ(tapAt(pixelAt({10, 10})), nullptr);
    // The boxes live on this function's stack, so they are taken off the node before it is deleted
    // and before they go out of scope themselves.
    for (Box* box : {&small, &middle, &large})
        node->detachObject(box);
    delete node;
}

} // namespace
