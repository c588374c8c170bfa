/*
 * Converts device pixels into GUI events and delivers them to the component tree, which it keeps
 * sized to the viewport. Each pointer event passes through positionsAt, which computes its global
 * positions, and relocatedFor, which adds those relative to the receiver. Mouse, wheel, gesture
 * and drag events are delivered within the call, while touches wait in m_touchQueue until update
 * has run over the tree. The role members (mouse target, drag target, key focus, key owners, touch
 * captures) are raw pointers into the tree, so forgetComponent must be called for a component
 * before it goes. The registry below updates the live layers and holds the quad they share.
 */
#include "Engine3D/GUI/GUILayer.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace engine3D {

// The focus is assigned directly rather than through setKeyFocus, so the root gets no onKeyFocusIn
// here.
GUILayer::GUILayer(GUIPickSource* pickSource) : m_node(new SceneNode())
{
    m_root = new GUIComponent();
    m_root->setName("ROOT");
    m_root->setKeyFocusable(true);
    m_keyFocus = m_root;
    m_root->getFrameNode()->setParent(m_node.get());
    m_root->attach(this);
    m_root->refreshDrawIn3D();
    GUILayerRegistry::instance().add(this);
    // This comes last because a source with a viewport sizes the tree at once, which needs both
    // m_node and m_root.
    setPickLayer(pickSource);
}

GUILayer::~GUILayer()
{
    m_touchQueue.clear();
    // Stops listening first, so no resize can reach a layer whose root is already gone.
    setViewport(nullptr);
    GUILayerRegistry::instance().remove(this);
    // No role survives the tree: nothing is told while it goes.
    m_touchCaptures.clear();
    m_touchStates.clear();
    m_pressedKeys.clear();
    m_mouseTarget = m_dragTarget = m_keyFocus = m_watched = nullptr;
    // With m_root null during the delete, firstChild gives null and forgetComponent cannot pass
    // the focus back to a dying root.
    GUIComponent* root = m_root;
    m_root = nullptr;
    // The frame node is unhooked before m_node is destroyed, because the root and its frame node
    // outlive m_node by one statement.
    root->getFrameNode()->setParent(nullptr);
    m_node.reset();
    delete root;
}

void GUILayer::setPickLayer(GUIPickSource* pickSource)
{
    if (pickSource == m_pickLayer)
        return;
    // The viewport that came with the old source is dropped even when the new source is null. A
    // viewport set by setViewport while there was no source stays until another replaces it.
    if (m_pickLayer && m_viewport) {
        m_viewport->removeListener(this);
        m_viewport = nullptr;
    }
    m_pickLayer = pickSource;
    if (pickSource)
        setViewport(pickSource->getPickViewport());
}

void GUILayer::setViewport(Viewport* viewport)
{
    if (viewport == m_viewport)
        return;
    if (m_viewport)
        m_viewport->removeListener(this);
    m_viewport = viewport;
    if (viewport) {
        viewport->addListener(this);
        // The listener hears only of later changes, so the present size is applied by hand.
        onViewportSizeChanged(viewport->getWidth(), viewport->getHeight());
    }
}

void GUILayer::attachToNode(SceneNode* parent)
{
    m_parentNode = parent;
    m_node->setParent(parent);
}

// Makes the shorter side of the view span 2 GUI units and the longer one proportionally more. The
// node is pushed back until the root's width exactly fills the horizontal angle kFieldOfView: half
// that width equals aspect, and the distance is aspect / tan(angle / 2). At 1600 x 900 the root is
// 3.56 x 2 and aspect is 1.78; at 900 x 1600 the root is 2 x 3.56 and aspect is 1.
void GUILayer::onViewportSizeChanged(int width, int height)
{
    // An empty viewport would divide by zero below, so the tree keeps its last size.
    if (width <= 0 || height <= 0)
        return;
    const float w = float(width), h = float(height);
    const float aspect = w > h ? w / h : 1.0f;
    m_node->setPosition({0.0f, 0.0f, -aspect / std::tan(kFieldOfView / 2.0f)});
    m_root->setSize(w > h ? math::Vector2<float>(2.0f * w / h, 2.0f) : math::Vector2<float>(2.0f, 2.0f * h / w));
    m_root->applyPendingTree();
}

