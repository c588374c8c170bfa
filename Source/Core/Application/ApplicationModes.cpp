/*
 * Switches the editor between plan, 3D view and print preview, and tells listeners about mode,
 * visitor, compass and fullscreen changes. The switch methods only ask for a transition mode
 * through setEditionModeState; onEditionModeChanged does the work that follows from a mode, from
 * the tool reset to the background colour. Tools depend on visitor mode, so that flag has to be
 * right before a tool is reset. Platform services are optional, and calls to them do nothing
 * without an instance.
 */
#include "Core/Application/Application.h"

#include <algorithm>
#include <cmath>

#include "Core/Entities/SceneQueries.h"
#include "Core/Print/PrintExportSession.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/Scene/Viewport.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

// Logs the mode being entered and ends the events of both other modes, so a caller need not know
// which of the two was running.
void analytics(const char* start, const char* endA, const char* endB)
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return;
    p->analyticsLogEvent(start, true);
    p->analyticsEndTimedEvent(endA);
    p->analyticsEndTimedEvent(endB);
}

// The print preview and the flights into it.
bool isPrintMode(EEditionModeState mode)
{
    return mode == EditionModeStatePrint3D || mode == EditionModeStateTransition2DToPrint3D ||
           mode == EditionModeStateTransition3DToPrint3D;
}

} // namespace

// Points to four floats with static lifetime, so the result stays valid after the call. The
// flights into the preview already get the light colour, while the flight from it back to the plan
// gets the dark one.
const float* Application::clearColorFor(EEditionModeState mode)
{
    static const float dark[4] = {0, 0, 0, 1};
    static const float print[4] = {0.96f, 0.96f, 0.96f, 1};
    return isPrintMode(mode) ? print : dark;
}

void Application::onEditionModeChanged(EEditionModeState mode)
{
    // Away from the print preview, its visit ends: what it still waits for may not bring
    // the editor back.
    if (m_managers->printExport && !isPrintMode(mode))
        m_managers->printExport->endPrint3D();
    // A visit walks through the house in 3D: back in the plan it is over, and the plan's tools
    // come back with it.
    if (mode == EditionModeStateEditionMode2D && m_context->isInVisitorMode()) {
        // Has to precede the tool reset below, which picks kNoTool as long as the context reports
        // visitor mode.
        setVisitorMode(false);
        leaveFirstPersonCamera();
    }
    if (isStableEditionMode(mode))
        resetSelectedTool();
    broadcast([&](ApplicationListener* l) { l->onEditionModeChanged(mode); });
    if (m_managers->mainViewport)
        m_managers->mainViewport->setClearColor(clearColorFor(mode));
}

void Application::switchEditionMode()
{
    // A toggle during a transition falls to the default case and is ignored. The print preview
    // toggles to the plan, not to the 3D view.
    switch (m_context->getEditionModeState()) {
    case EditionModeStateEditionMode2D:
        switchTo3DMode();
        break;
    case EditionModeStateEditionMode3D:
    case EditionModeStatePrint3D:
        switchTo2DMode();
        break;
    default:
        break;
    }
}

void Application::switchTo2DMode()
{
    const EEditionModeState mode = m_context->getEditionModeState();
    if (mode == EditionModeStateEditionMode2D)
        return;
    if (getSelectedBrowser() == kMaterialsBrowser)
        setSelectedBrowser(kNoBrowser);
    // A flight from 3D to the plan that is already running is not started again.
    if (mode != EditionModeStateTransition3DTo2D)
        setEditionModeState(mode == EditionModeStatePrint3D ? EditionModeStateTransitionPrint3DTo2D
                                                            : EditionModeStateTransition3DTo2D);
    analytics("2D mode", "3D mode", "Print3D mode");
}

void Application::switchTo3DMode()
{
    const EEditionModeState mode = m_context->getEditionModeState();
    if (mode == EditionModeStateEditionMode3D)
        return;
    if (mode != EditionModeStateTransition2DTo3D)
        setEditionModeState(EditionModeStateTransition2DTo3D);
    setPerspectiveCameraIfPrint3D();
    analytics("3D mode", "2D mode", "Print3D mode");
}

void Application::activateEditionModePrint3D()
{
    // Decided before any view or camera moves: without its models the preview would only
    // flash and hand back a plan moved by its camera.
    if (!SceneQueries::isPrintMode(m_context->getEditionModeState()) && !isPrintContentSetUp())
        return;
    // Also happens when the preview is already open, since the early return comes only after it.
    clearSelection();
    resetSelectedTool();
    const EEditionModeState mode = m_context->getEditionModeState();
    if (mode == EditionModeStatePrint3D)
        return;
    if (mode != EditionModeStateTransition2DToPrint3D)
        setEditionModeState(mode == EditionModeStateEditionMode3D ? EditionModeStateTransition3DToPrint3D
                                                                  : EditionModeStateTransition2DToPrint3D);
    analytics("Print3D mode", "3D mode", "2D mode");
    resetPrintExporter();
}

