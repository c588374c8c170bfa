/*
 * Shows a wire in the 2D plan as a thin line with a transparent strip for picking, and carries the
 * end grips while the wire is selected. Each update() reads two properties whose bindings refresh
 * the geometry and the colour; both bindings first make sure the parts exist, since these are not
 * built with the entity. The two grips come from the scene registry and pass from wire to wire, so
 * an entity attaches them to its own nodes on selection and has to let go of them on deselection
 * or destruction.
 */
#include "Core/Entities/WireEntity.h"

#include "Architecture/Wire.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/GripPicture.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGripWire.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {

using V3 = math::Vector3<float>;
// Lifts the line and its strip by the same 10 units along y, so that they stay in one plane above
// the wire.
const V3 kUp(0.0f, WireEntity::kLift, 0.0f);

// Null when there is no registry, so callers test the result for each end.
TranslateGripWire* wireGrip(const Entity& entity, int end)
{
    SceneRegistry* scene = entity.services().sceneRegistry;
    return scene ? scene->getWireGrip(end) : nullptr;
}

} // namespace

WireEntity::WireEntity(arch::Wire* wire, StoreyNode* node) : ElementEntity(wire, node), m_node(new engine3D::SceneNode())
{
    setKind(getKind() | KindWire);
    m_node->attachObject(this);
    // The parts are still null here, so this sets whether the entity is selectable and nothing
    // more; createParts() calls it again for them.
    onStoreyActivityChanged(isStoreyNodeActive());
    ArchitectureSite* site = getArchitectureSite();
    engine3D::SceneNode* root = site ? site->getSceneNode() : nullptr;
    // These nodes are held by raw pointer and deleted in the destructor. They hang from the site's
    // node rather than from m_node, with a null parent when there is no site.
    for (engine3D::SceneNode*& grip : m_gripNodes) {
        grip = new engine3D::SceneNode();
        grip->setParent(root);
    }
}

WireEntity::~WireEntity()
{
    // A selected wire that goes (an undone creation) leaves no grip on it.
    for (int end = 0; end < 2; ++end)
        if (TranslateGripWire* grip = wireGrip(*this, end))
            if (grip->getWireEntity() == this) {
                // The grip is not owned here and can serve another wire later, so it must leave
                // the node before the node is deleted below.
                m_gripNodes[end]->detachObject(grip);
                grip->setVisible(false);
                grip->setWireEntity(nullptr);
            }
    for (engine3D::SceneNode*& grip : m_gripNodes) {
        delete grip;
        grip = nullptr;
    }
    // The node holds a pointer to this entity, so the entity is detached before the node goes.
    m_node->detachObject(this);
    m_node.reset();
}

void WireEntity::createParts()
{
    // Parts pick their shaders, which takes the engine: they come with the first frame.
    if (m_linePart)
        return;
    m_linePart = createSubEntity("wireLine");
    m_pickingPart = createSubEntity("wirePickingLine");
    m_linePart->getMaterial()->setShader("DiffuseColor");
    m_linePart->getMaterial()->setLineWidth(kLineWidth);
    m_pickingPart->getMaterial()->setShader("DiffuseColor");
    // Zero alpha makes the strip invisible while it stays a visible part as far as setVisible()
    // goes, so it can still be picked.
    m_pickingPart->getMaterial()->setDiffuseColor(0, 0, 0, 0);
    // Gives the new parts the storey state that the constructor could not apply to them.
    onStoreyActivityChanged(isStoreyNodeActive());
}

void WireEntity::onStoreyActivityChanged(bool active)
{
    setSelectable(active);
    for (SubEntity* part : {m_linePart, m_pickingPart})
        if (part) {
            part->setPickable(active);
            part->setMeshPart(active);
        }
}

arch::Wire* WireEntity::getWire() const { return dynamic_cast<arch::Wire*>(getElement()); }

void WireEntity::update()
{
    // The property values are thrown away: they are read so that their bindings run. The line
    // comes first because its binding creates the parts and sets the visibility that the last
    // statement tests. A missing line part counts as shown there, so it does not cost the wire its
    // selection.
    ElementEntity::update();
    m_lineDirty.get();
    m_renderingStateDirty.get();
    leaveSelectionUnlessShown(!m_linePart || m_linePart->isVisible());
}

void WireEntity::onSelected()
{
    if (getWire())
        showGrips();
}

void WireEntity::onDeselected()
{
    ArchitectureSiteManager* sites = services().sites;
    // An entity that has a wire but no current site keeps its grips as they are; one whose wire is
    // gone hides them in either case.
    if (getWire() && !(sites && sites->getCurrentArchitectureSite()))
        return;
    hideGrips();
}

void WireEntity::showGrips()
{
    for (int end = 0; end < 2; ++end)
        if (TranslateGripWire* grip = wireGrip(*this, end)) {
            // Attaching to this wire's node is what later lets hideGrips() tell whether the grip
            // is still here.
            m_gripNodes[end]->attachObject(grip);
            grip->setVisible(true);
            grip->setWireEntity(this);
        }
}

