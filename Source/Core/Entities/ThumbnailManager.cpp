/*
 * Renders the project through the main viewport and saves the pixels as an image. A public capture
 * picks the mode, image size, target point and zoom; capture then moves the camera, renders and
 * puts target and zoom back, and writeCapture reads the pixels. The mode must be set before
 * capture runs, since it decides the background and entities read it during the frame updates.
 * writeCapture must follow directly, because it reads whatever the main render target then holds.
 * Both public captures put the earlier mode back whether or not the rendering succeeded.
 */
#include "Core/Entities/ThumbnailManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Architecture/Architecture.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace core {

namespace {

ThumbnailManager* g_instance = nullptr;

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A side in pixels: never 0, whatever the box's proportions.
int pixelSide(float value)
{
    // The negated test also catches NaN. 0.4 gives 1, 250.6 gives 251 and 20000 is cut to 16384.
    if (!(value >= 1.0f))
        return 1;
    return value > 16384.0f ? 16384 : static_cast<int>(std::lround(value));
}

// "<folder>/<base>_tmp.<extension>" beside the target: the image format follows the extension.
std::string temporaryPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot belongs to the name, not to an extension: "out/plan.webp" gives
    // "out/plan_tmp.webp", but ".plan" gives "./.plan_tmp".
    if (dot == std::string::npos || dot == 0)
        return folder + "/" + name + "_tmp";
    return folder + "/" + name.substr(0, dot) + "_tmp" + name.substr(dot);
}

} // namespace

ThumbnailManager::ThumbnailManager(EditorContext& context) : m_context(context)
{
    g_instance = this;
    m_context.services().thumbnails = this;
}

ThumbnailManager::~ThumbnailManager()
{
    // A manager constructed later has taken the pointer over, and destroying this one must not
    // clear it.
    if (g_instance == this)
        g_instance = nullptr;
    forget(m_context.services().thumbnails, this);
}

ThumbnailManager* ThumbnailManager::instance() { return g_instance; }

void ThumbnailManager::setCapturingMode(CapturingMode mode)
{
    if (mode != m_mode.getStoredValue())
        m_mode.set(mode);
}

// Width and height must be positive, as their quotient becomes the aspect ratio; both callers pass
// sides of at least 1.
bool ThumbnailManager::capture(const math::Vector3<float>& target, int width, int height, float zoom)
{
    // The camera the main viewport looks through, which need not be the last one constructed.
    CameraManager* camera = m_context.getCameraManager();
    engine3D::RenderTarget* renderTarget = m_context.getMainRenderTarget();
    engine3D::Viewport* viewport = m_context.getMainViewport();
    DMV_CHECK(!engine3D::RenderDriver::errorPending(), false, "Capture refused: an OpenGL error is pending");
    DMV_CHECK(m_context.getSession().getArchitecture(), false, "Capture refused: no project is open");
    // A target that would draw nothing would give a blank image taken for a capture.
    DMV_CHECK(camera && renderTarget && viewport && renderTarget->isReady(), false,
        "Capture refused: the view is not set up");
    // Stored before the frame updates, so code running in them reads the values of this capture. A
    // refused capture leaves the earlier ones.
    m_lastTarget = target;
    m_lastZoom = zoom;
    m_context.updateFrame(0.0f);

    // Read after the first frame update, so a change it makes to the camera survives the restore
    // below.
    const float savedZoom = camera->getOrthoZoom();
    const math::Vector3<float> savedTarget = camera->getOrbitTarget();
    camera->setOrbitTarget(target);
    if (engine3D::Camera* view = camera->getCamera())
        view->setAspectRatio(static_cast<float>(width) / static_cast<float>(height));
    camera->setOrthoZoom(zoom);

    const bool white = getCapturingMode() == CapturingThumbnail || getCapturingMode() == CapturingPlan;
    float savedClear[4];
    std::copy(viewport->getClearColor(), viewport->getClearColor() + 4, savedClear);
    const std::uint32_t savedMask = renderTarget->getClearMask();
    if (white) {
        viewport->setClearColor(kWhite);
        renderTarget->setClearMask(engine3D::kClearColorBuffer | engine3D::kClearDepthBuffer);
    }
    viewport->setSize(width, height);
    // Run again so that whatever depends on the camera, the zoom and the viewport size follows
    // them before the render.
    m_context.updateFrame(0.0f);
    const bool ready = renderTarget->isReady();
    renderTarget->render();
    viewport->setSize(renderTarget->getWidth(), renderTarget->getHeight());
    if (white) {
        viewport->setClearColor(savedClear);
        renderTarget->setClearMask(savedMask);
    }
    camera->setOrthoZoom(savedZoom);
    camera->setOrbitTarget(savedTarget);
    // Checked after the restore, so a failed render does not leave the user with the capture's
    // zoom, target or white background.
    DMV_CHECK(ready && !engine3D::RenderDriver::errorPending(), false,
        "Capture failed: the view could not be rendered");
    return true;
}

