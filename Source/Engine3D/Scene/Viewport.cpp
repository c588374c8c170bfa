/*
 * Ties a camera, a rectangle and a render queue together and tells listeners when the camera,
 * position or size changes. The constructor fixes the state, clearing and camera use of the render
 * groups; prepare later lets the camera's scene fill them. Listeners and viewports point at each
 * other, and each side's destructor clears the other's pointers, so either may die first. Post
 * effects are listeners too, kept in a second list and not owned.
 */
#include "Engine3D/Scene/Viewport.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/PostEffect.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Scene.h"

namespace engine3D {

namespace {

bool engineReady()
{
    const RenderEngine* engine = RenderEngine::instance();
    return engine && engine->initialized();
}

RenderState stateWith(bool depthTest, bool depthWrites)
{
    RenderState s;
    RenderDriver::initDefaultState(s);
    s.enables[rawValue(ECapability::DepthTest)] = depthTest ? 1u : 0u;
    s.depthWriteMask = depthWrites;
    return s;
}

// A zero side would give an infinite or zero aspect ratio and a projection of NaNs.
float aspectOf(int width, int height)
{
    // Converts before dividing: 1920 by 1080 gives about 1.78, where integer division would give
    // 1.
    return width == 0 || height == 0 ? 1.0f : float(width) / float(height);
}

void makeOrthographic(Frustum& f)
{
    // With height 2 and aspect ratio 1 the view is two units wide and high, whatever the
    // viewport's shape.
    Frustum ortho;
    ortho.setOrthoHeight(2.0f);
    ortho.setNear(0.05f);
    ortho.setFar(100.0f);
    ortho.setAspectRatio(1.0f);
    ortho.setProjectionType(Orthographic);
    f.copyFrom(ortho);
}

} // namespace

ViewportListener::~ViewportListener()
{
    // Copied because forgetListener erases from registeredWith during the loop.
    const std::vector<Viewport*> viewports = registeredWith;
    for (Viewport* v : viewports)
        v->forgetListener(this);
}

Viewport::Viewport() : renderQueue(new RenderableQueue(this))
{
    RenderableQueue* q = renderQueue;
    auto group = [q](int id, const char* name) {
        // The cast is unchecked and relies on the queue creating a RenderableGroup for each id.
        return static_cast<RenderableGroup*>(q->createGroup(id, name));
    };

    RenderableGroup* sky = group(RENDER_GROUP_SKY, "Sky");
    sky->setRenderState(stateWith(false, false));
    sky->setClearMask(kClearColorBuffer | kClearDepthBuffer);
    // Clears colour and depth even in a scene without a sky, so the last frame doesn't show
    // through.
    sky->setClearWhenEmpty(true);
    sky->setCameraFlags(RenderGroup::CAMERA_ROTATION_ONLY);
    // With the depth test off, later draws cover earlier ones, so the order of insertion is the
    // layering.
    sky->setKeepsInsertionOrder(true);

    group(RENDER_GROUP_OPAQUE_OBJECTS, "OpaqueObjects")->setRenderState(stateWith(true, true));

    RenderableGroup* transparent = group(RENDER_GROUP_TRANSPARENT_OBJECTS, "TransparentObjects");
    transparent->setRenderState(stateWith(true, true));
    // Blending needs what lies behind to be drawn first.
    transparent->setSortMode(RenderableGroup::SORT_FARTHEST_FIRST);

    group(RENDER_GROUP_POST_POST_PROCESS_OPAQUE_OBJECTS, "PostPostProcessOpaqueObjects");
    group(RENDER_GROUP_POST_POST_PROCESS_TRANSPARENT_OBJECTS, "PostPostProcessTransparentObjects");

    for (auto [id, name] : {std::pair<int, const char*>{RENDER_GROUP_OVERLAY_3D, "Overlay3D"},
                            std::pair<int, const char*>{RENDER_GROUP_OVERLAY_3D_ORTHO, "Overlay3DOrtho"}}) {
        RenderableGroup* g = group(id, name);
        g->setRenderState(stateWith(true, true));
        // Drops the depth left by earlier drawing, so scene geometry can't hide the overlays.
        g->setClearMask(kClearDepthBuffer);
    }

    RenderableGroup* gui2D = group(RENDER_GROUP_GUI_2D, "GUI2D");
    gui2D->setClearMask(kClearDepthBuffer);
    // Keeps the group's own orthographic frustum, set on the next line, in place of the camera's
    // projection.
    gui2D->setCameraFlags(RenderGroup::CAMERA_KEEP_PROJECTION);
    makeOrthographic(gui2D->getFrustum());
    gui2D->setUseSceneLighting(false);

    RenderableGroup* gui3DOrtho = group(RENDER_GROUP_GUI_3D_ORTHO, "GUI3DOrtho");
    gui3DOrtho->setCameraFlags(RenderGroup::CAMERA_KEEP_PROJECTION);
    makeOrthographic(gui3DOrtho->getFrustum());

    RenderableGroup* gui3D = group(RENDER_GROUP_GUI_3D, "GUI3D");
    gui3D->setRenderState(stateWith(true, true));
    gui3D->setClearMask(kClearDepthBuffer);
    gui3D->setUseSceneLighting(false);
}

Viewport::~Viewport()
{
    for (PostEffect* e : postEffects)
        e->viewport = nullptr;
    if (renderTarget)
        renderTarget->removeViewport(this);
    // Without this a listener that outlives the viewport would call forgetListener on freed memory
    // from its destructor.
    for (ViewportListener* l : listeners) {
        auto& v = l->registeredWith;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    delete renderQueue;
}

void Viewport::setCamera(Camera* camera)
{
    if (camera == getCamera())
        return;
    renderQueue->setCamera(camera);
    onCameraChanged(camera);
    // A callback may add or remove listeners, so the loop runs over a copy and skips those no
    // longer registered, which may be deleted. Ones added meanwhile hear of the next change. The
    // position and size loops do the same.
    const std::vector<ViewportListener*> copy = listeners;
    for (ViewportListener* l : copy)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end())
            l->onViewportCameraChanged(camera);
}

void Viewport::onCameraChanged(Camera* camera)
{
    if (!camera)
        return;
    camera->setAspectRatio(aspectOf(width, height));
}

void Viewport::setPosition(int px, int py)
{
    if (px == x && py == y)
        return;
    x = px;
    y = py;
    const std::vector<ViewportListener*> copy = listeners;
    for (ViewportListener* l : copy)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end())
            l->onViewportPositionChanged(x, y);
}

