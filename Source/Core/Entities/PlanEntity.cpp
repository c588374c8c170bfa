/*
 * Shows a storey's plan picture as one textured quad and keeps it in step with the plan model.
 * Position, rotation and scale flow one way, from the plan through updateTransform() to the scene
 * node and the follower node. Dragging therefore writes to the plan and lets the change
 * notification move the picture. Opacity and edition mode come in through properties that update()
 * reads. The three drag callbacks share the remembered transform, the grab offset and the open
 * transaction, and must run in the order begin, move, end.
 */
#include "Core/Entities/PlanEntity.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Storey.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ObjectGrips.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace core {

namespace {

// The stand-in of a picture that cannot be read: a light grey that reads as no picture.
constexpr float kMissingGrey = 0.86f;

bool finite(const math::Vector3<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The picture sits beside the scene file: "a/b/house.x" gives "a/b/plan.png", and a path without a
// slash gives "./plan.png". The image name brings its own leading slash.
std::string projectImagePath(const EditSession& session)
{
    const std::string& scene = session.getScenePath();
    const std::size_t slash = scene.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : scene.substr(0, slash)) + PlanEntity::kImageName;
}

} // namespace

// The axes are rotated cyclically, so model position (1, 2, 3) becomes (2, 3, 1). A cyclic swap
// keeps handedness, which is why the quaternion's vector part is reordered the same way with w and
// all signs unchanged.
math::Transform3<float> PlanEntity::toEngine(const math::Transform3f& m)
{
    math::Transform3<float> e;
    e.position = {m.position.y, m.position.z, m.position.x};
    e.orientation = math::Quaternion<float>(m.orientation.w, m.orientation.y, m.orientation.z, m.orientation.x);
    e.scale = {m.scale.y, m.scale.z, m.scale.x};
    return e;
}

// Exact inverse of toEngine(): (2, 3, 1) goes back to (1, 2, 3). The two must be changed together,
// since a drag converts the transform there and back.
math::Transform3f PlanEntity::toModel(const math::Transform3<float>& e)
{
    math::Transform3f m;
    m.position = {e.position.z, e.position.x, e.position.y};
    m.orientation = math::Quaternion<float>(e.orientation.w, e.orientation.z, e.orientation.x, e.orientation.y);
    m.scale = {e.scale.z, e.scale.x, e.scale.y};
    return m;
}

PlanEntity::PlanEntity(arch::Plan* plan, StoreyNode* node) : ElementEntity(plan, node)
{
    setSceneNode(new engine3D::SceneNode(std::string()));
    const bool active = isStoreyNodeActive();

    m_planPart = createSubEntity("Plan");
    // Half the plan's own size each way, halved again on a high-density screen.
    float a = plan ? plan->echelle().x * 0.5f : 0.5f;
    float b = plan ? plan->echelle().y * 0.5f : 0.5f;
    SkinManager* skins = services().skins;
    if (skins && skins->isRetina()) {
        a *= 0.5f;
        b *= 0.5f;
    }
    // A size that is not finite collapses the quad to a point, keeping NaN and infinity out of the
    // mesh and its bounding box.
    if (!std::isfinite(a) || !std::isfinite(b))
        a = b = 0.0f;
    const math::Vector2<float> corners[4] = {{-a, -b}, {-a, b}, {a, b}, {a, -b}};
    math::Vector3<float> quad[4];
    // Same axis order as toEngine(): plan x runs along engine z and plan y along engine x, so
    // corner (-a, b) lands at (b, kLift, -a).
    for (int i = 0; i < 4; ++i)
        quad[i] = {corners[i].y, kLift, corners[i].x};
    const math::Vector2<float> uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    {
        engine3D::MeshData mesh;
        mesh.appendTexturedQuad(quad, uvs);
        mesh.setAllNormals({0.0f, 1.0f, 0.0f});
        auto* renderable = new engine3D::RenderableEntity("Plan");
        renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::StaticDraw));
        renderable->updateBoundingBox();
        m_planPart->addRenderable(renderable);
    }
    m_planPart->setPickable(true);
    engine3D::Material* material = m_planPart->getMaterial();
    const float opacity = plan ? std::min(1.0f, std::max(0.0f, plan->opacity())) : 1.0f;
    const std::string picture = projectImagePath(getContext().getSession());
    material->setTexture(picture, false, false);
    // A null diffuse texture after setTexture() is the sign that the picture could not be loaded,
    // and it selects the shader below.
    m_hasPicture = material->diffuseTexture() != nullptr;
    if (m_hasPicture) {
        material->setShader("DiffuseColorTexture");
        material->setDiffuseColor(1.0f, 1.0f, 1.0f, opacity);
    } else {
        // A shader sampling no texture draws black: a pale stand-in keeps the plan there to be
        // selected and deleted.
        LOG_ERROR("The plan picture \"%s\" cannot be read: the plan shows without it", picture.c_str());
        material->setShader("DiffuseColor");
        material->setDiffuseColor(kMissingGrey, kMissingGrey, kMissingGrey, opacity);
    }
    onStoreyActivityChanged(active);
    // A picture of the plan only: the 3D view shows the floors the user dressed.
    m_planPart->setVisible(getContext().getEditionModeState() == EditionModeStateEditionMode2D);

    // The follower hangs under the site's root instead of the plan's node and is given only a
    // position, so it does not turn or scale with the picture. It has to exist before
    // updateTransform(), which uses it without a check.
    m_followerNode = new engine3D::SceneNode(std::string());
    if (ArchitectureSite* site = getArchitectureSite())
        if (engine3D::SceneNode* root = site->getSceneNode())
            m_followerNode->setParent(root);
    updateTransform();
    if (plan) {
        plan->addListener(static_cast<arch::PlanListener*>(this));
        // Remembered separately because getPlan() can be null by the time the destructor has to
        // unregister.
        m_listenedPlan = plan;
    }
    m_camera = services().camera;
    if (m_camera)
        m_camera->addListener(this);
}