// Coordinates --------------------------------------------------------------------------------

std::int32_t GUILayer::getViewportWidth() const { return m_viewport ? m_viewport->getWidth() : 0; }

std::int32_t GUILayer::getViewportHeight() const { return m_viewport ? m_viewport->getHeight() : 0; }

// Maps pixels, with y down from the top, to -1..1 with y up. In an 800 x 600 viewport, pixel (200,
// 150) gives x = 400 / 800 - 1 = -0.5 and y = 900 / 600 - 1 = 0.5. Without a size the result is
// the centre.
GUIPoint GUILayer::pixelToNormalized(float px, float py) const
{
    const float w = float(getViewportWidth()), h = float(getViewportHeight());
    if (w == 0.0f || h == 0.0f)
        return {0.0f, 0.0f};
    return {2.0f * px / w - 1.0f, 2.0f * (h - py) / h - 1.0f};
}

// Stretches the longer axis by the same ratio onViewportSizeChanged gives the root, so the result
// is in root units: at 1600 x 900, (0.5, 0.5) becomes (0.89, 0.5). A change to one of the two must
// be made in the other.
GUIPoint GUILayer::normalizedToGUI(float x, float y) const
{
    const float w = float(getViewportWidth()), h = float(getViewportHeight());
    if (w == 0.0f || h == 0.0f)
        return {x, y};
    return w > h ? GUIPoint(x * w / h, y) : GUIPoint(x, y * h / w);
}

// The inverse of normalizedToGUI: it shrinks the longer axis back to -1..1.
GUIPoint GUILayer::guiToNormalized(float x, float y) const
{
    const float w = float(getViewportWidth()), h = float(getViewportHeight());
    if (w == 0.0f || h == 0.0f)
        return {x, y};
    return w > h ? GUIPoint(x * h / w, y) : GUIPoint(x, y * w / h);
}

// Undoes pixelToNormalized, including the y flip: (-0.5, 0.5) at 800 x 600 gives (200, 150) again.
// The casts cut off the fraction, and x = 1 gives 800, one past the last column.
GUIPixel GUILayer::normalizedToPixel(float x, float y) const
{
    const float w = float(getViewportWidth()), h = float(getViewportHeight());
    if (w == 0.0f || h == 0.0f)
        return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    return {static_cast<std::int32_t>(w * (x + 1.0f) / 2.0f), static_cast<std::int32_t>(h - h * (1.0f + y) / 2.0f)};
}

GUIPoint GUILayer::pixelSizeToNormalized(float sx, float sy) const
{
    const float w = float(getViewportWidth()), h = float(getViewportHeight());
    if (w == 0.0f || h == 0.0f)
        return {0.0f, 0.0f};
    return {2.0f * sx / w, 2.0f * sy / h};
}

GUIPixel GUILayer::normalizedSizeToPixel(float x, float y) const
{
    const float w = float(getViewportWidth()), h = float(getViewportHeight());
    if (w == 0.0f || h == 0.0f)
        return {0, 0};
    return {static_cast<std::int32_t>(w * x / 2.0f), static_cast<std::int32_t>(h * y / 2.0f)};
}

// Both conversions use the viewport's size at the time of this call. Without a viewport the pixel
// is kept and the other positions are (0, 0).
GUIPositions GUILayer::positionsAt(std::int32_t x, std::int32_t y) const
{
    const GUIPoint normalized = pixelToNormalized(float(x), float(y));
    return GUIPositions::unrelocated({x, y}, normalized, normalizedToGUI(normalized.x, normalized.y));
}

// Replaces only the three local positions; the global ones stay as the event had them. For a
// rectangle at (100, 50) of 200 x 100, pixel (150, 75) becomes local pixel (50, 25) and local
// normalized (-0.5, -0.5). The local normalized y grows with the pixel's y, without the flip of
// pixelToNormalized.
GUIPositions GUILayer::relocatedFor(const GUILocatedEvent& e, const GUIComponent* target) const
{
    GUIPositions at = e.positions();
    const GUIPixelRect rect = target->laidOutPixelRect();
    at.localPixel = {e.pixel.x - rect.x, e.pixel.y - rect.y};
    // An empty rectangle has no inside to span.
    at.localNormalized = {rect.width != 0 ? 2.0f * float(at.localPixel.x) / float(rect.width) - 1.0f : 0.0f,
                          rect.height != 0 ? 2.0f * float(at.localPixel.y) / float(rect.height) - 1.0f : 0.0f};
    at.localPosition = e.position - target->laidOutScreenPosition();
    return at;
}

