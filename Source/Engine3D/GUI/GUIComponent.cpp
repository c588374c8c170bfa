/*
 * Places GUI rectangles through scene nodes: a frame node holds the centre, a geometry node below
 * it is scaled to half the size, and four edge nodes mark the extent. Resizing and moving shift
 * the edge nodes; relayout then reads them back in the root's frame, derives centre, size and
 * scale, and goes on to the children. Layout needs a layer, which attach passes down the subtree;
 * a position or pixel size requested earlier is applied at that point. Input takes a separate
 * path, from dispatchEvent to the virtual handlers.
 */
#include "Engine3D/GUI/GUIComponent.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "Engine3D/GUI/GUIComponentGeometry.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

// Anchor points in the parent's half-size frame: -1 and 1 are the parent's edges.
const math::Vector2<float> kAnchorPoints[GUIComponent::kAnchorCount] = {
    {0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Anchor nodes carry their position through the parent's scale but not the scale itself,
// so what hangs from them keeps its own size.
constexpr int kAnchorInheritFlags =
    SceneNode::ALL & ~(SceneNode::SCALE_X | SceneNode::SCALE_Y | SceneNode::SCALE_Z);

// Drops an event whose class does not match its type value, so a handler never reads the wrong
// kind of event.
template <typename Kind, typename Handler>
void deliver(GUIEvent& e, Handler handler)
{
    if (Kind* k = dynamic_cast<Kind*>(&e))
        handler(*k);
}

} // namespace

GUIComponent::GUIComponent() : m_frameNode(new SceneNode()), m_geometryNode(new SceneNode())
{
    m_frameNode->setPosition({0.0f, 0.0f, kFrameDepth});
    m_geometryNode->setParent(m_frameNode.get());
    m_geometry.reset(new GUIComponentGeometry(this));
    m_geometryNode->attachObject(m_geometry.get());
    for (std::unique_ptr<SceneNode>& edge : m_edgeNodes) {
        edge.reset(new SceneNode());
        edge->setParent(m_frameNode.get());
    }
    // Needs the edge nodes made above. All edges start out fixed, so the two sides of each axis
    // take half of the size each.
    setSize({1.0f, 1.0f});
}

GUIComponent::~GUIComponent()
{
    m_pending.reset();
    m_geometryNode->detachObject(m_geometry.get());
    // removeChild also takes the subtree off the layer through attach, so the layer is told
    // directly only when there is no parent.
    if (m_parent)
        m_parent->removeChild(this);
    else if (m_layer)
        m_layer->forgetComponent(this);
    // Each child takes itself out of the list.
    while (!m_children.empty())
        delete m_children.back();
    // Every node leaves its parent node as it goes; nothing of other components hangs here any
    // more (children are gone, removed children took their edges with them).
    for (std::unique_ptr<SceneNode>& edge : m_edgeNodes)
        edge.reset();
    // Anchors hang from the geometry node and that from the frame, so the nodes go from the leaves
    // up.
    for (std::unique_ptr<SceneNode>& anchor : m_anchorNodes)
        anchor.reset();
    m_geometryNode.reset();
    m_frameNode.reset();
    m_geometry.reset();
}

void GUIComponent::addChild(GUIComponent* child)
{
    if (!child || child->m_parent == this)
        return;
    // Starts at this component, so a component is also refused as its own child. A cycle would
    // make the walks up the parents and the recursion into children endless.
    for (const GUIComponent* up = this; up; up = up->m_parent) {
        if (up == child) {
            LOG_ERROR("GUI component '%s' refused as a child of its own subtree", child->m_name.c_str());
            return;
        }
    }
    // removeChild takes the child off its old layer and hangs its edges from its own frame again.
    // A layer without a parent marks a layer's root.
    if (child->m_parent)
        child->m_parent->removeChild(child);
    else if (child->m_layer) {
        LOG_ERROR("GUI component '%s' is the root of a layer and cannot become a child", child->m_name.c_str());
        return;
    }
    // The parent link and the frame's new place must be set before attach, which lays the child
    // out against this component's nodes. If this component has no layer yet, the edges stay on
    // the child's own frame until it gets one.
    child->m_parent = this;
    child->m_frameNode->setParent(anchorNode(child->m_anchor));
    m_children.push_back(child);
    child->attach(m_layer);
    child->refreshDrawIn3D();
}

// Unlinks the child without deleting it, so the caller becomes its owner. A component that is not
// a child here is left alone.
void GUIComponent::removeChild(GUIComponent* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // The edges may hang from this component's nodes, which die with it: take them along,
    // keeping where they are relative to the child's frame so that it keeps its shape.
    math::Vector3<float> edgeInFrame[4];
    for (int i = 0; i < 4; ++i)
        edgeInFrame[i] = child->m_frameNode->pointFromFrameOf(
            nullptr, child->m_edgeNodes[i]->getTransformInFrameOf(nullptr).position);
    child->attach(nullptr);
    child->m_parent = nullptr;
    m_children.erase(it);
    child->m_frameNode->setParent(nullptr);
    // The edges now move with the child's own frame; rehangEdges gives them new targets when the
    // child is attached again.
    for (int i = 0; i < 4; ++i) {
        child->m_edgeNodes[i]->setParent(child->m_frameNode.get());
        child->m_edgeNodes[i]->setPosition(edgeInFrame[i]);
    }
    // The old ancestors no longer count towards the maximum, so the value may drop for the whole
    // subtree.
    child->refreshDrawIn3D();
}

void GUIComponent::setName(const std::string& name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_geometry->setName(name);
}

void GUIComponent::setVisible(bool visible)
{
    // Ends at null when this component and its ancestors all have the bit set, the same condition
    // that isVisible tests.
    const GUIComponent* up = this;
    while (up && (up->m_flags & Visible))
        up = up->m_parent;
    if (!up) {
        if (visible)
            return;
        m_flags &= ~static_cast<std::uint32_t>(Visible);
        onHiddenChanged(false);
    } else {
        if (!visible)
            return;
        // Reported even when an ancestor keeps the component hidden.
        m_flags |= Visible;
        onHiddenChanged(true);
    }
}

// One ancestor without the flag is enough for false, so clearing it on a parent switches off a
// whole subtree while the children keep their own bits.
bool GUIComponent::chainHas(std::uint32_t flag) const
{
    for (const GUIComponent* up = this; up; up = up->m_parent)
        if (!(up->m_flags & flag))
            return false;
    return true;
}

// Changes this component's own bit; unlike visibility, it is not combined with the ancestors'
// bits.
void GUIComponent::setKeyFocusable(bool focusable)
{
    if (focusable)
        m_flags |= KeyFocusable;
    else
        m_flags &= ~static_cast<std::uint32_t>(KeyFocusable);
}

// Without a layer the request is dropped, not remembered for a later attach.
void GUIComponent::requestKeyFocus()
{
    if (m_layer)
        m_layer->setKeyFocus(this);
}

void GUIComponent::dispatchEvent(GUIEvent& e)
{
    switch (e.type) {
    case MousePress:
        deliver<GUIMouseEvent>(e, [this](GUIMouseEvent& m) { onMousePress(m); });
        break;
    case MouseMove:
        // A move with any button held is a drag, otherwise a hover.
        deliver<GUIMouseEvent>(e, [this](GUIMouseEvent& m) { m.buttons != 0 ? onMouseDrag(m) : onMouseHover(m); });
        break;
    case MouseRelease:
        deliver<GUIMouseEvent>(e, [this](GUIMouseEvent& m) { onMouseRelease(m); });
        break;
    case TouchPress:
        deliver<GUITouchEvent>(e, [this](GUITouchEvent& t) { onTouchPress(t); });
        break;
    case TouchMove:
        deliver<GUITouchEvent>(e, [this](GUITouchEvent& t) { onTouchMove(t); });
        break;
    case TouchRelease:
        deliver<GUITouchEvent>(e, [this](GUITouchEvent& t) { onTouchRelease(t); });
        break;
    case KeyPress:
        deliver<GUIKeyEvent>(e, [this](GUIKeyEvent& k) { onKeyPress(k); });
        break;
    case KeyRelease:
        deliver<GUIKeyEvent>(e, [this](GUIKeyEvent& k) { onKeyRelease(k); });
        break;
    case Wheel:
        deliver<GUIWheelEvent>(e, [this](GUIWheelEvent& w) { onWheel(w); });
        break;
    case RotateGesture:
        deliver<GUIGestureRotateEvent>(e, [this](GUIGestureRotateEvent& r) { onRotateGesture(r); });
        break;
    case RotateGestureEnd:
        deliver<GUIGestureRotateEvent>(e, [this](GUIGestureRotateEvent& r) { onRotateGestureEnd(r); });
        break;
    case DragEnter:
        deliver<GUIDragAndDropEvent>(e, [this](GUIDragAndDropEvent& d) { onDragEnter(d); });
        break;
    case DragExit:
        deliver<GUIDragAndDropEvent>(e, [this](GUIDragAndDropEvent& d) { onDragExit(d); });
        break;
    case DragMove:
        deliver<GUIDragAndDropEvent>(e, [this](GUIDragAndDropEvent& d) { onDragMove(d); });
        break;
    case Drop:
        deliver<GUIDragAndDropEvent>(e, [this](GUIDragAndDropEvent& d) { onDrop(d); });
        break;
    default:
        break;
    }
}

void GUIComponent::updateTree(float seconds)
{
    update(seconds);
    // Indices: an update may add children.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->updateTree(seconds);
}

// Layout ------------------------------------------------------------------------------------

SceneNode* GUIComponent::anchorNode(int anchor)
{
    // Falls back to the centre, since the index goes into both the point table and the node array.
    if (anchor < 0 || anchor >= kAnchorCount)
        anchor = AnchorCentre;
    std::unique_ptr<SceneNode>& node = m_anchorNodes[static_cast<std::size_t>(anchor)];
    // Made on first use. The geometry node above it is scaled to half the size, so at a width of
    // 200 the point x = 1 lands 100 units right of the centre, on the edge, and follows later
    // resizes.
    if (!node) {
        node.reset(new SceneNode());
        node->setParent(m_geometryNode.get());
        node->setInheritFlags(kAnchorInheritFlags);
        node->setPosition({kAnchorPoints[anchor].x, kAnchorPoints[anchor].y, 0.0f});
    }
    return node.get();
}

// Null while detached or while the layer has no root; inRootFrame and placeInRootFrame then both
// work with local positions.
SceneNode* GUIComponent::rootFrame() const
{
    return m_layer && m_layer->getRoot() ? m_layer->getRoot()->getFrameNode() : nullptr;
}

math::Vector3<float> GUIComponent::inRootFrame(const SceneNode* node) const
{
    if (SceneNode* root = rootFrame())
        return node->getTransformInFrameOf(root).position;
    return node->getTransform().position;
}

// The counterpart of inRootFrame: converts p into the frame of the node's current parent before
// storing it. Without a root, p is already a local position and is stored unchanged.
void GUIComponent::placeInRootFrame(SceneNode* node, const math::Vector3<float>& p) const
{
    SceneNode* root = rootFrame();
    SceneNode* hang = node->getParent();
    node->setPosition(root && hang ? hang->pointFromFrameOf(root, p) : p);
}

// The maximum is applied last, so it wins if the minimum is larger.
math::Vector2<float> GUIComponent::clampToLimits(const math::Vector2<float>& s) const
{
    return {std::min(std::max(s.x, m_minimumSize.x), m_maximumSize.x),
            std::min(std::max(s.y, m_minimumSize.y), m_maximumSize.y)};
}

// Moves the subtree to another layer, or off its layer when null. Parents are laid out before
// their children, whose edges may hang from the parent's nodes.
void GUIComponent::attach(GUILayer* layer)
{
    if (m_layer && m_layer != layer)
        m_layer->forgetComponent(this);
    m_layer = layer;
    if (layer) {
        relayout();
        rehangEdges();
        // setPosition only stores the value while detached, so it is put into effect here.
        moveTo(m_position);
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->attach(layer);
    // Comes after the children are attached, so that a resize also reaches those of their edges
    // that follow this component.
    if (layer)
        applyPending();
}

void GUIComponent::applyPending()
{
    if (!m_pending)
        return;
    // Taken out of the member first: if the viewport is still empty, setPixelSize stores a new
    // request there, and that one must outlive this call.
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    if (pending->pixelWidth != kUnsetPixelSize && pending->pixelHeight != kUnsetPixelSize)
        setPixelSize(pending->pixelWidth, pending->pixelHeight);
}

// Retries stored pixel sizes without a new attach, parents first, because a parent's resize can
// stretch its children.
void GUIComponent::applyPendingTree()
{
    applyPending();
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->applyPendingTree();
}

// Derives everything from the edge nodes. With left at -50 and right at 150 in the root's frame,
// the centre is 50, the width 200 and the horizontal scale 100. Does nothing without a layer.
void GUIComponent::relayout()
{
    if (!m_layer)
        return;
    for (int i = 0; i < 4; ++i)
        m_edgePositions[i] = inRootFrame(m_edgeNodes[i].get());
    const math::Vector3<float>& left = m_edgePositions[EdgeLeft];
    const math::Vector3<float>& right = m_edgePositions[EdgeRight];
    const math::Vector3<float>& bottom = m_edgePositions[EdgeBottom];
    const math::Vector3<float>& top = m_edgePositions[EdgeTop];
    math::Vector3<float> centre((left.x + right.x) / 2.0f, (bottom.y + top.y) / 2.0f, 0.0f);
    // The root is measured in its own frame, so its centre is zero by definition.
    m_centre = m_parent ? centre : math::Vector3<float>();
    if (m_parent) {
        if (SceneNode* hang = m_frameNode->getParent())
            centre = hang->pointFromFrameOf(rootFrame(), centre);
    }
    // Set after the conversion, so each frame sits a fixed step in depth from the node it hangs
    // from.
    centre.z = kFrameDepth;
    m_frameNode->setPosition(centre);
    // The limits change the reported size and the scale here, not the edge nodes themselves.
    m_size = clampToLimits({right.x - left.x, top.y - bottom.y});
    m_geometryNode->setScale({m_size.x / 2.0f, m_size.y / 2.0f, 1.0f});
    // Last, because the children's edges may hang from the nodes just moved or scaled.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->relayout();
}

void GUIComponent::rehangEdges()
{
    for (int i = 0; i < 4; ++i) {
        SceneNode* target = nullptr;
        // A set bit means fixed. When a parent grows from 400 to 500 about its centre, a right
        // edge hung from the parent's right edge moves by 50, while one hung from the centre
        // anchor stays put. A root has no parent edge to follow, so an edge with a clear bit keeps
        // its present node.
        if (m_edgeModes & (1u << i))
            target = m_parent ? m_parent->anchorNode(m_anchor) : m_frameNode.get();
        else if (m_parent)
            target = m_parent->m_edgeNodes[static_cast<std::size_t>(i)].get();
        SceneNode* edge = m_edgeNodes[static_cast<std::size_t>(i)].get();
        if (!target || edge->getParent() == target)
            continue;
        // Read before the switch and written back after it, so that changing what an edge follows
        // does not move it.
        const math::Vector3<float> at = inRootFrame(edge);
        edge->setParent(target);
        placeInRootFrame(edge, at);
    }
    relayout();
}

void GUIComponent::setEdgeFixed(int edge, bool fixed)
{
    // The edge number is used as a shift count below, so others are ignored.
    if (edge < EdgeLeft || edge > EdgeTop)
        return;
    if (fixed)
        m_edgeModes |= 1u << edge;
    else
        m_edgeModes &= ~(1u << edge);
    // While detached only the bit changes; attach hangs the edges accordingly.
    if (m_layer)
        rehangEdges();
}

// Resizes by moving the edges, sharing the change between the two sides of each axis according to
// their modes.
void GUIComponent::setSize(const math::Vector2<float>& requested)
{
    const math::Vector2<float> size = clampToLimits(requested);
    if (size == m_size)
        return;
    auto shares = [this](int lowBit, int highBit, float& low, float& high) {
        const bool lowFixed = (m_edgeModes & (1u << lowBit)) != 0;
        const bool highFixed = (m_edgeModes & (1u << highBit)) != 0;
        low = high = 0.5f;
        // When just one side is fixed, it stays and the other takes the whole change: with left
        // fixed and right free, growing from 100 to 140 moves the right edge by 40. With equal
        // modes each side moves by 20.
        if (lowFixed && !highFixed) {
            low = 0.0f;
            high = 1.0f;
        } else if (highFixed && !lowFixed) {
            low = 1.0f;
            high = 0.0f;
        }
    };
    float leftShare, rightShare, bottomShare, topShare;
    shares(EdgeLeft, EdgeRight, leftShare, rightShare);
    shares(EdgeBottom, EdgeTop, bottomShare, topShare);
    math::Vector3<float> at[4];
    for (int i = 0; i < 4; ++i)
        at[i] = inRootFrame(m_edgeNodes[i].get());
    const math::Vector2<float> current =
        clampToLimits({at[EdgeRight].x - at[EdgeLeft].x, at[EdgeTop].y - at[EdgeBottom].y});
    const math::Vector2<float> delta = size - current;
    at[EdgeLeft].x -= leftShare * delta.x;
    at[EdgeRight].x += rightShare * delta.x;
    at[EdgeBottom].y -= bottomShare * delta.y;
    at[EdgeTop].y += topShare * delta.y;
    for (int i = 0; i < 4; ++i)
        placeInRootFrame(m_edgeNodes[i].get(), at[i]);
    if (m_layer) {
        relayout();
    } else {
        // Not laid out while detached; the size still answers what was asked.
        m_size = size;
        // relayout does nothing without a layer, so the scale that places the anchor nodes has to
        // be set here.
        m_geometryNode->setScale({size.x / 2.0f, size.y / 2.0f, 1.0f});
    }
}

void GUIComponent::setPixelSize(std::int32_t width, std::int32_t height)
{
    const std::int32_t vw = m_layer ? m_layer->getViewportWidth() : 0;
    const std::int32_t vh = m_layer ? m_layer->getViewportHeight() : 0;
    // Without a viewport size there is nothing to convert with. A later request replaces the
    // stored one.
    if (vw == 0 || vh == 0) {
        // Applied when the component is next attached.
        if (!m_pending)
            m_pending.reset(new Pending());
        m_pending->pixelWidth = width;
        m_pending->pixelHeight = height;
        return;
    }
    // Normalized coordinates span 2 across the viewport, so 200 pixels of 800 become 0.5 before
    // the conversion to GUI units.
    const GUIPoint size = m_layer->normalizedToGUI(float(width) / float(vw) * 2.0f, float(height) / float(vh) * 2.0f);
    setSize(size);
}

void GUIComponent::setPosition(const math::Vector2<float>& position)
{
    if (position == m_position)
        return;
    m_position = position;
    if (m_layer)
        moveTo(position);
}

// Moves the frame and carries the edges along, since they may hang from the parent's nodes and
// would stay behind. With the frame at 10 and edges at -40 and 60, the offsets are -50 and 50; a
// frame that ends up at 30 puts the edges at -20 and 80.
void GUIComponent::moveTo(const math::Vector2<float>& position)
{
    const math::Vector3<float> frameBefore = inRootFrame(m_frameNode.get());
    math::Vector3<float> offsets[4];
    // Must be read before the frame moves, because edges hanging from the frame move with it.
    for (int i = 0; i < 4; ++i)
        offsets[i] = inRootFrame(m_edgeNodes[i].get()) - frameBefore;
    m_frameNode->setPosition({position.x, position.y, kFrameDepth});
    const math::Vector3<float> frameAfter = inRootFrame(m_frameNode.get());
    for (int i = 0; i < 4; ++i)
        placeInRootFrame(m_edgeNodes[i].get(), frameAfter + offsets[i]);
    relayout();
}

void GUIComponent::setAnchor(int anchor)
{
    if (anchor < 0 || anchor >= kAnchorCount || anchor == m_anchor)
        return;
    m_anchor = anchor;
    if (!m_parent)
        return;
    // The same stored position now counts from the new anchor. With a layer, the fixed edges
    // change over and the component moves at once; otherwise attach does both later.
    m_frameNode->setParent(m_parent->anchorNode(anchor));
    if (m_layer) {
        rehangEdges();
        moveTo(m_position);
    }
}

void GUIComponent::setDrawIn3D(std::int32_t value)
{
    m_drawIn3D = value;
    refreshDrawIn3D();
}

// Starts from 0, so negative values count as 0. A component with 1 below a parent with 3 yields 3.
std::int32_t GUIComponent::effectiveDrawIn3D() const
{
    std::int32_t value = 0;
    for (const GUIComponent* up = this; up; up = up->m_parent)
        value = std::max(value, up->m_drawIn3D);
    return value;
}

// Has to run after a change of parent or of m_drawIn3D, because the geometry is handed the
// computed result.
void GUIComponent::refreshDrawIn3D()
{
    m_geometry->setDrawIn3D(effectiveDrawIn3D());
    for (GUIComponent* child : m_children)
        child->refreshDrawIn3D();
}

math::Vector2<std::int32_t> GUIComponent::pixelSize() const
{
    const std::int32_t vw = m_layer ? m_layer->getViewportWidth() : 0;
    const std::int32_t vh = m_layer ? m_layer->getViewportHeight() : 0;
    if (vw == 0 || vh == 0)
        return {0, 0};
    // Reverses setPixelSize: half the normalized extent times the viewport size. The result can
    // fall just short of a whole number, which toPixel makes up for.
    const GUIPoint s = m_layer->guiToNormalized(m_size.x, m_size.y);
    return {toPixel(float(vw) * s.x / 2.0f), toPixel(float(vh) * s.y / 2.0f)};
}

math::Vector2<float> GUIComponent::screenPosition() const
{
    // Detached, there is no root to measure from, so the requested position is returned. Both
    // results are in GUI units.
    if (!m_layer)
        return m_position;
    const math::Vector3<float> p = inRootFrame(m_frameNode.get());
    return {p.x, p.y};
}

std::int32_t GUIComponent::toPixel(float value)
{
    // Only NaN differs from itself, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // As a float this constant is 2147483648, one more than the integer type can hold, so the cast
    // must not see it.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    std::int32_t whole = static_cast<std::int32_t>(value);
    // "A hair" is 1e-7, or two float steps of the value: a size converted to GUI units and
    // back comes out that far below the integer it was.
    const float hair = std::max(1e-7f, std::fabs(value) * 2.5e-7f);
    // At 99.99999 the hair is about 0.000025 and the result is 100; 99.99 is too far below and
    // gives 99.
    if (value - float(whole) >= 1.0f - hair)
        ++whole;
    return whole;
}

GUIPixelRect GUIComponent::pixelRect() const
{
    if (!m_layer)
        return {};
    return pixelRectOf(inRootFrame(m_edgeNodes[EdgeLeft].get()), inRootFrame(m_edgeNodes[EdgeTop].get()));
}

GUIPixelRect GUIComponent::laidOutPixelRect() const
{
    if (!m_layer)
        return {};
    return pixelRectOf(m_edgePositions[EdgeLeft], m_edgePositions[EdgeTop]);
}

math::Vector2<float> GUIComponent::laidOutScreenPosition() const
{
    if (!m_layer)
        return m_position;
    return {m_centre.x, m_centre.y};
}

// Takes just the left and top edges; width and height come from m_size, so the size limits show in
// the result.
GUIPixelRect GUIComponent::pixelRectOf(const math::Vector3<float>& left, const math::Vector3<float>& top) const
{
    Viewport* viewport = m_layer ? m_layer->getViewport() : nullptr;
    if (!viewport || !m_layer->getRoot())
        return {};
    const float vw = float(viewport->getWidth());
    const float vh = float(viewport->getHeight());
    const math::Vector2<float>& rootSize = m_layer->getRoot()->getSize();
    const float rw = rootSize.x, rh = rootSize.y;
    // The root's size is a divisor below, so an empty root or viewport gives an empty rectangle.
    if (vw <= 0.0f || vh <= 0.0f || rw <= 0.0f || rh <= 0.0f)
        return {};
    // Moves the origin from the root's centre to its top-left corner and turns y downwards. With a
    // root 4 units wide in an 800-pixel viewport, a left edge at -1 gives (2 - 1) / 4 * 800 = 200.
    const float xf = (rw / 2.0f + left.x) / rw * vw;
    const float yf = (rh / 2.0f - top.y) / rh * vh;
    const float wf = m_size.x / rw * vw;
    const float hf = m_size.y / rh * vh;
    return {viewport->getX() + toPixel(xf), viewport->getY() + toPixel(yf), toPixel(wf), toPixel(hf)};
}

// Prints this component and then its subtree, one tab deeper per level, with pixel values read
// from the nodes as they are now.
void GUIComponent::dump(const std::string& prefix) const
{
    const GUIPixelRect r = pixelRect();
    const math::Vector3<float> g = m_geometryNode->getWorldTransform().position;
    std::printf("%spixel coords : x=%d y=%d w=%d h=%d\n", prefix.c_str(), r.x, r.y, r.width, r.height);
    std::printf("%ssize w=%f h=%f\n", prefix.c_str(), double(m_size.x), double(m_size.y));
    std::printf("%sgeometryWorldPos x=%f y=%f z=%f\n", prefix.c_str(), double(g.x), double(g.y), double(g.z));
    const std::string inner = prefix + "\t";
    for (const GUIComponent* child : m_children)
        child->dump(inner);
}

} // namespace engine3D
