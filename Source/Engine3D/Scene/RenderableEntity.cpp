#include "Engine3D/Scene/RenderableEntity.h"

#include <algorithm>

#include "Engine3D/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"

namespace engine3D {

namespace {
std::uint64_t g_transformEvaluations = 0;
constexpr float kFarthest = 3.4028235e38f;
} // namespace

RenderableEntity::RenderableEntity(const std::string& name)
    : renderable(new Renderable(name)), pickable(new Pickable(renderable, nullptr, &typeid(void), 0)),
      transformDirty(this)
{
}

RenderableEntity::RenderableEntity(Renderable* adopted)
    : renderable(adopted ? adopted : new Renderable()), pickable(new Pickable(renderable, nullptr, &typeid(void), 0)),
      transformDirty(this)
{
    if (GeometryBuffer* g = renderable->getGeometry())
        setLocalAABB(g->getBounds());
}

RenderableEntity::~RenderableEntity()
{
    delete pickable;
    delete renderable;
}

std::uint64_t RenderableEntity::transformEvaluationCount() { return g_transformEvaluations; }

Renderable* RenderableEntity::setGeometry(GeometryBuffer* geometry, bool owned)
{
    renderable->setGeometry(geometry, owned);
    if (GeometryBuffer* g = renderable->getGeometry())
        setLocalAABB(g->getBounds());
    return renderable;
}

Renderable* RenderableEntity::updateBoundingBox()
{
    renderable->updateBoundingBox();
    if (GeometryBuffer* g = renderable->getGeometry())
        setLocalAABB(g->getBounds());
    return renderable;
}

bool RenderableEntity::hasPointLight(Light* l) const
{
    const auto& lights = renderable->getPointLights();
    return std::find(lights.begin(), lights.end(), l) != lights.end();
}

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
    renderable->setCullFace(mirrored ? Renderable::kCullFront : Renderable::kCullBack);
    renderable->setTransform(math::composeTransformMatrix(t.position, s, t.orientation));
    return transformDirty.isNeverEvaluated() ? 0u : transformDirty.getStoredValue() + 1u;
}

void RenderableEntity::updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t)
{
    transformDirty.get();
    if (!queue)
        return;
    switch (pass) {
    case RENDER_PASS_DRAW:
        drawPass(queue);
        break;
    case RENDER_PASS_LIGHT_FRUSTUM:
    case RENDER_PASS_SHADOW_CASTERS:
    case RENDER_PASS_PICKING:
        // Shadow and pick queues add their own handling of these passes.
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
    Camera* camera = queue->getCamera();
    RenderGroup* found = queue->getGroup(renderable->getRenderGroup(0));
    RenderableGroup* group = found ? found->asRenderableGroup() : nullptr;
    if (!group)
        return;
    const math::AABB3<float>& box = worldAABB.get();
    bool visible;
    if (group->keepsOwnProjection())
        visible = group->getFrustum().intersects(box);
    else
        visible = camera && camera->getFrustum().intersects(box);
    if (visible)
        group->add({renderable, material->getPass(), kFarthest});
}

} // namespace engine3D
