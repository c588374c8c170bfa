/*
 * Exercises the handles that appear on a selected element: turning, moving, scaling, dragging a
 * wire end, and the grip of a room. The fixture takes the grips and the selection tool from the
 * running application, and its helpers create an element, select it and drive a turn. Edits run
 * inside a session transaction or a group opened by the tool under test, so a test compares the
 * undo history before and after a gesture. Handle visibility and handle positions are read after a
 * frame() that follows the change. Plan and scene axes differ: scene z is the plan's x, scene x is
 * the plan's y, and scene y is the height.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Architecture/Node.h"
#include "Architecture/Comment.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ObjectGrips.h"
#include "Core/Entities/CotationEntity.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/GripPicture.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WireEntity.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolFixture.h"
#include "Engine3D/Scene/SceneNode.h"

namespace {

using dmvtest::Plan;
using V3 = math::Vector3<float>;
using Q = math::Quaternion<float>;
using Grips = core::ObjectGrips;

// Radians in one degree. The grips take their angles in radians, so a snapped turn of 15 degrees
// is compared as about 0.2618.
constexpr float kDegree = 3.14159265f / 180.0f;

// The object's heading about the vertical, in the scene's frame.
float headingOf(const arch::Object* object)
{
    // The transform is brought from the plan's frame to the scene's before it is split into Euler
    // angles, whose x component holds the turn about the vertical. The result is signed, in
    // radians.
    return Q::toEulerAngles(core::PlanEntity::toEngine(object->getTransform()).orientation).x;
}

class SelectionGripsGLTest : public dmvtest::ToolGLTest {
protected:
    // Runs before each test. The pointers can only be fetched once the base fixture has built the
    // application.
    void SetUp() override
    {
        ToolGLTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure is
        // checked here before app is dereferenced.
        ASSERT_FALSE(HasFatalFailure());
        grips = app->getSceneManager()->getObjectGrips();
        ASSERT_NE(grips, nullptr);
        tool = app->getToolManager()->getSelectionTool();
        // The settings are one shared instance and some tests switch snapping off, so it is
        // switched on again for each test rather than inherited from the one before.
        core::Settings::instance()->setSnap(true);
    }
    core::ElementEntity* entityOf(const arch::Element* element) const
    {
        return core::ElementEntity::of(element);
    }
    // A box of the half width on the floor at the plan point, hung on `list` from `previous`
    // when given.
    arch::Object* addObject(int kind, const Plan& at, float half, arch::NodeList* list = nullptr,
                            arch::Node* previous = nullptr)
    {
        // The bounds are relative to the object's own position and z is the height here, so a half
        // of 0.5 gives a box of 1 x 1 m and 1 m high, centred on the plan point.
        arch::ShallowObject snapshot;
        snapshot.transform.position = {at.x, at.y, 0.0f};
        snapshot.bounds = math::AABB3f({-half, -half, 0.0f}, {half, half, 1.0f});
        snapshot.constraintKind = kind;
        snapshot.typeName = "test::box";
        // Creation and hanging share one transaction, so the finished object counts as a single
        // undo step and a test never undoes to an object without its constraint.
        core::Transaction group = app->getSession().begin("Edit");
        arch::Object* object = storey()->createObject(snapshot);
        // Without a list the object keeps the constraint it was created with. With one,
        // previousNode names the node it hangs after, and tests read that pointer back to see
        // whether the object is still held.
        if (object && list) {
            arch::ObjectConstraint constraint;
            constraint.nodeList = list;
            constraint.previousNode = previous;
            constraint.altitude = 0.0f;
            object->setConstraint(constraint);
        }
        group.end(true);
        frame();
        return object;
    }
    // A picture of 16 x 12 m laid on the plan.
    arch::Plan* addPlan()
    {
        // Only the size is given, the position stays at its default. A later test relies on this
        // when it expects a move of 1 m to end at a coordinate of 1.
        arch::ShallowPlan snapshot;
        snapshot.echelle = {16.0f, 12.0f};
        core::Transaction created = app->getSession().begin("Edit");
        arch::Plan* plan = storey()->createPlan(snapshot);
        created.end(true);
        frame();
        return plan;
    }
    void selectOnly(const arch::Element* element)
    {
        // The flag asks for this element alone to be selected. The frame then lets the handles
        // settle on it before a test reads them.
        tool->select(entityOf(element), true);
        frame();
    }
    // Counts the entries of the undo stack. The tests compare it before they call undo; the
    // interrupted drags, which undo inside a loop, compare the stack's index instead.
    std::size_t steps() const { return app->getUndoStack()->size(); }
    // A room of the size drawn as four free walls from the origin; false when it is not one room.
    bool drawRoom(float width, float depth)
    {
        // A tool of another type gives a null tracer here, which the loop turns into a false
        // result instead of a crash.
        auto* tracer = dynamic_cast<core::WallTracer*>(app->getToolManager()->getTool(4));
        // The first corner is repeated at the end to close the outline: five points give the four
        // segments 0-1, 1-2, 2-3 and 3-4.
        const std::vector<Plan> square = {{0, 0}, {width, 0}, {width, depth}, {0, depth}, {0, 0}};
        for (std::size_t i = 0; i + 1 < square.size(); ++i)
            if (!tracer || !traceWall(tracer, square[i], square[i + 1]))
                return false;
        return storey()->getRooms().size() == 1u;
    }
    bool moveGripShown() const
    {
        // Being attached to a node and being drawn are separate states, so both are required. The
        // part may be null and is tested before its visibility is asked.
        core::SubEntity* part = grips->getMoveGrip()->getOverlayPart();
        return grips->isMoveGripAttached() && part && part->isVisible();
    }
    // One rotation as the selection tool drives it: in the tool's group, reverted each move.
    void rotate(const std::vector<float>& angles)
    {
        // The angles are radians measured from the start of the turn, not increments: a list of
        // 0.1 and 0.3 ends at 0.3. onRotateEnd comes before the group is closed, so whatever it
        // still changes belongs to the same undo step.
        core::Transaction group = app->getSession().begin("Edit");
        grips->onRotateBegin(grips->getRotateGrip());
        for (float angle : angles)
            grips->onRotate(grips->getRotateGrip(), angle);
        grips->onRotateEnd(grips->getRotateGrip());
        group.end(true);
        frame();
    }

    // Both pointers are borrowed from the application in SetUp and are not deleted here.
    Grips* grips = nullptr;
    core::SelectionTool* tool = nullptr;
};

// Drives the real handle with pointer positions first, then the grips directly with angles.
TEST_F(SelectionGripsGLTest, TheRotationHandleSnapsToFifteenDegreesInOneUndoStep)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {1, 1}, 0.5f);
    ASSERT_NE(object, nullptr);
    selectOnly(object);
    core::RotateGrip* handle = grips->getRotateGrip();
    ASSERT_TRUE(handle->isVisible());

    // Dragged by the real grip: about its centre, through 22 then 23 degrees.
    const V3 centre = grips->getRotateGrip()->getNode()->getParent()->getWorldTransform().position;
    // A point 2 m from the centre in the horizontal plane. 0 degrees lies along scene z and 90
    // degrees along scene x, so the angle between two such points is the turn the handle has to
    // work out.
    auto pointAt = [&](float degrees) {
        const float a = degrees * kDegree;
        return centre + V3(std::sin(a), 0.0f, std::cos(a)) * 2.0f;
    };
    const std::size_t before = steps();
    core::Transaction group = app->getSession().begin("Edit");
    handle->beginDrag(pointAt(0));
    handle->moveDrag(pointAt(22));
    // 22 / 15 is 1.47 and rounds to one step of 15 degrees; 23 / 15 is 1.53 and rounds to two,
    // hence 30 below. The pair sits on either side of the switch at 22.5. The absolute value is
    // taken because the direction of the turn is not what is tested.
    EXPECT_NEAR(std::fabs(headingOf(object)), 15 * kDegree, 1e-4f);
    frame();
    EXPECT_FALSE(moveGripShown()) << "the move handle hides while the rotation runs";
    handle->moveDrag(pointAt(23));
    EXPECT_NEAR(std::fabs(headingOf(object)), 30 * kDegree, 1e-4f);
    // The drag ends before its transaction does, so the whole turn, with both snapped positions,
    // is one entry in the history.
    handle->endDrag();
    group.end(true);
    frame();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(moveGripShown());
    // A single undo has to go from 30 degrees straight to 0, without stopping at the 15 passed on
    // the way.
    app->undo();
    EXPECT_NEAR(headingOf(object), 0.0f, 1e-5f);

    // Without snapping the angle is taken as it comes; a turn that is not a number is ignored.
    core::Settings::instance()->setSnap(false);
    // The bad angle comes last on purpose: the heading must still be the 22 degrees set before it,
    // neither reset nor replaced.
    rotate({22 * kDegree, std::nanf("")});
    EXPECT_NEAR(std::fabs(headingOf(object)), 22 * kDegree, 1e-4f);
    // A NaN in the rotation could spread to the position through the arithmetic, which a check of
    // the heading alone might not show.
    EXPECT_TRUE(std::isfinite(object->getTransform().position.x));
}

// Both objects hang on the same face of one wall, so the different outcome comes from their kind.
TEST_F(SelectionGripsGLTest, AWallObjectLeavesItsWallWhenTurnedAndAnOpeningStays)
{
    ASSERT_TRUE(traceWall(dynamic_cast<core::WallTracer*>(app->getToolManager()->getTool(4)), {0, 0}, {4, 0}));
    arch::Wall* wall = storey()->getWalls().front();
    // A wall may lack the node list of one side, so whichever exists is used.
    arch::NodeList* face = wall->leftNodeList() ? wall->leftNodeList() : wall->rightNodeList();
    ASSERT_NE(face, nullptr);
    arch::Object* shelf = addObject(arch::Object::FreeStanding, {2, 0.2f}, 0.3f, face, face->firstNode());
    arch::Object* door = addObject(arch::Object::Opening, {1, 0}, 0.4f, face, face->firstNode());
    ASSERT_NE(shelf, nullptr);
    ASSERT_NE(door, nullptr);
    // A precondition: if the shelf were not held at the start, finding it free after the turn
    // would prove nothing.
    ASSERT_NE(shelf->getConstraint().previousNode, nullptr);

    selectOnly(shelf);
    // 0.4 radians is about 22.9 degrees, which snapping takes to 30, so the turn is not rounded
    // away to nothing.
    rotate({0.4f});
    EXPECT_EQ(shelf->getConstraint().previousNode, nullptr) << "turned onto the floor";
    selectOnly(door);
    EXPECT_FALSE(grips->getRotateGrip()->isVisible()) << "openings have no rotation handle";
    // The turn is sent to the grips directly although the handle is hidden, so the refusal must
    // lie in the turning itself and not just in a handle nobody can grab.
    rotate({0.4f});
    EXPECT_NE(door->getConstraint().previousNode, nullptr);
    // One undo puts the shelf back on its wall.
    app->undo();
    app->undo();
    EXPECT_NE(shelf->getConstraint().previousNode, nullptr);
}

TEST_F(SelectionGripsGLTest, ASmallObjectStillGetsAFootprintOfSeventyScreenUnits)
{
    // A side of 5 cm is expected to be enlarged, one of 4 m to be left as it is.
    struct Case {
        float half;
        bool enlarged;
    };
    for (const Case& c : {Case{0.025f, true}, Case{2.0f, false}}) {
        arch::Object* object = addObject(arch::Object::FreeStanding, {3, -2}, c.half);
        ASSERT_NE(object, nullptr);
        selectOnly(object);
        const auto& corners = grips->getFootprint();
        // The corners run round the outline, so 0 and 2 are opposite and their midpoint is the
        // centre.
        const V3 centre = (corners[0] + corners[2]) * 0.5f;
        // The minimum is given in screen units and the corners in metres. The scale at the
        // footprint's centre converts one to the other, so the test holds for whatever zoom the
        // camera starts with.
        const float minimum = Grips::kMinimumSide * core::GripPicture::screenScale(app->getContext().getServices(), centre);
        for (int k = 0; k < 4; ++k) {
            // The index wraps so that the last side, from corner 3 back to corner 0, is measured
            // too.
            const float side = (corners[(k + 1) % 4] - corners[k]).length();
            // The factor 0.999 leaves room for rounding when a side is exactly the minimum.
            EXPECT_GE(side, minimum * 0.999f) << c.half;
            if (!c.enlarged)
                EXPECT_NEAR(side, 2 * c.half, 1e-4f);
        }
        EXPECT_TRUE(grips->getRotateGrip()->isVisible());
    }
}

// The handles must come back by themselves when the camera drag ends, without a new selection.
TEST_F(SelectionGripsGLTest, DraggingTheCameraHidesTheRotationAndMoveHandles)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {0, 0}, 0.5f);
    selectOnly(object);
    ASSERT_TRUE(grips->getRotateGrip()->isVisible());
    ASSERT_TRUE(moveGripShown());
    // The drag is left open across a frame, because the hiding only lasts while it runs.
    camera()->beginDrag({100, 100});
    frame();
    EXPECT_FALSE(grips->getRotateGrip()->isVisible());
    EXPECT_FALSE(moveGripShown());
    camera()->endDrag({120, 100});
    frame();
    EXPECT_TRUE(grips->getRotateGrip()->isVisible());
    EXPECT_TRUE(moveGripShown());

    // Deselecting (and deleting) takes every handle away.
    tool->deleteSelection();
    frame();
    EXPECT_FALSE(grips->getRotateGrip()->isVisible());
    EXPECT_FALSE(grips->isMoveGripAttached());
}

// No transaction is opened here, unlike in the drag tests: the gesture handlers have to open the
// group and close it themselves.
TEST_F(SelectionGripsGLTest, TheRotateGestureTurnsTheSelectedObjectAsOneStep)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {0, 0}, 0.5f);
    selectOnly(object);
    // With snapping on, the total of 20 degrees would become 15 (20 / 15 = 1.33 rounds to 1) and
    // the sum could not be read off.
    core::Settings::instance()->setSnap(false);
    const std::size_t before = steps();
    // The last argument is the turn of one event in degrees. Two events of -10 add up to a heading
    // of +20, so the events are increments and the sign is reversed.
    engine3D::GUIGestureRotateEvent turn(engine3D::RotateGesture, 0, {}, 0, 0, -10);
    tool->onRotateGesture(turn);
    tool->onRotateGesture(turn);
    EXPECT_NEAR(headingOf(object), 20 * kDegree, 1e-4f) << "the gesture's angle turns the other way";
    tool->onRotateGestureEnd(turn);
    // A group left open would swallow later edits, so its closing is checked as well as the step
    // it leaves.
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(steps(), before + 1);
    app->undo();
    EXPECT_NEAR(headingOf(object), 0.0f, 1e-5f);
}

TEST_F(SelectionGripsGLTest, MovingByTheMoveHandleIsOneStep)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {1, 2}, 0.5f);
    selectOnly(object);
    const std::size_t before = steps();
    core::TranslateGrip* handle = grips->getMoveGrip();
    core::Transaction group = app->getSession().begin("Edit");
    // The drag starts at the scene's origin and not at the handle: only the distance from the
    // starting point counts.
    handle->onDragBegin(handle->getMainPart(), {0, 0, 0}, true);
    // The points go from 0.2 to 1.0 along z and each is measured from the start. The object ends
    // at 1 + 1.0 = 2; adding the moves up would give 0.2 + 0.4 + 0.6 + 0.8 + 1.0 = 3 and end at 4.
    for (int i = 1; i <= 5; ++i)
        handle->onDragMove(handle->getMainPart(), V3(0.0f, 0.0f, 0.2f * i), true);
    handle->onDragEnd(handle->getMainPart(), {0, 0, 1}, true);
    group.end(true);
    frame();
    EXPECT_NEAR(object->getTransform().position.x, 2.0f, 1e-4f) << "scene z is the plan's x";
    EXPECT_NEAR(object->getTransform().position.y, 2.0f, 1e-4f);
    EXPECT_EQ(steps(), before + 1);
    app->undo();
    EXPECT_NEAR(object->getTransform().position.x, 1.0f, 1e-4f);
}

// Another tool taken, or the selection emptied (first person entered, another storey), while
// the move handle of a selected object or plan picture is dragged ends that drag before the
// selection goes: the move is taken back, the view stops scrolling at the border it was
// dragged to, no edit stays open, undo works and the next edit is saved.
TEST_F(SelectionGripsGLTest, AHandleDragInterruptedLeavesNoEditOpen)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {1, 2}, 0.5f);
    arch::Plan* plan = addPlan();
    ASSERT_NE(plan, nullptr);
    const std::string path = scratch.file("project.proto");
    // The position is a function, not a value, because it is read again before the drag, during it
    // and after the interruption. An object and a picture hand out their transform by different
    // calls.
    struct Dragged {
        const char* what;
        const arch::Element* element;
        std::function<V3()> position;
    } const dragged[] = {
        {"object", object, [&] { return object->getTransform().position; }},
        {"plan picture", plan, [&] { return plan->transform().position; }},
    };
    struct Interruption {
        const char* what;
        std::function<void()> happen;
    } const interruptions[] = {
        {"another tool", [&] { app->setSelectedTool(core::ToolStateWallTrace); }},
        {"the selection emptied", [&] { app->getContext().clearSelection(); }},
    };
    // Each side of the view gets a border of 40 pixels in which a drag scrolls the view.
    for (int side = 0; side < 4; ++side)
        camera()->setBorderZone(side, 40.0f);
    for (const Dragged& d : dragged)
        for (const Interruption& i : interruptions) {
            // Names the combination in failure messages, as four of them run through the same
            // checks.
            SCOPED_TRACE(std::string(d.what) + ", " + i.what);
            // The round before may have ended with the wall tool in hand, so the selection tool is
            // taken again first.
            app->setSelectedTool(core::ToolStateSelection);
            selectOnly(d.element);
            ASSERT_TRUE(moveGripShown());
            const V3 handle = grips->getMoveGripNode()->getWorldTransform().position;
            // The handle's scene position is turned into a plan point by swapping axes: z gives x
            // and x gives y. The drag must start on the handle to catch it.
            const Plan from(handle.z, handle.x);
            const V3 before = d.position();
            const std::int32_t index = app->getUndoStack()->getIndex();
            ASSERT_TRUE(tool->onDragBegin(gesture(from, from)));
            ASSERT_TRUE(tool->onDragMove(gesture(from, from + Plan(1.0f, 1.0f))));
            // A precondition: unless the drag has really moved the element, finding it at its old
            // place later would show nothing about taking the move back.
            ASSERT_NE(d.position(), before) << "the handle moved nothing";
            engine3D::GUIGestureState atBorder = gesture(from, from + Plan(1.0f, 1.0f));
            // Only the current pixel is overwritten. At x = 10 it lies inside the border of 40, so
            // this move starts the scrolling that the interruption has to stop.
            atBorder.current = {10, 240};
            tool->onDragMove(atBorder);
            ASSERT_NE(camera()->getBorderScrollTotal(), V3(0, 0, 0)) << "no scrolling at the border";

            i.happen();
            EXPECT_FALSE(app->hasCommandGroup());
            EXPECT_EQ(d.position(), before);
            // The index is the one from before the drag: the move was dropped, not recorded and
            // then undone as a step.
            EXPECT_EQ(app->getUndoStack()->getIndex(), index);
            EXPECT_EQ(camera()->getBorderScrollTotal(), V3(0, 0, 0)) << "the view scrolls on by itself";
            // What the pointer still does until its release reaches nothing.
            tool->onDragMove(gesture(from, from + Plan(2.0f, 2.0f)));
            tool->onDragEnd(gesture(from, from + Plan(2.0f, 2.0f)));
            EXPECT_FALSE(app->hasCommandGroup());
            EXPECT_EQ(d.position(), before);
            EXPECT_TRUE(app->getSession().canUndo());

            // An ordinary edit straight afterwards must add exactly one step and be saved, which
            // an edit still open from the drag would upset.
            core::Transaction next = app->getSession().begin("Edit");
            arch::ShallowComment note;
            storey()->createComment(note);
            next.end(true);
            EXPECT_EQ(app->getUndoStack()->getIndex(), index + 1);
            EXPECT_TRUE(app->getSession().save(path));
            // Takes the comment out again so that the next combination starts from the same model.
            app->undo();
            frame();
        }
}

TEST_F(SelectionGripsGLTest, AWireEndJoinsANearbyEndExactlyAndATooShortWireIsCancelled)
{
    // Wires are given in scene coordinates, with the height in the middle. Each creation is a step
    // of its own, so the later counts start after both.
    auto addWire = [&](const V3& start, const V3& end) {
        arch::ShallowWire snapshot;
        snapshot.startPoint = start;
        snapshot.endPoint = end;
        core::Transaction group = app->getSession().begin("Edit");
        arch::Wire* wire = storey()->createWire(snapshot);
        group.end(true);
        frame();
        return wire;
    };
    arch::Wire* dragged = addWire({0, 0, 0}, {0, 0, 2});
    arch::Wire* other = addWire({3, 0, 3}, {5, 0, 3});
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(other, nullptr);
    selectOnly(dragged);
    // Grip 1 belongs to the wire's end point; the check below makes sure it follows the selected
    // wire and not the other one.
    core::TranslateGripWire* end = app->getSceneManager()->getWireGrip(1);
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->getWireEntity(), entityOf(dragged));

    // The distance used for the drop is one hundredth of the view's width, so the test follows the
    // zoom instead of assuming a fixed length.
    const float reach = 0.01f * camera()->getOrthoViewWidth();
    ASSERT_GT(reach, 0.05f);
    // No transaction surrounds the drag: the grip has to manage its own group. The start is read
    // anew on every call, as the first drag moves the end point.
    auto drag = [&](const V3& to) {
        const V3 from = dragged->endPoint();
        end->onDragBegin(end->getPart(), from, true);
        end->onDragMove(end->getPart(), from + (to - from) * 0.5f, true);
        end->onDragMove(end->getPart(), to, true);
        end->onDragEnd(end->getPart(), to, true);
        frame();
    };
    const std::size_t before = steps();
    // The drop misses the other wire's start by sqrt(0.25 + 0.16) = 0.64 of the reach. The exact
    // comparison that follows has no tolerance, because merely landing close would leave the wires
    // unjoined.
    drag(other->startPoint() + V3(0.5f * reach, 0.0f, -0.4f * reach));
    EXPECT_EQ(dragged->endPoint(), other->startPoint()) << "joined exactly";
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(app->hasCommandGroup());

    // Pulled back onto its own start: shorter than the minimum, so nothing stays.
    drag(dragged->startPoint() + V3(0.05f, 0.0f, 0.0f));
    // The cancelled drag returns the end to where the first drag left it, not to where the wire
    // was created.
    EXPECT_EQ(dragged->endPoint(), other->startPoint());
    EXPECT_TRUE(dragged->isValid());
    EXPECT_EQ(steps(), before + 1);
    // One undo reaches the original end point. Had the cancelled drag left a step, this undo would
    // have removed only that one.
    app->undo();
    EXPECT_EQ(dragged->endPoint(), V3(0, 0, 2));
}

// Follows one grip through select, deselect and the loss of its room.
TEST_F(SelectionGripsGLTest, ASelectedRoomCarriesTheRoomGripUntilDeselected)
{
    ASSERT_TRUE(drawRoom(4, 3));
    core::ElementEntity* entity = entityOf(storey()->getRooms().front());
    ASSERT_NE(entity, nullptr);
    auto* room = dynamic_cast<core::RoomEntity*>(entity);
    ASSERT_NE(room, nullptr);
    core::TranslateGrip* grip = app->getSceneManager()->getRoomGrip();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->getKind(), std::uint32_t(core::Entity::KindControlPointGrip));

    tool->select(room, true);
    frame();
    // The grip hangs on a node owned by the room's entity, so it must be let go before that entity
    // disappears.
    EXPECT_EQ(grip->getSceneNode(), room->getHandleNode());
    EXPECT_FALSE(grip->isDraggable()) << "the selection tool moves the room";
    EXPECT_TRUE(grip->getOverlayPart()->isVisible());
    tool->clearSelection();
    frame();
    EXPECT_EQ(grip->getSceneNode(), nullptr);
    EXPECT_FALSE(grip->getOverlayPart()->isVisible());

    // A selected room that goes leaves the grip on no dead node.
    tool->select(room, true);
    frame();
    // Undoes the last wall traced by drawRoom. The outline is open again, so the room vanishes
    // while it is still selected.
    app->undo();
    frame();
    EXPECT_TRUE(storey()->getRooms().empty());
    EXPECT_EQ(grip->getSceneNode(), nullptr);
}

// Covers the scale handles twice: through their own drag calls, then through the entity calls that
// the selection tool uses.
TEST_F(SelectionGripsGLTest, ScaleHandlesShowInScalingModeAndADragIsOneStep)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {1, 1}, 0.5f);
    selectOnly(object);
    for (int i = 0; i < Grips::kScaleGripCount; ++i)
        EXPECT_FALSE(grips->getScaleGrip(i)->isVisible()) << i;
    auto* entity = entityOf(object)->asObjectEntity();
    ASSERT_NE(entity, nullptr);
    // Scaling is a mode of the object's entity, so it is set there and the handles pick it up at
    // the next frame.
    entity->setScaling(true);
    frame();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(grips->getScaleGrip(i)->isVisible()) << i;
    EXPECT_FALSE(grips->getScaleGrip(8)->isVisible()) << "the top handle is for the 3D view";
    EXPECT_FALSE(grips->getScaleGrip(9)->isVisible());
    EXPECT_FALSE(moveGripShown()) << "no moving while scaling";

    // The handle of kind 3 (the model's +x side) pulled out by half a metre.
    core::ScaleGrip* side = grips->getScaleGrip(3);
    ASSERT_EQ(side->getKind(), 3);
    const V3 at = side->getSceneNode()->getWorldTransform().position;
    // The handle's place is read and the count taken after the mode change, so neither depends on
    // it.
    const std::size_t before = steps();
    core::Transaction group = app->getSession().begin("Edit");
    side->dragBeginAt(at);
    // Points are measured from where the drag began: 0.25 and then 0.5 widen the box by 0.5 in
    // all, not by 0.75.
    side->dragMoveAt(at + side->getAxis() * 0.25f);
    side->dragMoveAt(at + side->getAxis() * 0.5f);
    side->dragEnd();
    group.end(true);
    frame();
    // The box was 1 m wide from 0.5 to 1.5. Pulled out to 2.0 it is 1.5 m wide, so the scale is
    // 1.5 and the centre moves to (0.5 + 2.0) / 2 = 1.25. The other axis must not change.
    EXPECT_NEAR(object->getTransform().scale.x, 1.5f, 1e-3f);
    EXPECT_NEAR(object->getTransform().scale.y, 1.0f, 1e-5f);
    EXPECT_NEAR(object->getTransform().position.x, 1.25f, 1e-3f) << "the -x face stays";
    EXPECT_EQ(steps(), before + 1);
    app->undo();
    EXPECT_NEAR(object->getTransform().scale.x, 1.0f, 1e-5f);

    // The same drag as the selection tool hands it over: points where the pointer meets its
    // horizontal drag plane.
    frame();
    core::Entity* handle = side->getEntity();
    // Read again after the undo and a frame, since the handle had moved out with the side.
    const V3 from = side->getSceneNode()->getWorldTransform().position;
    group = app->getSession().begin("Edit");
    handle->onDragBegin(side->getSubEntity(), from, true);
    handle->onDragMove(side->getSubEntity(), from + side->getAxis() * 0.5f, true);
    handle->onDragEnd(side->getSubEntity(), from + side->getAxis() * 0.5f, true);
    group.end(true);
    // The tolerance is wider than above, 0.05 instead of 0.001, because this path takes the
    // pointer's point on a drag plane and not a point on the axis.
    EXPECT_NEAR(object->getTransform().scale.x, 1.5f, 0.05f) << "within a pixel of the pointer";
}

// A picture shares the turn and move handles with objects but reports its size and transform in
// its own way.
TEST_F(SelectionGripsGLTest, APlanPictureTurnsAndMovesByTheHandlesWithoutDimensionLines)
{
    arch::Plan* plan = addPlan();
    ASSERT_NE(plan, nullptr);
    selectOnly(plan);
    ASSERT_TRUE(grips->getRotateGrip()->isVisible());
    for (int i = 0; i < Grips::kCotationCount; ++i)
        EXPECT_FALSE(grips->getCotation(i)->isVisible()) << i;
    // The picture's own size outlines it (a plan carries no bounds of its own).
    const math::AABB3<float> drawn = entityOf(plan)->getLocalAABB();
    ASSERT_TRUE(drawn.isValid());
    const auto& corners = grips->getFootprint();
    // Side 0-1 of the footprint runs along scene z and side 0-3 along scene x, so each is compared
    // with the matching extent of the drawn picture.
    const float a = (corners[1] - corners[0]).length(), b = (corners[3] - corners[0]).length();
    EXPECT_NEAR(a, drawn.maximum.z - drawn.minimum.z, 0.01f);
    EXPECT_NEAR(b, drawn.maximum.x - drawn.minimum.x, 0.01f);
    // Guards against agreement by accident: two sizes that were both close to zero would pass the
    // comparisons above.
    EXPECT_GT(std::min(a, b), 5.0f);

    // Snapping is on from SetUp, so 23 degrees become 30, the same rule as for objects.
    rotate({23 * kDegree});
    EXPECT_NEAR(std::fabs(Q::toEulerAngles(core::PlanEntity::toEngine(plan->transform()).orientation).x), 30 * kDegree,
                1e-4f);
    const std::size_t before = steps();
    core::TranslateGrip* handle = grips->getMoveGrip();
    core::Transaction group = app->getSession().begin("Edit");
    // The picture is turned by 30 degrees at this point, yet 1 m along scene x must give 1 m along
    // the plan's y: the move follows the scene's axes and not the picture's.
    handle->onDragBegin(handle->getMainPart(), {5, 0, 5}, true);
    handle->onDragMove(handle->getMainPart(), {6, 0, 5}, true);
    handle->onDragEnd(handle->getMainPart(), {6, 0, 5}, true);
    group.end(true);
    EXPECT_NEAR(plan->transform().position.y, 1.0f, 1e-4f) << "scene x is the plan's y";
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(SelectionGripsGLTest, LeavingTheSceneTakesEveryHandleNodeAway)
{
    // The root is declared outside the inner block so that it outlives the grips, whose destructor
    // has to take their node off it.
    engine3D::SceneNode root;
    {
        // A second set of grips, separate from the application's own, so that entering and leaving
        // can be driven by hand.
        Grips extra(app->getContext());
        extra.enterScene(&root);
        // The handles hang under one common node, so the root gains a single child.
        ASSERT_EQ(root.getChildren().size(), 1u);
        // The rotation grip hangs under a node of the grips: it is taken off before that goes.
        EXPECT_NE(extra.getRotateGrip()->getNode()->getParent(), nullptr);
        extra.exitScene();
        EXPECT_TRUE(root.getChildren().empty());
        // Leaving the scene drops the handles themselves, so pointers to them must be fetched
        // again after entering once more.
        EXPECT_EQ(extra.getRotateGrip(), nullptr);
        extra.enterScene(&root);
        EXPECT_EQ(root.getChildren().size(), 1u);
    }
    EXPECT_TRUE(root.getChildren().empty()) << "the destructor leaves the scene too";
}

// The object under the handles goes while they hang on it, by deletion and by undo and redo,
// also in the middle of a turn: the handles let go and follow the next selection.
TEST_F(SelectionGripsGLTest, HandlesLetGoOfAnObjectDeletedUnderThem)
{
    arch::Object* object = addObject(arch::Object::FreeStanding, {2.0f, 2.0f}, 0.4f);
    ASSERT_NE(object, nullptr);
    // The id is kept because the pointer cannot be relied on once the object has been deleted;
    // undo brings back an object that is looked up by id.
    const arch::Id id = object->getId();
    auto findObject = [this](arch::Id wanted) -> arch::Object* {
        for (arch::Object* o : storey()->getObjects())
            if (o->getId() == wanted)
                return o;
        return nullptr;
    };
    selectOnly(object);
    ASSERT_NE(grips->getRotateGrip(), nullptr);
    EXPECT_TRUE(moveGripShown());
    tool->deleteSelection();
    frame();
    EXPECT_EQ(findObject(id), nullptr);
    EXPECT_FALSE(moveGripShown());

    app->undo();
    frame();
    // The old pointer is replaced before anything uses it again.
    object = findObject(id);
    ASSERT_NE(object, nullptr);
    selectOnly(object);
    ASSERT_NE(grips->getRotateGrip(), nullptr);
    // Turned, then deleted and the deletion undone and redone under the handles.
    grips->onRotateBegin(grips->getRotateGrip());
    grips->onRotate(grips->getRotateGrip(), 0.3f);
    grips->onRotateEnd(grips->getRotateGrip());
    frame();
    tool->deleteSelection();
    frame();
    // Undo and redo follow each other without a frame between them, so the object returns and
    // disappears again before the handles are next updated.
    app->undo();
    app->redo();
    frame();
    EXPECT_EQ(findObject(id), nullptr);
    // Placed elsewhere and selected afterwards, to show that the handles still work after losing
    // their object.
    arch::Object* other = addObject(arch::Object::FreeStanding, {-2.0f, 1.0f}, 0.3f);
    ASSERT_NE(other, nullptr);
    selectOnly(other);
    EXPECT_TRUE(moveGripShown());
}

// The same scaling as for a free object, but with a constraint that could pull the object back
// while its centre shifts.
TEST_F(SelectionGripsGLTest, AnObjectInARoomKeepsItsOppositeFaceWhenScaled)
{
    ASSERT_TRUE(drawRoom(6, 5));
    arch::Object* object = addObject(arch::Object::FreeStanding, {3, 2}, 0.5f);
    ASSERT_NE(object, nullptr);
    core::Transaction placed = app->getSession().begin("Edit");
    // The constraint is worked out from where the object stands. The check that follows makes sure
    // the room was found; otherwise this would only repeat the case of an unheld object.
    object->setConstraint(object->computeFloorConstraint());
    placed.end(true);
    ASSERT_NE(object->getConstraint().nodeList, nullptr) << "held by the room's floor";
    selectOnly(object);
    entityOf(object)->asObjectEntity()->setScaling(true);
    frame();

    core::ScaleGrip* side = grips->getScaleGrip(3);
    const V3 at = side->getSceneNode()->getWorldTransform().position;
    core::Transaction group = app->getSession().begin("Edit");
    side->dragBeginAt(at);
    // The box spans 2.5 to 3.5. Pulled out by 1 m it reaches 4.5, so the width doubles and the
    // centre goes to (2.5 + 4.5) / 2 = 3.5.
    side->dragMoveAt(at + side->getAxis() * 1.0f);
    side->dragEnd();
    group.end(true);
    EXPECT_NEAR(object->getTransform().scale.x, 2.0f, 1e-3f);
    EXPECT_NEAR(object->getTransform().position.x, 3.5f, 1e-3f) << "the -x face stays at 2.5";
}

} // namespace

// What the 3D view does not show leaves the selection as the view is entered: a plan picture
// or a wire selected in the plan keeps no handles over nothing, no panel and no target for the
// delete key.
TEST_F(SelectionGripsGLTest, APlanPictureOrAWireSelectedInThePlanLeavesTheSelectionIn3D)
{
    // The fixture from the unnamed namespace is still visible here, as this test stands in the
    // same source after it.
    arch::Plan* plan = addPlan();
    arch::ShallowWire cable;
    cable.startPoint = {0, 0, 1};
    cable.endPoint = {2, 0, 1};
    core::Transaction made = app->getSession().begin("Edit");
    arch::Wire* wire = storey()->createWire(cable);
    made.end(true);
    frame();
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(wire, nullptr);
    core::SceneManager* scene = app->getSceneManager();
    struct Case {
        const char* what;
        const arch::Element* element;
        // Each kind has its own handles, so each case brings its own test. Either handle being
        // visible counts, so after the switch both must be gone.
        std::function<bool()> handlesShown;
    } const cases[] = {
        {"plan picture", plan, [&] { return moveGripShown() || grips->getRotateGrip()->isVisible(); }},
        {"wire", wire, [&] { return scene->getWireGrip(0)->isVisible() || scene->getWireGrip(1)->isVisible(); }},
    };
    const core::SelectionModel& selection = app->getContext().getSelection();
    for (const Case& c : cases) {
        // The case before ended in 3D, so the plan view is entered again before anything is
        // selected.
        app->setEditionModeState(core::EditionModeStateEditionMode2D);
        frame();
        selectOnly(c.element);
        ASSERT_TRUE(entityOf(c.element)->isSelected()) << c.what;
        // A precondition: the handles must be there in the plan, or their absence in 3D would mean
        // nothing.
        ASSERT_TRUE(c.handlesShown()) << c.what;
        app->setEditionModeState(core::EditionModeStateEditionMode3D);
        frame();
        EXPECT_FALSE(entityOf(c.element)->isSelected()) << c.what;
        EXPECT_TRUE(selection.isEmpty()) << c.what;
        EXPECT_FALSE(c.handlesShown()) << c.what;
        EXPECT_FALSE(app->hasCommandGroup()) << c.what;
    }
}
