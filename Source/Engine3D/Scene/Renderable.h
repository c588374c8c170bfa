#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/Scene/OptionalName.h"
#include "Math/AABB3.h"
#include "Math/Matrix3.h"
#include "Math/Matrix4.h"

namespace engine3D {

class GeometryBuffer;
class Light;
class Material;
class Pickable;

class RenderableListener {
public:
    virtual ~RenderableListener() = default;
    // The geometry or the world bounds were re-established; the geometry may be null.
    virtual void onGeometryChanged(GeometryBuffer*) {}
};

// One drawable: world matrix, material, geometry and the lights that reach it.
class Renderable {
public:

    explicit Renderable(const std::string& name = std::string());
    virtual ~Renderable();
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    void setName(const std::string& name);
    const std::string& getName() const;

    void setMaterial(Material* m) { material = m; }
    Material* getMaterial() const { return material; }
    // Takes the buffer over: it is deleted when replaced or with this renderable. Handing
    // over the buffer this renderable borrows makes it owned from then on.
    void setGeometry(std::unique_ptr<GeometryBuffer> geometry);
    // Borrows the buffer: its owner keeps it alive while this renderable uses it. Borrowing
    // the buffer already in use (owned or not) changes nothing.
    void setGeometry(GeometryBuffer* geometry);
    void setGeometry(std::nullptr_t) { setGeometry(static_cast<GeometryBuffer*>(nullptr)); }
    GeometryBuffer* getGeometry() const { return geometry; }
    void updateBoundingBox();
    void setTransform(const math::Matrix4<float>& m);

    void addShadowLight(Light* light);
    void removeShadowLight(Light* light);
    void addPointLight(Light* light);
    void removePointLight(Light* light);
    void clearLights();
    // A light being deleted: drop it from both lists, nothing else.
    void forgetLight(Light* light);
    const std::vector<Light*>& getShadowLights() const { return shadowLights; }
    const std::vector<Light*>& getPointLights() const { return pointLights; }

    int getRenderGroup(int variant = 0) const;

    void addListener(RenderableListener* l);
    void removeListener(RenderableListener* l);

    const math::Matrix4<float>& getWorldMatrix() const { return worldMatrix; }
    const math::Matrix3<float>& getNormalMatrix() const { return normalMatrix; }
    const math::AABB3<float>& getWorldAABB() const { return worldAABB; }
    bool getCastsShadows() const { return castsShadows; }
    void setCastsShadows(bool b) { castsShadows = b; }
    bool isQueued() const { return queued; }
    void setQueued(bool b) { queued = b; }
    float getSortKey() const { return sortKey; }
    void setSortKey(float k) { sortKey = k; }
    bool getFaceCulling() const { return faceCulling; }
    void setFaceCulling(bool b) { faceCulling = b; }
    EFace getCullFace() const { return cullFace; }
    void setCullFace(EFace face) { cullFace = face; }
    int getForcedRenderGroup() const { return forcedRenderGroup; }
    void setForcedRenderGroup(int g) { forcedRenderGroup = g; }
    bool getOwnsGeometry() const { return ownedGeometry != nullptr; }

private:
    void replaceGeometry(GeometryBuffer* geometry, std::unique_ptr<GeometryBuffer> owned);
    void recomputeWorldAABB();
    void notifyListeners();

    OptionalName name;
    math::Matrix4<float> worldMatrix;
    math::Matrix3<float> normalMatrix;
    Material* material = nullptr;
    GeometryBuffer* geometry = nullptr;
    // Set when `geometry` is this renderable's own.
    std::unique_ptr<GeometryBuffer> ownedGeometry;
    math::AABB3<float> worldAABB;
    std::vector<Light*> shadowLights;
    std::vector<Light*> pointLights;
    bool castsShadows = false;
    bool queued = false;
    float sortKey = 0.0f;
    bool faceCulling = true;
    EFace cullFace = EFace::Back;
    int forcedRenderGroup = -1;
    std::unique_ptr<std::vector<RenderableListener*>> listeners;
};

class PickRecord {
public:
    Pickable* pickable;
    GeometryBuffer* geometry;
};

// The pick handle of a renderable: holds a record exactly while the renderable has geometry.
class Pickable : public RenderableListener {
public:
    Pickable(Renderable* renderable, void* owner, const std::type_info* ownerType, int tag);
    template <typename T>
    Pickable(Renderable* renderable, T* owner, int tag)
        : Pickable(renderable, owner, owner ? &typeid(*owner) : &typeid(void), tag)
    {
    }
    ~Pickable() override;

    void onGeometryChanged(GeometryBuffer* geometry) override;

    Renderable* getRenderable() const { return renderable; }
    const PickRecord* getRecord() const { return record.get(); }
    void* getOwner() const { return owner; }
    const std::type_info* getOwnerType() const { return ownerType; }
    void setOwner(void* o, const std::type_info* type)
    {
        owner = o;
        ownerType = type;
    }
    int getPickTag() const { return pickTag; }
    void setPickTag(int t) { pickTag = t; }
    int getPickGroupId() const { return pickGroupId; }
    void setPickGroupId(int g) { pickGroupId = g; }
    // Only pixels inside the rectangle pick this one (pick pixels, y from the bottom); none
    // set, every pixel does.
    void setPickClip(int x, int y, int width, int height)
    {
        clip[0] = x;
        clip[1] = y;
        clip[2] = width;
        clip[3] = height;
        clipped = true;
    }
    bool pickClipContains(int x, int yFromBottom) const
    {
        return !clipped || (x >= clip[0] && x < clip[0] + clip[2] && yFromBottom >= clip[1] &&
                            yFromBottom < clip[1] + clip[3]);
    }

private:
    Renderable* renderable;
    std::unique_ptr<PickRecord> record;
    void* owner;
    const std::type_info* ownerType;
    int pickTag;
    int pickGroupId = 1;
    int clip[4] = {0, 0, 0, 0};
    bool clipped = false;
};

} // namespace engine3D
