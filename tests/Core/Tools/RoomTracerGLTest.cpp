/*
 * Drives the room tracing tool with synthetic drags on a real editor and checks the resulting
 * storey: corners, walls, rooms, scene entities and undo history. Each test picks the tool through
 * the fixture, then calls the tracer's gesture methods directly or through a whole traced drag,
 * and reads the outcome back from the architecture model. Corner order matters throughout: the
 * contour begins where the drag began, and later tests index into it to find a room's right side.
 * Undo serves as a check in its own right, since one step must take back everything a drag built.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Tools/RoomTracer.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolFixture.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/MacOSSpecifications.h"
#include "Utilities/ProtoFile.h"

namespace {

using dmvtest::Plan;

class RoomTracerGLTest : public dmvtest::ToolGLTest {
protected:
    // Returns null when the tool for that state is not a RoomTracer, so callers assert on the
    // result before using it.
    core::RoomTracer* choose(int state)
    {
        // Going through state 1 first makes the next call a real change of tool even when the
        // wanted state is already selected.
        app->setSelectedTool(1);
        app->setSelectedTool(state);
        EXPECT_EQ(app->getSelectedTool(), state);
        return dynamic_cast<core::RoomTracer*>(app->getToolManager()->getTool(state));
    }
    bool drag(core::RoomTracer* tracer, const Plan& from, const Plan& to) { return trace(tracer, from, to); }
    // Plan positions in contour order, copied by value, so they can still be compared after an
    // undo has changed the room. A room without a contour gives an empty list.
    static std::vector<Plan> corners(const arch::Room* room)
    {
        std::vector<arch::Node*> nodes;
        if (room->contour())
            room->contour()->getNodes(nodes);
        std::vector<Plan> out;
        for (const arch::Node* node : nodes)
            out.push_back(node->position());
        return out;
    }
    // The pointer lands on whole pixels: a plan position is met to within two of them.
    float pixel() const { return (planAt(321, 240) - planAt(320, 240)).length(); }
};

TEST_F(RoomTracerGLTest, ARectangleIsFourCornersFourWallsAndOneRoomInOneUndoStep)
{
    core::RoomTracer* tracer = choose(3);
    ASSERT_NE(tracer, nullptr);
    EXPECT_EQ(tracer->getKind(), core::RoomTracer::KindRoom);
    // Taken before any drag, so the undo further down can be compared byte for byte with the
    // untouched house.
    const std::string start = houseBytes();
    // Asked for while the storey still holds no room; the traced room must carry this same label.
    const std::string name = core::RoomEntity::formatRoomLabel(app->getContext().getServices(), false);

    // Both sides must pass half a metre: a long thin drag builds nothing.
    ASSERT_TRUE(drag(tracer, {0, 0}, {3, 0.4f}));
    EXPECT_TRUE(storey()->getWalls().empty());
    // The rejected drag must leave no history entry, or the single undo at the end would not
    // exhaust the history.
    EXPECT_FALSE(app->canUndo());

    ASSERT_TRUE(drag(tracer, {0, 0}, {4, 3}));
    ASSERT_EQ(storey()->getRooms().size(), 1u);
    const arch::Room* room = storey()->getRooms().front();
    EXPECT_EQ(room->name(), name);
    EXPECT_FALSE(room->isTerrain());
    EXPECT_TRUE(room->isCeilingVisible());
    EXPECT_TRUE(room->isValid());
    // Index 0 is where the drag began and index 2 where it ended; index 1 shares the start's x and
    // index 3 its y. For a drag from (0, 0) to (4, 3) that puts the right side between indexes 3
    // and 2.
    const std::vector<Plan> expected{{0, 0}, {0, 3}, {4, 3}, {4, 0}};
    const std::vector<Plan> got = corners(room);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LT((got[i] - expected[i]).length(), 2 * pixel()) << "corner " << i << " at " << got[i].x << ", " << got[i].y;
    // Square whatever the pixels: the corners share their coordinates pairwise.
    EXPECT_EQ(got[0].x, got[1].x);
    EXPECT_EQ(got[1].y, got[2].y);
    EXPECT_EQ(got[2].x, got[3].x);
    EXPECT_EQ(got[3].y, got[0].y);
    ASSERT_EQ(storey()->getWalls().size(), 4u);
    for (const arch::Wall* wall : storey()->getWalls())
        EXPECT_TRUE(wall->isVisible());
    // Neighbouring walls share their control points: four walls have eight ends, yet only four
    // points exist.
    EXPECT_EQ(storey()->getControlPoints().size(), 4u);
    // The new room is the selection.
    const auto& selection = app->getToolManager()->getSelectionTool()->getSelectionModel()->getSelection();
    ASSERT_EQ(selection.size(), 1u);
    const auto* selected = dynamic_cast<core::ElementEntity*>(selection.front());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->getElement(), room);

    ASSERT_TRUE(app->canUndo());
    app->undo();
    frame();
    // Nothing left to undo after one step shows that corners, walls and room were all recorded
    // together.
    EXPECT_FALSE(app->canUndo());
    EXPECT_EQ(houseBytes(), start);
    app->redo();
    frame();
    EXPECT_EQ(storey()->getRooms().size(), 1u);
    EXPECT_EQ(storey()->getWalls().size(), 4u);
}

TEST_F(RoomTracerGLTest, ATerrainHasInvisibleTerrainWallsNoCeilingAndItsOwnEvent)
{
    core::RoomTracer* tracer = choose(2);
    ASSERT_NE(tracer, nullptr);
    EXPECT_TRUE(tracer->isTerrain());
    const std::string name = core::RoomEntity::formatRoomLabel(app->getContext().getServices(), true);
    ASSERT_TRUE(drag(tracer, {-2, -2}, {3, 2}));
    ASSERT_EQ(storey()->getRooms().size(), 1u);
    const arch::Room* terrain = storey()->getRooms().front();
    EXPECT_TRUE(terrain->isTerrain());
    EXPECT_FALSE(terrain->isCeilingVisible());
    EXPECT_EQ(terrain->name(), name);
    ASSERT_EQ(storey()->getWalls().size(), 4u);
    for (const arch::Wall* wall : storey()->getWalls()) {
        // A terrain still gets four real walls in the storey; they are only hidden.
        EXPECT_FALSE(wall->isVisible());
        for (int end = 0; end < 2; ++end)
            for (int side = 0; side < 2; ++side) {
                // Each wall has an anchor side for both faces at both ends, so four per wall and
                // sixteen for this terrain must carry the terrain mark.
                const arch::NodeAnchorSide* s = wall->nodeAnchorSide(end, side);
                ASSERT_NE(s, nullptr);
                EXPECT_TRUE(s->forTerrain());
            }
    }
    // The platform's analytics sink writes its lines beside the logs.
    const std::string sink = platform::MacOSSpecifications::getInstance()->lineLogPath();
    // An unreadable file leaves the text empty, and the first search then fails and prints the
    // path. The second search relies on the log holding no room line from before this drag.
    std::ifstream in(sink);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_NE(lines.str().find("Add new terrain\n"), std::string::npos) << sink;
    EXPECT_EQ(lines.str().find("Add new room\n"), std::string::npos);
}

TEST_F(RoomTracerGLTest, AToolChangeMidDragAndForeignGesturesLeaveNothing)
{
    core::RoomTracer* tracer = choose(3);
    ASSERT_NE(tracer, nullptr);
    EXPECT_FALSE(tracer->onDragBegin(gesture({0, 0}, {0, 0}, 2)));
    EXPECT_FALSE(tracer->onDragBegin(gesture({0, 0}, {0, 0}, 0, 2)));
    // A move without an accepted begin goes to the camera.
    EXPECT_FALSE(tracer->onDragMove(gesture({0, 0}, {3, 3})));

    ASSERT_TRUE(tracer->onDragBegin(gesture({0, 0}, {0, 0})));
    ASSERT_TRUE(tracer->onDragMove(gesture({0, 0}, {3, 3})));
    EXPECT_TRUE(tracer->isDrawing());
    // The room is already in the storey while the drag is under way, so abandoning the drag has to
    // take it out again, not merely skip creating it.
    EXPECT_EQ(storey()->getRooms().size(), 1u);
    app->setSelectedTool(1);
    EXPECT_FALSE(tracer->isDrawing());
    EXPECT_TRUE(storey()->getRooms().empty());
    EXPECT_TRUE(storey()->getWalls().empty());
    EXPECT_FALSE(app->canUndo());
    // A command group left open here would swallow the edits that follow into the abandoned drag.
    EXPECT_FALSE(app->hasCommandGroup());

    choose(3);
    // A tap without a drag is accepted, builds nothing to select and hands the editor back to
    // state 1.
    EXPECT_TRUE(tracer->onTap(gesture({0, 0}, {0, 0})));
    EXPECT_EQ(app->getSelectedTool(), 1);
}

TEST_F(RoomTracerGLTest, ARoomStartedBesideAnotherSharesItsCornersAndStaysSquare)
{
    core::RoomTracer* tracer = choose(3);
    ASSERT_NE(tracer, nullptr);
    ASSERT_TRUE(drag(tracer, {0, 0}, {4, 3}));
    const std::vector<Plan> first = corners(storey()->getRooms().front());
    // Started and ended a little off the first room's right side: the corners snap onto it.
    choose(3);
    // With the first room at (0, 0) to (4, 3), this drag runs from about (4.06, 0.05) to (7,
    // 3.06). Both its y values must be pulled to the first room's corners, which moves the far
    // side along with them.
    ASSERT_TRUE(drag(tracer, first[3] + Plan(0.06f, 0.05f), first[2] + Plan(3.0f, 0.06f)));
    ASSERT_EQ(storey()->getRooms().size(), 2u);
    for (const arch::Room* room : storey()->getRooms())
        EXPECT_TRUE(room->isValid());
    const std::vector<Plan> second = corners(storey()->getRooms().back());
    ASSERT_EQ(second.size(), 4u);
    // Exact equality, not a pixel tolerance: a snapped corner takes the very position of the
    // existing one.
    EXPECT_EQ(second[0], first[3]);
    EXPECT_EQ(second[1], first[2]);
    EXPECT_EQ(second[0].x, second[1].x);
    EXPECT_EQ(second[1].y, second[2].y);
    EXPECT_EQ(second[2].x, second[3].x);
    EXPECT_EQ(second[3].y, second[0].y);
    // Two corners shared; the wall between them is one wall.
    EXPECT_EQ(storey()->getControlPoints().size(), 6u);
    // Two rooms of four walls make eight, less the shared one.
    EXPECT_EQ(storey()->getWalls().size(), 7u);
    app->undo();
    EXPECT_EQ(storey()->getRooms().size(), 1u);
    EXPECT_EQ(corners(storey()->getRooms().front()), first);
    app->undo();
    frame();
    EXPECT_TRUE(storey()->getWalls().empty());
    EXPECT_TRUE(storey()->getControlPoints().empty());
    // Nothing of the rooms stays in the scene either.
    core::StoreyNode* node = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStoreyNode();
    // Counts entities still tied to an element rather than the length of the list, so an entity
    // that is kept but unbound does not fail the test.
    std::size_t bound = 0;
    for (const core::ElementEntity* entity : node->getEntities())
        bound += entity->getElement() != nullptr;
    EXPECT_EQ(bound, 0u);
    EXPECT_TRUE(node->getWallEntities().empty());
}

TEST_F(RoomTracerGLTest, ARoomDrawnAlongHalfAnothersSideMeetsItInATAndLeavesItWhole)
{
    core::RoomTracer* tracer = choose(3);
    ASSERT_NE(tracer, nullptr);
    ASSERT_TRUE(drag(tracer, {0, 0}, {4, 5}));
    ASSERT_EQ(storey()->getRooms().size(), 1u);
    arch::Room* a = storey()->getRooms().front();
    const float area = a->getIndoorAreaSize(), height = a->getHeight();
    // The indoor area is measured between wall faces: half a thickness of 0.1 goes from each side,
    // so 4 by 5 becomes 3.8 by 4.8, or 18.24.
    ASSERT_NEAR(area, 3.8f * 4.8f, 1e-3f);
    core::StoreyNode* node =
        app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStoreyNode();
    const core::RoomEntity* entity = nullptr;
    for (core::ElementEntity* e : node->getEntities())
        if (e->getElement() == a)
            entity = e->asRoomEntity();
    ASSERT_NE(entity, nullptr);

    // Room B to the right of A, over half of A's right side: B's wall meets A's in a T at
    // (4, 2.5), whether B's drag starts at a corner of A or at the T.
    const std::pair<Plan, Plan> drags[] = {{{4, 0}, {8, 2.5f}}, {{4, 2.5f}, {8, 0}}, {{4, 5}, {8, 2.5f}}};
    // Each round undoes its own room B at the end, so all three start from room A alone and the
    // pointers to A and its entity stay in use.
    for (const auto& b : drags) {
        SCOPED_TRACE(testing::Message() << "B from " << b.first.x << ", " << b.first.y);
        choose(3);
        ASSERT_TRUE(drag(tracer, b.first, b.second));
        ASSERT_EQ(storey()->getRooms().size(), 2u);
        // Four corners plus the node where B's wall meets A's side.
        ASSERT_EQ(a->getContourNodeCount(), 5u) << "no T on A's side";
        EXPECT_NEAR(a->getIndoorAreaSize(), area, 1e-3f);
        EXPECT_FLOAT_EQ(a->getHeight(), height);
        for (const arch::Wall* wall : storey()->getWalls())
            for (int end = 0; end < 2; ++end)
                for (int side : {arch::Wall::LeftSide, arch::Wall::RightSide}) {
                    // Checked on every wall, including the pieces of A's side on either side of
                    // the T, which must keep the thickness and height of the whole wall.
                    EXPECT_FLOAT_EQ(wall->sideHalfThickness(end, side), 0.1f)
                        << "wall " << wall->getId().value() << " end " << end << " side " << side;
                    ASSERT_NE(wall->nodeAnchorSide(end, side), nullptr);
                    EXPECT_FLOAT_EQ(wall->nodeAnchorSide(end, side)->height(), height);
                }
        // A's light hangs under its ceiling, not under its floor.
        frame();
        // Height is y in the scene, while y in the plan is a floor direction.
        EXPECT_NEAR(entity->getLightNode()->getWorldTransform().position.y, height - 0.4f, 1e-3f);
        app->undo();
        frame();
        ASSERT_EQ(storey()->getRooms().size(), 1u);
        // Undoing B must also remove the T node from A's contour, not just B's own walls.
        EXPECT_EQ(a->getContourNodeCount(), 4u);
    }
}

} // namespace
