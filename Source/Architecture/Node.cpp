#include "Architecture/Node.h"

#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"

namespace arch {

Node::Node(Storey* storey, Id id, const math::Vector2f& position) : Element(storey, id), m_position(this, position)
{
    setKind(ElementType::Node);
}

Node::~Node() = default;

math::AABB3f Node::computeAABB() const
{
    const math::Vector2f& p = position();
    const float z = m_storey ? m_storey->getAltitude() : 0.0f;
    math::AABB3f box;
    box.extend({p.x, p.y, z});
    return box;
}

void Node::setPosition(const math::Vector2f& position)
{
    const math::Vector2f current = m_position.get();
    if (current == position)
        return;
    pushSetProperty(getArchitecture(), m_id, &Node::setPositionWithoutCommand, current, position);
}

} // namespace arch
