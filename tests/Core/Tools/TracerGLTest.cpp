/*
 * Drives the wire and comment tracers with gestures built from world points and checks what they
 * leave in the storey, on the undo stack and in the analytics log. The fixture loads a scene and
 * draws one frame, then projects each world point through the live camera to get the pixel a
 * gesture needs. Drags run begin, move, end, or are cut short by a cancel or a change of tool.
 * Whatever the ending, no command group may stay open, and only a kept wire may add an undo step.
 * GLEW's header stands first because it must precede other OpenGL headers.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <cmath>
#include <memory>

#include "Architecture/Comment.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/Entity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Tools/CommentTracer.h"
#include "Core/Tools/SelectionActions.h"
#include "Core/Tools/WireTracer.h"
#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Tools/ToolManager.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/MacOSSpecifications.h"
#include "Engine3D/Scene/Camera.h"
#include "Math/Matrix4.h"
#include "Utilities/UndoStack.h"
#include "Core/core.pb.h"
#include "support/OffscreenGL.h"
#include "support/SceneFixture.h"

namespace {

using Vec3 = math::Vector3<float>;

// Keeps the last entity a tracer asked to select, or null if none did. Clearing and deleting do
// nothing, so neither call resets the pointer.
class Selection : public core::SelectionActions {
public:
    void clearSelection() override {}
    void deleteSelection() override {}
    void select(core::Entity* entity) override { selected = entity; }
    core::Entity* selected = nullptr;
};

class TracerGLTest : public dmvtest::ApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startOnTarget(640, 480)) << "no GL context";
        ASSERT_NE(app->getSceneManager(), nullptr);
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 0, 0, 0);
        ASSERT_TRUE(app->getSceneManager()->loadFromProto(record));
        app->update(0.016f);
        app->render();
        ASSERT_NE(app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite(), nullptr);
        storey = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
        ASSERT_NE(storey, nullptr);
    }
    // The pixel showing a world point.
    engine3D::GUIPixel pixelOf(const Vec3& world) const
    {
        engine3D::Camera* camera = app->getSceneManager()->getCameraManager()->getCamera();
        // Carries the point to clip space, divides by w, and maps the range -1 to 1 onto the 640 x
        // 480 target. The centre (0, 0) lands on pixel (320, 240). The y axis is flipped because
        // clip space points up while pixel rows count down, so y = 1 is row 0. Nothing is clamped:
        // a point out of view gives a pixel outside the target.
        const math::Vector4<float> clip = math::Matrix4<float>::transformVector4(
            camera->getFrustum().getViewProjection(), {world.x, world.y, world.z, 1.0f});
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        return {static_cast<int>(std::lround((x * 0.5f + 0.5f) * 640.0f)),
                static_cast<int>(std::lround((1.0f - (y * 0.5f + 0.5f)) * 480.0f))};
    }
    engine3D::GUIGestureState gesture(const Vec3& from, const Vec3& to) const
    {
        // The button field keeps its default here; the right-button check below overrides it on
        // its own copy.
        engine3D::GUIGestureState g;
        g.gestureStart = pixelOf(from);
        g.current = pixelOf(to);
        g.pointerCount = 1;
        return g;
    }
    std::size_t wireCount() const { return storey->getWires().size(); }
    // The lines the platform's analytics sink wrote so far.
    static std::string analytics()
    {
        platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance();
        // Without a bridge the path is empty, the stream fails to open and the result is an empty
        // string, so a search for a line simply finds nothing. The whole log is read afresh on
        // each call.
        std::ifstream in(bridge ? bridge->lineLogPath() : std::string());
        std::stringstream lines;
        lines << in.rdbuf();
        return lines.str();
    }

    arch::Storey* storey = nullptr;
    Selection selection;
};

TEST_F(TracerGLTest, ShortWireDragsCreateNothingAndAWireDraggedBackIsCancelled)
{
    // Built directly on the application's context, so it works outside the tool manager and
    // reports to the fixture's own selection.
    core::WireTracer tracer(app->getContext(), &selection);
    const auto steps = app->getUndoStack()->getIndex();
    const Vec3 start(1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(tracer.onDragBegin(gesture(start, start)));
    // A move of 0.1 is taken by the tracer but is too short to start a wire, so getWire() stays
    // null right through the drag.
    EXPECT_TRUE(tracer.onDragMove(gesture(start, start + Vec3(0.1f, 0, 0))));
    EXPECT_EQ(tracer.getWire(), nullptr);
    EXPECT_TRUE(tracer.onDragEnd(gesture(start, start + Vec3(0.1f, 0, 0))));
    EXPECT_EQ(wireCount(), 0u);

    ASSERT_TRUE(tracer.onDragBegin(gesture(start, start)));
    // At 3.0 the wire is already in the storey while the drag is still running. Coming back to 0.1
    // before the release must therefore take it out again, not merely avoid adding it.
    tracer.onDragMove(gesture(start, start + Vec3(3.0f, 0, 0)));
    ASSERT_NE(tracer.getWire(), nullptr);
    EXPECT_EQ(wireCount(), 1u);
    tracer.onDragMove(gesture(start, start + Vec3(0.1f, 0, 0)));
    tracer.onDragEnd(gesture(start, start + Vec3(0.1f, 0, 0)));
    EXPECT_EQ(wireCount(), 0u);
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps);
    EXPECT_FALSE(app->hasCommandGroup());

    // A kept wire is one step, told to the analytics sink; the border scrolling holds until
    // the drag moves.
    core::CameraManager* camera = app->getSceneManager()->getCameraManager();
    // Switched off explicitly, so the true read after onDragBegin() can only come from the drag
    // that just began.
    camera->setBorderScrollSuppressed(false);
    ASSERT_TRUE(tracer.onDragBegin(gesture(start, start)));
    EXPECT_TRUE(camera->isBorderScrollSuppressed());
    // Two moves change the wire twice, yet the stack may grow by one step only.
    tracer.onDragMove(gesture(start, start + Vec3(2.0f, 0, 0)));
    tracer.onDragMove(gesture(start, start + Vec3(3.0f, 0, 0)));
    tracer.onDragEnd(gesture(start, start + Vec3(3.0f, 0, 0)));
    EXPECT_EQ(wireCount(), 1u);
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    EXPECT_NE(analytics().find("Add new wire\n"), std::string::npos);
    // Besides checking the undo, this brings the stack's index back to steps, which the comparison
    // after the cancelled drag relies on.
    app->undo();
    EXPECT_EQ(wireCount(), 0u);

    // A right-button drag is not the tracer's.
    engine3D::GUIGestureState right = gesture(start, start);
    right.buttons = 2;
    EXPECT_FALSE(tracer.onDragBegin(right));

    // Another tool taken mid-drag cancels the wire being drawn and leaves no step.
    ASSERT_TRUE(tracer.onDragBegin(gesture(start, start)));
    tracer.onDragMove(gesture(start, start + Vec3(3.0f, 0, 0)));
    ASSERT_EQ(wireCount(), 1u);
    tracer.cancel();
    EXPECT_EQ(wireCount(), 0u);
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps);
    // The cancel has ended the drag, so a late release is refused and must not bring the wire
    // back.
    EXPECT_FALSE(tracer.onDragEnd(gesture(start, start + Vec3(3.0f, 0, 0)))) << "the cancelled drag is over";
    EXPECT_EQ(wireCount(), 0u);
}

// The user takes another tool while a wire is being drawn: the tool manager's change ends the
// wire tracer's drag, which leaves no wire, no step and no open group behind.
TEST_F(TracerGLTest, TakingAnotherToolMidWireLeavesNothing)
{
    app->setSelectedTool(core::ToolStateWireTrace);
    // This tracer belongs to the tool manager, so the change of tool below reaches it without the
    // test calling cancel() itself. The pointer is used again after the change, which requires the
    // manager to keep its tools alive when they are not current.
    auto* tracer = dynamic_cast<core::WireTracer*>(app->getToolManager()->getCurrentTool());
    ASSERT_NE(tracer, nullptr);
    // Read once the wire tool is current, so the comparison covers the drag and the change of tool
    // only.
    const auto steps = app->getUndoStack()->getIndex();
    const Vec3 start(1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(tracer->onDragBegin(gesture(start, start)));
    tracer->onDragMove(gesture(start, start + Vec3(3.0f, 0, 0)));
    ASSERT_EQ(wireCount(), 1u);
    app->setSelectedTool(core::ToolStateSelection);
    EXPECT_EQ(wireCount(), 0u);
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps);
    // The release that follows reaches a tool that no longer draws.
    EXPECT_FALSE(tracer->onDragEnd(gesture(start, start + Vec3(3.0f, 0, 0))));
    EXPECT_EQ(wireCount(), 0u);
}

TEST_F(TracerGLTest, ACommentTapOutsideTheSiteLandsOnItsEdge)
{
    core::CommentTracer tracer(app->getContext(), &selection);
    // Plan (70, 10) is scene (10, 0, 70).
    const Vec3 world(10.0f, 0.0f, 70.0f);
    // A tap begins and ends on the same point, so both ends of the gesture are equal.
    ASSERT_TRUE(tracer.onTap(gesture(world, world)));
    ASSERT_EQ(storey->getComments().size(), 1u);
    const arch::Comment* comment = storey->getComments().front();
    // Plan x comes from scene z and is pulled from 70 back to the edge at 50. That value no longer
    // depends on the tapped pixel, so the tolerance can be tight.
    EXPECT_NEAR(comment->position().x, 50.0f, 1e-4f);
    // Plan y lies inside the site and is kept, but it went through a pixel rounded to whole
    // numbers, hence the wider tolerance.
    EXPECT_NEAR(comment->position().y, 10.0f, 0.1f);
    // The storey numbers it; its entity is selected.
    EXPECT_EQ(comment->number(), 1);
    EXPECT_NE(selection.selected, nullptr);
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_NE(analytics().find("Add new comment\n"), std::string::npos);
}

} // namespace
