#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine3D/GUI/GUIEvent.h"
#include "Math/Vector3.h"

namespace engine3D {

class GUIComponentGeometry;
class GUILayer;
class SceneNode;

// A rectangle of pixels: x, y from the viewport's top-left corner, y down.
struct GUIPixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const GUIPixelRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// One node of the in-view interface: a rectangle in GUI units whose placement lives in scene
// nodes, so that moving or stretching a parent carries its children without a layout pass.
// Edges either follow the component's anchor point (keeping its size) or the parent's same
// edge (stretching with it).
class GUIComponent {
public:
    enum EFlag : std::uint32_t { Visible = 0x10, Pickable = 0x20, KeyFocusable = 0x40 };
    enum EEdge { EdgeLeft = 0, EdgeRight = 1, EdgeBottom = 2, EdgeTop = 3 };
    enum EAnchor {
        AnchorCentre = 0,
        AnchorLeft = 1,
        AnchorRight = 2,
        AnchorBottom = 3,
        AnchorTop = 4,
        AnchorTopRight = 5,
        AnchorTopLeft = 6,
        AnchorBottomRight = 7,
        AnchorBottomLeft = 8
    };
    static constexpr int kAnchorCount = 9;
    static constexpr float kFrameDepth = 0.001f;
    static constexpr std::int32_t kUnsetPixelSize = 2147483647;

    GUIComponent();
    virtual ~GUIComponent();
    GUIComponent(const GUIComponent&) = delete;
    GUIComponent& operator=(const GUIComponent&) = delete;

    // shown: the new visibility of the component's own bit.
    virtual void onHiddenChanged(bool shown) { (void)shown; }
    virtual void onTouchPress(GUITouchEvent&) {}
    virtual void onTouchMove(GUITouchEvent&) {}
    virtual void onTouchRelease(GUITouchEvent&) {}
    virtual void onMousePress(GUIMouseEvent&) {}
    virtual void onMouseHover(GUIMouseEvent&) {}
    virtual void onMouseDrag(GUIMouseEvent&) {}
    virtual void onMouseRelease(GUIMouseEvent&) {}
    virtual void onWheel(GUIWheelEvent&) {}
    virtual void onRotateGesture(GUIGestureRotateEvent&) {}
    virtual void onRotateGestureEnd(GUIGestureRotateEvent&) {}
    virtual void onKeyPress(GUIKeyEvent&) {}
    virtual void onKeyRelease(GUIKeyEvent&) {}
    // A component refuses drags unless it says otherwise; the layer then asks its parent.
    virtual void onDragEnter(GUIDragAndDropEvent& e) { e.accepted = false; }
    virtual void onDragMove(GUIDragAndDropEvent& e) { e.accepted = false; }
    virtual void onDrop(GUIDragAndDropEvent& e) { e.accepted = false; }
    virtual void onDragExit(GUIDragAndDropEvent& e) { e.accepted = false; }
    virtual void onKeyFocusIn() {}
    // next: the component about to get the focus, or null.
    virtual void onKeyFocusOut(GUIComponent* next) { (void)next; }
    virtual void update(float seconds) { (void)seconds; }

    // Tree. A component owns its children.
    void addChild(GUIComponent* child);
    void removeChild(GUIComponent* child);
    const std::vector<GUIComponent*>& getChildren() const { return m_children; }
    GUIComponent* getParent() const { return m_parent; }
    GUILayer* getLayer() const { return m_layer; }

    void setName(const std::string& name);
    const std::string& getName() const { return m_name; }
    void setVisible(bool visible);
    bool isVisible() const { return chainHas(Visible); }
    bool isPickable() const { return chainHas(Pickable); }
    void setKeyFocusable(bool focusable);
    bool isKeyFocusable() const { return (m_flags & KeyFocusable) != 0; }
    void requestKeyFocus();
    std::uint32_t getFlags() const { return m_flags; }

    // Calls the handler for the event's type; unknown types do nothing.
    void dispatchEvent(GUIEvent& e);
    // This component, then its children in order.
    void updateTree(float seconds);

