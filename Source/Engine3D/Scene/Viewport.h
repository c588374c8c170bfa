/*
 * Declares the ids of the render groups, the interface that hears of viewport changes, and the
 * viewport that joins a rectangle, a camera and a queue of groups. Viewports and listeners point
 * at each other in both directions, so the two lists have to change together. The camera is not
 * kept here: it is read from the render queue, as are the groups that callers look up or walk
 * through.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/Scene/RenderGroup.h"

namespace engine3D {

class Camera;
class PostEffect;
class RenderTarget;
class Viewport;

// These values are the ids that findGroup() takes. There is no 7 among them, so code that counts
// from 0 to 10 must expect a gap.
enum ERenderGroup {
    RENDER_GROUP_SKY = 0,
    RENDER_GROUP_OPAQUE_OBJECTS = 1,
    RENDER_GROUP_TRANSPARENT_OBJECTS = 2,
    RENDER_GROUP_POST_POST_PROCESS_OPAQUE_OBJECTS = 3,
    RENDER_GROUP_POST_POST_PROCESS_TRANSPARENT_OBJECTS = 4,
    RENDER_GROUP_OVERLAY_3D = 5,
    RENDER_GROUP_OVERLAY_3D_ORTHO = 6,
    RENDER_GROUP_GUI_3D = 8,
    RENDER_GROUP_GUI_3D_ORTHO = 9,
    RENDER_GROUP_GUI_2D = 10
};

// Hears of a viewport's position, size and camera. A listener that is deleted while still
// registered leaves its viewports first.
class ViewportListener {
public:
    ViewportListener() = default;
    ViewportListener(const ViewportListener&) = delete;
    ViewportListener& operator=(const ViewportListener&) = delete;
    virtual ~ViewportListener();
    virtual void onViewportPositionChanged(int, int) {}
    virtual void onViewportSizeChanged(int, int) {}
    virtual void onViewportCameraChanged(Camera*) {}

private:
    friend class Viewport;
    // The other half of Viewport::listeners. A viewport missing from here could not be told when
    // the listener goes and would keep a dangling pointer.
    std::vector<Viewport*> registeredWith;
};

// A rectangle of a render target seen through one camera, with the queue of named groups
// that stage each of its frames.
class Viewport {
public:
    using GroupIterator = RenderQueue::GroupMap::const_iterator;

    Viewport();
    virtual ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    virtual bool isReady() const;
    virtual void onCameraChanged(Camera* camera);
    virtual void onSizeChanged(int width, int height);

    Camera* getCamera() const { return renderQueue->getCamera(); }
    void setCamera(Camera* camera);

    void setPosition(int x, int y);
    void setSize(int width, int height);
    void setSizeSilently(int width, int height);
    void resizeUnlessAuto(int width, int height);
    void setAutoResize(bool flag);
    bool isAutoResize() const { return autoResize; }
    // The [4] is not checked by the language: the parameter is a plain pointer, so the caller has
    // to supply four floats.
    void setClearColor(const float rgba[4]);
    const float* getClearColor() const { return clearColor; }

    // The effect hears of this viewport's changes while it is attached.
    void addPostEffect(PostEffect* effect);
    void removePostEffect(PostEffect* effect);

    void addListener(ViewportListener* listener);
    void removeListener(ViewportListener* listener);

    void prepare();
    void clearQueue() { renderQueue->clearGroups(); }
    // Gives groupsEnd() when no group has the id, so compare before dereferencing.
    GroupIterator findGroup(int id) const { return renderQueue->getGroups().find(id); }
    GroupIterator groupsBegin() const { return renderQueue->getGroups().begin(); }
    GroupIterator groupsEnd() const { return renderQueue->getGroups().end(); }
    void applyViewport(float offsetX, float offsetY, float scaleX, float scaleY);

    RenderableQueue* getRenderQueue() const { return renderQueue; }
    // The render target adds the viewport; it tells it its size for auto-resize.
    void setRenderTarget(RenderTarget* target, int targetWidth, int targetHeight);
    RenderTarget* getRenderTarget() const { return renderTarget; }
    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // This is the live list, not a copy: adding or removing a listener during a walk over it can
    // invalidate the iterators.
    const std::vector<ViewportListener*>& getListeners() const { return listeners; }
    const std::vector<PostEffect*>& getPostEffects() const { return postEffects; }

private:
    friend class ViewportListener;
    void forgetListener(ViewportListener* listener);

    std::vector<ViewportListener*> listeners;
    std::vector<PostEffect*> postEffects;
    // Must not be null: getCamera(), clearQueue() and the group lookups dereference it unchecked.
    RenderableQueue* renderQueue;
    RenderTarget* renderTarget = nullptr;
    int x = 0, y = 0;
    int width = 0, height = 0;
    float clearColor[4] = {0, 0, 0, 1};
    bool autoResize = false;
    int targetWidth = 0, targetHeight = 0;
};

} // namespace engine3D
