#pragma once

#include <string>
#include <vector>

#include "Architecture/Element.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Plan;
} // namespace arch
} // namespace proto

namespace arch {

class Plan;

class PlanListener {
public:
    virtual ~PlanListener() = default;
    virtual void onTransformChanged(Plan* /*plan*/, const math::Transform3f& /*transform*/) {}
};

// The background image of a storey's existing floor plan, laid under the drawing.
class Plan : public Element {
public:
    // Joins the storey, replacing any plan it lists.
    Plan(const math::Transform3f& transform, const math::AABB3f& bounds, const math::Vector2f& echelle,
         Storey* storey, Id id, float imageRatio, float opacity, const std::string& typeName);
    // Empty, for loading; does not join the storey.
    explicit Plan(Storey* storey);
    ~Plan() override;

    Plan* asPlan() override { return this; }
    const Plan* asPlan() const override { return this; }
    math::AABB3f computeAABB() const override;
    void update() {}

    const math::Transform3f& transform() const { return m_transform; }
    const math::AABB3f& bounds() const { return m_bounds; }
    const std::string& typeName() const { return m_typeName; }
    const math::Vector2f& echelle() const { return m_echelle; }
    float imageRatio() const { return m_imageRatio; }
    float opacity() const { return m_opacity.get(); }

    void setTransformWithoutCommand(const math::Transform3f& transform);
    // Undoable; pushes even for the current transform.
    void setTransform(const math::Transform3f& transform);
    void setOpacityWithoutCommand(float opacity) { m_opacity.set(opacity); }

    void addListener(PlanListener* listener) { m_planListeners.push_back(listener); }
    void removeListener(PlanListener* listener);

    void saveToProto(proto::arch::Plan* message) const;
    void loadFromProto(const proto::arch::Plan& message);

private:
    void notifyTransform();

    math::Transform3f m_transform;
    math::AABB3f m_bounds;
    std::string m_typeName;
    math::Vector2f m_echelle{1.0f, 1.0f};
    float m_imageRatio = 1.0f;
    utilities::BasicProperty<float, Plan, &Plan::emptySlot> m_opacity{this, 1.0f};
    std::vector<PlanListener*> m_planListeners;
};

} // namespace arch