bool ThumbnailManager::writeCapture(const std::string& path, int width, int height, int outputWidth,
                                    int outputHeight)
{
    engine3D::RenderTarget* renderTarget = m_context.getMainRenderTarget();
    if (!renderTarget)
        return false;
    const std::string temporary = temporaryPath(path);
    // Reads from the corner 0, 0 the same width by height that the viewport covered. The output
    // size may differ: a square of 1080 becomes a thumbnail of 355.
    if (!engine3D::RenderDriver::saveFramebufferToImage(renderTarget->readFramebuffer(), 0, 0, width, height,
                                                         temporary, outputWidth, outputHeight)) {
        LOG_ERROR("Can't write the capture \"%s\": the previous file stays", path.c_str());
        platform::FileHelper::deleteFile(temporary);
        return false;
    }
    // Renamed over the target in one step: there is never a moment without a thumbnail.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        LOG_ERROR("Can't move the capture onto \"%s\": the previous file stays", path.c_str());
        platform::FileHelper::deleteFile(temporary);
        return false;
    }
    return true;
}

bool ThumbnailManager::captureProjectThumbnail(const std::string& path, bool plan)
{
    // The house the main view draws.
    arch::Architecture* architecture = m_context.getSession().getArchitecture();
    engine3D::RenderTarget* renderTarget = m_context.getMainRenderTarget();
    // Tested before the modes change, as a return from here restores neither.
    DMV_CHECK(architecture && renderTarget, false, "No capture of \"%s\": no project or view", path.c_str());
    const CapturingMode savedMode = getCapturingMode();
    const EEditionModeState savedEditionMode = m_context.getEditionModeState();
    m_context.setEditionModeState(EditionModeStateEditionMode2D);

    const math::AABB3f box = architecture->getBoundingBox();
    const bool empty = !box.isValid();
    const math::Vector3f centre = box.center();
    const math::Vector3f extent = box.size();
    // Plan axes turn into scene axes: plan y becomes x, height z becomes y and plan x becomes z. A
    // centre of (300, 500, 120) gives the target (500, 220, 300).
    const math::Vector3<float> target = empty ? math::Vector3<float>{0.0f, 100.0f, 0.0f}
                                              : math::Vector3<float>{centre.y, centre.z + 100.0f, centre.x};
    const int targetWidth = std::max(1, renderTarget->getWidth());
    const int targetHeight = std::max(1, renderTarget->getHeight());
    int width = 0;
    int height = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    float zoom = 10.0f;
    if (!plan) {
        setCapturingMode(CapturingThumbnail);
        width = height = std::min(targetWidth, targetHeight);
        outputWidth = outputHeight = kThumbnailSide;
        // The longer side plus a fifth: a plan of 1200 by 600 gives a zoom of 1440.
        if (!empty)
            zoom = 1.2f * std::max(extent.x, extent.y);
    } else {
        setCapturingMode(CapturingPlan);
        // A flat or empty box has no usable ratio, so it gets a 100 by 100 image at the starting
        // zoom of 10.
        if (empty || !(extent.y > 0.0f) || !(extent.x > 0.0f)) {
            width = height = 100;
        } else {
            const float ratio = extent.x / extent.y;
            // The image keeps the plan's proportions and fills the target on the side that limits
            // it. A plan of 1200 by 600 in a target of 1000 by 800 has ratio 2 against 1.25, so
            // the image is 1000 by 500 with zoom 1320; one of 600 by 1200 becomes 400 by 800 with
            // zoom 660.
            if (ratio > static_cast<float>(targetWidth) / static_cast<float>(targetHeight)) {
                width = targetWidth;
                height = pixelSide(static_cast<float>(targetWidth) / ratio);
            } else {
                height = targetHeight;
                width = pixelSide(static_cast<float>(targetHeight) * ratio);
            }
            zoom = 1.1f * extent.x;
        }
        outputWidth = width;
        outputHeight = height;
    }
    const bool captured = capture(target, width, height, zoom);
    setCapturingMode(savedMode);
    m_context.setEditionModeState(savedEditionMode);
    return captured && writeCapture(path, width, height, outputWidth, outputHeight);
}

bool ThumbnailManager::captureView(const std::string& path)
{
    CameraManager* camera = m_context.getCameraManager();
    engine3D::RenderTarget* renderTarget = m_context.getMainRenderTarget();
    DMV_CHECK(camera && renderTarget, false, "No screenshot \"%s\": the view is not set up", path.c_str());
    const CapturingMode savedMode = getCapturingMode();
    // Outside 3D the screenshot counts as a plan and gets the white background; in 3D the viewport
    // keeps its own colour.
    setCapturingMode(m_context.getEditionModeState() == EditionModeStateEditionMode3D ? CapturingView3D
                                                                                          : CapturingPlan);
    const int width = std::max(1, renderTarget->getWidth());
    const int height = std::max(1, renderTarget->getHeight());
    const bool captured = capture(camera->getOrbitTarget(), width, height, camera->getOrthoZoom());
    setCapturingMode(savedMode);
    return captured && writeCapture(path, width, height, width, height);
}

} // namespace core
