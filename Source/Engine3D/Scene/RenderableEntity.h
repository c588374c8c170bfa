#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "Engine3D/Frustum.h"
#include "Engine3D/Scene/MovableObject.h"
#include "Engine3D/Scene/Renderable.h"

namespace engine3D {

struct MeshData;

// The movable object that owns one renderable and its pick handle: it pushes its world
// transform into the renderable after a tracked change and puts the renderable, culled,
// into its render group.
class RenderableEntity : public MovableObject {
public:
    explicit RenderableEntity(const std::string& name = std::string());
    // Takes the renderable over (a fresh one when null).
    explicit RenderableEntity(std::unique_ptr<Renderable> renderable);
    ~RenderableEntity() override;

    void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask) override;

    // As Renderable::setGeometry: the first takes the buffer over, the second borrows it.
    Renderable* setGeometry(std::unique_ptr<GeometryBuffer> geometry);
    Renderable* setGeometry(GeometryBuffer* geometry);
    Renderable* setGeometry(std::nullptr_t) { return setGeometry(static_cast<GeometryBuffer*>(nullptr)); }
    Renderable* updateBoundingBox();
    GeometryBuffer* getGeometry() const { return renderable->getGeometry(); }
    Material* getMaterial() const { return renderable->getMaterial(); }
    void setMaterial(Material* m) { renderable->setMaterial(m); }
    void setName(const std::string& n) { renderable->setName(n); }
    void setSortOrder(float key) { renderable->setSortKey(key); }
    void setFaceCulling(bool b) { renderable->setFaceCulling(b); }
    void setRenderGroup(int group) { renderable->setForcedRenderGroup(group); }
    void setCastsShadows(bool b) { renderable->setCastsShadows(b); }
    void addShadowLight(Light* l) { renderable->addShadowLight(l); }
    void removeShadowLight(Light* l) { renderable->removeShadowLight(l); }
    void addPointLight(Light* l) { renderable->addPointLight(l); }
    void removePointLight(Light* l) { renderable->removePointLight(l); }
    void clearLights() { renderable->clearLights(); }
    bool hasPointLight(Light* l) const;
    // Requires geometry.
    const math::AABB3<float>& getGeometryAABB() const;

    void setPickable(bool b) { pickableEnabled = b; }
    bool isPickable() const { return pickableEnabled; }
    void setPickTag(int tag);
    int getPickTag() const { return pickTag; }
    template <typename T>
    void setPickOwner(T* owner)
    {
        setPickOwnerTyped(owner, owner ? &typeid(*owner) : &typeid(void));
    }
    void* getPickOwner() const { return pickOwner; }
    const std::type_info* getPickOwnerType() const { return pickOwnerType; }
    void setOptionFlag(bool) {}

    Renderable* getRenderable() const { return renderable.get(); }
    Pickable* getPickable() const { return pickable.get(); }

    // Replaces the vertices (3D positions, the trivial index list), making an owned buffer
    // when there is none; false (ERROR) when the buffer refuses them.
    bool setVertices(std::uint64_t count, const math::Vector3<float>* points);
    // Repacks the mesh into the geometry, or builds an owned one; false when refused.
    bool fillFromMeshData(const MeshData& mesh);
    // A disabled entity adds nothing in any pass.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setPickGroupId(int group) { pickable->setPickGroupId(group); }
    int getPickGroupId() const { return pickable->getPickGroupId(); }
    bool isMirrored() const { return mirrored; }
    // Brings the renderable's matrix up to date (a tracked read).
    unsigned int readTransformDirty() const { return transformDirty.get(); }

    // The coarse pick test: whether the ray meets the box (an origin inside always does).
    static bool rayHitsBox(const Ray& ray, const math::AABB3<float>& box);

    // Evaluations of the transform push in this process (diagnostics and benchmarks).
    static std::uint64_t transformEvaluationCount();

private:
    unsigned int transformDirtyBinding();
    void setPickOwnerTyped(void* owner, const std::type_info* type);
    void drawPass(RenderQueue* queue);
    void pickPass(RenderQueue* queue);
    void geometryChanged();

    std::unique_ptr<Renderable> renderable;
    std::unique_ptr<Pickable> pickable;
    bool pickableEnabled = false;
    bool m_enabled = true;
    bool mirrored = false;
    int pickTag = 0;
    void* pickOwner = nullptr;
    const std::type_info* pickOwnerType = &typeid(void);
    utilities::Property<unsigned int, RenderableEntity, &RenderableEntity::transformDirtyBinding,
                        &RenderableEntity::emptySlot>
        transformDirty;
};

} // namespace engine3D