void Viewport::setSize(int w, int h)
{
    if (w == width && h == height)
        return;
    // Stored before the callbacks, so a listener that sets the same size again returns at once
    // instead of recursing.
    width = w;
    height = h;
    // Listeners may touch GL; without a context there is no state to protect.
    const bool push = engineReady();
    // The flag is read once, so push and pop stay paired even if a callback changes the engine's
    // readiness.
    if (push)
        RenderDriver::pushState();
    onSizeChanged(w, h);
    const std::vector<ViewportListener*> copy = listeners;
    for (ViewportListener* l : copy)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end())
            l->onViewportSizeChanged(w, h);
    if (push)
        RenderDriver::popState();
}

void Viewport::onSizeChanged(int w, int h)
{
    Camera* camera = getCamera();
    if (!camera)
        return;
    camera->setAspectRatio(aspectOf(w, h));
}

// Leaves the camera's aspect ratio and the listeners untouched. A later setSize with the same
// numbers returns early and won't update them either.
void Viewport::setSizeSilently(int w, int h)
{
    width = w;
    height = h;
}

void Viewport::resizeUnlessAuto(int w, int h)
{
    if (!autoResize)
        setSize(w, h);
}

void Viewport::setAutoResize(bool flag)
{
    if (flag == autoResize)
        return;
    autoResize = flag;
    // Switching on adopts the last recorded target size at once; switching off keeps the present
    // size.
    if (autoResize && renderTarget)
        setSize(targetWidth, targetHeight);
}

// Only records the target and its size; the viewport itself is not resized here.
void Viewport::setRenderTarget(RenderTarget* target, int w, int h)
{
    renderTarget = target;
    targetWidth = w;
    targetHeight = h;
}

void Viewport::setClearColor(const float rgba[4])
{
    std::copy(rgba, rgba + 4, clearColor);
    // The queue gets the colour as well, since applyViewport sets only the driver's from the
    // member.
    renderQueue->setClearColor(rgba);
}

void Viewport::addPostEffect(PostEffect* effect)
{
    if (!effect)
        return;
    postEffects.push_back(effect);
    effect->viewport = this;
    // Given the current size by hand, as listeners are told only of later changes. Effects stay in
    // the order they were added.
    effect->updateResolution(width, height);
    addListener(effect);
}

void Viewport::removePostEffect(PostEffect* effect)
{
    auto it = std::find(postEffects.begin(), postEffects.end(), effect);
    if (it == postEffects.end())
        return;
    effect->viewport = nullptr;
    removeListener(effect);
    postEffects.erase(it);
}

// Duplicates are not filtered: a listener added twice is called twice and needs two removals, as
// removeListener takes one entry from each side.
void Viewport::addListener(ViewportListener* listener)
{
    if (!listener)
        return;
    listeners.push_back(listener);
    listener->registeredWith.push_back(this);
}

void Viewport::removeListener(ViewportListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;
    listeners.erase(it);
    auto& v = listener->registeredWith;
    auto back = std::find(v.begin(), v.end(), this);
    if (back != v.end())
        v.erase(back);
}

// Unlike removeListener, drops every entry at once, because the listener is being destroyed.
void Viewport::forgetListener(ViewportListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    // A deleted effect must not stay in the chain.
    postEffects.erase(std::remove_if(postEffects.begin(), postEffects.end(),
                                     [listener](PostEffect* e) { return static_cast<ViewportListener*>(e) == listener; }),
                      postEffects.end());
    auto& v = listener->registeredWith;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

bool Viewport::isReady() const
{
    Camera* camera = getCamera();
    if (!camera)
        return false;
    Scene* scene = camera->getSceneFromNode();
    return scene && !scene->isSuspended() && width != 0 && height != 0;
}

void Viewport::prepare()
{
    Camera* camera = getCamera();
    if (!camera)
        return;
    // Doesn't check for a suspended scene or a zero size; isReady does, so ask it first.
    if (Scene* scene = camera->getSceneFromNode())
        scene->fillRenderQueue(renderQueue, RENDER_PASS_DRAW, camera->renderMask);
}

void Viewport::applyViewport(float offsetX, float offsetY, float scaleX, float scaleY)
{
    RenderDriver::setClearColor(clearColor);
    // The offset moves the origin but not the size, and the casts cut off fractions. With x 100,
    // width 801, scale 0.5 and offset 10, the area starts at 60 and is 400 wide.
    RenderDriver::setViewport(static_cast<int>(x * scaleX + offsetX), static_cast<int>(y * scaleY + offsetY),
                              static_cast<int>(width * scaleX), static_cast<int>(height * scaleY));
}

} // namespace engine3D
