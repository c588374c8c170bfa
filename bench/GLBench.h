#pragma once
// What the GL benchmarks share: a display (the tests' private Xvfb when there is none), the
// tests' GL context on an offscreen surface, and the engine set up. The benchmarks use only the
// GL 1.1 entry points Qt's GL header brings.

#include <QGuiApplication>
#include <QOpenGLContext>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine3D/RenderEngine.h"
#include "support/OffscreenGL.h"
#include "support/PrivateDisplay.h"

namespace dmvbench {

using dmvtest::PrivateDisplay;

// Display, application, current context and initialised engine, or a reason why not.
struct GLSession {
    PrivateDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<engine3D::RenderEngine> engine;

    bool start(int& argc, char** argv, std::string& why)
    {
        if (!display.ensure()) {
            why = "no display and no Xvfb to start";
            return false;
        }
        app.reset(new QGuiApplication(argc, argv));
        if (!dmvtest::makeOffscreenGLCurrent()) {
            why = "no GL context";
            return false;
        }
        engine.reset(new engine3D::RenderEngine());
        engine->initialize();
        return true;
    }
    // start(), or false after saying why the program is skipped.
    bool startOrSkip(int& argc, char** argv, const char* program)
    {
        std::string why;
        if (start(argc, argv, why))
            return true;
        std::printf("%s skipped: %s\n", program, why.c_str());
        return false;
    }
};

inline bool smoke() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

} // namespace dmvbench
