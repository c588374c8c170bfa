/*
 * Builds one resize handle, a textured quad on its own scene node, and turns pointer drags on it
 * into displacements along the node's local z axis. The entity receives a world point from the
 * selection tool, projects it back to a pixel, and the grip casts that pixel onto its own plane.
 * The first such point becomes the anchor, and each later one is reported to the listener as its
 * offset from the anchor, reduced to the axis. The anchor doubles as the dragging flag, so a move
 * counts only between a begin and an end. Visibility and on-screen size are property bindings that
 * update() reads.
 */
#include "Core/Entities/ScaleGrip.h"

#include <climits>
#include <cmath>
#include <string>

#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Quaternion.h"

namespace core {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kHalfWidth = 29.618643f;
constexpr float kLength = 60.0f;
constexpr float kLift = 5.0f;
constexpr int kOverlayGroup = 5;

bool finite(const math::Vector3<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Gives the zero vector when the length is tiny, infinite or not a number, so a degenerate axis
// yields zeros instead of a division that blows up.
math::Vector3<float> normalised(const math::Vector3<float>& v)
{
    const float length = v.length();
    return length > kEpsilon && std::isfinite(length) ? v * (1.0f / length) : math::Vector3<float>();
}

} // namespace

const char* ScaleGrip::subEntityName(int kind)
{
    // Any number not listed, including one outside the known kinds, is named as a corner.
    switch (kind) {
    case 0:
    case 1:
        return "horizontal";
    case 2:
    case 3:
    case 8:
    case 17:
        return "vertical";
    default:
        return "corner";
    }
}

ScaleGrip::ScaleGripEntity::ScaleGripEntity(ScaleGrip* grip) : Entity(KindGrip, &grip->m_context), m_grip(grip)
{
    setVisibilityMask(kRenderMask);
}

namespace {

// The selection tool hands drags over as points on its horizontal drag plane; the grip casts
// the pointer's pixel onto its own plane, which stands upright for the top and bottom grips.
math::Vector2<int> pointerPixel(const Entity& entity, const math::Vector3<float>& point)
{
    SceneRegistry* scene = entity.services().sceneRegistry;
    math::Vector2<int> pixel(0, 0);
    // INT_MIN marks "no pixel"; the drag handlers test x alone for it.
    if (!scene || !scene->worldToPixel(point, pixel))
        return {INT_MIN, INT_MIN};
    return pixel;
}

} // namespace

void ScaleGrip::ScaleGripEntity::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    const math::Vector2<int> pixel = pointerPixel(*this, point);
    // A point that does not project starts no drag, and the moves that follow are then dropped by
    // isDragging().
    if (pixel.x != INT_MIN)
        m_grip->dragBegin(pixel);
}

int ScaleGrip::ScaleGripEntity::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    const math::Vector2<int> pixel = pointerPixel(*this, point);
    if (pixel.x != INT_MIN)
        m_grip->dragMove(pixel);
    return 1;
}

int ScaleGrip::ScaleGripEntity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    m_grip->dragEnd();
    return 1;
}

ScaleGrip::ScaleGrip(int kind, EditorContext& context) : m_context(context), m_kind(kind)
{
    // The grip owns this node through a plain pointer and deletes it in the destructor, after the
    // entity has let go of it.
    m_sceneNode = new engine3D::SceneNode(std::string());
    m_entity = std::make_unique<ScaleGripEntity>(this);
    m_entity->setSceneNode(m_sceneNode);
    m_entity->onAddedToScene();
    m_part = m_entity->createSubEntity(subEntityName(kind));
    engine3D::Material* material = m_part->getMaterial();
    material->setShader("DiffuseTexture");
    material->setTexture(m_entity->skinPicturePath("gripWall.webp", "AllterranDefault"), false, false);
    // The quad lies flat at height kLift and runs from the node's origin out along local z, the
    // same direction getAxis() turns into world space.
    const math::Vector3<float> corners[4] = {
        {-kHalfWidth, kLift, 0.0f}, {kHalfWidth, kLift, 0.0f}, {kHalfWidth, kLift, kLength}, {-kHalfWidth, kLift, kLength}};
    const math::Vector2<float> uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    engine3D::MeshData mesh;
    mesh.appendTexturedQuad(corners, uvs);
    auto* renderable = new engine3D::RenderableEntity(std::string("scaleGrip2D_") + subEntityName(kind));
    renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::StaticDraw));
    renderable->updateBoundingBox();
    renderable->setSortOrder(0.0f);
    renderable->setRenderGroup(kOverlayGroup);
    renderable->setPickGroupId(kOverlayGroup);
    renderable->setFaceCulling(false);
    m_part->addRenderable(renderable);
    // Matches the initial false of m_visible; visibleDirtyBinding() shows the part later.
    m_part->setVisible(false);
    m_part->setPickable(true);
    m_entity->setDraggable(true);
}

ScaleGrip::~ScaleGrip()
{
    // The entity leaves the scene and drops its node before the node is deleted, so it is not left
    // holding a dead pointer.
    m_entity->onRemovedFromScene();
    m_entity->setSceneNode(nullptr);
    m_entity.reset();
    m_sceneNode->setParent(nullptr);
    delete m_sceneNode;
}

