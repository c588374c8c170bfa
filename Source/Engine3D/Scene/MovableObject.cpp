/*
 * Ties an object to the place it hangs from and derives its world transform and world box on
 * demand. Attaching goes through the node, which writes the sceneNode property back, and
 * transformBinding then reads that property, the sub-entity or the parent to find the placement.
 * worldAABBBinding builds on that transform and the local box.
 */
#include "Engine3D/Scene/MovableObject.h"

#include "Engine3D/Scene/SceneNode.h"

namespace engine3D {

MovableObject::MovableObject()
    : sceneNode(this, nullptr), subEntity(this, nullptr), parent(this, nullptr), aabb(this), worldAABB(this),
      transform(this)
{
}

MovableObject::~MovableObject()
{
    if (SceneNode* node = sceneNode.getStoredValue())
        node->detachObject(this);
}

void MovableObject::updateRenderQueue(RenderQueue*, int, std::uint32_t) {}

void MovableObject::setSceneNode(SceneNode* node)
{
    // Leaves the old node before joining the new one; passing null only detaches.
    if (SceneNode* current = sceneNode.getStoredValue())
        current->detachObject(this);
    if (node)
        node->attachObject(this);
}

void MovableObject::lookAt(const math::Vector3<float>& eye, const math::Vector3<float>& target,
                           const math::Vector3<float>& up)
{
    SceneNode* node = sceneNode.getStoredValue();
    if (!node)
        return;
    // Works on a copy, so the parts of the node's transform that lookAt does not touch are written
    // back unchanged.
    math::Transform3<float> t = node->getTransform();
    math::Transform3<float>::lookAt(t, eye, target, up);
    node->setTransform(t);
}

void MovableObject::setScale(const math::Vector3<float>& scale)
{
    if (SceneNode* node = sceneNode.getStoredValue())
        node->setScale(scale);
}

Scene* MovableObject::getSceneFromNode() const
{
    SceneNode* node = sceneNode.get();
    return node ? node->getScene() : nullptr;
}

const math::AABB3<float>& MovableObject::setLocalAABB(const math::AABB3<float>& box)
{
    aabb.set(box);
    return aabb.getStoredValue();
}

const math::AABB3<float>& MovableObject::mergeLocalAABB(const math::AABB3<float>& box)
{
    math::AABB3<float> merged = aabb.get();
    // Grows a copy and stores it through set, so that the property sees the change.
    merged.include(box);
    return setLocalAABB(merged);
}

math::Transform3<float> MovableObject::transformBinding()
{
    // The first placement found wins: node, then sub-entity, then parent, and otherwise a default
    // transform.
    if (SceneNode* node = sceneNode.get())
        return node->getWorldTransform();
    if (SubEntityPlacement* sub = subEntity.get()) {
        MovableObject* entity = sub->placementEntity();
        SceneNode* node = entity ? entity->sceneNode.get() : nullptr;
        // An owner without a node places its parts at its own origin.
        const math::Transform3<float> base = node ? node->getWorldTransform() : math::Transform3<float>();
        return math::Transform3<float>::compose(math::Transform3<float>::compose(base, sub->placementTransform()),
                                                sub->placementPixelPerfectTransform());
    }
    if (MovableObject* p = parent.get()) {
        // Looks one level up only: a parent without a node of its own gives the default transform,
        // whatever its own parent is.
        SceneNode* node = p->sceneNode.get();
        return node ? node->getWorldTransform() : math::Transform3<float>();
    }
    return math::Transform3<float>();
}

math::AABB3<float> MovableObject::worldAABBBinding()
{
    const math::AABB3<float>& local = aabb.get();
    const math::Transform3<float>& t = transform.get();
    return local.transformedByTransform3(t);
}

} // namespace engine3D
