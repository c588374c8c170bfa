/*
 * Mirrors one storey of the architecture model as the entities that show it. Rooms, objects,
 * plans, wires and comments get an entity when the storey announces them and lose it when they are
 * destroyed. Walls and control points follow another path: two bound lists are rebuilt from the
 * storey's collections, and entities that drop out wait in pools to be rebound. Both paths meet in
 * addEntity and removeEntity, which keep m_entities and tell the listeners. An entity is owned
 * here and sits either in m_entities or in a pool, and the destructor relies on that.
 */
#include "Core/Entities/StoreyNode.h"

#include <algorithm>

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ElementEntityFactory.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/Mesh.h"
#include "Platform/Logger.h"
#include "Engine3D/ResourceLoader.h"
#include "Platform/ResourcesManager.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {

ElementEntity* entityOf(const arch::Element* element)
{
    return ElementEntity::of(element);
}

// Flattens the storey's map into the caller's buffer, in map order. The old contents are dropped
// first, so the same buffer can serve again and again.
void controlPointsOf(const arch::Storey* storey, std::vector<arch::ControlPoint*>& points)
{
    const arch::Storey::ControlPointMap& map = storey->getControlPoints();
    points.clear();
    points.reserve(map.size());
    for (const auto& entry : map)
        points.push_back(entry.second);
}

// The last pooled entity rebound to the element, else a new one.
template <typename Element, typename Create>
ElementEntity* reuseOrCreate(Element* element, StoreyNode::EntityList& pool, Create&& create)
{
    if (pool.empty())
        return create();
    ElementEntity* entity = pool.back();
    pool.pop_back();
    entity->setElement(element);
    return entity;
}

} // namespace

// A null storey is accepted: the node keeps its initial height, nothing is listened to, and both
// list bindings return empty lists. No entity is made here, not even for elements the storey
// already has.
StoreyNode::StoreyNode(arch::Storey* storey, ArchitectureSite* site, EditorContext& context)
    : m_storey(storey), m_site(site), m_context(context), m_sceneNode(new engine3D::SceneNode(std::string()))
{
    m_activity = ActivityInactive;
    m_activityStopped = false;
    if (m_storey) {
        m_sceneNode->setHeight(m_storey->getAltitude());
        m_storey->addListener(this);
    }
}

StoreyNode::~StoreyNode()
{
    // Leaving the storey comes first, so that none of its notifications can reach a node that is
    // half torn down.
    if (m_storey)
        m_storey->removeListener(this);
    // Pooled entities were taken out of m_entities when they were pooled, so the loop further down
    // does not meet them and they have to be deleted here.
    for (ElementEntity* entity : m_wallPool)
        delete entity;
    m_wallPool.clear();
    for (ElementEntity* entity : m_controlPointPool)
        delete entity;
    m_controlPointPool.clear();
    while (!m_entities.empty()) {
        ElementEntity* entity = m_entities.back();
        removeEntity(entity);
        // A listener that put the entity back must not make this loop spin.
        if (!m_entities.empty() && m_entities.back() == entity)
            m_entities.pop_back();
        unhangSceneNode(entity);
        delete entity;
    }
    // These lists may still point at entities deleted above, so they are emptied too.
    m_previousWallEntities.clear();
    m_previousControlPointEntities.clear();
    m_activityStopped = true;
    delete m_sceneNode;
    m_sceneNode = nullptr;
}

