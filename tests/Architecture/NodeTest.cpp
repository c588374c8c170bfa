/*
 * Checks what a node knows about the segment that leads to the next node: its six-point outline,
 * the walls found in either direction, the corner test and the anchor sides that hold thickness,
 * height and decoration. The outline belongs to the segment's start node, so it has to follow
 * changes at the far end as well, and the storey's box index has to follow the outline. Position
 * and flags push an undo step only when the value changes. On an anchor side this holds for the
 * height, while thickness, visibility, terrain and material push a step even for the value already
 * held.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// The open group that the fixture's builders and the tests' edits push into.
struct Group {
    // Opening in the constructor and closing in the destructor keeps the two paired, even when a
    // failed assertion leaves the scope early.
    explicit Group(dmvtest::HouseFixture& house) : house(house) { house.beginGroup(); }
    ~Group() { house.endGroup(); }
    // Valid only while the group is open, since it asks the architecture for the current group.
    std::size_t pushed() const { return house.architecture().getCurrentCommandGroup()->size(); }
    dmvtest::HouseFixture& house;
};

void expectPoints(const math::Polygon2f& actual, const std::vector<math::Vector2f>& expected)
{
    // A failed size check leaves this helper before the loop can index past the end. The calling
    // test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6f) << i;
    }
}

} // namespace

TEST(NodeTest, SegmentOutlineOffsetsEachFaceByItsOwnThickness)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false, 0.1f);
    Node* first = list->firstNode();
    // The points run once around the segment: start on the axis, start and end on the right face,
    // end on the axis, then end and start on the left face. Looking along +x, right is negative y.
    expectPoints(first->virtualGeometryToNextNode(), {{0, 0}, {0, -0.1f}, {4, -0.1f}, {4, 0}, {4, 0.1f}, {0, 0.1f}});
    // The last node of an open list starts no segment, so it has neither an outline nor a next
    // wall.
    EXPECT_TRUE(list->lastNode()->virtualGeometryToNextNode().empty());
    EXPECT_EQ(list->lastNode()->getNextWall(), nullptr);

    // Right face of the start thicker: only P1 moves.
    first->anchorSide(1, 1)->setThicknessWithoutCommand(0.3f);
    // P2 keeps its 0.1 because the thickness at the far end is held separately from the one at the
    // start. A face may therefore run at a slant.
    expectPoints(first->virtualGeometryToNextNode(), {{0, 0}, {0, -0.3f}, {4, -0.1f}, {4, 0}, {4, 0.1f}, {0, 0.1f}});

    // Coincident neighbours still give six points, towards a point 1 mm off on both axes.
    list->lastNode()->setPositionWithoutCommand({0, 0});
    EXPECT_EQ(first->virtualGeometryToNextNode().size(), 6u);
    // P3 is the segment's end on the axis, so it shows the shifted point directly.
    EXPECT_NEAR(first->virtualGeometryToNextNode()[3].x, 0.001f, 1e-7f);
}

TEST(NodeTest, OutlineChangesRefileTheNodeInTheIndex)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false, 0.1f);
    std::vector<Node*> found;
    // The box lies inside the outline but touches neither node's position, so a hit proves that
    // the index files a node by its outline. The last node has no outline and is not found.
    house.storey().queryNodesInBox(math::AABB2f({1, -0.05f}, {2, 0.05f}), found);
    EXPECT_EQ(found, std::vector<Node*>{list->firstNode()});

    // Only the far node is moved, yet the first one must be filed anew, since its outline now runs
    // up to (4, 10). At y = 9 that line passes x = 3.6, inside the box queried next.
    house.inGroup([&] { list->lastNode()->setPosition({4, 10}); });
    found.clear();
    house.storey().queryNodesInBox(math::AABB2f({3.5f, 9}, {3.9f, 9.5f}), found);
    EXPECT_EQ(found, std::vector<Node*>{list->firstNode()});
}

TEST(NodeTest, CornerTest)
{
    struct Case {
        float turnDegrees;
        bool corner;
    };
    // The limit lies between 2 and 3 degrees of turn: below it the node counts as a point on a
    // straight wall.
    for (const Case& c : {Case{0.0f, false}, Case{2.0f, false}, Case{3.0f, true}, Case{90.0f, true}}) {
        dmvtest::HouseFixture house;
        const float a = c.turnDegrees * 3.14159265f / 180.0f;
        NodeList* list = house.addChain({{-1, 0}, {0, 0}, {std::cos(a), std::sin(a)}}, false);
        Node* middle = list->firstNode()->nextNode();
        EXPECT_EQ(middle->isCorner(), c.corner) << c.turnDegrees;
        // The end of an open list has just one segment, so there is no turn to measure, and it
        // counts as a corner.
        EXPECT_TRUE(list->firstNode()->isCorner());
    }
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {1, 0}, {2, 0}}, false);
    list->lastNode()->setPositionWithoutCommand({1, 0}); // coincident with the middle node
    // The segment after the middle node now has no length and so no direction. The node is then
    // taken as a corner rather than as straight.
    EXPECT_TRUE(list->firstNode()->nextNode()->isCorner());
}

TEST(NodeTest, PositionAndFlagsPushOnlyChanges)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    Node* node = list->firstNode();
    {
        // The inner scope closes the group before undo is called. Within it, setting the values
        // already held must push nothing, and the two real changes must push one step each.
        Group group(house);
        node->setPosition({0, 0});
        node->setFlags(0);
        EXPECT_EQ(group.pushed(), 0u);
        node->setPosition({1, 1});
        node->setFlags(Node::KeepFlag);
        EXPECT_EQ(group.pushed(), 2u);
    }
    // Moving the node moves its control point, so both report the new place.
    EXPECT_EQ(node->controlPoint()->position(), math::Vector2f(1, 1));
    house.undoStack().undo();
    EXPECT_EQ(node->position(), math::Vector2f(0, 0));
    EXPECT_EQ(node->flags(), 0);
}

TEST(NodeTest, PrevWallOfATwoNodeRingLogsAndGivesNull)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, true);
    dmvtest::LogCapture log;
    // In a ring of two nodes the previous and the next node are the same, so the two directions
    // cannot be told apart. The search gives up with a log entry instead of choosing a wall.
    EXPECT_EQ(list->firstNode()->getPrevWall(), nullptr);
    EXPECT_TRUE(log.contains(Logger::INFO, "Node::getPrevWall -> PrevNode and nextNode should not be equal"));
}

TEST(NodeTest, NextWallSkipsAZeroLengthSegment)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {0, 0}, {4, 0}}, false);
    Wall* wall = house.controlPointAt({0, 0})->getWallTo(house.controlPointAt({4, 0}));
    ASSERT_NE(wall, nullptr);
    // Starts as -1, so the 0 expected below must have been written. The value names the end of the
    // wall on the asking node's side: 0 seen from (0, 0) and 1 seen from (4, 0).
    int end = -1;
    EXPECT_EQ(list->firstNode()->getNextWall(&end), wall);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(list->lastNode()->getPrevWall(&end), wall);
    EXPECT_EQ(end, 1);
}

TEST(NodeAnchorTest, EachSetterPushesAStepEvenWhenUnchangedAndUndoRestoresTheGeometry)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false, 0.1f, 2.5f);
    // This is the left face at the segment's start. Its thickness shows up as the y of outline
    // point 5.
    NodeAnchorSide* side = list->firstNode()->anchorSide(1, 0);
    {
        Group group(house);
        // 2.5 is the height the chain was built with, and the height setter skips an unchanged
        // value, unlike the setters that follow.
        side->setHeight(2.5f);
        EXPECT_EQ(group.pushed(), 0u);
        side->setThickness(0.1f); // unchanged, still one step
        EXPECT_EQ(group.pushed(), 1u);
        side->setVisible(true);
        side->setForTerrain(false);
        side->setMaterial("");
        EXPECT_EQ(group.pushed(), 4u);
        side->setThickness(0.25f);
    }
    EXPECT_FLOAT_EQ(side->thickness(), 0.25f);
    EXPECT_FLOAT_EQ(list->firstNode()->virtualGeometryToNextNode()[5].y, 0.25f);
    // The setters ran in one group, so a single undo brings back the old thickness, and the
    // outline is worked out from it again.
    house.undoStack().undo();
    EXPECT_FLOAT_EQ(side->thickness(), 0.1f);
    EXPECT_FLOAT_EQ(list->firstNode()->virtualGeometryToNextNode()[5].y, 0.1f);
}

TEST(NodeAnchorTest, CopyFromItselfKeepsTheResetDecoration)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    NodeAnchorSide* side = list->firstNode()->anchorSide(1, 0);
    side->setForTerrainWithoutCommand(true);
    side->setMaterialWithoutCommand("brick");
    // copyFrom resets terrain and material before it reads the source. When source and target are
    // the same side, it reads back what it has just reset, so the values set above are lost.
    house.inGroup([&] { side->copyFrom(*side); });
    EXPECT_FALSE(side->forTerrain());
    EXPECT_EQ(side->material(), "");
}

TEST(NodeAnchorTest, SaveWritesTwoMetaEntriesAndLoadReadsThem)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    NodeAnchorSide* side = list->firstNode()->anchorSide(1, 1);
    side->setForTerrainWithoutCommand(true);
    side->setMaterialWithoutCommand("oak");
    proto::arch::NodeAnchorSide message;
    side->save(&message);
    // The entries are read by index, so their order, terrain first and material second, is part of
    // what is checked. The terrain flag is stored as an integer.
    ASSERT_EQ(message.meta_data().custom_data_size(), 2);
    EXPECT_EQ(message.meta_data().custom_data(0).key(), "forTerrain");
    EXPECT_EQ(message.meta_data().custom_data(0).value_int(), 1);
    EXPECT_EQ(message.meta_data().custom_data(1).key(), "material");
    EXPECT_EQ(message.meta_data().custom_data(1).value_string(), "oak");

    NodeAnchorSide* other = list->lastNode()->anchorSide(0, 0);
    // Hidden beforehand, so that a load which filled in a default of true for the missing field
    // would be noticed.
    other->setVisibleWithoutCommand(false);
    message.clear_visible();
    message.mutable_meta_data()->mutable_custom_data(1)->set_value_string("@placeholder");
    other->load(message);
    EXPECT_FALSE(other->visible()); // absent: kept
    EXPECT_TRUE(other->forTerrain());
    EXPECT_EQ(other->material(), "");
}
