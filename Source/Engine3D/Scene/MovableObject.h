#pragma once

#include <cstdint>

#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Utilities/Property.h"

namespace engine3D {

class MovableObject;
class RenderQueue;
class Scene;
class SceneNode;

// What a movable object reads from the editor's sub-entity that places it. The editor's
// sub-entity implements it, so that this layer never calls upward.
class SubEntityPlacement {
public:
    virtual ~SubEntityPlacement() = default;
    // The owning entity; it must be attached to a node when the placed object is read.
    virtual MovableObject* placementEntity() const = 0;
    // Both reads are tracked.
    virtual math::Transform3<float> placementTransform() const = 0;
    virtual math::Transform3<float> placementPixelPerfectTransform() const = 0;
};

enum ERenderPass { RENDER_PASS_DRAW = 0, RENDER_PASS_LIGHT_FRUSTUM = 1, RENDER_PASS_SHADOW_CASTERS = 2,
                   RENDER_PASS_PICKING = 3 };

// Everything placed in the scene graph: where it hangs (node, sub-entity or parent object),
// its local box, and the lazily computed world transform and world box.
class MovableObject {
public:
    MovableObject();
    virtual ~MovableObject();
    MovableObject(const MovableObject&) = delete;
    MovableObject& operator=(const MovableObject&) = delete;

    virtual void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask);
    virtual void hook3() {}
    virtual void hook4() {}
    virtual void onAttachedToSceneNode(SceneNode*) {}
    virtual void onDetachedFromSceneNode(SceneNode*) {}

    void setSceneNode(SceneNode* node);
    SceneNode* getSceneNode() const { return sceneNode.get(); }
    Scene* getSceneFromNode() const;
    void setScene(Scene* s) { scene = s; }
    Scene* getScene() const { return scene; }

    void setSubEntity(SubEntityPlacement* s) { subEntity.set(s); }
    SubEntityPlacement* getSubEntity() const { return subEntity.get(); }
    void setParent(MovableObject* p) { parent.set(p); }
    MovableObject* getParent() const { return parent.get(); }

    const math::AABB3<float>& setLocalAABB(const math::AABB3<float>& box);
    const math::AABB3<float>& mergeLocalAABB(const math::AABB3<float>& box);
    const math::AABB3<float>& getLocalAABB() const { return aabb.get(); }
    const math::AABB3<float>& getWorldAABB() const { return worldAABB.get(); }
    const math::Transform3<float>& getTransform() const { return transform.get(); }

    std::uint32_t getVisibilityMask() const { return visibilityMask; }
    void setVisibilityMask(std::uint32_t m) { visibilityMask = m; }

    // Both act on the node the object hangs on (nothing without one): lookAt places it at eye
    // facing target, setScale replaces its scale.
    void lookAt(const math::Vector3<float>& eye, const math::Vector3<float>& target, const math::Vector3<float>& up);
    void setScale(const math::Vector3<float>& scale);

    // Used by the node's attach and detach only.
    void setSceneNodeProperty(SceneNode* node) { sceneNode.set(node); }

    void emptySlot() {}
    void onWorldAABBChanged() {}

protected:
    math::AABB3<float> worldAABBBinding();
    math::Transform3<float> transformBinding();

    Scene* scene = nullptr;
    utilities::BasicProperty<SceneNode*, MovableObject, &MovableObject::emptySlot> sceneNode;
    utilities::BasicProperty<SubEntityPlacement*, MovableObject, &MovableObject::emptySlot> subEntity;
    utilities::BasicProperty<MovableObject*, MovableObject, &MovableObject::emptySlot> parent;
    utilities::BasicProperty<math::AABB3<float>, MovableObject, &MovableObject::emptySlot> aabb;
    std::uint32_t visibilityMask = 0xFFFFFFFFu;
    utilities::Property<math::AABB3<float>, MovableObject, &MovableObject::worldAABBBinding,
                        &MovableObject::onWorldAABBChanged>
        worldAABB;
    utilities::Property<math::Transform3<float>, MovableObject, &MovableObject::transformBinding,
                        &MovableObject::emptySlot>
        transform;
};

} // namespace engine3D