void Application::onVisitorModeChanged(bool visitor)
{
    // Browsers close on entering a visit only; leaving one touches no browser.
    if (visitor && getSelectedBrowser() != kNoBrowser)
        setSelectedBrowser(kNoBrowser);
    resetSelectedTool();
    broadcast([this](ApplicationListener* l) { l->onVisitorModeChanged(this); });
}

void Application::resetSelectedTool()
{
    setSelectedToolIfDifferent(m_context->isInVisitorMode() ? kNoTool : kSelectionTool);
}

void Application::setSelectedTool(int toolState) { applySelectedTool(toolState); }

// Skips the tool that is already selected, whereas setSelectedTool applies it again.
void Application::setSelectedToolIfDifferent(int toolState)
{
    if (toolState != getSelectedTool())
        applySelectedTool(toolState);
}

void Application::setSelectedBrowser(int browserState)
{
    // Closing first means that choosing the browser already open closes and reopens it. Callers
    // that don't want this use setSelectedBrowserIfDifferent.
    applySelectedBrowser(kNoBrowser);
    applySelectedBrowser(browserState);
}

void Application::setSelectedBrowserIfDifferent(int browserState)
{
    if (browserState != getSelectedBrowser())
        setSelectedBrowser(browserState);
}

// Level 0 is offered on every device, level 1 needs at least one of the two effects, and any other
// level is refused.
bool Application::isGraphicalQualityAvailable(int level) const
{
    if (level == 0)
        return true;
    // Light scattering or lens flare.
    return level == 1 && (dayTimeEffectSupported(0) || dayTimeEffectSupported(1));
}

bool Application::isCELShadingAvailable(int level) const
{
    if (level == 0)
        return true;
    return level == 1 && dayTimeEffectSupported(2);
}

int Application::maxShadowCount() const
{
    // Known once the shadow maps exist; before that the engine's own slot limit.
    const int count = engine3D::LightEngine::instance().getMaxShadowCount();
    return count > 0 ? count : Settings::kShadowSlotLimit;
}

// Signed angle in radians from the site's direction to the camera's, both flattened onto the
// ground plane by zeroing y. With p = (0, 0, -1) and c = (1, 0, 0) the cosine is 0 and the cross
// product's y is -1, so the result is -pi/2.
float Application::compassAngle(const math::Quaternion<float>& siteOrientation,
                                const math::Quaternion<float>& cameraOrientation)
{
    // A direction without a horizontal part becomes the zero vector instead of being divided by
    // zero; the cosine is then 0 and the angle -pi/2.
    auto planDirection = [](const math::Quaternion<float>& q) {
        const math::Matrix3<float> r = math::Quaternion<float>::toMatrix3(q);
        return math::Vector3<float>(-r(2, 0), 0.0f, -r(2, 2)).normalizedOrZero(1.1920929e-7f);
    };
    const math::Vector3<float> p = planDirection(siteOrientation);
    const math::Vector3<float> c = planDirection(cameraOrientation);
    // Rounding can put the dot product of two unit vectors just outside [-1, 1].
    const float cosine = std::max(-1.0f, std::min(1.0f, p.dot(c)));
    const float angle = std::acos(cosine);
    const math::Vector3<float> up(0, 1, 0);
    // acos gives only 0 to pi, so the turning sense comes from the cross product's y. Parallel and
    // opposite directions have no such sense and take the negative branch: opposite ones give -pi.
    return p.cross(c).dot(up) > 0 ? angle : -angle;
}

void Application::onCameraMoved()
{
    // Without both orientations the last compass value stays and no listener is called.
    math::Quaternion<float> site, camera;
    if (!siteAndCameraOrientations(site, camera))
        return;
    const float angle = compassAngle(site, camera);
    // Radians to degrees, then a quarter turn on top: -pi/2 becomes 0, equal directions give 90,
    // and values run from about -90 to 270 without being wrapped.
    m_compassCameraOrientation = angle * 57.295776f + 90.0f;
    // In degrees, as the compass shows it.
    broadcast([&](ApplicationListener* l) { l->onCompassCameraOrientationChanged(this, m_compassCameraOrientation); });
}

void Application::setFullscreen(bool fullscreen)
{
    // The first argument is null here, so listeners can't reach the application through it.
    broadcast([&](ApplicationListener* l) { l->onFullscreenChanged(nullptr, fullscreen); });
}

void Application::requestHideMenus()
{
    broadcast([](ApplicationListener* l) { l->onHideMenus(); });
}

bool Application::isVideoRecordingAvailable() const
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p && p->isVideoRecordingAvailable();
}

void Application::startScreenRecording()
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->startScreenRecording();
}

void Application::stopScreenRecording()
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->stopScreenRecording();
}

} // namespace core