// Roles --------------------------------------------------------------------------------------

GUIComponent* GUILayer::firstChild() const
{
    if (!m_root)
        return nullptr;
    const std::vector<GUIComponent*>& children = m_root->getChildren();
    // No hit test is made here: the front child receives the input whatever the position, and the
    // root stands in when it has no children.
    return children.empty() ? m_root : children.front();
}

GUIComponent* GUILayer::touchCapture(std::int32_t id) const
{
    auto it = m_touchCaptures.find(id);
    return it == m_touchCaptures.end() ? nullptr : it->second;
}

GUIComponent* GUILayer::keyOwner(std::int32_t key) const
{
    auto it = m_pressedKeys.find(key);
    return it == m_pressedKeys.end() ? nullptr : it->second;
}

void GUILayer::forgetComponent(GUIComponent* component)
{
    if (!component)
        return;
    // keyPress and dragEnter compare m_watched after their handler returns; clearing it here is
    // how they learn that the component has gone.
    if (m_watched == component)
        m_watched = nullptr;
    if (m_mouseTarget == component)
        m_mouseTarget = nullptr;
    if (m_dragTarget == component)
        m_dragTarget = nullptr;
    // One component may own several keys, so the whole map is walked; erase returns the next valid
    // iterator.
    for (auto it = m_pressedKeys.begin(); it != m_pressedKeys.end();)
        it = it->second == component ? m_pressedKeys.erase(it) : std::next(it);
    // Only the capture goes. The finger's entry in m_touchStates stays until its release, which
    // processTouch handles even without a target.
    for (auto it = m_touchCaptures.begin(); it != m_touchCaptures.end();)
        it = it->second == component ? m_touchCaptures.erase(it) : std::next(it);
    if (m_keyFocus == component) {
        // The root has no fallback but itself, so the focus just ends. For another component
        // setKeyFocus(nullptr) moves it to the root, and the leaving component still gets
        // onKeyFocusOut.
        if (component == m_root || !m_root)
            m_keyFocus = nullptr;
        else
            setKeyFocus(nullptr);
    }
}

// Null means the root. A refused request leaves the focus where it was and tells nobody. Asking
// for the component that already has the focus still sends it an out and an in.
void GUILayer::setKeyFocus(GUIComponent* component)
{
    if (component && !component->isKeyFocusable()) {
        LOG_INFO("WARNING : key focus requested on non-keyfocusable GUIComponent");
        return;
    }
    if (component && component->getLayer() != this) {
        LOG_INFO("WARNING : key focus requested on a GUIComponent outside this layer");
        return;
    }
    // The old holder is told before m_keyFocus changes, and it receives the requested component,
    // which is null when the focus returns to the root.
    if (m_keyFocus)
        m_keyFocus->onKeyFocusOut(component);
    m_keyFocus = component ? component : m_root;
    if (m_keyFocus)
        m_keyFocus->onKeyFocusIn();
}

// Dispatch -----------------------------------------------------------------------------------

void GUILayer::dispatchTo(GUIComponent* target, const GUILocatedEvent& e)
{
    if (!target)
        return;
    const GUIPositions at = relocatedFor(e, target);
    // The handler works on a relocated copy, so what it does to accepted is not seen in the
    // caller's event.
    std::unique_ptr<GUILocatedEvent> copy(
        e.cloneRelocated(at.localPixel, at.pixel, at.localPosition, at.position, at.localNormalized, at.normalized));
    target->dispatchEvent(*copy);
}

void GUILayer::mousePress(std::int32_t button, std::int32_t buttons, std::int32_t modifiers, std::int32_t x,
                          std::int32_t y)
{
    GUIMouseEvent e(MousePress, modifiers, positionsAt(x, y), button, buttons);
    e.accepted = true;
    // Each press chooses the target anew, also while another button is held. Moves, wheel and
    // rotation then go to this component, wherever the pointer is, until the last button is up.
    m_mouseTarget = firstChild();
    dispatchTo(m_mouseTarget, e);
}

