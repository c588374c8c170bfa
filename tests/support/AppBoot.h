#pragma once

#include <functional>
#include <memory>

namespace core {
class Application;
} // namespace core

namespace engine3D {
class RenderTarget;
} // namespace engine3D

namespace dmvtest {

// An application started as the front end starts it, as far as a test needs it; it keeps the
// render target it made for the view. The application goes first: a target outlives what
// draws into it.
class AppBoot {
public:
    enum class EStage {
        Managers, // the managers made before any GL context
        Engine,   // and the render engine on the current GL context
        View,     // and the view over a main render target, with the scene and tools
    };
    struct Options {
        EStage stage = EStage::View;
        // Without the managers: a view over the engine a test brought itself.
        bool managers = true;
        // The view's target; one of width x height is made here when none is given. A target
        // needs the engine's GL entry points: makeTarget makes the test's own once they are up.
        engine3D::RenderTarget* target = nullptr;
        std::function<engine3D::RenderTarget*()> makeTarget;
        int width = 64;
        int height = 48;
        // Runs after the engine's start, before the view's (engine flags, texture limits).
        std::function<void(core::Application&)> beforeView;
    };

    AppBoot(core::Application& application, const Options& options);
    explicit AppBoot(core::Application& application) : AppBoot(application, Options()) {}
    ~AppBoot();
    AppBoot(const AppBoot&) = delete;
    AppBoot& operator=(const AppBoot&) = delete;

    // False when a stage that needs GL found no context, or the view did not start.
    bool isStarted() const { return m_started; }
    engine3D::RenderTarget* getTarget() const { return m_target; }

private:
    std::unique_ptr<engine3D::RenderTarget> m_ownedTarget;
    engine3D::RenderTarget* m_target = nullptr;
    bool m_started = false;
};

} // namespace dmvtest
