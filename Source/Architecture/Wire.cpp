/*
 * Holds an electric line as two 3D points. Interactive edits go through setEndPoints, which pushes
 * an undo command whose callback, setEndPointsWithoutCommand, writes both points; loading writes
 * them directly and so adds no undo step. Bounds and saving read the same two points.
 */
#include "Architecture/Wire.h"

#include "Architecture/ProtoMath.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"

namespace arch {

Wire::Wire(Storey* storey) : Element(storey, Id())
{
    setKind(ElementType::Wire);
}

Wire::Wire(Storey* storey, Id id) : Element(storey, id)
{
    setKind(ElementType::Wire);
    // Without a storey the wire is still built, but nothing holds it in a list.
    if (m_storey)
        m_storey->addWire(this);
}

Wire::~Wire() = default;

math::AABB3f Wire::computeAABB() const
{
    math::AABB3f box;
    box.extend(startPoint());
    box.extend(endPoint());
    return box;
}

void Wire::setEndPointsWithoutCommand(const EndPoints& points)
{
    setStartPointWithoutCommand(points.first);
    setEndPointWithoutCommand(points.second);
}

void Wire::setEndPoints(const math::Vector3f& start, const math::Vector3f& end)
{
    const math::Vector3f currentStart = startPoint();
    const math::Vector3f currentEnd = endPoint();
    if (currentStart == start && currentEnd == end)
        return;
    // Compares squared lengths to spare a root: 0.04 is MinLength squared, so a 0.1 long wire
    // gives 0.01 and becomes invalid.
    setValid(!((end - start).squaredLength() < 0.04f));
    pushSetProperty(getArchitecture(), m_id, &Wire::setEndPointsWithoutCommand, EndPoints(currentStart, currentEnd),
                    EndPoints(start, end));
}

void Wire::loadFromProto(const proto::arch::Wire& message)
{
    Element::loadFromProto(message.super());
    setStartPointWithoutCommand(finiteOr(fromProto(message.start_point()), "wire start", m_id));
    setEndPointWithoutCommand(finiteOr(fromProto(message.end_point()), "wire end", m_id));
    // A stored invalid mark doesn't survive loading, whatever the length.
    if (!m_valid.getStoredValue())
        m_valid.set(true);
}

void Wire::saveToProto(proto::arch::Wire* message) const
{
    Element::saveToProto(message->mutable_super());
    toProto(startPoint(), message->mutable_start_point());
    toProto(endPoint(), message->mutable_end_point());
}

} // namespace arch
