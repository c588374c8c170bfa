#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Math/AABB3.h"
#include "Core/Entities/StoreyNodeListener.h"
#include "Utilities/Property.h"

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace core {

class ArchitectureSite;
class EditorContext;
class ElementEntity;

// The scene twin of one storey: makes and owns the entities of its elements. Wall and
// control-point entities live in two computed lists that follow the storey's collections
// when read; the others follow the storey's notifications.
class StoreyNode : public arch::StoreyListener {
public:
    using EntityList = std::vector<ElementEntity*>;
    enum EActivity { ActivityInactive = 0, ActivityActive = 1 };
    enum EActivityRequest { RequestActivate = 0, RequestDeactivate = 1 };

    // The site may be null (a storey shown alone); the entities edit through the context.
    StoreyNode(arch::Storey* storey, ArchitectureSite* site, EditorContext& context);
    ~StoreyNode() override;
    StoreyNode(const StoreyNode&) = delete;
    StoreyNode& operator=(const StoreyNode&) = delete;

    arch::Storey* getStorey() const { return m_storey; }
    ArchitectureSite* getArchitectureSite() const { return m_site; }
    EditorContext& getContext() const { return m_context; }
    engine3D::SceneNode* getSceneNode() const { return m_sceneNode; }
    const EntityList& getEntities() const { return m_entities; }

    void addEntity(ElementEntity* entity);
    void removeEntity(ElementEntity* entity);
    void addListener(StoreyNodeListener* listener);
    void removeListener(StoreyNodeListener* listener);

    // Brought up to date; tracked reads.
    const EntityList& getWallEntities() const { return m_wallEntities.get(); }
    const EntityList& getControlPointEntities() const { return m_controlPointEntities.get(); }
    const EntityList& getWallEntityPool() const { return m_wallPool; }
    const EntityList& getControlPointEntityPool() const { return m_controlPointPool; }

    void activate() { requestActivity(RequestActivate); }
    void deactivate() { requestActivity(RequestDeactivate); }
    bool isActive() const { return !m_activityStopped && m_activity == ActivityActive; }
    bool isActivityStopped() const { return m_activityStopped; }
    void update(float dt);

    // Creates the object when its model loads (category "default", the snapshot's type name),
    // its box the union of the model's meshes; null, creating nothing, otherwise.
    arch::Object* createObject(const arch::ShallowObject& snapshot, bool undoable);
    // The union of the boxes of the model's meshes for a catalogue id or a model file; empty
    // when it gives no mesh (anyMesh tells). A loaded object takes its bounds from here.
    static math::AABB3f modelBounds(const std::string& typeName, bool* anyMesh = nullptr);
    // The plan image's quad, 0.01 below the floor, sized from the description's two size
    // values (halved again on a high-density display); its box goes into the description.
    static math::AABB3f planQuadBounds(const arch::ShallowPlan& description, bool highDensity);
    // Creates the plan with the quad's box, as an undoable command or at once.
    arch::Plan* createPlan(arch::ShallowPlan& description, bool undoable);

    // arch::StoreyListener
    void onAltitudeChanged(float altitude) override;
    void onRoomCreated(arch::Room* room) override;
    void onRoomDestroying(arch::Room* room) override;
    void onObjectCreated(arch::Object* object) override;
    void onObjectDestroying(arch::Object* object) override;
    void onPlanCreated(arch::Plan* plan) override;
    void onPlanDestroying(arch::Plan* plan) override;
    void onWireCreated(arch::Wire* wire) override;
    void onWireDestroying(arch::Wire* wire) override;
    void onCommentCreated(arch::Comment* comment) override;
    void onCommentDestroying(arch::Comment* comment) override;

    EntityList wallEntitiesBinding();
    void onWallEntitiesChanged();
    EntityList controlPointEntitiesBinding();
    void onControlPointEntitiesChanged();
    void emptySlot() {}

private:
    void requestActivity(EActivityRequest request);
    void applyActivityRequest(EActivityRequest request);
    // Adds the entity and hangs its scene node under the site's root node.
    void addHungEntity(ElementEntity* entity);
    // Takes the element's entity out, unhangs it and deletes it.
    void destroyEntityOf(arch::Element* element, bool hung);
    void hangSceneNode(ElementEntity* entity);
    void unhangSceneNode(ElementEntity* entity);
    // Adds the entity to the node and to the list being built (nothing for null).
    void adopt(ElementEntity* entity, EntityList& list);
    // Unbinds and pools the entities of elements no longer listed; the rest keep their order.
    template <typename Element>
    EntityList keepListed(const EntityList& previous, const std::vector<Element*>& elements,
                          std::vector<Element*>& uncovered, EntityList& pool);

    arch::Storey* m_storey;
    ArchitectureSite* m_site;
    EditorContext& m_context;
    int m_activity = ActivityInactive;
    bool m_activityStopped = true;
    bool m_activityUpdating = false;
    std::deque<EActivityRequest> m_activityQueue;
    // Entries of listeners that leave during a broadcast are nulled, erased afterwards.
    std::vector<StoreyNodeListener*> m_listeners;
    int m_broadcasting = 0;
    EntityList m_entities;
    EntityList m_wallPool;
    EntityList m_previousWallEntities;
    utilities::Property<EntityList, StoreyNode, &StoreyNode::wallEntitiesBinding, &StoreyNode::onWallEntitiesChanged>
        m_wallEntities{this};
    EntityList m_controlPointPool;
    EntityList m_previousControlPointEntities;
    utilities::Property<EntityList, StoreyNode, &StoreyNode::controlPointEntitiesBinding,
                        &StoreyNode::onControlPointEntitiesChanged>
        m_controlPointEntities{this};
    engine3D::SceneNode* m_sceneNode;
    std::uint64_t m_listMark = 0;
    std::vector<arch::ControlPoint*> m_controlPointBuffer;
};

} // namespace core
