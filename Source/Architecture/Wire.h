#pragma once

#include <utility>

#include "Architecture/Element.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Wire;
} // namespace arch
} // namespace proto

namespace arch {

// An electric line: a straight segment between two 3D points. Shorter than 0.2 is invalid.
class Wire : public Element {
public:
    using EndPoints = std::pair<math::Vector3f, math::Vector3f>;
    static constexpr float MinLength = 0.2f;

    // Not yet known to the storey (loading adds it).
    explicit Wire(Storey* storey);
    // Joins the storey.
    Wire(Storey* storey, Id id);
    ~Wire() override;

    Wire* asWire() override { return this; }
    const Wire* asWire() const override { return this; }
    math::AABB3f computeAABB() const override;

    const math::Vector3f& startPoint() const { return m_startPoint.get(); }
    const math::Vector3f& endPoint() const { return m_endPoint.get(); }
    void setStartPointWithoutCommand(const math::Vector3f& point) { m_startPoint.set(point); }
    void setEndPointWithoutCommand(const math::Vector3f& point) { m_endPoint.set(point); }
    void setEndPointsWithoutCommand(const EndPoints& points);
    // Undoable: the validity first, then the points, in the open group; nothing for the
    // current points.
    void setEndPoints(const math::Vector3f& start, const math::Vector3f& end);

    void loadFromProto(const proto::arch::Wire& message);
    void saveToProto(proto::arch::Wire* message) const;

private:
    utilities::BasicProperty<math::Vector3f, Wire, &Wire::emptySlot> m_startPoint{this, math::Vector3f(0, 0, 0)};
    utilities::BasicProperty<math::Vector3f, Wire, &Wire::emptySlot> m_endPoint{this, math::Vector3f(0, 0, 0)};
};

} // namespace arch
