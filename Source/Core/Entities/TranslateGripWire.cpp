/*
 * Draws a flat square at one end of a wire and turns drags on it into listener calls. Setters only
 * store values; update() then reads three dirty properties, whose bindings place the node, apply
 * visibility and pick the colour. A drag runs begin, moves, end, and these share m_dragOrigin,
 * which holds a sentinel point between drags. Steps that use the wire first check that it still
 * exists, since it can vanish while the grip is attached.
 */
#include "Core/Entities/TranslateGripWire.h"

#include <cstdio>

#include "Architecture/Wire.h"
#include "Core/Entities/GripPicture.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WireEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {
// Marks "no drag" in m_dragOrigin. isDragging() compares with it exactly, so no real drag point
// may equal it.
const math::Vector3<float> kNoDragPoint(TranslateGrip::kNoDrag, TranslateGrip::kNoDrag, TranslateGrip::kNoDrag);

} // namespace

TranslateGripWire::TranslateGripWire(std::uint8_t index, TranslateGripWireListener* listener, EditorContext& context)
    : Entity(KindWallGrip, &context), m_index(index), m_listener(listener), m_dragOrigin(this, kNoDragPoint),
      m_transformDirty(this), m_visibleRequest(this, false), m_visibleDirty(this), m_renderingStateDirty(this),
      m_wireEntity(this, nullptr)
{
    setVisibilityMask(GripPicture::kRenderMask);
    char name[32];
    std::snprintf(name, sizeof name, "TranslateGripWire_%d", int(index));
    m_part = createSubEntity(name);
    m_part->getMaterial()->setShader("DiffuseColor");
    // The square lies flat in the XZ plane, centred on the node: 14 to each side gives 28 by 28
    // before transformDirtyBinding() scales it.
    const math::Vector3<float> corners[4] = {
        {-kHalfSide, 0, -kHalfSide}, {kHalfSide, 0, -kHalfSide}, {kHalfSide, 0, kHalfSide}, {-kHalfSide, 0, kHalfSide}};
    engine3D::MeshData square;
    square.appendQuad(corners);
    auto* renderable = new engine3D::RenderableEntity(name);
    renderable->setGeometry(engine3D::buildGeometryBuffer(square, false, engine3D::EBufferUsage::StaticDraw));
    renderable->setRenderGroup(kRenderGroup);
    renderable->setFaceCulling(false);
    m_part->addRenderable(renderable);
    m_part->setPickable(true);
    setDraggable(true);
}

TranslateGripWire::~TranslateGripWire() = default;

// Gone means either that no entity is set or that the entity no longer has a wire.
bool TranslateGripWire::wireGone() const
{
    WireEntity* entity = m_wireEntity.getStoredValue();
    return !entity || !entity->getWire();
}

bool TranslateGripWire::isDragging() const { return m_dragOrigin.get() != kNoDragPoint; }

void TranslateGripWire::updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask)
{
    if (m_part && m_part->isVisible())
        Entity::updateRenderQueue(queue, pass, mask);
}

void TranslateGripWire::setVisible(bool visible) { m_visibleRequest.set(visible); }

void TranslateGripWire::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    // Its wire undone while selected: nothing is left to move.
    if (wireGone())
        return;
    // Set before the listener is told, so isDragging() is already true inside onTranslateBegin().
    m_dragOrigin.set(point);
    if (m_listener)
        m_listener->onTranslateBegin(this);
}

int TranslateGripWire::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    if (wireGone() || !isDragging())
        return true;
    // The displacement counts from the drag's start, not from the last move: begun at x = 10,
    // moves to 12 and then 15 report 2 and then 5. A listener must not add them up.
    if (m_listener)
        m_listener->onTranslate(this, point - m_dragOrigin.getStoredValue());
    return true;
}

int TranslateGripWire::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    // Read before the origin is cleared, or the test below would always fail. Clearing comes first
    // so the drag ends even when the wire is gone.
    const bool wasDragging = isDragging();
    m_dragOrigin.set(kNoDragPoint);
    if (wasDragging && !wireGone() && m_listener)
        m_listener->onTranslateEnd(this);
    return true;
}

void TranslateGripWire::update()
{
    Entity::update();
    // The values are dropped; reading a property is what runs its binding.
    m_transformDirty.get();
    m_visibleDirty.get();
    m_renderingStateDirty.get();
}

unsigned int TranslateGripWire::transformDirtyBinding()
{
    WireEntity* entity = m_wireEntity.get();
    arch::Wire* wire = entity ? entity->getWire() : nullptr;
    engine3D::SceneNode* node = getSceneNode();
    if (wire && node) {
        const float f = GripPicture::screenScale(services(), node->getWorldTransform().position, 1.0f);
        math::Transform3<float> t = node->getTransform();
        // Index 0 takes the start of the wire, any other index its end.
        const math::Vector3<float>& end = m_index == 0 ? wire->startPoint() : wire->endPoint();
        t.position = end + math::Vector3<float>(0.0f, kLift, 0.0f);
        t.scale = {f, f, f};
        // The node is written only when position or scale differ, so an unmoved grip causes no
        // transform change.
        if (!(t.position == node->getTransform().position && t.scale == node->getTransform().scale))
            node->setTransform(t);
    }
    return GripPicture::nextCount(m_transformDirty);
}

unsigned int TranslateGripWire::visibleDirtyBinding()
{
    GripPicture::applyVisibility(m_part, nullptr, GripPicture::shown(services(), m_visibleRequest.get()));
    return GripPicture::nextCount(m_visibleDirty);
}

unsigned int TranslateGripWire::renderingStateDirtyBinding()
{
    WireEntity* entity = m_wireEntity.get();
    if (entity && entity->getWire()) {
        SkinManager* skins = services().skins;
        // Red is the fallback, for an invalid wire and also when there is no skin manager to give
        // the accent colour.
        math::Vector4<float> colour(1, 0, 0, 1);
        if (entity->isElementValid() && skins)
            colour = skins->accentuationColor.get();
        m_part->getMaterial()->setDiffuseColor(colour.x, colour.y, colour.z, colour.w);
    }
    return GripPicture::nextCount(m_renderingStateDirty);
}

} // namespace core
