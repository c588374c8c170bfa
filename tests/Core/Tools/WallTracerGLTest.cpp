/*
 * Drives the wall-drawing tool of a running application with synthetic drags and taps, then reads
 * the outcome from the storey, the selection and the undo stack. Positions are given in plan
 * metres and turned into pixels, so the camera's zoom decides how exactly a point can be hit. A
 * drag goes through begin, moves and end, and a finished wall must be one undo step that also
 * carries any room it closes. The tool has to be the selected one before it gets gestures, which
 * the fixture sees to.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolFixture.h"
#include "Core/Tools/ToolManager.h"
#include "Core/Tools/WallTracer.h"

namespace {

using dmvtest::Plan;

class WallTracerGLTest : public dmvtest::ToolGLTest {
protected:
    void SetUp() override
    {
        ToolGLTest::SetUp();
        // A fatal assertion in the base set-up just returns from that function, so its failure
        // must be looked up before app is used.
        ASSERT_FALSE(HasFatalFailure());
        // The cast gives null if slot 4 holds another kind of tool, which the next assertion
        // catches.
        tracer = dynamic_cast<core::WallTracer*>(app->getToolManager()->getTool(4));
        ASSERT_NE(tracer, nullptr);
        app->setSelectedTool(4);
        ASSERT_EQ(app->getSelectedTool(), 4);
    }
    // One whole drag in ten moves; every step must be taken.
    void drag(const Plan& from, const Plan& to) { ASSERT_TRUE(traceWall(tracer, from, to)); }

    core::WallTracer* tracer = nullptr;
};

TEST_F(WallTracerGLTest, ADragShorterThanBothThresholdsCreatesNothingAndALongerOneOneSelectedWall)
{
    // At the opening view, then 40 m wide, where 1.5 % of the view (0.6 m) is the threshold.
    for (const float zoom : {camera()->getOrthoZoom(), 40.0f}) {
        camera()->setOrthoZoom(zoom);
        frame();
        const float width = camera()->getOrthoViewWidth();
        SCOPED_TRACE("view " + std::to_string(width) + " m wide");
        const float threshold = std::max(core::WallTracer::kMinimumLength, width * core::WallTracer::kViewShare);
        // 40 m * 0.015 = 0.6 m: confirms that this pass is governed by the share of the view.
        if (zoom == 40.0f)
            EXPECT_NEAR(threshold, 0.6f, 1e-4f);
        // Pixels are coarse: stay well clear of the threshold on either side.
        const float pixel = (planAt(321, 240) - planAt(320, 240)).length();
        // The first drag has a fixed length of 0.15 m, the second ends three pixels short of the
        // computed threshold.
        drag({1.0f, 1.0f}, {1.0f + 0.15f, 1.0f});
        drag({1.0f, 1.0f}, {1.0f + threshold - 3 * pixel, 1.0f});
        EXPECT_TRUE(storey()->getWalls().empty());
        EXPECT_FALSE(app->canUndo());

        drag({1.0f, 1.0f}, {1.0f + threshold + 3 * pixel, 1.0f});
        ASSERT_EQ(storey()->getWalls().size(), 1u);
        EXPECT_TRUE(app->canUndo());
        const core::SelectionModel* selection = app->getToolManager()->getSelectionTool()->getSelectionModel();
        ASSERT_EQ(selection->getSelection().size(), 1u);
        app->undo();
        EXPECT_TRUE(storey()->getWalls().empty());
        // Empties the history, so the undone wall is not carried into the pass with the other
        // zoom.
        app->getUndoStack()->clear();
    }
}

TEST_F(WallTracerGLTest, FourWallsClosingASquareMakeOneRoomInTheLastWallsUndoStep)
{
    const Plan corners[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    // The modulo leads the fourth wall from corner 3 back to corner 0, which closes the ring.
    for (int i = 0; i < 4; ++i)
        drag(corners[i], corners[(i + 1) % 4]);
    EXPECT_EQ(storey()->getWalls().size(), 4u);
    ASSERT_EQ(storey()->getRooms().size(), 1u);
    // The name must end in " 1": for a name of six characters the match has to start at index 4.
    EXPECT_EQ(storey()->getRooms().front()->roomName().rfind(" 1"), storey()->getRooms().front()->roomName().size() - 2);
    app->undo();
    EXPECT_EQ(storey()->getWalls().size(), 3u);
    EXPECT_TRUE(storey()->getRooms().empty());
}

TEST_F(WallTracerGLTest, AWallStartsWhereThePointerWasPressedNotWhereTheDragWasRecognised)
{
    // A hand moves some pixels before the drag begins: here half a metre along the wall.
    const Plan corners[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    for (int i = 0; i < 4; ++i) {
        const Plan from = corners[i], to = corners[(i + 1) % 4];
        // On the 4 m side the factor is 0.5 / 4 = 0.125, so the recognised point lies half a metre
        // from the corner.
        const Plan recognised = from + (to - from) * (0.5f / (to - from).length());
        engine3D::GUIGestureState g = gesture(recognised, recognised);
        // Only the origin is moved back to the corner; the current position stays at the
        // recognised point, as after a late recognition.
        g.origin = pixelAt(from);
        ASSERT_TRUE(tracer->onDragBegin(g));
        for (int step = 1; step <= 10; ++step) {
            g.current = pixelAt(recognised + (to - recognised) * (float(step) / 10.0f));
            ASSERT_TRUE(tracer->onDragMove(g));
        }
        ASSERT_TRUE(tracer->onDragEnd(g));
        frame();
    }
    EXPECT_EQ(storey()->getWalls().size(), 4u);
    EXPECT_EQ(storey()->getRooms().size(), 1u) << "the ring did not close";
}

TEST_F(WallTracerGLTest, ATapEndsTheToolAndForeignGesturesAndAToolChangeLeaveNothing)
{
    // A right-button drag and a two-finger drag go to the camera.
    EXPECT_FALSE(tracer->onDragBegin(gesture({0, 0}, {0, 0}, 2)));
    EXPECT_FALSE(tracer->onDragBegin(gesture({0, 0}, {0, 0}, 0, 2)));
    EXPECT_FALSE(tracer->onDragMove(gesture({0, 0}, {3, 0}, 2)));

    // Choosing another tool in the middle of a drawing takes the wall back.
    ASSERT_TRUE(tracer->onDragBegin(gesture({0, 0}, {0, 0})));
    ASSERT_TRUE(tracer->onDragMove(gesture({0, 0}, {3, 0})));
    EXPECT_TRUE(tracer->isDrawing());
    EXPECT_EQ(storey()->getWalls().size(), 1u);
    // The drag has had no end yet, so the tool change itself must remove the unfinished wall and
    // close the open command group.
    app->setSelectedTool(1);
    EXPECT_FALSE(tracer->isDrawing());
    EXPECT_TRUE(storey()->getWalls().empty());
    EXPECT_FALSE(app->canUndo());
    EXPECT_FALSE(app->hasCommandGroup());

    app->setSelectedTool(4);
    EXPECT_TRUE(tracer->onTap(gesture({0, 0}, {0, 0})));
    EXPECT_EQ(app->getSelectedTool(), 1);
}

} // namespace