PlanEntity::~PlanEntity()
{
    for (std::size_t i = 0; i < m_planPart->getRenderableCount(); ++i)
        listInScreenEffects(m_planPart->getRenderableEntity(i), false);
    // An unfinished drag is cancelled while the node and the plan listener are still in place, so
    // a transform change arriving from it can still be handled.
    m_drag.cancel();
    if (m_listenedPlan)
        m_listenedPlan->removeListener(static_cast<arch::PlanListener*>(this));
    // The base class lets go of the node before it is deleted, so it never holds a dangling
    // pointer.
    engine3D::SceneNode* node = getSceneNode();
    setSceneNode(nullptr);
    if (node)
        node->setParent(nullptr);
    delete node;
    m_followerNode->setParent(nullptr);
    delete m_followerNode;
    if (m_camera)
        m_camera->removeListener(this);
}

arch::Plan* PlanEntity::getPlan() const
{
    arch::Element* element = getElement();
    return element ? element->asPlan() : nullptr;
}

float PlanEntity::storeyAltitude() const
{
    const arch::Plan* plan = getPlan();
    return plan ? plan->storeyAltitude() : 0.0f;
}

void PlanEntity::onAddedToScene()
{
    ElementEntity::onAddedToScene();
    // Leaving the previous settings first keeps this entity from being registered twice if it is
    // added again without a removal in between.
    if (m_settings)
        m_settings->removeListener(this);
    m_settings = services().settings;
    if (m_settings)
        m_settings->addListener(this);
}

void PlanEntity::onRemovedFromScene()
{
    if (m_settings)
        m_settings->removeListener(this);
    m_settings = nullptr;
    if (engine3D::Texture* texture = m_planPart->getMaterial()->diffuseTexture())
        engine3D::TextureManager::instance().release(texture);
    m_planPart->removeAllRenderables();
    Entity::onRemovedFromScene();
}

void PlanEntity::onStoreyActivityChanged(bool active)
{
    setSelectable(active);
    if (m_planPart)
        m_planPart->setMeshPart(active);
}

void PlanEntity::update()
{
    ElementEntity::update();
    // These values are read for their effect: a changed result leads to onOpacityChanged() or
    // onEditionModeChanged().
    m_opacity.get();
    m_editionMode.get();
    // Comes after the edition mode is read, because that may just have hidden the part. Without a
    // part the entity counts as shown.
    leaveSelectionUnlessShown(!m_planPart || m_planPart->isVisible());
}

EEditionModeState PlanEntity::editionModeBinding() { return getContext().getEditionModeState(); }

void PlanEntity::onEditionModeChanged()
{
    if (!m_planPart)
        return;
    utilities::ScopedCaptureOff off;
    m_planPart->setVisible(m_editionMode.getStoredValue() == EditionModeStateEditionMode2D);
}

float PlanEntity::opacityBinding()
{
    const arch::Plan* plan = getPlan();
    return plan ? plan->opacity() : 1.0f;
}

void PlanEntity::onOpacityChanged()
{
    const float opacity = m_opacity.getStoredValue();
    if (!m_planPart || !std::isfinite(opacity))
        return;
    utilities::ScopedCaptureOff off;
    m_planPart->setOpacity(std::min(1.0f, std::max(0.0f, opacity)));
}

void PlanEntity::setOpacity(float opacity)
{
    arch::Plan* plan = getPlan();
    if (!plan || !std::isfinite(opacity))
        return;
    // Only the model is written here; the picture follows when update() reads m_opacity.
    plan->setOpacityWithoutCommand(std::min(1.0f, std::max(0.0f, opacity)));
}

void PlanEntity::updateTransform()
{
    const arch::Plan* plan = getPlan();
    engine3D::SceneNode* node = getSceneNode();
    if (!plan || !node)
        return;
    // A plan at model position (10, 20, 0) on a storey at altitude 280 ends up at (20, 280, 10) in
    // the scene.
    math::Transform3<float> transform = toEngine(plan->transform());
    // The picture lies on its storey's floor.
    transform.position.y += storeyAltitude();
    // Bad coordinates leave both nodes at their last good place.
    if (!finite(transform.position) || !finite(transform.scale))
        return;
    utilities::ScopedCaptureOff off;
    node->setTransform(transform);
    m_followerNode->setPosition(transform.position);
}

