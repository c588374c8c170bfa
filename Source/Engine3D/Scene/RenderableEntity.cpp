/*
 * Ties a renderable and its pick handle to a scene entity, and offers them to a render queue pass
 * by pass. Each pass first brings the lazily evaluated transform up to date, then culls against
 * the frustum that matters to it, and adds a draw entry, a shadow caster or a pick record.
 * Geometry changes go through the entity so that its local box follows the buffer's bounds.
 * Picking first tests the ray against the world box, a cheap filter before a record is handed to
 * the pick group.
 */
#include "Engine3D/Scene/RenderableEntity.h"

#include <algorithm>


#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"

namespace engine3D {

namespace {
// Counts transform evaluations over all entities together. It is a plain integer, so concurrent
// evaluation would be a data race.
std::uint64_t g_transformEvaluations = 0;
// Placeholder distance for new entries; sortEntries replaces it when the group sorts by distance.
constexpr float kFarthest = 3.4028235e38f;
} // namespace

RenderableEntity::RenderableEntity(const std::string& name)
    : renderable(std::make_unique<Renderable>(name)),
      pickable(std::make_unique<Pickable>(renderable.get(), nullptr, &typeid(void), 0)),
      transformDirty(this)
{
}

RenderableEntity::RenderableEntity(std::unique_ptr<Renderable> adopted)
    : renderable(adopted ? std::move(adopted) : std::make_unique<Renderable>()),
      pickable(std::make_unique<Pickable>(renderable.get(), nullptr, &typeid(void), 0)),
      transformDirty(this)
{
    // An adopted renderable may arrive with geometry that never passed through setGeometry here,
    // so its bounds are picked up now.
    if (GeometryBuffer* g = renderable->getGeometry())
        setLocalAABB(g->getBounds());
}

RenderableEntity::~RenderableEntity()
{
    // The pick handle listens to the renderable: it goes first.
    pickable.reset();
    renderable.reset();
}

std::uint64_t RenderableEntity::transformEvaluationCount() { return g_transformEvaluations; }

Renderable* RenderableEntity::setGeometry(std::unique_ptr<GeometryBuffer> geometry)
{
    renderable->setGeometry(std::move(geometry));
    geometryChanged();
    return renderable.get();
}

Renderable* RenderableEntity::setGeometry(GeometryBuffer* geometry)
{
    renderable->setGeometry(geometry);
    geometryChanged();
    return renderable.get();
}

void RenderableEntity::geometryChanged()
{
    if (GeometryBuffer* g = renderable->getGeometry())
        setLocalAABB(g->getBounds());
}

Renderable* RenderableEntity::updateBoundingBox()
{
    renderable->updateBoundingBox();
    if (GeometryBuffer* g = renderable->getGeometry())
        setLocalAABB(g->getBounds());
    return renderable.get();
}

bool RenderableEntity::hasPointLight(Light* l) const
{
    const auto& lights = renderable->getPointLights();
    return std::find(lights.begin(), lights.end(), l) != lights.end();
}

// Requires geometry: the pointer is dereferenced unchecked.
const math::AABB3<float>& RenderableEntity::getGeometryAABB() const { return renderable->getGeometry()->getBounds(); }

void RenderableEntity::setPickTag(int tag)
{
    if (tag == pickTag)
        return;
    pickTag = tag;
    pickable->setPickTag(tag);
}

void RenderableEntity::setPickOwnerTyped(void* owner, const std::type_info* type)
{
    if (owner == pickOwner)
        return;
    pickOwner = owner;
    pickOwnerType = type;
    pickable->setOwner(owner, type);
}

unsigned int RenderableEntity::transformDirtyBinding()
{
    ++g_transformEvaluations;
    const math::Transform3<float>& t = transform.get();
    const math::Vector3<float>& s = t.scale;
    const int negative = (s.x < 0.0f) + (s.y < 0.0f) + (s.z < 0.0f);
    mirrored = negative == 1;
    renderable->setCullFace(mirrored ? EFace::Front : EFace::Back);
    renderable->setTransform(math::composeTransformMatrix(t.position, s, t.orientation));
    // The result is a change counter: 0 on the first run, then 1, 2 and so on. Each run therefore
    // differs from the stored value, even if the transform came out the same.
    return transformDirty.isNeverEvaluated() ? 0u : transformDirty.getStoredValue() + 1u;
}

bool RenderableEntity::setVertices(std::uint64_t count, const math::Vector3<float>* points)
{
    GeometryBuffer* g = renderable->getGeometry();
    if (!g) {
        auto made = std::make_unique<GeometryBuffer>(VertexFormat::get(VAM_POSITION3D), EPrimitive::Triangles,
                                                    EBufferUsage::DynamicDraw);
        // Taken before the move, which leaves made empty. The renderable owns the buffer from the
        // next line on, and keeps it even if setting the vertices fails.
        g = made.get();
        renderable->setGeometry(std::move(made));
    }
    if (!g->setVertices(count, points))
        return false;
    // The buffer pointer is the same but its contents are new, so the world box, the listeners and
    // the local box have to be refreshed explicitly.
    updateBoundingBox();
    return true;
}

bool RenderableEntity::fillFromMeshData(const MeshData& mesh)
{
    if (GeometryBuffer* g = renderable->getGeometry()) {
        // Refills the existing buffer in place, so when it is borrowed its other users see the new
        // mesh too. On failure the boxes are not refreshed.
        if (!fillGeometryBuffer(mesh, *g))
            return false;
        updateBoundingBox();
        return true;
    }
    std::unique_ptr<GeometryBuffer> built = buildGeometryBuffer(mesh, false, EBufferUsage::DynamicDraw);
    if (!built)
        return false;
    setGeometry(std::move(built));
    return true;
}

void RenderableQueue::addRenderableEntities(RenderQueue* queue, int pass, int groupId, const math::AABB3<float>& box,
                                            const std::vector<RenderableEntity*>& parts)
{
    // Done before any early return, so the transforms are brought up to date even without a queue
    // or group, and in passes that add nothing.
    for (RenderableEntity* part : parts)
        if (part)
            part->readTransformDirty();
    if (!queue)
        return;
    RenderGroup* group = queue->getGroup(groupId);
    if (!group)
        return;
    if (pass == RENDER_PASS_DRAW) {
        RenderableGroup* renderables = group->asRenderableGroup();
        if (!renderables)
            return;
        for (RenderableEntity* part : parts) {
            Renderable* r = part ? part->getRenderable() : nullptr;
            if (r && r->getMaterial())
                renderables->add({r, r->getMaterial()->getPass(), kFarthest});
        }
    } else if (pass == RENDER_PASS_PICKING) {
        Camera* camera = queue->getCamera();
        // One test of the common box decides for all parts; they are not culled one by one.
        if (!camera || !camera->getFrustum().intersects(box))
            return;
        for (RenderableEntity* part : parts)
            if (const PickRecord* record = part ? part->getPickable()->getRecord() : nullptr)
                group->addRecord(*record);
    }
}

void RenderableEntity::updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t)
{
    if (!m_enabled)
        return;
    // Read for its effect: evaluation pushes the world matrix and cull face into the renderable. A
    // disabled entity returns earlier and is not refreshed.
    transformDirty.get();
    if (!queue)
        return;
    switch (pass) {
    case RENDER_PASS_DRAW:
        drawPass(queue);
        break;
    case RENDER_PASS_LIGHT_FRUSTUM: {
        Frustum* light = queue->getLightFrustum();
        // This pass culls casters against the light's frustum, whereas the shadow caster pass
        // below adds them without any test.
        if (!light || !light->intersects(worldAABB.get()))
            break;
        if (renderable->getCastsShadows() && renderable->getGeometry())
            queue->addShadowCaster(renderable.get());
        break;
    }
    case RENDER_PASS_SHADOW_CASTERS:
        if (renderable->getCastsShadows() && renderable->getGeometry())
            queue->addShadowCaster(renderable.get());
        break;
    case RENDER_PASS_PICKING:
        if (pickableEnabled)
            pickPass(queue);
        break;
    default:
        break;
    }
}

