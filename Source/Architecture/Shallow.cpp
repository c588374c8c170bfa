/*
 * Fills the value snapshots from live elements. Each constructor first lets its base copy the
 * identifier, type, storey and generated flag, then reads what its own kind adds, turning pointers
 * to lists and control points into identifiers. The storey stays a plain pointer, so it must still
 * exist when reserveId runs.
 */
#include "Architecture/Shallow.h"

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"

namespace arch {

ShallowElement::ShallowElement(const Element& element)
    : ShallowIdentifier{element.getId()}, type(element.getType()), storey(element.storey()),
      generated(element.isGenerated())
{
}

void ShallowElement::reserveId() const
{
    if (storey && storey->getArchitecture())
        storey->getArchitecture()->reserveId(id);
}

ShallowRoom::ShallowRoom(const Room& room)
    : ShallowStructure(room), name(room.roomName()), floorThickness(room.floorThickness())
{
    // Without a contour the identifier stays invalid, and Storey::createRoomWithoutCommand then
    // refuses the snapshot.
    if (room.contour())
        contourId = room.contour()->getId();
    for (NodeList* hole : room.holes())
        holeIds.push_back(hole->getId());
}

ShallowObject::ShallowObject(const Object& object)
    : ShallowElement(object), transform(object.getTransform()), bounds(object.bounds()),
      constraintKind(object.constraintKind()), typeName(object.typeName()), materials(object.getMaterials())
{
}

ShallowPlan::ShallowPlan(const Plan& plan)
    : ShallowElement(plan), transform(plan.transform()), bounds(plan.bounds()), echelle(plan.echelle()),
      imageRatio(plan.imageRatio()), opacity(plan.opacity()), typeName(plan.typeName())
{
}

ShallowControlPoint::ShallowControlPoint(const ControlPoint& point) : ShallowElement(point)
{
    type = static_cast<std::int32_t>(ElementType::ControlPoint);
    // Storey::createControlPointWithoutCommand reads these ends to hand the point back to walls
    // that lost it.
    point.appendWallEndsTo(walls);
}

ShallowNode::ShallowNode(const Node& node) : ShallowElement(node)
{
    type = static_cast<std::int32_t>(ElementType::Node);
    position = node.position();
    flags = node.flags();
    // Storey::createNodeWithoutCommand leaves this identifier aside; Storey::createNode uses it to
    // pick the point the node is registered with.
    controlPointId = node.controlPoint() ? node.controlPoint()->getId() : Id();
    // Anchor 0 is the previous one and anchor 1 the next; Storey::createNodeWithoutCommand assigns
    // them back under the same numbers.
    for (int side = 0; side < 2; ++side) {
        previousAnchorSides[side] = node.anchorSide(0, side)->snapshot();
        nextAnchorSides[side] = node.anchorSide(1, side)->snapshot();
    }
}

ShallowWire::ShallowWire(const Wire& wire) : ShallowElement(wire)
{
    type = static_cast<std::int32_t>(ElementType::Wire);
    startPoint = wire.startPoint();
    endPoint = wire.endPoint();
}

ShallowComment::ShallowComment(const Comment& comment) : ShallowElement(comment)
{
    type = static_cast<std::int32_t>(ElementType::Comment);
    position = comment.position();
    text = comment.text();
    color = comment.color();
    number = comment.number();
}

} // namespace arch
