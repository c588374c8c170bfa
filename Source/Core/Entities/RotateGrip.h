#pragma once

#include <cfloat>
#include <memory>

#include "Core/Entities/Entity.h"
#include "Math/Quaternion.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {
class SceneNode;
}

namespace core {

class EditorContext;

class RotateGrip;

class RotateGripListener {
public:
    virtual void onRotateBegin(RotateGrip* grip) = 0;
    // The signed turn since the drag began, about the vertical, in radians.
    virtual void onRotate(RotateGrip* grip, float angle) = 0;
    virtual void onRotateEnd(RotateGrip* grip) = 0;

protected:
    ~RotateGripListener() = default;
};

// The handle dragged about a centre (the node it hangs under) to turn something. It owns its
// node and a small entity that takes the drags; owners detach it before deleting the node it
// hangs under.
class RotateGrip {
public:
    enum ESnapMode { SnapFollowGrid = 0, SnapAlways = 1, SnapNever = 2 };
    static constexpr float kNoDrag = FLT_MAX;

    class RotateGripEntity : public Entity {
    public:
        RotateGripEntity(RotateGrip* grip, EditorContext& context) : Entity(KindGrip, &context), m_grip(grip) {}
        void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
        int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
        int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;

    private:
        RotateGrip* m_grip;
    };

    explicit RotateGrip(EditorContext& context);
    virtual ~RotateGrip();
    RotateGrip(const RotateGrip&) = delete;
    RotateGrip& operator=(const RotateGrip&) = delete;

    virtual void update();
    void setVisible(bool visible);
    bool isVisible() const;
    void setPosition(const math::Vector3<float>& position);
    void setOrientation(const math::Quaternion<float>& orientation);
    void attachTo(engine3D::SceneNode* parent);
    void detachFrom(engine3D::SceneNode* parent);
    bool isDragging() const;
    void setSnapMode(int mode) { m_snapMode = mode; }
    int getSnapMode() const { return m_snapMode; }
    bool isSnapEnabled() const;
    void setListener(RotateGripListener* listener) { m_listener = listener; }

    engine3D::SceneNode* getNode() const { return m_node.get(); }
    RotateGripEntity* getEntity() const { return m_entity.get(); }
    SubEntity* getMainPart() const { return m_mainPart; }
    SubEntity* getOverlayPart() const { return m_overlayPart; }

    // The drags the entity hands over; `point` as the selection tool gives it.
    void beginDrag(const math::Vector3<float>& point);
    void moveDrag(const math::Vector3<float>& point);
    void endDrag();
    // The signed angle about +y from the centre's direction to `origin` to that to `point`;
    // false when either lies on the centre (no direction to measure).
    static bool angleAbout(const math::Vector3<float>& centre, const math::Vector3<float>& origin,
                           const math::Vector3<float>& point, float& angle);

    unsigned int visibleDirtyBinding();
    unsigned int scaleDirtyBinding();
    void emptySlot() {}

private:
    std::unique_ptr<engine3D::SceneNode> m_node;
    std::unique_ptr<RotateGripEntity> m_entity;
    SubEntity* m_mainPart = nullptr;
    SubEntity* m_overlayPart = nullptr;
    RotateGripListener* m_listener = nullptr;
    utilities::BasicProperty<math::Vector3<float>, RotateGrip, &RotateGrip::emptySlot> m_dragOrigin;
    utilities::BasicProperty<bool, RotateGrip, &RotateGrip::emptySlot> m_visibleRequest;
    int m_snapMode = SnapFollowGrid;
    // The angle last reported in this drag: kept while the pointer stands on the centre.
    float m_lastAngle = 0.0f;
    utilities::Property<unsigned int, RotateGrip, &RotateGrip::visibleDirtyBinding, &RotateGrip::emptySlot>
        m_visibleDirty;
    utilities::Property<unsigned int, RotateGrip, &RotateGrip::scaleDirtyBinding, &RotateGrip::emptySlot>
        m_scaleDirty;
};

} // namespace core
