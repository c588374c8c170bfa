/*
 * Draws the handle of a wall junction and the guide lines that show alignment with it. An update
 * builds the four parts once, then reads the properties in turn: position puts the node at wall
 * height, visibility depends on what is selected, and the counter properties do their work as a
 * side effect of being read, rebuilding guides, scaling the grip and the line, and setting
 * colours. Alignment flags come in through setAligned, and the parts are queued in a render group
 * chosen by the edition mode.
 */
#include "Core/Entities/ControlPointEntity.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/GripPicture.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {

using V3 = math::Vector3<float>;

bool selectedEntityOf(const arch::Element* element)
{
    const auto* entity = ElementEntity::of(element);
    return entity && entity->isSelected();
}

// A two-point line renderable whose box stays empty, so it is never culled away.
engine3D::RenderableEntity* lineRenderable(const std::string& name, const V3 points[2])
{
    auto buffer = std::make_unique<engine3D::GeometryBuffer>(engine3D::VertexFormat::get(engine3D::VAM_POSITION3D),
                                                             engine3D::EPrimitive::Lines,
                                                             engine3D::EBufferUsage::DynamicDraw);
    buffer->setVertices(2, points);
    auto* renderable = new engine3D::RenderableEntity(name);
    renderable->setGeometry(std::move(buffer));
    renderable->setLocalAABB(math::AABB3<float>());
    return renderable;
}

} // namespace

ControlPointEntity::ControlPointEntity(arch::ControlPoint* point, StoreyNode* node)
    : ElementEntity(point, node), m_node(new engine3D::SceneNode())
{
    setKind(getKind() | KindControlPoint);
    setVisibilityMask(GripPicture::kRenderMask);
    ArchitectureSite* site = getArchitectureSite();
    m_node->setParent(site ? site->getSceneNode() : nullptr);
    m_node->attachObject(this);
    // Places the node on the plan straight away; its height follows when update reads the position
    // property.
    if (point)
        onPositionChanged(point, point->position());
}

ControlPointEntity::~ControlPointEntity()
{
    m_node->detachObject(this);
    m_node.reset();
}

void ControlPointEntity::createParts()
{
    // The four parts are made together, so this one stands for them all, here and in
    // renderingStateDirtyBinding.
    if (m_gripPart3D)
        return;
    m_gripPart3D = createSubEntity("controlPointGrip3D");
    m_gripPart3D->getMaterial()->setShader("DiffuseColor");
    m_gripPart3D->getMaterial()->setLineWidth(4.0f);
    // One unit long and pointing down from the node; scaleDirtyBinding stretches it to the wall
    // height.
    const V3 down[2] = {{0, 0, 0}, {0, -1, 0}};
    m_gripPart3D->addRenderable(lineRenderable("controlPointGrip3D", down));

    m_planGripPart = createSubEntity("ControlPointEntity_grip2D");
    m_planGripPart->getMaterial()->setShader("DiffuseTexture");
    SkinManager* skins = services().skins;
    m_planGripPart->getMaterial()->setTexture(skins ? skins->resolvePath("controlPoint.webp") : "controlPoint.webp",
                                              false, false);
    const float h = kGripHalfSide;
    // The quad lies 3 above the node before scaling, and the screen scale applies to that gap as
    // well as to the sides.
    const V3 corners[4] = {{-h, 3, -h}, {h, 3, -h}, {h, 3, h}, {-h, 3, h}};
    const math::Vector2<float> uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    engine3D::MeshData quad;
    quad.appendTexturedQuad(corners, uvs);
    auto* grip = new engine3D::RenderableEntity("ControlPointEntity_grip2D");
    grip->setGeometry(engine3D::buildGeometryBuffer(quad, false, engine3D::EBufferUsage::StaticDraw));
    grip->setRenderGroup(GripPicture::kOverlayGroup);
    grip->setPickGroupId(GripPicture::kOverlayGroup);
    grip->setFaceCulling(false);
    m_planGripPart->addRenderable(grip);
    m_planGripPart->setPickable(true);

    m_guideX = createSubEntity("snap-line-x");
    m_guideY = createSubEntity("snap-line-y");
    for (SubEntity* guide : {m_guideX, m_guideY}) {
        guide->getMaterial()->setShader("DiffuseColor");
        guide->getMaterial()->setLineWidth(2.0f);
    }
}

