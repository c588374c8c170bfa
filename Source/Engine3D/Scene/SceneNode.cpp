/*
 * Keeps the links between nodes, their parents, their objects and the scene, and derives world
 * placement from local transforms. Setters funnel into setTransform; the bindings run on a later
 * read and pull the parent's world transform, which pulls its own parent's in turn. setParent and
 * attachObject change both ends of a link and pass the scene pointer down, so links should be
 * changed through them alone.
 */
#include "Engine3D/Scene/SceneNode.h"

#include <algorithm>

#include "Engine3D/Scene/MovableObject.h"
#include "Platform/Logger.h"

namespace engine3D {

SceneNode::SceneNode(const std::string& n)
    : transform(this), worldTransform(this), aabb(this), worldAABB(this), parent(this, nullptr), scene(this, nullptr),
      children(this), objects(this), inheritFlags(this, ALL)
{
    setName(n);
}

// Children are owned and deleted with the node; objects are only detached and live on.
SceneNode::~SceneNode()
{
    setParent(nullptr);
    // Each child's destructor takes it out of this list.
    while (!children.getStoredValue().empty())
        delete children.getStoredValue().front();
    while (!objects.getStoredValue().empty())
        detachObject(objects.getStoredValue().back());
}

void SceneNode::setName(const std::string& n) { name.set(n); }

const std::string& SceneNode::getName() const { return name.get(); }

void SceneNode::setTransform(const math::Transform3<float>& t) { transform.set(t); }

// Copies the whole stored transform first, so orientation and scale survive; the other partial
// setters work the same way.
void SceneNode::setPosition(const math::Vector3<float>& p)
{
    math::Transform3<float> t = transform.getStoredValue();
    t.position = p;
    setTransform(t);
}

// The offset is along the parent's axes, as the node's own orientation is not applied to it.
void SceneNode::translate(const math::Vector3<float>& d) { setPosition(transform.getStoredValue().position + d); }

void SceneNode::setPositionX(float x)
{
    math::Vector3<float> p = transform.getStoredValue().position;
    p.x = x;
    setPosition(p);
}

void SceneNode::setHeight(float y)
{
    math::Vector3<float> p = transform.getStoredValue().position;
    p.y = y;
    setPosition(p);
}

void SceneNode::setPositionZ(float z)
{
    math::Vector3<float> p = transform.getStoredValue().position;
    p.z = z;
    setPosition(p);
}

void SceneNode::setOrientation(const math::Quaternion<float>& q)
{
    math::Transform3<float> t = transform.getStoredValue();
    t.orientation = q;
    setTransform(t);
}

void SceneNode::setScale(const math::Vector3<float>& s)
{
    math::Transform3<float> t = transform.getStoredValue();
    t.scale = s;
    setTransform(t);
}

void SceneNode::setDirection(const math::Vector3<float>& direction, const math::Vector3<float>& up)
{
    math::Transform3<float> t = transform.getStoredValue();
    math::Transform3<float>::lookAt(t, t.position, t.position + direction, up);
    setTransform(t);
}

math::Transform3<float> SceneNode::worldTransformBinding()
{
    // A node without a parent uses its local transform as it is, whatever its inherit flags.
    SceneNode* p = parent.get();
    if (!p)
        return transform.get();
    return inherit(p->worldTransform.get(), transform.get(), inheritFlags.get());
}

// Flags pick which parts of the parent count. With POSITION_X and SCALED_POSITION_X only, a local
// x of 3 under a parent at x 10 with scale 2 gives 3 * 2 + 10 = 16, and the local scale stays.
math::Transform3<float> SceneNode::inherit(const math::Transform3<float>& pw, const math::Transform3<float>& local,
                                           int flags)
{
    if (flags == ALL)
        return math::Transform3<float>::compose(pw, local);

    math::Transform3<float> r = local;
    float* position[3] = {&r.position.x, &r.position.y, &r.position.z};
    float* scale[3] = {&r.scale.x, &r.scale.y, &r.scale.z};
    const float parentScale[3] = {pw.scale.x, pw.scale.y, pw.scale.z};
    // The Y and Z flags are the X flag shifted by one and two bits, so the enum values must stay
    // in that sequence.
    for (int axis = 0; axis < 3; ++axis) {
        if (flags & (SCALED_POSITION_X << axis))
            *position[axis] *= parentScale[axis];
        if (flags & (SCALE_X << axis))
            *scale[axis] *= parentScale[axis];
    }
    // Comes after scaling, which acts along the parent's axes, and before the parent's position is
    // added, so that only the local offset turns.
    if (flags & ROTATION) {
        r.orientation = math::Quaternion<float>::multiply(pw.orientation, r.orientation);
        r.position = math::Quaternion<float>::rotatePoint(pw.orientation, r.position);
    }
    const float parentPosition[3] = {pw.position.x, pw.position.y, pw.position.z};
    for (int axis = 0; axis < 3; ++axis)
        if (flags & (POSITION_X << axis))
            *position[axis] += parentPosition[axis];
    return r;
}

// Recurses up to the ancestor, which counts as identity, then applies each local transform on the
// way back. Nothing is cached, so each call costs the whole path.
math::Transform3<float> SceneNode::getTransformInFrameOf(const SceneNode* ancestor) const
{
    if (this == ancestor)
        return math::Transform3<float>();
    const SceneNode* p = parent.get();
    if (!p)
        return transform.get();
    return inherit(p->getTransformInFrameOf(ancestor), transform.get(), inheritFlags.get());
}

math::Vector3<float> SceneNode::pointFromFrameOf(const SceneNode* ancestor, const math::Vector3<float>& p) const
{
    const math::Transform3<float> t = getTransformInFrameOf(ancestor);
    // Undoes a transform in reverse order: position, rotation, then scale. Unrotated at x 10 with
    // scale 2, a point at x 16 becomes (16 - 10) / 2 = 3.
    const math::Vector3<float> r =
        math::Quaternion<float>::rotatePoint(math::Quaternion<float>::inverse(t.orientation), p - t.position);
    auto divide = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    return {divide(r.x, t.scale.x), divide(r.y, t.scale.y), divide(r.z, t.scale.z)};
}

math::AABB3<float> SceneNode::aabbBinding()
{
    math::AABB3<float> box;
    for (MovableObject* o : objects.get())
        box.include(o->getLocalAABB());
    return box;
}

// Covers this node's own objects but not its children, so it can't serve to cull a whole subtree.
math::AABB3<float> SceneNode::worldAABBBinding()
{
    math::AABB3<float> box;
    for (MovableObject* o : objects.get())
        box.include(o->getWorldAABB());
    return box;
}

void SceneNode::setParent(SceneNode* newParent)
{
    // A cycle would make every traversal and world transform recurse without end.
    for (SceneNode* up = newParent; up; up = up->parent.getStoredValue()) {
        // The walk starts at the new parent itself, so a node is also refused as its own parent.
        // Nothing has changed yet, and a refused node stays where it was.
        if (up == this) {
            LOG_ERROR("Scene node '%s' refused as a descendant of itself", getName().c_str());
            return;
        }
    }
    if (SceneNode* old = parent.getStoredValue()) {
        parent.set(nullptr);
        // The whole subtree leaves its scene even when the new parent is in the same one, so
        // objects see null and then the scene again. Setting the same parent anew also moves the
        // node to the end of its siblings.
        setSceneRecursive(nullptr);
        const auto& siblings = old->children.getStoredValue();
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            old->children.erase(it);
    }
    if (!newParent)
        return;
    parent.set(newParent);
    setSceneRecursive(newParent->scene.get());
    newParent->children.append(this);
}

void SceneNode::setSceneRecursive(Scene* s)
{
    scene.set(s);
    for (SceneNode* child : children.getStoredValue())
        child->setSceneRecursive(s);
    for (MovableObject* o : objects.getStoredValue())
        o->setScene(s);
}

void SceneNode::attachObject(MovableObject* object)
{
    if (!object)
        return;
    SceneNode* current = object->getSceneNode();
    if (current == this) {
        // The object may already name this node without being in the list; then it is only
        // appended.
        const auto& list = objects.getStoredValue();
        if (std::find(list.begin(), list.end(), object) != list.end())
            return;
    } else {
        // Held by one node only, or its deletion would leave a pointer behind.
        if (current)
            current->detachObject(object);
        object->setSceneNodeProperty(this);
    }
    objects.append(object);
    // The hook runs with the object already listed but before it receives this node's scene.
    object->onAttachedToSceneNode(this);
    object->setScene(scene.get());
}

void SceneNode::detachObject(MovableObject* object)
{
    if (!object)
        return;
    const auto& list = objects.getStoredValue();
    auto it = std::find(list.begin(), list.end(), object);
    // Not ours: leave it and this list alone.
    if (it == list.end())
        return;
    object->setScene(nullptr);
    object->onDetachedFromSceneNode(this);
    // The hook may have cleared the node pointer already.
    if (object->getSceneNode())
        object->setSceneNodeProperty(nullptr);
    // Searched again because the calls above run the object's code, which may change the list and
    // invalidate the earlier iterator.
    objects.erase(std::find(list.begin(), list.end(), object));
}

void SceneNode::updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask)
{
    // Indices, not iterators: an object may detach itself while it fills the queue.
    const std::vector<MovableObject*>& list = objects.getStoredValue();
    for (std::size_t i = 0; i < list.size(); ++i) {
        MovableObject* o = list[i];
        // One shared bit is enough. The mask filters single objects, never a subtree: children are
        // visited even when this node's objects are all skipped.
        if (o->getVisibilityMask() & mask)
            o->updateRenderQueue(queue, pass, mask);
    }
    const std::vector<SceneNode*>& kids = children.getStoredValue();
    for (std::size_t i = 0; i < kids.size(); ++i)
        kids[i]->updateRenderQueue(queue, pass, mask);
}

} // namespace engine3D
