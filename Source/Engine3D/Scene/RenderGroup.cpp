/*
 * Keeps the ordered groups a viewport draws, and turns each group's entries into pass submissions.
 * A group registers itself with its queue on construction, and from then on the queue owns it and
 * deletes it. Per frame, entries are added, syncCamera brings the group's frustum in step with the
 * camera, and render sorts, applies state, clears, submits and draws. A list of live groups,
 * shared by all queues, lets a renderable or pass that is being deleted be taken out wherever it
 * is still listed. Entries hold plain pointers, so that removal has to come before the object is
 * gone.
 */
#include "Engine3D/Scene/RenderGroup.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/PassDrawList.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Math/Quaternion.h"

namespace engine3D {

namespace {

constexpr float kFarthest = 3.4028235e38f;

// Every live drawing group, so that a deleted renderable can leave them.
std::vector<RenderableGroup*>& liveGroups()
{
    static std::vector<RenderableGroup*> groups;
    return groups;
}

} // namespace

RenderGroup::RenderGroup(RenderQueue* q, int i, const std::string& n) : name(n), id(i), queue(q), frustum(1.2217305f, 1.3333334f)
{
    RenderDriver::initDefaultState(renderState);
    // The derived part does not exist yet at this point, so setGroup may store the pointer but
    // must not call virtual functions on the new group.
    if (queue)
        queue->setGroup(id, this);
}

RenderGroup::~RenderGroup() = default;

// Id, name and queue stay as they are, because they tie this group to its slot in the queue's map.
// Entries are not copied either.
void RenderGroup::copyFrom(const RenderGroup& other)
{
    if (this == &other)
        return;
    clearMask = other.clearMask;
    cameraFlags = other.cameraFlags;
    renderState = other.renderState;
    frustum.copyFrom(other.frustum);
}

void RenderGroup::syncCamera(Camera* camera)
{
    if (!camera)
        return;
    // The two flags are independent. With both set (value 5) the group keeps its own projection,
    // takes only the aspect ratio, and still uses the rotation-only view.
    if (cameraFlags & CAMERA_KEEP_PROJECTION)
        frustum.setAspectRatio(camera->frustumValue().aspectRatioValue());
    else
        frustum.copyFrom(camera->frustumValue());
    frustum.setViewMatrix((cameraFlags & CAMERA_ROTATION_ONLY) ? camera->viewRotationValue()
                                                               : camera->viewMatrixValue());
}

void RenderGroup::renderWithCamera(Camera* camera, EPassMode pass, ShaderProgram* overrideProgram, bool clearAfter)
{
    // Called for its side effect: reading the camera's frustum also brings the groups' own
    // frustums up to date, and render is then given this group's frustum, not the camera's.
    if (camera)
        camera->getFrustum();
    render(camera, frustum, pass, overrideProgram, clearAfter);
}

void RenderGroup::setRenderState(const RenderState& state)
{
    // The texture, framebuffer and program bindings are kept from the current state, so a caller
    // can hand in a fresh state without overwriting them. The clear colour comes from the viewport
    // when there is one.
    const RenderState bindings = renderState;
    renderState = state;
    renderState.activeTexture = bindings.activeTexture;
    renderState.activeUnit = bindings.activeUnit;
    std::copy(&bindings.boundTextures[0][0], &bindings.boundTextures[0][0] + kMaxTextureUnits * 2,
              &renderState.boundTextures[0][0]);
    renderState.framebuffer = bindings.framebuffer;
    renderState.program = bindings.program;
    if (queue && queue->getViewport())
        setClearColor(queue->getViewport()->getClearColor());
}

void RenderGroup::setClearColor(const float rgba[4]) { std::copy(rgba, rgba + 4, renderState.clearColor); }

RenderableGroup::RenderableGroup(RenderQueue* q, int i, const std::string& n) : RenderGroup(q, i, n)
{
    liveGroups().push_back(this);
}

RenderableGroup::~RenderableGroup()
{
    auto& groups = liveGroups();
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
}

void RenderableGroup::add(const RenderableEntry& entry)
{
    if (!entry.renderable)
        return;
    entries.push_back(entry);
    entry.renderable->setQueued(true);
}

void RenderableGroup::addRenderable(Renderable* renderable)
{
    if (!renderable)
        return;
    Material* m = renderable->getMaterial();
    // Without a material the pass is null: the entry still counts towards size and clearing, but
    // render submits nothing for it.
    add({renderable, m ? m->getPass() : nullptr, kFarthest});
}

void RenderableGroup::clear()
{
    // Calls into every listed renderable, so each must still be alive.
    for (const RenderableEntry& e : entries)
        e.renderable->setQueued(false);
    entries.clear();
}

void RenderableGroup::forgetRenderable(Renderable* renderable)
{
    for (RenderableGroup* g : liveGroups()) {
        auto& v = g->entries;
        v.erase(std::remove_if(v.begin(), v.end(), [renderable](const RenderableEntry& e) {
                    return e.renderable == renderable;
                }),
                v.end());
    }
}

void RenderableGroup::forgetPass(const Pass* pass)
{
    for (RenderableGroup* g : liveGroups()) {
        auto& v = g->entries;
        v.erase(std::remove_if(v.begin(), v.end(), [pass](const RenderableEntry& e) { return e.pass == pass; }),
                v.end());
    }
}

void RenderableGroup::sortEntries(const math::Vector3<float>& eye, const Frustum& f)
{
    if (f.projectionTypeValue() == Orthographic || sortMode == SORT_NONE)
        return;
    for (RenderableEntry& e : entries) {
        const math::AABB3<float>& box = e.renderable->getWorldAABB();
        float d = kFarthest;
        // An empty box has no centre: such entries count as farthest.
        if (box.isValid()) {
            d = (box.center() - eye).squaredLength();
            // A NaN would break the strict ordering std::sort requires, which is undefined
            // behaviour.
            if (std::isnan(d))
                d = kFarthest;
        }
        // Squared distances order the same as real ones and save the root: a centre 5 units from
        // the eye is stored as 25. Entries with equal distances may end up in either order.
        e.squaredDistance = d;
    }
    if (sortMode == SORT_NEAREST_FIRST)
        std::sort(entries.begin(), entries.end(),
                  [](const RenderableEntry& a, const RenderableEntry& b) { return a.squaredDistance < b.squaredDistance; });
    else
        std::sort(entries.begin(), entries.end(),
                  [](const RenderableEntry& a, const RenderableEntry& b) { return a.squaredDistance > b.squaredDistance; });
}

void RenderableGroup::render(Camera* camera, Frustum& f, EPassMode pass, ShaderProgram* overrideProgram, bool clearAfter)
{
    const math::Matrix4<float> viewProjection = f.getViewProjection();
    math::Vector3<float> eye(0, 0, 0);
    math::Vector3<float> viewDirection(0, 0, -1);
    Scene* scene = nullptr;
    if (camera) {
        if (SceneNode* node = camera->getSceneNode()) {
            const math::Transform3<float>& w = node->getWorldTransform();
            eye = w.position;
            const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(w.orientation);
            // The view looks down the node's negative z axis. An unrotated node has m[8] = 1 and
            // gives (0, 0, -1), the same as the default used without a node.
            viewDirection = {-R.m[6], -R.m[7], -R.m[8]};
        }
        scene = camera->getSceneFromNode();
    }
    math::Vector3<float> ambient(0, 0, 0), fog(0, 0, 0);
    if (useSceneLighting && scene) {
        ambient = scene->getAmbientColor();
        fog = scene->getSkyColor();
    }
    Light* sun = scene ? scene->getActiveSunLight() : nullptr;

    sortEntries(eye, f);
    // State goes first, because a GL clear uses the clear colour and write masks in force at that
    // moment.
    RenderDriver::applyState(renderState);
    if (clearMask != 0 && (!entries.empty() || clearWhenEmpty))
        RenderDriver::clear(clearMask);
    PassDrawList::reserve(entries.size());
    for (const RenderableEntry& e : entries)
        if (e.pass)
            e.pass->submit(e, viewProjection, ambient, pass, overrideProgram);
    // Regrouping by state is allowed only when neither a distance order nor the insertion order
    // has to survive.
    PassData::render(pass, sortMode == SORT_NONE && !keepsInsertionOrder, viewProjection, fog, viewDirection, eye, sun);
    if (clearAfter)
        entries.clear();
}

RenderQueue::RenderQueue(Viewport* v) : viewport(v) {}

RenderQueue::~RenderQueue()
{
    // Unregisters from the camera, which would otherwise keep a pointer to this queue.
    setCamera(nullptr);
    GroupMap groupsLeft;
    groupsLeft.swap(groups);
    // Deleted directly, as destroyGroup is pure virtual here: the derived queue has already been
    // destroyed.
    for (auto& g : groupsLeft)
        delete g.second;
}

void RenderQueue::setGroup(int groupId, RenderGroup* group)
{
    auto it = groups.find(groupId);
    if (it != groups.end()) {
        RenderGroup* old = it->second;
        // The slot is emptied before the old group dies, so the map never holds a dangling
        // pointer. Registering the same group again does not destroy it, and a null group just
        // removes the id.
        groups.erase(it);
        if (old && old != group)
            destroyGroup(old);
    }
    if (group)
        groups[groupId] = group;
}

// An absent id gains a null slot, which is why loops over the groups check for null.
RenderGroup*& RenderQueue::getGroupOrInsert(int groupId) { return groups[groupId]; }

void RenderQueue::uploadPendingGeometry() const
{
    for (const auto& g : groups) {
        RenderableGroup* group = g.second ? g.second->asRenderableGroup() : nullptr;
        if (!group)
            continue;
        for (const RenderableEntry& e : group->getEntries())
            if (GeometryBuffer* geometry = e.renderable ? e.renderable->getGeometry() : nullptr)
                geometry->uploadPending();
    }
}

RenderGroup* RenderQueue::getGroup(int groupId) const
{
    auto it = groups.find(groupId);
    return it == groups.end() ? nullptr : it->second;
}

void RenderQueue::clearGroups()
{
    for (auto& g : groups)
        if (g.second)
            g.second->clear();
}

void RenderQueue::copyGroupsFrom(const RenderQueue& other)
{
    if (this == &other)
        return;
    for (const auto& g : other.groups) {
        if (!g.second)
            continue;
        // The new group's constructor has already put it in this queue, replacing any group of
        // that id. Ids found only in this queue are left alone.
        RenderGroup* created = createGroup(g.first, g.second->getName());
        if (created)
            created->copyFrom(*g.second);
    }
}

void RenderQueue::setCamera(Camera* c)
{
    if (camera == c)
        return;
    if (camera)
        camera->removeQueue(this);
    camera = c;
    if (camera)
        camera->addQueue(this);
}

RenderGroup* RenderableQueue::createGroup(int groupId, const std::string& n)
{
    // Id 2 is where getRenderGroup sends transparent materials for variant 0.
    if (groupId == 2)
        return new TransparentRenderableGroup(this, groupId, n);
    return new RenderableGroup(this, groupId, n);
}

void RenderableQueue::destroyGroup(RenderGroup* group) { delete group; }

void RenderableQueue::setClearColor(const float rgba[4])
{
    for (auto& g : groups)
        if (g.second)
            g.second->setClearColor(rgba);
}

} // namespace engine3D
