#pragma once

#include <any>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "Engine3D/Scene/Viewport.h"

namespace engine3D {

class GeometryBuffer;
class SceneNode;

// What the layer needs of the pick layer of its viewport: the viewport whose pixels the
// entry points speak of, and the factor from those pixels to pick pixels.
class GUIPickSource {
public:
    virtual ~GUIPickSource() = default;
    virtual Viewport* getPickViewport() const = 0;
    virtual float getPickPixelScale() const = 0;
};

// The door through which user input enters the in-view interface: it builds GUI events from
// device pixels, hands pointer, wheel, gesture and drag events to the root's first child (or to
// the component that captured the pointer), key events to the key focus, queues touches until
// the next update, and sizes the component tree to the viewport in front of the camera.
class GUILayer : public ViewportListener {
public:
    static constexpr float kFieldOfView = 1.847995638847351f;

    explicit GUILayer(GUIPickSource* pickSource = nullptr);
    ~GUILayer() override;

    void setPickLayer(GUIPickSource* pickSource);
    GUIPickSource* getPickLayer() const { return m_pickLayer; }
    void setViewport(Viewport* viewport);
    Viewport* getViewport() const { return m_viewport; }
    // Hangs the layer's node (and so the whole tree) from the camera's node.
    void attachToNode(SceneNode* parent);
    SceneNode* getNode() const { return m_node.get(); }
    GUIComponent* getRoot() const { return m_root; }

    void onViewportPositionChanged(int, int) override {}
    void onViewportSizeChanged(int width, int height) override;
    void onViewportCameraChanged(Camera*) override {}

    void setKeyFocus(GUIComponent* component);
    GUIComponent* getKeyFocus() const { return m_keyFocus; }
    GUIComponent* getMouseTarget() const { return m_mouseTarget; }
    GUIComponent* getDragTarget() const { return m_dragTarget; }
    GUIComponent* touchCapture(std::int32_t id) const;
    GUIComponent* keyOwner(std::int32_t key) const;
    std::size_t queuedTouchCount() const { return m_touchQueue.size(); }

    // Updates the component tree, then delivers the queued touches.
    void update(float seconds);

    // Entry points of the front end: device pixels from the view's top-left corner.
    void mousePress(std::int32_t button, std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y);
    void mouseMove(std::int32_t button, std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y);
    void mouseRelease(std::int32_t button, std::int32_t buttons, std::int32_t modifiers, std::int32_t x,
                      std::int32_t y);
    void touchPress(std::int32_t id, std::int32_t x, std::int32_t y);
    void touchMove(std::int32_t id, std::int32_t x, std::int32_t y);
    void touchRelease(std::int32_t id, std::int32_t x, std::int32_t y);
    void wheel(std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t orientation,
               std::int32_t delta);
    void rotateGesture(std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y,
                       std::int32_t orientation, std::int32_t angle);
    void rotateGestureEnd(std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y,
                          std::int32_t orientation, std::int32_t angle);
    bool keyPress(std::int32_t key, std::int32_t nativeKey, std::int32_t modifiers);
    bool keyRelease(std::int32_t key, std::int32_t nativeKey, std::int32_t modifiers);
    void releaseAllKeys();
    void dragEnter(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y);
    void dragMove(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y);
    void dragExit(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y);
    void drop(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y);

    // Coordinate helpers over the viewport's size (0 x 0 without a viewport).
    std::int32_t getViewportWidth() const;
    std::int32_t getViewportHeight() const;
    GUIPoint pixelToNormalized(float px, float py) const;
    GUIPoint normalizedToGUI(float x, float y) const;
    GUIPoint guiToNormalized(float x, float y) const;
    GUIPixel normalizedToPixel(float x, float y) const;
    GUIPoint pixelSizeToNormalized(float sx, float sy) const;
    GUIPixel normalizedSizeToPixel(float x, float y) const;
    // The six positions of a fresh event at a device pixel.
    GUIPositions positionsAt(std::int32_t x, std::int32_t y) const;
    // The event's positions made relative to `target`.
    GUIPositions relocatedFor(const GUILocatedEvent& e, const GUIComponent* target) const;

    // The component (in this layer or leaving it) holds no role any more: focus, mouse, drag,
    // key owner or touch capture. Focus falls back to the root.
    void forgetComponent(GUIComponent* component);

private:
    GUIComponent* firstChild() const;
    void dispatchTo(GUIComponent* target, const GUILocatedEvent& e);
    void processTouch(GUITouchEvent& e);
    void queueTouch(GUITouchEvent* e);
    void fillTouches(GUITouchEvent& e) const;

    std::map<std::int32_t, GUIComponent*> m_touchCaptures;
    std::map<std::int32_t, std::unique_ptr<GUITouchState>> m_touchStates;
    Viewport* m_viewport = nullptr;
    GUIComponent* m_root = nullptr;
    std::unique_ptr<SceneNode> m_node;
    SceneNode* m_parentNode = nullptr;
    GUIPickSource* m_pickLayer = nullptr;
    GUIComponent* m_mouseTarget = nullptr;
    GUIComponent* m_dragTarget = nullptr;
    GUIComponent* m_keyFocus = nullptr;
    std::map<std::int32_t, GUIComponent*> m_pressedKeys;
    std::vector<std::unique_ptr<GUITouchEvent>> m_touchQueue;
    // The component a dispatch is running on; nulled when it leaves the layer meanwhile.
    GUIComponent* m_watched = nullptr;
};

// The process-wide list of live GUI layers and the unit quad their components share.
class GUILayerRegistry {
public:
    static GUILayerRegistry& instance();

    void add(GUILayer* layer);
    void remove(GUILayer* layer);
    const std::vector<GUILayer*>& layers() const { return m_layers; }
    void updateAll(float seconds);

    // Built on the first request made while GL is up, then kept for the process; null before.
    GeometryBuffer* getQuad();
    // Quads built by this process (1 once any exists).
    int quadBuildCount() const { return m_quadBuilds; }

private:
    GUILayerRegistry() = default;

    std::vector<GUILayer*> m_layers;
    GeometryBuffer* m_quad = nullptr;
    int m_quadBuilds = 0;
};

} // namespace engine3D