arch::ControlPoint* ControlPointEntity::getControlPoint() const
{
    return dynamic_cast<arch::ControlPoint*>(getElement());
}

// Axis 0 sets the flag of the guide along x, and other values that of the guide along z.
void ControlPointEntity::setAligned(int axis, bool aligned)
{
    (axis == 0 ? m_alignedX : m_alignedY).set(aligned);
}

int ControlPointEntity::renderGroupFor(EEditionModeState mode)
{
    return mode == EditionModeStateEditionMode2D ? kPlanGroup : kViewGroup;
}

// Moves the node in the plan and keeps its height, unlike the position property's slot, which sets
// all three coordinates.
void ControlPointEntity::onPositionChanged(arch::ControlPoint*, const math::Vector2f& position)
{
    m_node->setPosition({position.y, m_node->getTransform().position.y, position.x});
}

// The minimum keeps the 3D line's scale above zero when the point is missing or has no wall
// height.
float ControlPointEntity::wallHeight() const
{
    arch::ControlPoint* point = getControlPoint();
    return std::max(point ? point->maxWallValue() : 0.0f, kMinimumHeight);
}

void ControlPointEntity::update()
{
    if (!getElement())
        return;
    // Parts come first because the bindings below act on them. Position is read before scale,
    // since the screen scale is taken at the node's place.
    createParts();
    ElementEntity::update();
    m_position.get();
    m_visible.get();
    m_guideXDirty.get();
    m_guideYDirty.get();
    m_scaleDirty.get();
    m_renderingStateDirty.get();
}

bool ControlPointEntity::isVisible() const { return m_visible.get(); }

// The mask argument is not consulted; visibility and the pass decide. All renderables go out as
// one list with the entity's box and one group, 6 in 2D and 5 in other modes.
void ControlPointEntity::updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t)
{
    if (!isVisible() || !takesPartIn(pass))
        return;
    std::vector<engine3D::RenderableEntity*> renderables;
    for (SubEntity* part : getRenderList())
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            if (engine3D::RenderableEntity* r = part->getRenderableEntity(i))
                renderables.push_back(r);
    engine3D::RenderableQueue::addRenderableEntities(queue, pass, renderGroupFor(getContext().getEditionModeState()), getWorldAABB(),
                                                     renderables);
}

// With walls 2.5 high, a point at plan (4, 1) gives (1, 2.5, 4): the node sits level with the
// walls' top.
math::Vector3<float> ControlPointEntity::positionBinding()
{
    arch::ControlPoint* point = getControlPoint();
    if (!point)
        return {0, 0, 0};
    const math::Vector2f& p = point->position();
    return {p.y, wallHeight(), p.x};
}

void ControlPointEntity::onPositionChangedSlot() { m_node->setPosition(m_position.getStoredValue()); }

bool ControlPointEntity::visibleBinding()
{
    arch::ControlPoint* point = getControlPoint();
    // Grips stay out of pictures being captured.
    if (!point || SceneQueries::capturingMode(services()) != ThumbnailManager::CapturingNone)
        return false;
    bool shown = false;
    std::vector<arch::NodeList*> lists;
    point->appendNodeListsTo(lists);
    // A selected room reached through the point's node lists is enough; the walls are searched
    // only when none is found.
    for (const arch::NodeList* list : lists)
        if (list && selectedEntityOf(list->getRoom())) {
            shown = true;
            break;
        }
    if (!shown)
        for (const arch::Wall* wall : point->walls())
            if (selectedEntityOf(wall)) {
                shown = true;
                break;
            }
    // The value is dropped; the read makes this binding depend on the mode, so a mode change
    // evaluates it again.
    getContext().getEditionModeState();
    if (m_planGripPart)
        m_planGripPart->setVisible(shown);
    return shown;
}