void GUILayer::mouseMove(std::int32_t button, std::int32_t buttons, std::int32_t modifiers, std::int32_t x,
                         std::int32_t y)
{
    GUIMouseEvent e(MouseMove, modifiers, positionsAt(x, y), button, buttons);
    e.accepted = true;
    dispatchTo(m_mouseTarget ? m_mouseTarget : firstChild(), e);
}

void GUILayer::mouseRelease(std::int32_t button, std::int32_t buttons, std::int32_t modifiers, std::int32_t x,
                            std::int32_t y)
{
    // A release with no press before it, or whose target was forgotten meanwhile, is dropped.
    if (!m_mouseTarget)
        return;
    GUIMouseEvent e(MouseRelease, modifiers, positionsAt(x, y), button, buttons);
    e.accepted = true;
    dispatchTo(m_mouseTarget, e);
    // The target is kept while other buttons are still down, so their releases reach the same
    // component.
    if (buttons == 0)
        m_mouseTarget = nullptr;
}

void GUILayer::wheel(std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y,
                     std::int32_t orientation, std::int32_t delta)
{
    GUIWheelEvent e(modifiers, positionsAt(x, y), buttons, orientation, delta);
    e.accepted = true;
    dispatchTo(m_mouseTarget ? m_mouseTarget : firstChild(), e);
}

void GUILayer::rotateGesture(std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y,
                             std::int32_t orientation, std::int32_t angle)
{
    GUIGestureRotateEvent e(RotateGesture, modifiers, positionsAt(x, y), buttons, orientation, angle);
    e.accepted = true;
    dispatchTo(m_mouseTarget ? m_mouseTarget : firstChild(), e);
}

void GUILayer::rotateGestureEnd(std::int32_t buttons, std::int32_t modifiers, std::int32_t x, std::int32_t y,
                                std::int32_t orientation, std::int32_t angle)
{
    GUIGestureRotateEvent e(RotateGestureEnd, modifiers, positionsAt(x, y), buttons, orientation, angle);
    e.accepted = true;
    dispatchTo(m_mouseTarget ? m_mouseTarget : firstChild(), e);
}

// Binds the key to the component focused at the press, so that keyRelease reaches it even if the
// focus has moved since. The event is dispatched without a copy, which lets the handler's accepted
// be returned.
bool GUILayer::keyPress(std::int32_t key, std::int32_t nativeKey, std::int32_t modifiers)
{
    GUIKeyEvent e(KeyPress, modifiers, key, nativeKey);
    GUIComponent* target = m_keyFocus;
    if (!target)
        return false;
    m_watched = target;
    target->dispatchEvent(e);
    // A component that left the layer in its handler owns no key.
    if (m_watched == target)
        m_pressedKeys[key] = target;
    m_watched = nullptr;
    return e.accepted;
}

bool GUILayer::keyRelease(std::int32_t key, std::int32_t nativeKey, std::int32_t modifiers)
{
    auto it = m_pressedKeys.find(key);
    if (it == m_pressedKeys.end())
        return false;
    GUIComponent* owner = it->second;
    // The entry is removed before the handler runs, so a nested release of the same key finds no
    // owner and returns false.
    m_pressedKeys.erase(it);
    GUIKeyEvent e(KeyRelease, modifiers, key, nativeKey);
    owner->dispatchEvent(e);
    return e.accepted;
}

void GUILayer::releaseAllKeys()
{
    // keyRelease erases from m_pressedKeys, so the keys are copied first. A key whose owner is
    // forgotten by an earlier handler is then not found and passed over.
    std::vector<std::int32_t> keys;
    keys.reserve(m_pressedKeys.size());
    for (const auto& entry : m_pressedKeys)
        keys.push_back(entry.first);
    for (std::int32_t key : keys)
        keyRelease(key, kSyntheticNativeKey, 0);
}