void RenderableEntity::drawPass(RenderQueue* queue)
{
    Material* material = renderable->getMaterial();
    if (!renderable->getGeometry() || !material)
        return;
    // Variant 0 means group 1 for opaque and 2 for transparent materials, unless a group is
    // forced. If the queue lacks that group, nothing is drawn.
    RenderGroup* found = queue->getGroup(renderable->getRenderGroup(0));
    RenderableGroup* group = found ? found->asRenderableGroup() : nullptr;
    if (!group)
        return;
    // Reading the camera's frustum first also brings the groups' own frustums in step.
    Camera* camera = queue->getCamera();
    Frustum* cameraFrustum = camera ? &camera->getFrustum() : nullptr;
    const math::AABB3<float>& box = worldAABB.get();
    bool visible;
    // Culling has to use the projection the group draws with, or objects visible only through its
    // own projection would vanish. Without a camera, only such groups can still receive entries.
    if (group->keepsOwnProjection())
        visible = group->getFrustum().intersects(box);
    else
        visible = cameraFrustum && cameraFrustum->intersects(box);
    if (visible)
        group->add({renderable.get(), material->getPass(), kFarthest});
}

void RenderableEntity::pickPass(RenderQueue* queue)
{
    Ray ray;
    float radius = 0.0f;
    if (!queue->getPickRay(ray, radius))
        return;
    const math::AABB3<float>& box = worldAABB.get();
    if (!box.isValid())
        return;
    const math::Vector3<float> grow(radius, radius, radius);
    // The box grows by the pick radius so that near misses count: with radius 0.5 an extent of 0
    // to 1 becomes -0.5 to 1.5. Validity is checked beforehand, as growing an empty box could make
    // it look real. The frustum tests below use the original box.
    if (!rayHitsBox(ray, {box.minimum - grow, box.maximum + grow}))
        return;
    const PickRecord* record = pickable->getRecord();
    if (!record)
        return;
    RenderGroup* group = queue->getGroup(pickable->getPickGroupId());
    if (!group)
        return;
    Camera* camera = queue->getCamera();
    bool visible = camera && camera->getFrustum().intersects(box);
    // Here either frustum is enough, unlike in drawPass, where a group with its own projection
    // ignores the camera's.
    if (!visible && group->keepsOwnProjection())
        visible = group->getFrustum().intersects(box);
    if (visible)
        group->addRecord(*record);
}