// Takes over the entity. By the time listeners hear of it, it is in m_entities, knows its storey
// node and has run onAddedToScene, so they may use it fully. A null entity, such as a factory
// might return, is ignored.
void StoreyNode::addEntity(ElementEntity* entity)
{
    if (!entity)
        return;
    m_entities.push_back(entity);
    entity->setStoreyNode(this);
    entity->onAddedToScene();
    // m_broadcasting counts nested rounds. While it is above zero, removeListener only blanks a
    // slot, so indices stay valid; the outermost round then sweeps out the blanks. The loop uses
    // an index and reads the size afresh because a listener may add another, which could
    // reallocate the vector; the newcomer is called in the same round.
    ++m_broadcasting;
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        if (StoreyNodeListener* listener = m_listeners[i])
            listener->onEntityAdded(entity);
    --m_broadcasting;
    if (!m_broadcasting)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

// Runs in the reverse order of addEntity: listeners are told while the entity is still listed and
// in the scene. It does not delete, so the caller must then delete the entity or pool it.
void StoreyNode::removeEntity(ElementEntity* entity)
{
    if (!entity)
        return;
    ++m_broadcasting;
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        if (StoreyNodeListener* listener = m_listeners[i])
            listener->onEntityRemoved(entity);
    --m_broadcasting;
    if (!m_broadcasting)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
    entity->onRemovedFromScene();
    auto it = std::find(m_entities.begin(), m_entities.end(), entity);
    if (it != m_entities.end())
        m_entities.erase(it);
}

void StoreyNode::addListener(StoreyNodeListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void StoreyNode::removeListener(StoreyNodeListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    if (m_broadcasting)
        *it = nullptr;
    else
        m_listeners.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Activity

void StoreyNode::requestActivity(EActivityRequest request)
{
    if (m_activityUpdating) {
        m_activityQueue.push_back(request);
        return;
    }
    applyActivityRequest(request);
}

// Only a real change of state has an effect: activating an active storey or deactivating an
// inactive one leaves it as it is. Once stopped, the node ignores both requests.
void StoreyNode::applyActivityRequest(EActivityRequest request)
{
    if (m_activityStopped)
        return;
    if (request == RequestActivate && m_activity == ActivityInactive)
        m_activity = ActivityActive;
    else if (request == RequestDeactivate && m_activity == ActivityActive)
        m_activity = ActivityInactive;
}

void StoreyNode::update(float /*dt*/)
{
    m_activityUpdating = true;
    // The states have no update work of their own.
    m_activityUpdating = false;
    while (!m_activityQueue.empty()) {
        const EActivityRequest request = m_activityQueue.front();
        m_activityQueue.pop_front();
        applyActivityRequest(request);
    }
    // The bindings behind these two lists add entities to m_entities and take them out, so both
    // are read before the loop that walks it.
    const EntityList& walls = m_wallEntities.get();
    const EntityList& points = m_controlPointEntities.get();
    // Each entity rebuilds what changed since the last frame; an update may add no entity.
    for (std::size_t i = 0; i < m_entities.size(); ++i)
        m_entities[i]->update();
    for (const EntityList* list : {&walls, &points})
        for (ElementEntity* entity : *list)
            if (entity)
                entity->update();
}

// ---------------------------------------------------------------------------------------------
// Creation

math::AABB3f StoreyNode::modelBounds(const std::string& typeName, bool* anyMesh)
{
    // Set before the early return, so a caller can tell "no mesh" from a real box even when there
    // is no resources manager.
    if (anyMesh)
        *anyMesh = false;
    math::AABB3f bounds;
    if (!platform::ResourcesManager::instance())
        return bounds;
    std::vector<engine3D::Mesh*> meshes;
    // A catalogue id names its model under the resources; a model file stands for itself.
    const bool file = typeName.size() > 4 && typeName.compare(typeName.size() - 4, 4, ".mod") == 0;
    // For example, "chair.mod" is loaded as it stands and "chair" goes through modelPath. The bare
    // name ".mod" has just four characters and so counts as an id.
    engine3D::ResourceLoader::loadMesh("default", file ? typeName : ObjectEntity::modelPath(typeName), meshes);
    for (const engine3D::Mesh* mesh : meshes)
        if (mesh) {
            bounds.include(mesh->computeAABB());
            if (anyMesh)
                *anyMesh = true;
        }
    return bounds;
}

// Works on a copy of the snapshot whose bounds are replaced by those measured from the model, so
// bounds given by the caller are not used. The entity is not made here but in onObjectCreated.
arch::Object* StoreyNode::createObject(const arch::ShallowObject& snapshot, bool undoable)
{
    if (!m_storey || !platform::ResourcesManager::instance())
        return nullptr;
    arch::ShallowObject object = snapshot;
    bool any = false;
    object.bounds = modelBounds(snapshot.typeName, &any);
    DMV_CHECK(any, nullptr, "No object made: the model \"%s\" gave no mesh", snapshot.typeName.c_str());
    return undoable ? m_storey->createObject(object) : m_storey->createObjectWithoutCommand(object);
}

math::AABB3f StoreyNode::planQuadBounds(const arch::ShallowPlan& description, bool highDensity)
{
    // The plan's x scale runs along z and its y scale along x. With echelle (4, 2), a is 2 and b
    // is 1, so the box spans x -1 to 1 and z -2 to 2; high density halves that to -0.5 to 0.5 and
    // -1 to 1. The box has no thickness, as its corners share y = -0.01.
    const float density = highDensity ? 0.5f : 1.0f;
    const float a = 0.5f * description.echelle.x * density;
    const float b = 0.5f * description.echelle.y * density;
    math::AABB3f box;
    for (const math::Vector3f& corner : {math::Vector3f{-b, -0.01f, -a}, math::Vector3f{b, -0.01f, -a},
                                         math::Vector3f{b, -0.01f, a}, math::Vector3f{-b, -0.01f, a}})
        box.include(corner);
    return box;
}

arch::Plan* StoreyNode::createPlan(arch::ShallowPlan& description, bool undoable)
{
    if (!m_storey)
        return nullptr;
    const SkinManager* skin = m_context.getServices().skins;
    // The bounds are written into the caller's own description, which therefore changes. Without
    // skins the plan is measured at normal density.
    description.bounds = planQuadBounds(description, skin && skin->isRetina());
    return undoable ? m_storey->createPlan(description) : m_storey->createPlanWithoutCommand(description);
}

// ---------------------------------------------------------------------------------------------
// Storey notifications

void StoreyNode::onAltitudeChanged(float altitude) { m_sceneNode->setHeight(altitude); }

// Hangs the node under the site's node, not under m_sceneNode. A change of altitude, which here
// moves m_sceneNode alone, therefore does not carry these entities along.
void StoreyNode::hangSceneNode(ElementEntity* entity)
{
    engine3D::SceneNode* node = entity ? entity->getSceneNode() : nullptr;
    engine3D::SceneNode* root = m_site ? m_site->getSceneNode() : nullptr;
    if (node && root)
        node->setParent(root);
}

void StoreyNode::unhangSceneNode(ElementEntity* entity)
{
    engine3D::SceneNode* node = entity ? entity->getSceneNode() : nullptr;
    engine3D::SceneNode* root = m_site ? m_site->getSceneNode() : nullptr;
    // A node that has since been given another parent is left where it is.
    if (node && root && node->getParent() == root)
        node->setParent(nullptr);
}

void StoreyNode::addHungEntity(ElementEntity* entity)
{
    addEntity(entity);
    hangSceneNode(entity);
}

void StoreyNode::destroyEntityOf(arch::Element* element, bool hung)
{
    ElementEntity* entity = entityOf(element);
    // Only an entity listed here is destroyed; one that is pooled or held by another storey node
    // is left alone.
    if (!entity || std::find(m_entities.begin(), m_entities.end(), entity) == m_entities.end())
        return;
    if (hung)
        unhangSceneNode(entity);
    // Deletion comes last because the listeners and onRemovedFromScene still use the entity.
    removeEntity(entity);
    delete entity;
}

void StoreyNode::onRoomCreated(arch::Room* room)
{
    // Room entities are not hung under the site's node, which is why onRoomDestroying passes
    // false.
    addEntity(ElementEntityFactory::of(m_context.getServices()).createRoomEntity(room, this));
}

void StoreyNode::onRoomDestroying(arch::Room* room) { destroyEntityOf(room, false); }

void StoreyNode::onObjectCreated(arch::Object* object)
{
    addHungEntity(ElementEntityFactory::of(m_context.getServices()).createObjectEntity(object, this));
}

void StoreyNode::onObjectDestroying(arch::Object* object) { destroyEntityOf(object, true); }

void StoreyNode::onPlanCreated(arch::Plan* plan)
{
    // An entity left from an earlier creation of the same plan would be lost: it goes here.
    if (ElementEntity* previous = entityOf(plan)) {
        if (std::find(m_entities.begin(), m_entities.end(), previous) != m_entities.end()) {
            unhangSceneNode(previous);
            removeEntity(previous);
            delete previous;
        }
    }
    addHungEntity(ElementEntityFactory::of(m_context.getServices()).createPlanEntity(plan, this));
}

void StoreyNode::onPlanDestroying(arch::Plan* plan) { destroyEntityOf(plan, true); }

void StoreyNode::onWireCreated(arch::Wire* wire)
{
    addHungEntity(ElementEntityFactory::of(m_context.getServices()).createWireEntity(wire, this));
}

void StoreyNode::onWireDestroying(arch::Wire* wire) { destroyEntityOf(wire, true); }

void StoreyNode::onCommentCreated(arch::Comment* comment)
{
    addHungEntity(ElementEntityFactory::of(m_context.getServices()).createCommentEntity(comment, this));
}

void StoreyNode::onCommentDestroying(arch::Comment* comment) { destroyEntityOf(comment, true); }

// ---------------------------------------------------------------------------------------------
// Wall and control-point lists

template <typename Element>
StoreyNode::EntityList StoreyNode::keepListed(const EntityList& previous, const std::vector<Element*>& elements,
                                              std::vector<Element*>& uncovered, EntityList& pool)
{
    // Only the storey's collection is a dependency of the list; what the entities do is not.
    utilities::ScopedCaptureOff off;
    // Two fresh marks instead of sets: a wall edit must not cost a hash of every wall.
    const std::uint64_t listed = ++m_listMark;
    // With m_listMark at 10, listed becomes 11 and kept 12. Previous entities are stamped 11, and
    // those whose element is still in the collection move on to 12. Whatever still carries 11
    // afterwards has lost its element. An element named a second time finds 12 and is skipped.
    const std::uint64_t kept = ++m_listMark;
    for (ElementEntity* entity : previous)
        entity->setListMark(listed);
    for (Element* element : elements) {
        ElementEntity* entity = entityOf(element);
        const bool bound = entity && entity->isBoundTo(element);
        if (bound && entity->getListMark() == listed) {
            entity->setListMark(kept);
            continue;
        }
        // A collection naming an element twice gives it one entity.
        if (!(bound && entity->getListMark() == kept))
            uncovered.push_back(element);
    }
    // Survivors keep their previous order, not that of the collection; the caller appends entities
    // for the uncovered elements after them.
    EntityList result;
    result.reserve(elements.size());
    for (ElementEntity* entity : previous) {
        if (entity->getListMark() == kept) {
            result.push_back(entity);
            continue;
        }
        // Listeners hear of the removal while the entity is still bound to its element; only then
        // is it unbound and pooled.
        removeEntity(entity);
        entity->setElement(nullptr);
        // A wall entity draws under the site's node, which it keeps while pooled, and its
        // bindings no longer run: what it drew is hidden here (the base hides every part); the
        // next wall it takes re-runs its visibility.
        if (&pool == &m_wallPool)
            entity->Entity::setVisible(false);
        pool.push_back(entity);
    }
    return result;
}

// Rebuilds the list in three passes: entities whose wall is still there stay, pooled ones that fit
// an uncovered wall are rebound to it, and the walls left over take any pooled entity or a new
// one.
StoreyNode::EntityList StoreyNode::wallEntitiesBinding()
{
    if (!m_storey)
        return EntityList();
    const std::vector<arch::Wall*>& walls = m_storey->getWalls();
    std::vector<arch::Wall*> uncovered;
    EntityList result = keepListed(m_previousWallEntities, walls, uncovered, m_wallPool);
    ElementEntityFactory& factory = ElementEntityFactory::of(m_context.getServices());
    std::vector<arch::Wall*> remaining;
    for (arch::Wall* wall : uncovered) {
        // Read before capture is switched off, unlike the comparison with the pool below, which
        // must not become a dependency of the list.
        const bool valid = wall->isValid();
        utilities::ScopedCaptureOff off;
        auto match = std::find_if(m_wallPool.begin(), m_wallPool.end(), [&](ElementEntity* entity) {
            return entity->isElementValid() == valid && factory.wallFacesMatch(entity, wall);
        });
        if (match == m_wallPool.end()) {
            // Walls without a match wait until the others have been tried. Take a pool of A and B,
            // where w1 matches neither and w2 matches B: w2 gets B and w1 then gets A. Served at
            // once, w1 would have popped B from the back.
            remaining.push_back(wall);
            continue;
        }
        ElementEntity* entity = *match;
        // The entity leaves the pool before it is adopted; in both places at once, it would be
        // deleted twice by the destructor.
        m_wallPool.erase(match);
        entity->setElement(wall);
        adopt(entity, result);
    }
    utilities::ScopedCaptureOff off;
    for (arch::Wall* wall : remaining)
        adopt(reuseOrCreate(wall, m_wallPool, [&] { return factory.createWallEntity(wall, this); }), result);
    return result;
}

// Skipping null here keeps it out of both lists, which keepListed relies on when it stamps the
// previous entities unchecked.
void StoreyNode::adopt(ElementEntity* entity, EntityList& list)
{
    if (!entity)
        return;
    addEntity(entity);
    list.push_back(entity);
}

// The new list becomes the one the next keepListed compares against, so its entities must stay
// alive until then.
void StoreyNode::onWallEntitiesChanged() { m_previousWallEntities = m_wallEntities.getStoredValue(); }

// Works like the wall list but without the matching pass: any pooled control-point entity will do
// for any uncovered point.
StoreyNode::EntityList StoreyNode::controlPointEntitiesBinding()
{
    if (!m_storey)
        return EntityList();
    controlPointsOf(m_storey, m_controlPointBuffer);
    std::vector<arch::ControlPoint*> uncovered;
    EntityList result =
        keepListed(m_previousControlPointEntities, m_controlPointBuffer, uncovered, m_controlPointPool);
    ElementEntityFactory& factory = ElementEntityFactory::of(m_context.getServices());
    utilities::ScopedCaptureOff off;
    for (arch::ControlPoint* point : uncovered)
        adopt(reuseOrCreate(point, m_controlPointPool,
                            [&] { return factory.createControlPointEntity(point, this); }),
              result);
    return result;
}

void StoreyNode::onControlPointEntitiesChanged()
{
    m_previousControlPointEntities = m_controlPointEntities.getStoredValue();
}

} // namespace core
