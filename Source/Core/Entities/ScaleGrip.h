#pragma once

#include <memory>

#include "Core/Entities/Entity.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace core {

class EditorContext;
class ScaleGrip;

class ScaleGripListener {
public:
    virtual ~ScaleGripListener() = default;
    virtual void onScaleBegin(ScaleGrip* grip) = 0;
    // The drag so far along the grip's pointing axis, in world space.
    virtual void onScaleUpdate(ScaleGrip* grip, const math::Vector3<float>& displacement) = 0;
    virtual void onScaleEnd(ScaleGrip* grip) = 0;
};

// One resize handle of the selection: an arrow picture the user drags to stretch the selected
// object along the grip's own axis. The owner places, turns and listens to it; the grip keeps
// its size on screen and reports only the part of a drag that runs along its axis.
class ScaleGrip {
public:
    static constexpr std::uint32_t kRenderMask = 512u;
    static constexpr int kKindCount = 26;

    // The grip's picture in the scene; its drags are the grip's, at the points the selection
    // tool gives (where the pointer meets its drag plane).
    class ScaleGripEntity : public Entity {
    public:
        explicit ScaleGripEntity(ScaleGrip* grip);
        void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
        int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
        int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;

    private:
        ScaleGrip* m_grip;
    };

    ScaleGrip(int kind, EditorContext& context);
    virtual ~ScaleGrip();
    ScaleGrip(const ScaleGrip&) = delete;
    ScaleGrip& operator=(const ScaleGrip&) = delete;

    virtual void update();
    void setVisible(bool visible);
    bool isVisible() const { return m_visible.getStoredValue(); }
    void attachTo(engine3D::SceneNode* parent);
    int getKind() const { return m_kind; }
    const math::Vector3<float>& getScale() const { return m_scale.getStoredValue(); }
    math::Vector3<float> getAxis() const;
    engine3D::SceneNode* getSceneNode() const { return m_sceneNode; }
    ScaleGripEntity* getEntity() const { return m_entity.get(); }
    SubEntity* getSubEntity() const { return m_part; }
    void setListener(ScaleGripListener* listener) { m_listener = listener; }
    bool isDragging() const { return m_anchor.x != kNoDrag; }

    static const char* subEntityName(int kind);

    // The drag steps at a pointer pixel, and the same steps at a point already on the drag plane.
    void dragBegin(const math::Vector2<int>& pixel);
    void dragMove(const math::Vector2<int>& pixel);
    void dragBeginAt(const math::Vector3<float>& point);
    void dragMoveAt(const math::Vector3<float>& point);
    void dragEnd();
    // What of `d` runs along the grip's axis, in world space.
    math::Vector3<float> alongAxis(const math::Vector3<float>& d) const;

    unsigned int visibleDirtyBinding();
    math::Vector3<float> scaleBinding();
    void emptySlot() {}

private:
    static constexpr float kNoDrag = 3.4028235e38f;
    math::Vector3<float> planePoint(const math::Vector2<int>& pixel) const;
    math::Vector3<float> transformedAxis(const math::Vector3<float>& axis) const;

    EditorContext& m_context;
    int m_kind;
    engine3D::SceneNode* m_sceneNode = nullptr;
    std::unique_ptr<ScaleGripEntity> m_entity;
    SubEntity* m_part = nullptr;
    ScaleGripListener* m_listener = nullptr;
    math::Vector3<float> m_anchor{kNoDrag, kNoDrag, kNoDrag};
    utilities::BasicProperty<bool, ScaleGrip, &ScaleGrip::emptySlot> m_visible{this, false};
    utilities::Property<unsigned int, ScaleGrip, &ScaleGrip::visibleDirtyBinding, &ScaleGrip::emptySlot>
        m_visibleDirty{this};
    utilities::Property<math::Vector3<float>, ScaleGrip, &ScaleGrip::scaleBinding, &ScaleGrip::emptySlot> m_scale{
        this};
};

} // namespace core
