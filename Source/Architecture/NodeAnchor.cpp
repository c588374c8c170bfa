/*
 * Holds the height, thickness, visibility and decoration of the wall faces at a node's anchors,
 * and changes them along two routes. The plain setters put the old and new value in a command
 * pushed through the architecture, and that command calls the matching WithoutCommand setter,
 * which writes the property and, for height, thickness and visibility, tells the node. An anchor
 * owns its two faces and passes whole-anchor copies, saves and loads on to both. Loading writes
 * the properties directly, so it neither pushes commands nor notifies the node.
 */
#include "Architecture/NodeAnchor.h"

#include "Architecture/Node.h"
#include "Architecture/ProtoMath.h"
#include "Architecture/Shallow.h"
#include "Architecture/architecture.pb.h"

namespace arch {

namespace {

// Saved messages hold these keys and load matches them by text, so renaming one makes the entries
// already saved go unrecognised.
const char* const ForTerrainKey = "forTerrain";
const char* const MaterialKey = "material";

} // namespace

// --- faces -----------------------------------------------------------------------------------

NodeAnchorSide::NodeAnchorSide(NodeAnchor* anchor, ENodeAnchorSide index) : m_anchor(anchor), m_sideIndex(index) {}

NodeAnchorSide::~NodeAnchorSide() = default;

Node* NodeAnchorSide::node() const
{
    return m_anchor->node();
}

void NodeAnchorSide::setHeightWithoutCommand(float height)
{
    // An unchanged value returns before the notification too, so the node hears only of real
    // changes.
    if (height == m_height.getStoredValue())
        return;
    m_height.set(height);
    node()->notifySideHeightChanged(m_anchor, this, height);
}

void NodeAnchorSide::setThicknessWithoutCommand(float thickness)
{
    if (thickness == m_thickness.getStoredValue())
        return;
    m_thickness.set(thickness);
    node()->notifySideThicknessChanged(m_anchor, this, thickness);
}

void NodeAnchorSide::setVisibleWithoutCommand(bool visible)
{
    if (visible == m_visible.getStoredValue())
        return;
    m_visible.set(visible);
    node()->notifySideVisibleChanged(m_anchor, this, visible);
}

void NodeAnchorSide::setForTerrainWithoutCommand(bool forTerrain)
{
    m_forTerrain.set(forTerrain);
}

void NodeAnchorSide::setMaterialWithoutCommand(const std::string& material)
{
    m_material.set(material);
}

// The command keeps the node's id and the pair of anchor and side index instead of this pointer,
// so it finds the face again on each undo or redo, even if the node was recreated under the same
// id. It stores both values by copy, also when Value is a const reference as for the material.
template <typename Value>
void NodeAnchorSide::push(void (NodeAnchorSide::*setter)(Value), Value oldValue, Value newValue)
{
    Node* owner = node();
    Architecture* architecture = owner->getArchitecture();
    DMV_CHECK(architecture, , "Face change of node %u without an architecture", owner->getId().value());
    using Command = SetSubObjectPropertyCommand<Node, const NodeAnchorSideKey&, NodeAnchorSide, Value>;
    // The cast names the exact anchorSide signature, const and taking a key, that the command's
    // getter type needs.
    const auto getter = static_cast<NodeAnchorSide* (Node::*)(const NodeAnchorSideKey&) const>(&Node::anchorSide);
    architecture->pushCommand(new Command(owner->getId(), setter, oldValue, newValue, architecture, getter,
                                          NodeAnchorSideKey(m_anchor->index(), m_sideIndex)));
}

void NodeAnchorSide::setHeight(float height)
{
    const float current = m_height.get();
    if (current == height)
        return;
    push<float>(&NodeAnchorSide::setHeightWithoutCommand, current, height);
}

void NodeAnchorSide::setThickness(float thickness)
{
    push<float>(&NodeAnchorSide::setThicknessWithoutCommand, m_thickness.get(), thickness);
}

void NodeAnchorSide::setVisible(bool visible)
{
    push<bool>(&NodeAnchorSide::setVisibleWithoutCommand, m_visible.get(), visible);
}

void NodeAnchorSide::setForTerrain(bool forTerrain)
{
    push<bool>(&NodeAnchorSide::setForTerrainWithoutCommand, m_forTerrain.get(), forTerrain);
}

void NodeAnchorSide::setMaterial(const std::string& material)
{
    push<const std::string&>(&NodeAnchorSide::setMaterialWithoutCommand, m_material.get(), material);
}

void NodeAnchorSide::resetDecoration()
{
    setForTerrain(false);
    setMaterial(std::string());
}

// Pushes up to seven commands: two for the reset, then one for each value, with the height left
// out when it already matches. Undoing all of them in reverse order brings the old face back.
void NodeAnchorSide::setAll(const ShallowNodeAnchorSide& snapshot)
{
    resetDecoration();
    setThickness(snapshot.thickness);
    setHeight(snapshot.height);
    setVisible(snapshot.visible);
    setForTerrain(snapshot.forTerrain);
    setMaterial(snapshot.material);
}

void NodeAnchorSide::copyFrom(const NodeAnchorSide& other)
{
    resetDecoration();
    // Read after the reset: copying a face onto itself keeps the reset decoration.
    setThickness(other.thickness());
    setHeight(other.height());
    setVisible(other.visible());
    setForTerrain(other.forTerrain());
    setMaterial(other.material());
}

// Takes the same five values that snapshot() produces, so a face can be carried over without undo
// entries.
void NodeAnchorSide::assign(const ShallowNodeAnchorSide& snapshot)
{
    setThicknessWithoutCommand(snapshot.thickness);
    setHeightWithoutCommand(snapshot.height);
    setVisibleWithoutCommand(snapshot.visible);
    setForTerrainWithoutCommand(snapshot.forTerrain);
    setMaterialWithoutCommand(snapshot.material);
}

ShallowNodeAnchorSide NodeAnchorSide::snapshot() const
{
    ShallowNodeAnchorSide out;
    out.thickness = m_thickness.getStoredValue();
    out.height = m_height.getStoredValue();
    out.visible = m_visible.getStoredValue();
    out.forTerrain = m_forTerrain.getStoredValue();
    out.material = m_material.getStoredValue();
    return out;
}

void NodeAnchorSide::save(proto::arch::NodeAnchorSide* message) const
{
    message->set_height(m_height.getStoredValue());
    message->set_thickness(m_thickness.getStoredValue());
    message->set_visible(m_visible.getStoredValue());
    proto::arch::MetaData* meta = message->mutable_meta_data();
    proto::arch::MetaDataKeyValue* terrain = meta->add_custom_data();
    terrain->set_key(ForTerrainKey);
    // The flag is stored as 1 or 0, and load takes any non-zero number as true.
    terrain->set_value_int(m_forTerrain.getStoredValue() ? 1 : 0);
    proto::arch::MetaDataKeyValue* material = meta->add_custom_data();
    material->set_key(MaterialKey);
    material->set_value_string(m_material.getStoredValue());
}

void NodeAnchorSide::load(const proto::arch::NodeAnchorSide& message)
{
    // A damaged face takes the house's default wall.
    const Node* owner = node();
    const Architecture* architecture = owner ? owner->getArchitecture() : nullptr;
    const Id id = owner ? owner->getId() : Id();
    const float height = architecture ? architecture->getDefaultWallHeight() : m_height.getStoredValue();
    // A wall's thickness is split between its two faces, so a default of 0.3 gives 0.15 here.
    // Without an architecture the current value serves as the fallback.
    const float thickness = architecture ? architecture->getDefaultWallThickness() / 2.0f : m_thickness.getStoredValue();
    m_height.set(loadedOr(message.height(), kLoadedSize, height, "face height", id));
    m_thickness.set(loadedOr(message.thickness(), kLoadedSize, thickness, "face thickness", id));
    // A message that lacks the field leaves the current value, which is true for a new face,
    // rather than hiding the wall.
    if (message.has_visible())
        m_visible.set(message.visible());
    // Other keys are passed over, a missing key leaves its property as it was, and of repeated
    // keys the last entry wins.
    for (const proto::arch::MetaDataKeyValue& entry : message.meta_data().custom_data()) {
        if (entry.key() == ForTerrainKey) {
            m_forTerrain.set(entry.value_int() != 0);
        } else if (entry.key() == MaterialKey) {
            // The empty test must come before value[0] is looked at. "@wood" loads as no material,
            // "wood" loads unchanged.
            const std::string& value = entry.value_string();
            // Names beginning with "@" are placeholders of older files, not materials.
            m_material.set(!value.empty() && value[0] == '@' ? std::string() : value);
        }
    }
}

// --- anchors -----------------------------------------------------------------------------------

NodeAnchor::NodeAnchor(Node* node, ENodeAnchor index) : m_index(index), m_node(this, node)
{
    // The array position must equal the ENodeAnchorSide value, 0 for left and 1 for right, because
    // side() indexes with that number.
    m_sides[0] = new NodeAnchorSide(this, ENodeAnchorSideLeft);
    m_sides[1] = new NodeAnchorSide(this, ENodeAnchorSideRight);
}

// Faces point back to this anchor and die with it, so a face pointer must not be kept longer than
// its anchor.
NodeAnchor::~NodeAnchor()
{
    delete m_sides[0];
    delete m_sides[1];
}

void NodeAnchor::setAll(const ShallowNodeAnchorSide& left, const ShallowNodeAnchorSide& right)
{
    m_sides[0]->setAll(left);
    m_sides[1]->setAll(right);
}

// Copies left to left and right to right through undoable setters; the anchor's index, node and
// link stay its own.
void NodeAnchor::copyFrom(const NodeAnchor& other)
{
    m_sides[0]->copyFrom(*other.m_sides[0]);
    m_sides[1]->copyFrom(*other.m_sides[1]);
}

void NodeAnchor::save(proto::arch::NodeAnchor* message) const
{
    m_sides[0]->save(message->mutable_left_side());
    m_sides[1]->save(message->mutable_right_side());
}

void NodeAnchor::load(const proto::arch::NodeAnchor& message)
{
    m_sides[0]->load(message.left_side());
    m_sides[1]->load(message.right_side());
}

} // namespace arch