bool ControlPointEntity::snapLineXVisibleBinding() { return getControlPoint() && m_alignedX.get(); }

bool ControlPointEntity::snapLineYVisibleBinding() { return getControlPoint() && m_alignedY.get(); }

void ControlPointEntity::onSnapLineXVisibleChanged()
{
    if (m_guideX)
        m_guideX->setVisible(m_guideXVisible.getStoredValue());
}

void ControlPointEntity::onSnapLineYVisibleChanged()
{
    if (m_guideY)
        m_guideY->setVisible(m_guideYVisible.getStoredValue());
}

void ControlPointEntity::rebuildGuide(SubEntity* part, int axis)
{
    CameraManager* camera = services().camera;
    if (!part || !camera)
        return;
    // Centred on the camera along the guide's axis, in the node's frame, so it spans the view.
    const V3 eye = camera->getCameraPosition();
    const V3 at = m_node->getWorldTransform().position;
    // With the camera at x 10 and the node at x 4, the centre is 6 and the ends are -394 and 406
    // in the node's frame. In the scene that is -390 to 410, which is 400 either side of the
    // camera.
    const float centre = axis == 0 ? eye.x - at.x : eye.z - at.z;
    V3 points[2];
    for (int i = 0; i < 2; ++i) {
        const float along = centre + (i == 0 ? -kGuideHalfLength : kGuideHalfLength);
        points[i] = axis == 0 ? V3(along, 0, 0) : V3(0, 0, along);
    }
    // The first build makes the line; later ones only replace its two points. The box is emptied
    // again afterwards so that culling still leaves the guide alone.
    if (engine3D::RenderableEntity* renderable = part->getRenderableEntity(0)) {
        renderable->setVertices(2, points);
        renderable->setLocalAABB(math::AABB3<float>());
        part->refreshRenderable(0);
    } else {
        part->addRenderable(lineRenderable("gridline", points));
    }
}

// This is where the guide's visibility property gets read, which runs the slot that shows or hides
// the part. The points are rebuilt only while the guide is shown; the returned count just marks
// the evaluation.
unsigned int ControlPointEntity::snapLineXSubEntitiesDirtyBinding()
{
    if (m_guideXVisible.get())
        rebuildGuide(m_guideX, 0);
    return GripPicture::nextCount(m_guideXDirty);
}

unsigned int ControlPointEntity::snapLineYSubEntitiesDirtyBinding()
{
    if (m_guideYVisible.get())
        rebuildGuide(m_guideY, 1);
    return GripPicture::nextCount(m_guideYDirty);
}

unsigned int ControlPointEntity::scaleDirtyBinding()
{
    // A hidden point keeps its old scales; visibility is read here, so becoming visible brings
    // them up to date.
    if (getControlPoint() && isVisible() && m_gripPart3D && m_planGripPart) {
        math::Transform3<float> line = m_gripPart3D->getTransform();
        line.scale.y = wallHeight();
        m_gripPart3D->setTransform(line);
        const float f = GripPicture::screenScale(services(), m_node->getWorldTransform().position);
        math::Transform3<float> grip = m_planGripPart->getTransform();
        grip.scale = {f, f, f};
        m_planGripPart->setTransform(grip);
    }
    return GripPicture::nextCount(m_scaleDirty);
}

// Without a skin manager the materials keep their colours. The 3D line takes the accent colour at
// a fixed opacity of 0.3, the guides the snap colour with its own alpha.
unsigned int ControlPointEntity::renderingStateDirtyBinding()
{
    SkinManager* skins = services().skins;
    if (skins && m_gripPart3D) {
        const math::Vector4<float> accent = skins->accentuationColor.get();
        m_gripPart3D->getMaterial()->setDiffuseColor(accent.x, accent.y, accent.z, 0.3f);
        const math::Vector4<float> snap = skins->snapLineColor.get();
        for (SubEntity* guide : {m_guideX, m_guideY})
            guide->getMaterial()->setDiffuseColor(snap.x, snap.y, snap.z, snap.w);
    }
    return GripPicture::nextCount(m_renderingStateDirty);
}

} // namespace core
