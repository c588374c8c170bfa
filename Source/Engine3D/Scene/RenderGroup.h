#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine3D/Frustum.h"
#include "Engine3D/GL/RenderState.h"
#include "Math/AABB3.h"
#include "Math/Vector3.h"

namespace engine3D {

enum class EPassMode : int;
class Camera;
class Light;
class Pass;
class PickRecord;
class Renderable;
class RenderableGroup;
class RenderQueue;
class ShaderProgram;
class Viewport;

// One stage of a frame: its own GL state, clearing, projection and list of what it draws.
class RenderGroup {
public:
    enum ECameraFlag : std::uint32_t { CAMERA_ROTATION_ONLY = 1, CAMERA_KEEP_PROJECTION = 4 };

    // Registers itself in the queue, replacing (destroying) any group of that id.
    RenderGroup(RenderQueue* queue, int id, const std::string& name);
    virtual ~RenderGroup();
    RenderGroup(const RenderGroup&) = delete;
    RenderGroup& operator=(const RenderGroup&) = delete;

    virtual void copyFrom(const RenderGroup& other);
    virtual void clear() = 0;
    virtual std::size_t size() const = 0;
    virtual void render(Camera* camera, Frustum& frustum, EPassMode pass, ShaderProgram* overrideProgram,
                        bool clearAfter) = 0;
    // Null unless this group draws renderables.
    virtual RenderableGroup* asRenderableGroup() { return nullptr; }
    // Pick groups keep the records offered to them; others ignore them.
    virtual void addRecord(const PickRecord&) {}

    void syncCamera(Camera* camera);
    void renderWithCamera(Camera* camera, EPassMode pass, ShaderProgram* overrideProgram, bool clearAfter);
    void setRenderState(const RenderState& state);

    const std::string& getName() const { return name; }
    int getId() const { return id; }
    RenderQueue* getQueue() const { return queue; }
    Frustum& getFrustum() { return frustum; }
    const RenderState& getRenderState() const { return renderState; }
    RenderState& renderStateRef() { return renderState; }

    std::uint32_t getClearMask() const { return clearMask; }
    void setClearMask(std::uint32_t m) { clearMask = m; }
    std::uint32_t getCameraFlags() const { return cameraFlags; }
    void setCameraFlags(std::uint32_t f) { cameraFlags = f; }
    bool keepsOwnProjection() const { return (cameraFlags & CAMERA_KEEP_PROJECTION) != 0; }
    bool getClearWhenEmpty() const { return clearWhenEmpty; }
    void setClearWhenEmpty(bool b) { clearWhenEmpty = b; }
    void setClearColor(const float rgba[4]);

protected:
    std::string name;
    int id;
    RenderQueue* queue;
    Frustum frustum;
    std::uint32_t clearMask = 0;
    std::uint32_t cameraFlags = 0;
    RenderState renderState;
    bool clearWhenEmpty = false;
};

struct RenderableEntry {
    Renderable* renderable;
    Pass* pass;
    float squaredDistance;
};

// A group that draws renderables with their material passes.
class RenderableGroup : public RenderGroup {
public:
    enum ESortMode { SORT_NONE = 0, SORT_NEAREST_FIRST = 1, SORT_FARTHEST_FIRST = 2 };

    RenderableGroup(RenderQueue* queue, int id, const std::string& name);
    ~RenderableGroup() override;

    void clear() override;
    std::size_t size() const override { return entries.size(); }
    void render(Camera* camera, Frustum& frustum, EPassMode pass, ShaderProgram* overrideProgram, bool clearAfter) override;
    RenderableGroup* asRenderableGroup() override { return this; }

    void add(const RenderableEntry& entry);
    void addRenderable(Renderable* renderable);
    // Orders the entries by distance from the eye as the sort mode asks (perspective only).
    void sortEntries(const math::Vector3<float>& eye, const Frustum& frustum);

    const std::vector<RenderableEntry>& getEntries() const { return entries; }
    int getSortMode() const { return sortMode; }
    void setSortMode(int m) { sortMode = m; }
    // Draws the entries in the order they were added instead of grouping them by state (the
    // sky's layers blend over each other).
    void setKeepsInsertionOrder(bool b) { keepsInsertionOrder = b; }
    bool getKeepsInsertionOrder() const { return keepsInsertionOrder; }
    bool getUseSceneLighting() const { return useSceneLighting; }
    void setUseSceneLighting(bool b) { useSceneLighting = b; }

    // A renderable or a pass that is being deleted leaves every group that still lists it.
    static void forgetRenderable(Renderable* renderable);
    static void forgetPass(const Pass* pass);

private:
    int sortMode = SORT_NONE;
    std::vector<RenderableEntry> entries;
    bool useSceneLighting = true;
    bool keepsInsertionOrder = false;
};

// The group of id 2; draws as its base.
class TransparentRenderableGroup : public RenderableGroup {
public:
    using RenderableGroup::RenderableGroup;
};

// A viewport's (or a pick's) ordered set of groups, keyed and drawn by id.
class RenderQueue {
public:
    using GroupMap = std::map<int, RenderGroup*>;

    explicit RenderQueue(Viewport* viewport);
    virtual ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    virtual RenderGroup* createGroup(int id, const std::string& name) = 0;
    virtual void destroyGroup(RenderGroup* group) = 0;

    void setGroup(int id, RenderGroup* group);
    RenderGroup*& getGroupOrInsert(int id);
    // Null when absent; never inserts.
    RenderGroup* getGroup(int id) const;
    void clearGroups();
    void copyGroupsFrom(const RenderQueue& other);

    void setCamera(Camera* camera);
    Camera* getCamera() const { return camera; }
    // The camera is being deleted: forget it without calling it.
    void onCameraDestroyed(Camera* c)
    {
        if (camera == c)
            camera = nullptr;
    }
    Viewport* getViewport() const { return viewport; }
    const GroupMap& getGroups() const { return groups; }
    // Sends to GL the geometry its groups list and that changed since it was last drawn, so
    // that none is first filled between this frame's draws (which the driver pays for dearly).
    void uploadPendingGeometry() const;

    // What the shadow and pick queues add for passes 1 to 3; a drawing queue has none.
    virtual Frustum* getLightFrustum() { return nullptr; }
    virtual void addShadowCaster(Renderable*) {}
    // False when the queue carries no pick ray.
    virtual bool getPickRay(Ray& ray, float& radius) const
    {
        (void)ray;
        (void)radius;
        return false;
    }

protected:
    GroupMap groups;
    Viewport* viewport;
    Camera* camera = nullptr;
};

class RenderableEntity;

class RenderableQueue : public RenderQueue {
public:
    using RenderQueue::RenderQueue;
    // The render step of an entity drawn in parts: brings each part's transform up to date;
    // the draw pass queues every part's renderable into group `groupId` unculled; the pick pass
    // offers their pick records to that group when `box` is in the camera's view.
    static void addRenderableEntities(RenderQueue* queue, int pass, int groupId, const math::AABB3<float>& box,
                                      const std::vector<RenderableEntity*>& parts);

    RenderGroup* createGroup(int id, const std::string& name) override;
    void destroyGroup(RenderGroup* group) override;
    void setClearColor(const float rgba[4]);
};

} // namespace engine3D