math::AABB3<float> PlanEntity::getWorldBounds()
{
    // The bounds depend on the node, so the plan's current transform is applied to it first.
    updateTransform();
    return getWorldAABB();
}

void PlanEntity::resetTransform()
{
    arch::Plan* plan = getPlan();
    if (!plan)
        return;
    // This is the transform saved by the latest onDragBegin(); until a drag has begun it is a
    // default-constructed one.
    math::Transform3<float> reset = m_rememberedTransform;
    reset.orientation = math::Quaternion<float>();
    plan->setTransform(toModel(reset));
}

void PlanEntity::refreshRotateGripSnapMode()
{
    SceneRegistry* scene = services().sceneRegistry;
    ObjectGrips* grips = scene ? scene->getObjectGrips() : nullptr;
    // The grip belongs to the scene's single set, not to this plan, so its mode is worked out
    // again after each selection, drag, transform or validity change handled here. If the scene or
    // a grip is missing, nothing happens.
    if (RotateGrip* grip = grips ? grips->getRotateGrip() : nullptr)
        grip->setSnapMode(grip->isVisible() ? RotateGrip::SnapNever : RotateGrip::SnapFollowGrid);
}

void PlanEntity::onTransformChanged(arch::Plan*, const math::Transform3f&)
{
    updateTransform();
    refreshRotateGripSnapMode();
}

void PlanEntity::onSelected()
{
    ElementEntity::onSelected();
    updateTransform();
    setDraggable(true);
    refreshRotateGripSnapMode();
    // Makes the next update() evaluate the opacity again, now that the selection state has
    // changed.
    m_opacity.markDirty();
}

void PlanEntity::onDeselected()
{
    setDraggable(false);
    ElementEntity::onDeselected();
    m_opacity.markDirty();
}

void PlanEntity::onValidChanged(arch::Element* element, bool valid)
{
    ElementEntity::onValidChanged(element, valid);
    refreshRotateGripSnapMode();
}

void PlanEntity::onPlanMaterialAssigned(const std::string& key, const std::string& material)
{
    // "Plan.material" names the part "Plan". The last ".material" counts, so a part name may
    // contain that text itself; keys without it are ignored.
    const std::size_t at = key.rfind(".material");
    if (at == std::string::npos || material.empty())
        return;
    if (SubEntity* part = getSubEntity(key.substr(0, at)))
        engine3D::MaterialManager::instance().loadMaterial(material, *part->getMaterial());
}

// ---------------------------------------------------------------------------------------------
// Drag

void PlanEntity::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    const arch::Plan* plan = getPlan();
    engine3D::SceneNode* node = getSceneNode();
    if (!plan || !node || !finite(point))
        return;
    // Saved whole because each move is rebuilt from it and resetTransform() returns to it.
    m_rememberedTransform = toEngine(plan->transform());
    const math::Vector3<float> at = node->getTransform().position;
    // Keeps the picture from jumping to the pointer: grabbed at x 3 with the node at x 10, the
    // offset is 7, and a pointer at x 5 then puts the plan at x 12.
    m_dragOffset = at - point;
    // Storing a real position here is what makes isDragging() true.
    m_dragStart = at;
    if (isSelectable() && !m_drag.isOpen())
        m_drag = getContext().getSession().begin("Move plan");
    refreshRotateGripSnapMode();
}

int PlanEntity::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    arch::Plan* plan = getPlan();
    if (!plan || !isDragging() || !finite(point))
        return 0;
    Transaction move;
    // Each move is a step inside the open drag transaction, so the whole drag remains one undo
    // step.
    if (m_drag.isOpen())
        move = getContext().getSession().beginStep("Move plan");
    // Starting from the saved transform each time keeps rotation and scale and stops rounding
    // errors from adding up over many moves.
    math::Transform3<float> moved = m_rememberedTransform;
    moved.position = point + m_dragOffset;
    // The node carries the storey's altitude on top of the plan's own height.
    moved.position.y = m_rememberedTransform.position.y;
    plan->setTransform(toModel(moved));
    move.end(true);
    return 1;
}

int PlanEntity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    bool ended = false;
    if (m_drag.isOpen()) {
        // If the element became invalid during the drag, the transaction ends with false and the
        // method returns 0, as it does when no transaction was open.
        ended = isElementValid();
        m_drag.end(ended);
    }
    // isDragging() compares with exactly this constant, so later moves are refused until the next
    // onDragBegin().
    m_dragOffset = {kNoDrag, kNoDrag, kNoDrag};
    m_dragStart = {kNoDrag, kNoDrag, kNoDrag};
    refreshRotateGripSnapMode();
    return ended ? 1 : 0;
}

} // namespace core
