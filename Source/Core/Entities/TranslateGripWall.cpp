/*
 * Builds a textured quad that lies flat on top of a wall at one of its faces, and places and
 * scales it from the wall and the camera. The mesh is fixed at construction; later changes go
 * through the sub-entity's transform and visibility. The setters store a wall or a request, and
 * update reads two properties whose bindings apply them. Drawing is separate: updateRenderQueue
 * puts the parts into the overlay group itself.
 */
#include "Core/Entities/TranslateGripWall.h"

#include <cmath>
#include <cstdio>

#include "Architecture/Wall.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {

constexpr float kFloatMax = 3.4028235e38f;
constexpr float kHalfWidth = 60.0f;
constexpr float kDepth = 71.18644f;

} // namespace

TranslateGripWall::TranslateGripWall(int side, EditorContext& context)
    : Entity(KindWallGrip, &context), m_context(context), m_dragOrigin(this, math::Vector3<float>(kFloatMax, kFloatMax, kFloatMax)),
      m_side(static_cast<std::uint8_t>(side == 0 ? 0 : 1))
{
    setVisibilityMask(kGripRenderMask);
    char name[32];
    std::snprintf(name, sizeof(name), "TranslateGripWall_%d", static_cast<int>(m_side));
    m_part = createSubEntity(name);
    // Side 0 reaches from the grip's origin towards +z, side 1 towards -z.
    const float near = m_side == 0 ? 0.0f : -kDepth;
    const float far = m_side == 0 ? kDepth : 0.0f;
    const math::Vector3<float> corners[4] = {
        {-kHalfWidth, 0.0f, near}, {kHalfWidth, 0.0f, near}, {kHalfWidth, 0.0f, far}, {-kHalfWidth, 0.0f, far}};
    const math::Vector2<float> side0[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Mirrored in u, because corner 0 lies at the wall's face on side 0 but at the outer edge on
    // side 1. On both sides u is 0 at the face and 1 at the outer edge.
    const math::Vector2<float> side1[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    engine3D::MeshData mesh;
    mesh.appendTexturedQuad(corners, m_side == 0 ? side0 : side1);
    auto* renderable = new engine3D::RenderableEntity("TranslateGripWall");
    renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::StaticDraw));
    renderable->setSortOrder(0.0f);
    renderable->setFaceCulling(false);
    m_part->addRenderable(renderable);
    m_part->setPickable(true);
    engine3D::Material* material = m_part->getMaterial();
    material->setShader("DiffuseTexture");
    material->setTexture(skinPicturePath("gripWall.webp", "AllterranDefault"), false, false);
    // Matches m_visibleRequest, which starts false; visibleDirtyBinding shows the part later.
    m_part->setVisible(false);
    setDraggable(false);
}

TranslateGripWall::~TranslateGripWall() { setSceneNode(nullptr); }

void TranslateGripWall::setWallEntity(WallEntity* wall)
{
    if (wall != m_wallEntity.getStoredValue())
        m_wallEntity.set(wall);
}

void TranslateGripWall::setVisible(bool visible)
{
    if (visible != m_visibleRequest.getStoredValue())
        m_visibleRequest.set(visible);
}

void TranslateGripWall::update()
{
    m_visibleDirty.get();
    m_transformDirty.get();
}

void TranslateGripWall::updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t /*mask*/)
{
    if (!isVisible())
        return;
    std::vector<engine3D::RenderableEntity*> parts;
    for (SubEntity* part : getRenderList())
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            parts.push_back(part->getRenderableEntity(i));
    engine3D::RenderableQueue::addRenderableEntities(queue, pass, kOverlay3DOrthoGroup, getWorldAABB(), parts);
}

bool TranslateGripWall::isDragging() const
{
    const math::Vector3<float>& origin = m_dragOrigin.get();
    return !(origin.x == kFloatMax && origin.y == kFloatMax && origin.z == kFloatMax);
}

// At a scale of 0.5 this is about 35.6; fabs keeps the result from going negative with the scale.
float TranslateGripWall::getWidth() const
{
    // Its reach out of the wall's face as drawn: the quad's depth at its on-screen scale (the
    // picture's pixels are not the plan's).
    return kDepth * std::fabs(m_part->getTransform().scale.z);
}

unsigned int TranslateGripWall::visibleDirtyBinding()
{
    // Both values are read before they are combined, so a change of either runs the binding again
    // even while the other hides the grip.
    const bool requested = m_visibleRequest.get();
    const bool capturing = SceneQueries::capturingMode(services()) != ThumbnailManager::CapturingNone;
    const bool shown = requested && !capturing;
    // The part's own visibility is the output here, so reading and writing it must not become a
    // dependency.
    utilities::ScopedCaptureOff off;
    if (m_part->isVisible() != shown)
        m_part->setVisible(shown);
    return m_visibleDirty.isNeverEvaluated() ? 0u : m_visibleDirty.getStoredValue() + 1u;
}

unsigned int TranslateGripWall::transformDirtyBinding()
{
    // Worked out first, so that the early return without a wall also hands back a new count. In
    // that case the part keeps its last place and scale.
    const unsigned int result = m_transformDirty.isNeverEvaluated() ? 0u : m_transformDirty.getStoredValue() + 1u;
    WallEntity* entity = m_wallEntity.get();
    arch::Wall* wall = entity ? entity->getWall() : nullptr;
    if (!wall)
        return result;
    math::Transform3<float> transform = m_part->getTransform();
    const float height = wall->getHeight();
    const float thickness = wall->thickness();
    engine3D::SceneNode* node = getSceneNode();
    math::Vector3<float> p = node ? node->getWorldTransform().position : math::Vector3<float>();
    // The scale is measured at the top of the wall, where the handle lies, not at the node's
    // origin.
    p.y += height;
    CameraManager* camera = m_context.getCameraManager();
    float f = camera ? camera->computeScreenScaleFactor(p, 0.98f) : 1.0f;
    // An infinite or NaN factor would spoil the transform, and getWidth with it.
    if (!std::isfinite(f))
        f = 1.0f;
    // Half the thickness from the node's origin puts the quad at the face: with a thickness of 20
    // and a height of 250, side 0 gets z 10, side 1 gets z -10, and both get y 250. x is left
    // alone.
    transform.position.z = (m_side == 0 ? 0.5f : -0.5f) * thickness;
    transform.position.y = height;
    transform.scale = math::Vector3<float>(f, f, f);
    utilities::ScopedCaptureOff off;
    if (!(transform == m_part->getTransform()))
        m_part->setTransform(transform);
    return result;
}

} // namespace core
