#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/architecture.pb.h"
#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Tools/ToolManager.h"
#include "Core/Tools/WallTracer.h"
#include "Core/core.pb.h"
#include "Utilities/ProtoFile.h"
#include "Utilities/UndoStack.h"
#include "support/SceneFixture.h"

namespace dmvtest {

using Plan = math::Vector2f;

// The running application over a 640 x 480 plan view with an empty storey, and gestures made
// as the interaction component hands them to the tools.
class ToolGLTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startOnTarget(640, 480)) << "no GL context";
        proto::core::SceneManager record;
        fillScene(&record, 0, 0, 0);
        ASSERT_TRUE(app->getSceneManager()->loadFromProto(record));
        app->getUndoStack()->clear();
        frame();
        ASSERT_NE(app->getToolManager(), nullptr);
    }
    void TearDown() override { app.reset(); }
    void frame()
    {
        app->update(0.016f);
        app->render();
    }
    arch::Storey* storey() const
    {
        return app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    }
    // The whole house as it saves: equal bytes, equal house.
    std::string houseBytes() const
    {
        proto::arch::Architecture message;
        storey()->getArchitecture()->saveToProto(&message);
        std::string bytes;
        utilities::serializeMessage(message, &bytes);
        return bytes;
    }
    core::CameraManager* camera() const { return app->getSceneManager()->getCameraManager(); }
    Plan planAt(int x, int y) const
    {
        const math::Vector3<float> w = app->getSceneManager()->screenToPlane({x, y}, core::PickPlane{{0, 1, 0}, 0.0f});
        return {w.z, w.x};
    }
    // The pixel over a plan position: the plan view maps pixels to the plan affinely.
    engine3D::GUIPixel pixelAt(const Plan& p) const
    {
        const Plan o = planAt(320, 240), ax = planAt(420, 240) - o, ay = planAt(320, 340) - o;
        const Plan d = p - o;
        const float det = ax.x * ay.y - ax.y * ay.x;
        const float u = (d.x * ay.y - d.y * ay.x) / det, v = (ax.x * d.y - ax.y * d.x) / det;
        return {int(std::lround(320 + 100 * u)), int(std::lround(240 + 100 * v))};
    }
    engine3D::GUIGestureState gesture(const Plan& from, const Plan& to, int buttons = 1, int pointers = 1) const
    {
        engine3D::GUIGestureState g;
        g.origin = g.gestureStart = pixelAt(from);
        g.previous = g.current = pixelAt(to);
        g.buttons = buttons;
        g.pointerCount = pointers;
        g.dragging = true;
        return g;
    }
    // One whole drag of a tracer in ten moves; false when a step was not taken.
    bool traceWall(core::WallTracer* tracer, const Plan& from, const Plan& to) { return trace(tracer, from, to); }
    bool trace(core::Tool* tracer, const Plan& from, const Plan& to)
    {
        bool taken = tracer->onDragBegin(gesture(from, from));
        for (int i = 1; i <= 10; ++i)
            taken = tracer->onDragMove(gesture(from, from + (to - from) * (float(i) / 10.0f))) && taken;
        taken = tracer->onDragEnd(gesture(from, to)) && taken;
        frame();
        return taken;
    }
};

} // namespace dmvtest
