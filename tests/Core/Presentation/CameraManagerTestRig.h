#pragma once

#include <gtest/gtest.h>

#include "Core/Application/Application.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/FakeCameraClock.h"
#include "support/EditorFixture.h"

namespace cameratest {

// A 2D manager over a 1000 x 800 view (2 cm a pixel at zoom 20), on a clock the test moves,
// in an editor of its own unless it is given one.
struct PlanRig {
    dmvtest::Editor editor;
    FakeCameraClock clock;
    core::CameraManager manager;

    explicit PlanRig(float zoom = 20.0f) : PlanRig(nullptr, zoom) {}
    PlanRig(core::EditorContext* context, float zoom) : manager(context ? *context : editor.context)
    {
        manager.setClock(&clock);
        manager.onViewportSizeChanged(1000, 800);
        manager.setOrthoZoom(zoom);
        manager.update(0.0f);
    }
    // Frames of `frame` milliseconds.
    void run(int milliseconds, int frame = 20)
    {
        for (int t = 0; t < milliseconds; t += frame) {
            clock.advance(frame);
            manager.update(float(frame) / 1000.0f);
        }
    }
};

// The same view in 3D, orbiting at distance 20 (the edition mode is read first, so later
// updates keep the state the test sets).
struct OrbitRig : PlanRig {
    OrbitRig()
    {
        manager.getEditionModeState();
        manager.setCameraState(core::CameraState3D);
        manager.update(0.0f);
    }
};

// A plan rig under a running application, counting what the camera asks of it.
struct AppRig : core::ApplicationListener {
    core::Application app;
    PlanRig plan{&app.getContext(), 20.0f};
    core::CameraManager& manager = plan.manager;
    int redraws = 0;
    int updates = 0;
    int hiddenCotations = 0;

    AppRig() { app.addListener(this); }
    ~AppRig() override { app.removeListener(this); }
    void onRedrawRequested(core::Application*) override { ++redraws; }
    void onUpdateRequested(core::Application*) override { ++updates; }
    void onHideCotation() override { ++hiddenCotations; }

    void setMode(core::EEditionModeState mode)
    {
        app.setEditionModeState(mode);
        manager.update(0.0f);
    }
    void run(int milliseconds) { plan.run(milliseconds); }
};

inline void expectNear(const math::Vector3<float>& a, const math::Vector3<float>& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace cameratest
