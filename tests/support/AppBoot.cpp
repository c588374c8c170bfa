/*
 * Brings a core::Application up in a fixed order and stops at the stage the options ask for.
 * Managers come before the GL context, the engine before the render target, and the target before
 * the view. Where no GL context can be made current, the constructor returns early and m_started
 * keeps its initial false.
 */
#include "support/AppBoot.h"

#include "Core/Application/Application.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "support/EditorFixture.h"
#include "support/OffscreenGL.h"

namespace dmvtest {

AppBoot::AppBoot(core::Application& application, const Options& options)
{
    if (options.managers)
        application.createManagers();
    else
        handOverTestManagers(application.getContext());
    if (options.stage == EStage::Managers) {
        m_started = true;
        return;
    }
    if (!makeOffscreenGLCurrent())
        return;
    application.initializeRenderEngine();
    if (options.stage == EStage::Engine) {
        m_started = !options.managers || (application.getRenderEngine() && application.getRenderEngine()->initialized());
        return;
    }
    // A makeTarget that returns null also ends in the target made below; the plain target option
    // is read when no makeTarget is given.
    m_target = options.makeTarget ? options.makeTarget() : options.target;
    if (!m_target) {
        m_ownedTarget = std::make_unique<engine3D::RenderTarget>();
        m_ownedTarget->setSize(options.width, options.height);
        m_target = m_ownedTarget.get();
    }
    if (options.beforeView)
        options.beforeView(application);
    application.setMainRenderTarget(m_target);
    application.initialize();
    m_started = application.isInitialized();
}

// Defined here because unique_ptr must see the complete RenderTarget to delete it.
AppBoot::~AppBoot() = default;

} // namespace dmvtest