// Offers the drag to the first child and then to each parent in turn; the first whose copy ends up
// accepted becomes the drag target. If even the root declines, there is none.
void GUILayer::dragEnter(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y)
{
    GUIDragAndDropEvent e(DragEnter, positionsAt(x, y), dataType, payload);
    e.accepted = true;
    GUIComponent* candidate = firstChild();
    m_dragTarget = nullptr;
    while (candidate) {
        m_watched = candidate;
        const GUIPositions at = relocatedFor(e, candidate);
        std::unique_ptr<GUILocatedEvent> copy(e.cloneRelocated(at.localPixel, at.pixel, at.localPosition,
                                                               at.position, at.localNormalized, at.normalized));
        candidate->dispatchEvent(*copy);
        if (m_watched != candidate)
            break; // it left the layer in its handler: nobody to offer the drag to
        if (copy->accepted) {
            m_dragTarget = candidate;
            break;
        }
        candidate = candidate->getParent();
    }
    m_watched = nullptr;
}

void GUILayer::dragMove(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y)
{
    const GUIPositions at = positionsAt(x, y);
    GUIComponent* target = firstChild();
    // When the first child is not the current target, the old target gets a DragExit and the first
    // child a DragEnter before the move itself is sent.
    if (m_dragTarget != target) {
        if (m_dragTarget) {
            GUIDragAndDropEvent exit(DragExit, at, dataType, payload);
            exit.accepted = true;
            m_dragTarget->dispatchEvent(exit);
            // The handler may have changed the tree.
            target = firstChild();
        }
        m_dragTarget = target;
        GUIDragAndDropEvent enter(DragEnter, at, dataType, payload);
        enter.accepted = true;
        if (m_dragTarget)
            m_dragTarget->dispatchEvent(enter);
    }
    GUIDragAndDropEvent e(DragMove, at, dataType, payload);
    e.accepted = true;
    dispatchTo(m_dragTarget, e);
}

void GUILayer::dragExit(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y)
{
    if (!m_dragTarget)
        return;
    GUIDragAndDropEvent e(DragExit, positionsAt(x, y), dataType, payload);
    e.accepted = true;
    GUIComponent* target = m_dragTarget;
    // Cleared before the dispatch, so the handler already sees a layer without a drag target.
    m_dragTarget = nullptr;
    dispatchTo(target, e);
}

void GUILayer::drop(const std::string& dataType, const std::any& payload, std::int32_t x, std::int32_t y)
{
    if (!m_dragTarget)
        return;
    GUIDragAndDropEvent e(Drop, positionsAt(x, y), dataType, payload);
    e.accepted = true;
    dispatchTo(m_dragTarget, e);
}

// Touches ------------------------------------------------------------------------------------

void GUILayer::queueTouch(GUITouchEvent* e)
{
    // Takes ownership of the event at once, so it is freed whether it is delivered or replaced in
    // the queue.
    std::unique_ptr<GUITouchEvent> event(e);
    event->accepted = true;
    // A newer move or release replaces the waiting move of the same finger, so at most one move
    // per id is queued. Press, move to 10, move to 20 and release at 20 leave just the press and
    // the release, which carries the last position.
    if (event->type == TouchMove || event->type == TouchRelease) {
        auto waiting = std::find_if(m_touchQueue.begin(), m_touchQueue.end(), [&](const auto& q) {
            return q->type == TouchMove && q->touchId == event->touchId;
        });
        if (waiting != m_touchQueue.end())
            m_touchQueue.erase(waiting);
    }
    // The replacing event goes to the back, which keeps it behind its own press but may place it
    // after other fingers' events.
    m_touchQueue.push_back(std::move(event));
}

// The positions are computed on arrival, so a resize before the next update does not change them.
void GUILayer::touchPress(std::int32_t id, std::int32_t x, std::int32_t y)
{
    queueTouch(new GUITouchEvent(TouchPress, positionsAt(x, y), id));
}

void GUILayer::touchMove(std::int32_t id, std::int32_t x, std::int32_t y)
{
    queueTouch(new GUITouchEvent(TouchMove, positionsAt(x, y), id));
}

void GUILayer::touchRelease(std::int32_t id, std::int32_t x, std::int32_t y)
{
    queueTouch(new GUITouchEvent(TouchRelease, positionsAt(x, y), id));
}

