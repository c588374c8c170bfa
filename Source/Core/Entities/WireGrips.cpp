/*
 * Turns the drag of a wire's end grip into one undoable edit. onTranslateBegin() opens a
 * transaction, each onTranslate() moves the end in a step of its own inside it, and
 * onTranslateEnd() commits or cancels the whole. The wire edited is the one at the front of the
 * selection; the grip tells just which end moves.
 */
#include "Core/Entities/WireGrips.h"

#include <cmath>

#include "Architecture/Wire.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/WireEntity.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"

namespace core {

namespace {

bool finite(const math::Vector3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

WireGrips::WireGrips(EditorContext& context, SceneRegistry& scene, CameraManager& camera)
    : m_context(context), m_scene(scene), m_camera(camera)
{
    // The index is the end the grip moves: 0 for the start, 1 for the end. This object is the
    // listener that hears its drags.
    for (int end = 0; end < 2; ++end)
        m_grips[end] = std::make_unique<TranslateGripWire>(static_cast<std::uint8_t>(end), this, m_context);
}

WireGrips::~WireGrips() = default;

void WireGrips::update()
{
    for (const std::unique_ptr<TranslateGripWire>& grip : m_grips)
        grip->update();
}

WireEntity* WireGrips::selectedWireEntity() const
{
    const SelectionModel& model = m_context.getSelection();
    if (model.getSelection().empty())
        return nullptr;
    // Just the first selected entity counts; one of another kind, or one that has lost its wire,
    // gives null.
    auto* entity = dynamic_cast<WireEntity*>(model.getSelection().front());
    return entity && entity->getWire() ? entity : nullptr;
}

void WireGrips::onTranslateBegin(TranslateGripWire*)
{
    EditSession& session = m_context.getSession();
    // Inside the selection tool's own transaction the drag is a part of it.
    if (selectedWireEntity() && !m_drag.isOpen())
        m_drag = session.begin("Move wire end");
}

void WireGrips::onTranslate(TranslateGripWire* grip, const math::Vector3<float>& displacement)
{
    WireEntity* entity = selectedWireEntity();
    // A NaN or infinite displacement stops here, before it can reach the wire's coordinates.
    if (!grip || !entity || !entity->isSelected() || !m_drag.isOpen() || !finite(displacement))
        return;
    Transaction move = m_context.getSession().beginStep("Move wire end");
    arch::Wire* wire = entity->getWire();
    math::Vector3<float> start = wire->startPoint(), end = wire->endPoint();
    math::Vector3<float>& moved = grip->getIndex() == 0 ? start : end;
    // The displacement is added to the wire's current end, not to where the drag began: from x =
    // 100, two calls with 5 give 105, then 110 when nothing snaps.
    moved = moved + displacement;
    // The last argument is one hundredth of the view's width, so 1000 across gives 10 and zooming
    // in makes it finer. Snapping comes before the end points are written.
    m_scene.snapNode(wire, moved, 0.01f * m_camera.getOrthoViewWidth());
    wire->setEndPoints(start, end);
    move.end(true);
}

void WireGrips::onTranslateEnd(TranslateGripWire*)
{
    if (!m_drag.isOpen())
        return;
    WireEntity* entity = selectedWireEntity();
    // If the selection no longer gives a wire, the drag is cancelled, as it is for an invalid one.
    m_drag.end(entity && entity->getWire()->isValid());
}

} // namespace core