void WireEntity::hideGrips()
{
    for (int end = 0; end < 2; ++end)
        if (TranslateGripWire* grip = wireGrip(*this, end)) {
            // Another wire's showGrips() may have moved the grip to its own node, and then there
            // is nothing to detach. Hiding and unbinding below happen regardless, so the old wire
            // must be deselected before the new one shows its grips.
            if (grip->getSceneNode() == m_gripNodes[end])
                m_gripNodes[end]->detachObject(grip);
            grip->setVisible(false);
            grip->setWireEntity(nullptr);
        }
}

engine3D::MeshData WireEntity::pickingStrip(const V3& s, const V3& e, float halfWidth)
{
    // Builds a flat quad around the segment. For s = (0, 0, 0), e = (100, 0, 0) and halfWidth 1, u
    // is (1, 0, 0) and n is (0, 0, 2), so the corners lie at z = 2 and z = -2 with y = 10: a strip
    // 4 wide.
    V3 d = e - s;
    // A squared length under 0.0001 means ends closer than 0.01, too near to give a direction, so
    // x stands in for it.
    if (d.dot(d) < 0.0001f)
        d = V3(s.x + 0.01f - s.x, 0.0f, 0.0f);
    const V3 u = d.normalizedOrZero(math::kEpsilon);
    const V3 n(-2.0f * halfWidth * u.z, 0.0f, 2.0f * halfWidth * u.x);
    const V3 corners[4] = {s + n + kUp, s - n + kUp, e - n + kUp, e + n + kUp};
    engine3D::MeshData strip;
    strip.appendQuad(corners);
    return strip;
}

unsigned int WireEntity::lineEntityDirtyBinding()
{
    // Both part pointers are used without a test below, so this must come first.
    createParts();
    const bool plan = getContext().getEditionModeState() == EditionModeStateEditionMode2D;
    m_linePart->setVisible(plan);
    m_pickingPart->setVisible(m_linePart->isVisible());
    arch::Wire* wire = getWire();
    // Without a wire the last geometry stays in the buffers; visibility has already been set.
    if (!wire)
        return GripPicture::nextCount(m_lineDirty);
    const V3 s = wire->startPoint();
    const V3 e = wire->endPoint();
    const V3 line[2] = {s + kUp, e + kUp};
    const float f = GripPicture::screenScale(services(), {0, 0, 0}, 1.0f);
    // The scale goes into the strip and not into the line. At a scale of 3 the half width passed
    // is 3 * 2 * 0.5 = 3, which pickingStrip() doubles to 6 on either side.
    const engine3D::MeshData strip = pickingStrip(s, e, f * kLineWidth * 0.5f);
    engine3D::RenderableEntity* lineRenderable = m_linePart->getRenderableEntity(0);
    engine3D::RenderableEntity* stripRenderable = m_pickingPart->getRenderableEntity(0);
    // After the first pass both renderables exist, and their buffers are refilled in place; that
    // is why they are created below for dynamic drawing.
    if (lineRenderable && stripRenderable) {
        lineRenderable->setVertices(2, line);
        m_linePart->refreshRenderable(0);
        stripRenderable->fillFromMeshData(strip);
        m_pickingPart->refreshRenderable(0);
    } else {
        auto buffer = std::make_unique<engine3D::GeometryBuffer>(
            engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), engine3D::EPrimitive::Lines,
            engine3D::EBufferUsage::DynamicDraw);
        buffer->setVertices(2, line);
        lineRenderable = new engine3D::RenderableEntity("WireLine");
        lineRenderable->setGeometry(std::move(buffer));
        lineRenderable->setRenderGroup(kRenderGroup);
        m_linePart->setRenderable(0, lineRenderable);
        stripRenderable = new engine3D::RenderableEntity("WireLinePicking");
        stripRenderable->setGeometry(engine3D::buildGeometryBuffer(strip, false, engine3D::EBufferUsage::DynamicDraw));
        stripRenderable->setRenderGroup(kRenderGroup);
        m_pickingPart->setRenderable(0, stripRenderable);
    }
    return GripPicture::nextCount(m_lineDirty);
}

unsigned int WireEntity::renderingStateDirtyBinding()
{
    createParts();
    math::Vector4<float> colour(1, 0, 0, 1);
    // A capture draws a selected wire in plain red too, so the picture does not depend on the
    // selection.
    const bool capturing = SceneQueries::capturingMode(services()) != ThumbnailManager::CapturingNone;
    SkinManager* skins = services().skins;
    if (isSelected() && !capturing && skins)
        colour = skins->accentuationColor.get();
    m_linePart->getMaterial()->setDiffuseColor(colour.x, colour.y, colour.z, colour.w);
    return GripPicture::nextCount(m_renderingStateDirty);
}

} // namespace core
