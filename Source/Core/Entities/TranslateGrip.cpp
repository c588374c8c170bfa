/*
 * Turns drag events on a two-part picture into displacements for a listener. m_dragOrigin holds
 * both the start point and the drag state, with kNoDragPoint standing for no drag. setVisible just
 * records a request; update reads two properties whose bindings apply the visibility and fit the
 * node's scale to the screen.
 */
#include "Core/Entities/TranslateGrip.h"

#include "Core/Entities/GripPicture.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {
const math::Vector3<float> kNoDragPoint(TranslateGrip::kNoDrag, TranslateGrip::kNoDrag, TranslateGrip::kNoDrag);
}

const char* TranslateGrip::partName(std::uint32_t direction)
{
    static const char* const kNames[3] = {"horizontal", "vertical", "all"};
    // An index past the table falls back to "all", the same fallback the constructor uses for
    // m_direction.
    return kNames[direction < 3 ? direction : DirectionAll];
}

TranslateGrip::TranslateGrip(std::uint32_t direction, const std::string& picture, float size, EditorContext& context)
    : Entity(KindGrip, &context), m_direction(direction < 3 ? direction : DirectionAll), m_dragOrigin(this, kNoDragPoint),
      m_visibleRequest(this, false), m_visibleDirty(this), m_scaleDirty(this)
{
    const std::string name = partName(m_direction);
    // For DirectionAll the half-width equals size, so 12 gives a quad 24 wide; the other
    // directions use 10, hence 20 wide, whatever the size.
    const float h = m_direction == DirectionAll ? size * 0.5f * 2.0f : kAxisHalfWidth;
    const math::Vector3<float> corners[4] = {
        {-h, kQuadHeight, -h}, {h, kQuadHeight, -h}, {h, kQuadHeight, h}, {-h, kQuadHeight, h}};
    const math::Vector2<float> uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    GripPicture::build(*this, name, name + "Overlay", "translateGrip_" + name, "translateGripOverlay_" + name,
                       picture, corners, uvs, m_mainPart, m_overlayPart);
}

TranslateGrip::~TranslateGrip() = default;

void TranslateGrip::attachTo(engine3D::SceneNode* node)
{
    m_dragOrigin.set(kNoDragPoint);
    if (node)
        node->attachObject(this);
}

void TranslateGrip::detachFrom(engine3D::SceneNode* node)
{
    if (node)
        node->detachObject(this);
    m_dragOrigin.set(kNoDragPoint);
}

bool TranslateGrip::isDragging() const { return m_dragOrigin.get() != kNoDragPoint; }

void TranslateGrip::setVisible(bool visible) { m_visibleRequest.set(visible); }

void TranslateGrip::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    // Set before the listener is told, so isDragging is already true inside its callback.
    m_dragOrigin.set(point);
    if (m_listener)
        m_listener->onTranslateBegin(this);
}

int TranslateGrip::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    // Measured from the start of the drag, not from the previous move: from (100, 0, 50) to (130,
    // 0, 50) gives (30, 0, 0), and a listener must not add successive values up.
    const math::Vector3<float> displacement = point - m_dragOrigin.getStoredValue();
    if (m_listener)
        m_listener->onTranslate(this, displacement);
    return true;
}

int TranslateGrip::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    // Cleared before the call, so the listener already finds the drag over.
    m_dragOrigin.set(kNoDragPoint);
    if (m_listener)
        m_listener->onTranslateEnd(this);
    return true;
}

void TranslateGrip::update()
{
    Entity::update();
    m_visibleDirty.get();
    m_scaleDirty.get();
}

unsigned int TranslateGrip::visibleDirtyBinding()
{
    GripPicture::applyVisibility(m_mainPart, m_overlayPart, GripPicture::shown(services(), m_visibleRequest.get()));
    return GripPicture::nextCount(m_visibleDirty);
}

unsigned int TranslateGrip::scaleDirtyBinding()
{
    // The scale goes on the node, not on the parts, and follows its world position; a grip without
    // a node is left as it is.
    if (engine3D::SceneNode* node = getSceneNode()) {
        const float f = GripPicture::screenScale(services(), node->getWorldTransform().position);
        node->setScale({f, f, f});
    }
    return GripPicture::nextCount(m_scaleDirty);
}

} // namespace core