bool RenderableEntity::rayHitsBox(const Ray& ray, const math::AABB3<float>& box)
{
    enum { LEFT, RIGHT, MIDDLE };
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float dir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float mn[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
    const float mx[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
    int quadrant[3];
    float candidate[3];
    bool inside = true;
    // Sorts the origin, axis by axis, into below, above or between the box's faces. Only a face on
    // the origin's side can be where the ray enters. The comparisons are strict, so an origin on a
    // face counts as between.
    for (int i = 0; i < 3; ++i) {
        if (origin[i] < mn[i]) {
            quadrant[i] = LEFT;
            candidate[i] = mn[i];
            inside = false;
        } else if (origin[i] > mx[i]) {
            quadrant[i] = RIGHT;
            candidate[i] = mx[i];
            inside = false;
        } else {
            quadrant[i] = MIDDLE;
            candidate[i] = 0.0f;
        }
    }
    if (inside)
        return true;
    float t[3];
    // -1 marks an axis that offers no entry plane: the origin lies between its faces, or the ray
    // runs parallel to them. The direction need not have unit length, as t counts in multiples of
    // it.
    for (int i = 0; i < 3; ++i)
        t[i] = (quadrant[i] != MIDDLE && dir[i] != 0.0f) ? (candidate[i] - origin[i]) / dir[i] : -1.0f;
    // The ray is within all three slabs only after crossing the last entry plane, so the largest t
    // is the candidate. From (0, 0, 5) along (0, 0, -1) to a box from -1 to 1, z gives (1 - 5) /
    // -1 = 4 and the other axes -1, so z is chosen.
    int plane = 0;
    for (int i = 1; i < 3; ++i)
        if (t[plane] < t[i])
            plane = i;
    // No plane lies ahead: the box is behind the origin, or the ray runs parallel to the faces it
    // would have to cross.
    if (t[plane] < 0.0f)
        return false;
    for (int i = 0; i < 3; ++i) {
        // The hit lies on this plane by construction; testing it could fail through rounding
        // alone.
        if (i == plane)
            continue;
        const float hit = origin[i] + t[plane] * dir[i];
        // Also rejects a ray parallel to a slab it starts outside of, since that coordinate never
        // changes along the ray.
        if (hit < mn[i] || hit > mx[i])
            return false;
    }
    return true;
}

} // namespace engine3D
