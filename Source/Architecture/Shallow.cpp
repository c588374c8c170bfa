#include "Architecture/Shallow.h"

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"

namespace arch {

ShallowElement::ShallowElement(const Element& element)
    : ShallowIdentifier{element.getId()}, type(element.getType()), storey(element.storey())
{
}

void ShallowElement::reserveId() const
{
    if (storey && storey->getArchitecture())
        storey->getArchitecture()->reserveId(id);
}

ShallowControlPoint::ShallowControlPoint(const ControlPoint& point) : ShallowElement(point)
{
    type = static_cast<std::int32_t>(ElementType::ControlPoint);
    point.appendWallEndsTo(walls);
}

ShallowNode::ShallowNode(const Node& node) : ShallowElement(node)
{
    type = static_cast<std::int32_t>(ElementType::Node);
    position = node.position();
    flags = node.flags();
    controlPointId = node.controlPoint() ? node.controlPoint()->getId() : Id();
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