// Lists the fingers that are down, the event's own included. The pointers belong to m_touchStates
// and stop being valid once a release erases the entry, so a handler must not keep them.
void GUILayer::fillTouches(GUITouchEvent& e) const
{
    e.touches.clear();
    for (const auto& state : m_touchStates)
        e.touches[state.first] = state.second.get();
}

void GUILayer::processTouch(GUITouchEvent& e)
{
    const std::int32_t id = e.touchId;
    // A press goes to the first child and captures the finger; its later events follow the
    // capture, even if the first child has changed.
    GUIComponent* target = e.type == TouchPress ? firstChild() : touchCapture(id);
    std::unique_ptr<GUITouchEvent> copy;
    if (target) {
        const GUIPositions at = relocatedFor(e, target);
        copy.reset(e.cloneRelocated(at.localPixel, at.pixel, at.localPosition, at.position, at.localNormalized,
                                    at.normalized));
    }
    switch (e.type) {
    case TouchPress: {
        if (!copy)
            return;
        std::unique_ptr<GUITouchState>& state = m_touchStates[id];
        if (!state) {
            state.reset(new GUITouchState());
            state->id = id;
            state->at = copy->positions();
        }
        copy->accepted = true;
        fillTouches(*copy);
        // Captured before the handler runs, so that if the handler has its component forgotten,
        // the capture is removed and not set again afterwards.
        m_touchCaptures[id] = target;
        target->onTouchPress(*copy);
        break;
    }
    case TouchMove:
        if (!copy)
            return;
        // Stored before the handler is called, so the touches it reads already hold the new
        // position, relative to the capturing component.
        if (auto state = m_touchStates.find(id); state != m_touchStates.end())
            state->second->at = copy->positions();
        fillTouches(*copy);
        target->onTouchMove(*copy);
        break;
    case TouchRelease:
        if (copy) {
            fillTouches(*copy);
            target->onTouchRelease(*copy);
        }
        // Erased after the handler, which therefore still finds the lifted finger among the
        // touches, and erased without a target too, so that no finger stays down.
        m_touchStates.erase(id);
        m_touchCaptures.erase(id);
        break;
    default:
        break;
    }
}

void GUILayer::update(float seconds)
{
    // The tree runs first, so touches are placed against rectangles as this update left them.
    if (m_root)
        m_root->updateTree(seconds);
    // Touches queued by the handlers below wait for the next update.
    std::vector<std::unique_ptr<GUITouchEvent>> queue;
    queue.swap(m_touchQueue);
    for (std::unique_ptr<GUITouchEvent>& e : queue)
        processTouch(*e);
}

// Registry -----------------------------------------------------------------------------------

GUILayerRegistry& GUILayerRegistry::instance()
{
    // Allocated and never freed, so layers destroyed during program exit can still remove
    // themselves.
    static GUILayerRegistry* registry = new GUILayerRegistry();
    return *registry;
}

void GUILayerRegistry::add(GUILayer* layer)
{
    if (layer && std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end())
        m_layers.push_back(layer);
}

void GUILayerRegistry::remove(GUILayer* layer)
{
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), layer), m_layers.end());
}

void GUILayerRegistry::updateAll(float seconds)
{
    // An update may create or destroy layers. Looping over a copy keeps the iteration valid, the
    // search skips a layer that has been removed, and one added meanwhile waits for the next call.
    const std::vector<GUILayer*> copy = m_layers;
    for (GUILayer* layer : copy)
        if (std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end())
            layer->update(seconds);
}

GeometryBuffer* GUILayerRegistry::getQuad()
{
    if (m_quad)
        return m_quad;
    const RenderEngine* engine = RenderEngine::instance();
    if (!engine || !engine->initialized())
        return nullptr;
    // Position and first texture coordinate, 20 bytes a vertex.
    const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
    // Two triangles sharing the diagonal from vertex 0 to vertex 2, both counterclockwise.
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    auto* quad = new GeometryBuffer(VertexFormat::get(VAM_POSITION3D | VAM_TEXCOORD0), 4u, 0x88E4u);
    // After a failed upload m_quad stays null, so the next request tries again.
    if (!quad->setData(4, vertices, 6, indices)) {
        delete quad;
        return nullptr;
    }
    m_quad = quad;
    ++m_quadBuilds;
    return m_quad;
}

} // namespace engine3D
