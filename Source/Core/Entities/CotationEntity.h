#pragma once

#include <vector>

#include "Core/Entities/Entity.h"
#include "Math/Segment2.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace arch {
class Storey;
class Wall;
} // namespace arch

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace core {

class EditorContext;
class ObjectEntity;
class TextEntity;

// A dimension line of the selected object's grips: the object's own extent (kinds 0 and 1)
// or its distance to what stands next to it (kinds 3 to 6), with arrows, a framed label and a
// typed value that moves the object.
class CotationEntity : public Entity {
public:
    enum EKindOfLine : int { KindWidth = 0, KindDepth = 1, KindLeft = 3, KindUp = 4, KindRight = 5, KindDown = 6 };
    enum EStyle : int { StyleDimension = 3, StyleDistance = 5 };
    static constexpr std::uint32_t kRenderMask = 512u;

    explicit CotationEntity(EditorContext& context);
    ~CotationEntity() override;
    CotationEntity(const CotationEntity&) = delete;
    CotationEntity& operator=(const CotationEntity&) = delete;

    void init(int kind, int style);
    int getKindOfLine() const { return m_kindOfLine; }
    void setObjectEntity(ObjectEntity* entity);
    ObjectEntity* getObjectEntity() const { return m_object.get(); }
    // The line across the object: its measured value joins this one's in the typed limit.
    void setOppositeLine(CotationEntity* line) { m_opposite = line; }
    void setFramePickable(bool pickable);
    // Moves the object so that the line measures `value`, as one undo step.
    void applyValue(float value);
    float getMeasuredValue() const { return m_measured; }
    TextEntity* getLabel() const { return m_label; }
    engine3D::SceneNode* getLabelNode() const { return m_labelNode; }

    // The segment the line measures, in the grip node's plan axes (the object's own for kinds
    // 0 and 1, relative to its position for the others); false when nothing is to be measured.
    bool measure(math::Segment2f& segment, math::Vector3<float>& labelPosition, math::Vector3<float>& labelUp) const;
    // Ray o + t r (t >= -eps) against the edge a-b; the hit point in `out`.
    static bool intersectRay(const math::Vector2f& a, const math::Vector2f& b, const math::Vector2f& o,
                             const math::Vector2f& r, float eps, math::Vector2f* out);

    // Whether q lies ahead of origin in the direction of a distance line of this kind.
    static bool isAhead(int kind, const math::Vector2f& origin, const math::Vector2f& q);
    // The crossing of the line o + t r with the wall's outline nearest ahead of o, kept in
    // best / bestDistance when nearer than an earlier one (`found`); whether one is known now.
    static bool crossWallOutline(const arch::Wall& wall, int kind, const math::Vector2f& o, const math::Vector2f& r,
                                 bool found, math::Vector2f& best, float& bestDistance);
    // The nearest crossing ahead with a visible wall, among the walls the storey's spatial
    // index finds along the ray.
    static bool nearestWallCrossing(arch::Storey& storey, int kind, const math::Vector2f& o, const math::Vector2f& r,
                                    math::Vector2f& best, float& bestDistance);

    void onAddedToScene() override;
    void onRemovedFromScene() override;
    void setVisible(bool visible) override;
    int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    void update() override;

    unsigned int dirtyBinding();
    unsigned int renderingStateDirtyBinding();

private:
    void rebuild();
    void buildMesh(const math::Segment2f& segment, const math::Vector3<float>& labelPosition,
                   const math::Vector3<float>& labelUp);
    void reportHidden();

    EditorContext& m_context;
    int m_kindOfLine = KindWidth;
    int m_style = StyleDimension;
    float m_measured = 1.5f;
    float m_labelSign = 1.0f;
    bool m_inScene = false;
    CotationEntity* m_opposite = nullptr;
    engine3D::SceneNode* m_labelNode = nullptr;
    TextEntity* m_label = nullptr;
    SubEntity* m_arrow = nullptr;
    SubEntity* m_frame = nullptr;
    SubEntity* m_line = nullptr;
    utilities::BasicProperty<ObjectEntity*, CotationEntity, &CotationEntity::emptySlot> m_object{this, nullptr};
    utilities::Property<unsigned int, CotationEntity, &CotationEntity::dirtyBinding, &CotationEntity::emptySlot>
        m_dirty{this};
    utilities::Property<unsigned int, CotationEntity, &CotationEntity::renderingStateDirtyBinding,
                        &CotationEntity::emptySlot>
        m_renderingStateDirty{this};
};

} // namespace core