void ScaleGrip::update()
{
    // The values are thrown away: the reads let the bindings run, which show or hide the part and
    // rescale the node.
    m_visibleDirty.get();
    m_scale.get();
}

void ScaleGrip::setVisible(bool visible)
{
    if (visible != m_visible.getStoredValue())
        m_visible.set(visible);
}

void ScaleGrip::attachTo(engine3D::SceneNode* parent)
{
    m_sceneNode->setParent(parent);
    m_sceneNode->setSceneRecursive(parent ? parent->getScene() : nullptr);
}

unsigned int ScaleGrip::visibleDirtyBinding()
{
    const int capture = SceneQueries::capturingMode(m_context.getServices());
    const bool shown = m_visible.get() && capture == ThumbnailManager::CapturingNone;
    // The inputs are read above this line, while capture is still on; the part is touched only
    // after it goes off.
    utilities::ScopedCaptureOff off;
    if (m_part->isVisible() != shown)
        m_part->setVisible(shown);
    // A counter instead of the flag itself: 0 at the first evaluation, then 1, 2 and so on, so
    // each evaluation gives a value different from the last.
    return m_visibleDirty.isNeverEvaluated() ? 0u : m_visibleDirty.getStoredValue() + 1u;
}

math::Vector3<float> ScaleGrip::scaleBinding()
{
    CameraManager* camera = m_context.getCameraManager();
    const math::Vector3<float> at = m_sceneNode->getWorldTransform().position;
    const float s = camera ? camera->computeScreenScaleFactor(at, 0.98f) : 1.0f;
    // A factor the camera cannot give keeps the size the grip has.
    if (!std::isfinite(s) || !(s > 0.0f))
        return m_scale.getStoredValue();
    const math::Vector3<float> scale(s, s, s);
    utilities::ScopedCaptureOff off;
    m_sceneNode->setScale(scale);
    return scale;
}

math::Vector3<float> ScaleGrip::transformedAxis(const math::Vector3<float>& axis) const
{
    // Subtracting the transformed origin removes the node's position, and normalising removes its
    // scale. With the node at (5, 0, 0) and scale 2, local z maps to (5, 0, 2) - (5, 0, 0), which
    // becomes (0, 0, 1).
    const math::Transform3<float>& t = m_sceneNode->getWorldTransform();
    return normalised(t.transformPoint(axis) - t.transformPoint({0.0f, 0.0f, 0.0f}));
}

math::Vector3<float> ScaleGrip::getAxis() const { return transformedAxis({0.0f, 0.0f, 1.0f}); }

math::Vector3<float> ScaleGrip::planePoint(const math::Vector2<int>& pixel) const
{
    SceneRegistry* scene = m_context.getServices().sceneRegistry;
    if (!scene)
        return {kNoDrag, kNoDrag, kNoDrag};
    const math::Vector3<float> x = transformedAxis({1.0f, 0.0f, 0.0f});
    const math::Vector3<float> z = getAxis();
    PickPlane plane;
    // z cross x is the node's local y, so the plane contains the grip's axis and turns with the
    // node. For an unturned node at height 3 the normal is (0, 1, 0) and d is -3.
    plane.normal = normalised(z.cross(x));
    plane.d = -plane.normal.dot(m_sceneNode->getWorldTransform().position);
    return scene->screenToPlane(pixel, plane);
}

math::Vector3<float> ScaleGrip::alongAxis(const math::Vector3<float>& d) const
{
    if (!finite(d))
        return {0.0f, 0.0f, 0.0f};
    // The offset is turned into the node's frame, stripped to z and turned back. Unturned, (2, 1,
    // 3) becomes (0, 0, 3).
    const math::Quaternion<float>& q = m_sceneNode->getWorldTransform().orientation;
    math::Vector3<float> local = math::Quaternion<float>::rotatePoint(math::Quaternion<float>::inverse(q), d);
    local.x = 0.0f;
    local.y = 0.0f;
    return math::Quaternion<float>::rotatePoint(q, local);
}

void ScaleGrip::dragBegin(const math::Vector2<int>& pixel) { dragBeginAt(planePoint(pixel)); }

void ScaleGrip::dragMove(const math::Vector2<int>& pixel) { dragMoveAt(planePoint(pixel)); }

void ScaleGrip::dragBeginAt(const math::Vector3<float>& point)
{
    if (!finite(point))
        return;
    // Set before the listener is told, so isDragging() already holds inside onScaleBegin().
    m_anchor = point;
    if (m_listener)
        m_listener->onScaleBegin(this);
}

void ScaleGrip::dragMoveAt(const math::Vector3<float>& point)
{
    if (!isDragging() || !finite(point) || !m_listener)
        return;
    // The anchor stays put during the drag, so each update carries the whole displacement and a
    // skipped move loses nothing.
    m_listener->onScaleUpdate(this, alongAxis(point - m_anchor));
}

void ScaleGrip::dragEnd()
{
    // The listener hears of the end while the anchor still stands; clearing it afterwards is what
    // makes isDragging() false.
    if (m_listener)
        m_listener->onScaleEnd(this);
    m_anchor = {kNoDrag, kNoDrag, kNoDrag};
}

} // namespace core