    // Geometry, in GUI units unless named pixel.
    void setSize(const math::Vector2<float>& requested);
    void setPixelSize(std::int32_t width, std::int32_t height);
    void setPosition(const math::Vector2<float>& position);
    const math::Vector2<float>& getPosition() const { return m_position; }
    const math::Vector2<float>& getSize() const { return m_size; }
    math::Vector2<std::int32_t> pixelSize() const;
    math::Vector2<float> screenPosition() const;
    GUIPixelRect pixelRect() const;
    // The same two as of the last layout, without walking the scene graph: every operation
    // that moves an edge lays the component out again.
    GUIPixelRect laidOutPixelRect() const;
    math::Vector2<float> laidOutScreenPosition() const;
    void setMinimumSize(const math::Vector2<float>& s) { m_minimumSize = s; }
    void setMaximumSize(const math::Vector2<float>& s) { m_maximumSize = s; }
    const math::Vector2<float>& getMinimumSize() const { return m_minimumSize; }
    const math::Vector2<float>& getMaximumSize() const { return m_maximumSize; }
    // Takes effect when the component is next added to a parent.
    void setAnchor(int anchor);
    int getAnchor() const { return m_anchor; }
    void setEdgeFixed(int edge, bool fixed);
    std::uint32_t getEdgeModes() const { return m_edgeModes; }
    void setDrawIn3D(std::int32_t value);
    std::int32_t getDrawIn3D() const { return m_drawIn3D; }
    // The largest drawIn3D over this component and its ancestors.
    std::int32_t effectiveDrawIn3D() const;
    void dump(const std::string& prefix) const;

    SceneNode* getFrameNode() const { return m_frameNode.get(); }
    SceneNode* getGeometryNode() const { return m_geometryNode.get(); }
    SceneNode* getEdgeNode(int edge) const { return m_edgeNodes[static_cast<std::size_t>(edge & 3)].get(); }
    const math::Vector3<float>& getEdgePosition(int edge) const { return m_edgePositions[edge & 3]; }
    GUIComponentGeometry* getGeometry() const { return m_geometry.get(); }

    // Truncation, except that a value a hair below the next integer goes up to it.
    static std::int32_t toPixel(float value);

private:
    friend class GUILayer;

    struct Pending {
        std::int32_t pixelWidth = kUnsetPixelSize;
        std::int32_t pixelHeight = kUnsetPixelSize;
    };

    bool chainHas(std::uint32_t flag) const;
    void attach(GUILayer* layer);
    // A pixel size asked for before there was a viewport to convert it with.
    void applyPending();
    void applyPendingTree();
    void relayout();
    void rehangEdges();
    void moveTo(const math::Vector2<float>& position);
    void refreshDrawIn3D();
    SceneNode* anchorNode(int anchor);
    SceneNode* rootFrame() const;
    // In the root's frame when attached, else the node's local position.
    math::Vector3<float> inRootFrame(const SceneNode* node) const;
    void placeInRootFrame(SceneNode* node, const math::Vector3<float>& p) const;
    math::Vector2<float> clampToLimits(const math::Vector2<float>& s) const;
    GUIPixelRect pixelRectOf(const math::Vector3<float>& left, const math::Vector3<float>& top) const;

    std::string m_name;
    std::vector<GUIComponent*> m_children;
    int m_anchor = AnchorCentre;
    GUIComponent* m_parent = nullptr;
    GUILayer* m_layer = nullptr;
    math::Vector2<float> m_position;
    math::Vector2<float> m_size;
    math::Vector2<float> m_minimumSize{0.0f, 0.0f};
    math::Vector2<float> m_maximumSize{3.4028235e38f, 3.4028235e38f};
    std::uint32_t m_flags = Visible | Pickable;
    std::unique_ptr<SceneNode> m_frameNode;
    std::array<std::unique_ptr<SceneNode>, kAnchorCount> m_anchorNodes;
    std::unique_ptr<SceneNode> m_geometryNode;
    std::int32_t m_drawIn3D = 0;
    std::unique_ptr<GUIComponentGeometry> m_geometry;
    std::array<std::unique_ptr<SceneNode>, 4> m_edgeNodes;
    math::Vector3<float> m_edgePositions[4];
    // The frame's place in the root's frame as of the last layout.
    math::Vector3<float> m_centre;
    std::uint32_t m_edgeModes = 0xFFFFFFFFu;
    std::unique_ptr<Pending> m_pending;
};

} // namespace engine3D
