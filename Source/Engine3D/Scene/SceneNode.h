#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine3D/Scene/OptionalName.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Utilities/Property.h"

namespace engine3D {

class MovableObject;
class RenderQueue;
class Scene;

// A placement in the scene graph. World transforms and boxes are computed on the first read
// after a source changed; moving a node only marks what lies below it.
class SceneNode {
public:
    enum EInheritFlag {
        POSITION_X = 1,
        POSITION_Y = 2,
        POSITION_Z = 4,
        SCALE_X = 8,
        SCALE_Y = 16,
        SCALE_Z = 32,
        SCALED_POSITION_X = 64,
        SCALED_POSITION_Y = 128,
        SCALED_POSITION_Z = 256,
        ROTATION = 1024,
        ALL = 1535
    };

    explicit SceneNode(const std::string& name = std::string());
    ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    void setName(const std::string& name);
    const std::string& getName() const;

    void setTransform(const math::Transform3<float>& t);
    void setPosition(const math::Vector3<float>& p);
    void translate(const math::Vector3<float>& d);
    void setPositionX(float x);
    void setHeight(float y);
    void setPositionZ(float z);
    void setOrientation(const math::Quaternion<float>& q);
    void setScale(const math::Vector3<float>& s);
    // Turns the node (position and scale kept) so that its -z axis runs along the direction.
    void setDirection(const math::Vector3<float>& direction, const math::Vector3<float>& up);
    void setInheritFlags(int flags) { inheritFlags.set(flags); }

    const math::Transform3<float>& getTransform() const { return transform.get(); }
    const math::Transform3<float>& getWorldTransform() const { return worldTransform.get(); }
    const math::AABB3<float>& getAABB() const { return aabb.get(); }
    const math::AABB3<float>& getWorldAABB() const { return worldAABB.get(); }
    SceneNode* getParent() const { return parent.get(); }
    Scene* getScene() const { return scene.get(); }
    const std::vector<SceneNode*>& getChildren() const { return children.get(); }
    const std::vector<MovableObject*>& getObjects() const { return objects.get(); }
    int getInheritFlags() const { return inheritFlags.get(); }

    void setParent(SceneNode* newParent);
    void setSceneRecursive(Scene* s);

    // A child's transform under its parent's, as the inherit flags ask.
    static math::Transform3<float> inherit(const math::Transform3<float>& parentTransform,
                                           const math::Transform3<float>& local, int flags);
    // The composition of the local transforms below `ancestor` down to this node; the world
    // transform when `ancestor` is null or not above this node.
    math::Transform3<float> getTransformInFrameOf(const SceneNode* ancestor) const;
    // A point given in `ancestor`'s frame, in this node's own frame (where its children's
    // positions live). A zero scale axis maps to 0.
    math::Vector3<float> pointFromFrameOf(const SceneNode* ancestor, const math::Vector3<float>& p) const;

    void attachObject(MovableObject* object);
    void detachObject(MovableObject* object);

    void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask);

    void emptySlot() {}
    void onWorldTransformChanged() {}

private:
    math::Transform3<float> worldTransformBinding();
    math::AABB3<float> aabbBinding();
    math::AABB3<float> worldAABBBinding();

    OptionalName name;
    utilities::BasicProperty<math::Transform3<float>, SceneNode, &SceneNode::emptySlot> transform;
    utilities::Property<math::Transform3<float>, SceneNode, &SceneNode::worldTransformBinding,
                        &SceneNode::onWorldTransformChanged>
        worldTransform;
    utilities::Property<math::AABB3<float>, SceneNode, &SceneNode::aabbBinding, &SceneNode::emptySlot> aabb;
    utilities::Property<math::AABB3<float>, SceneNode, &SceneNode::worldAABBBinding, &SceneNode::emptySlot> worldAABB;
    utilities::BasicProperty<SceneNode*, SceneNode, &SceneNode::emptySlot> parent;
    utilities::BasicProperty<Scene*, SceneNode, &SceneNode::emptySlot> scene;
    utilities::BasicVectorProperty<std::vector<SceneNode*>, SceneNode, &SceneNode::emptySlot> children;
    utilities::BasicVectorProperty<std::vector<MovableObject*>, SceneNode, &SceneNode::emptySlot> objects;
    utilities::BasicProperty<int, SceneNode, &SceneNode::emptySlot> inheritFlags;
};

} // namespace engine3D
