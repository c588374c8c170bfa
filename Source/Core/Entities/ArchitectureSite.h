#pragma once

#include <map>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Core/Presentation/ListenerList.h"
#include "Utilities/Property.h"

namespace proto {
namespace core {
class ArchitectureSite;
} // namespace core
} // namespace proto

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace core {

class EditorContext;
class StoreyNode;
class GroundEntity;
class RulerEntity;

class ArchitectureSiteListener {
public:
    virtual ~ArchitectureSiteListener() = default;
    virtual void onStoreyNodeAdded(StoreyNode* /*node*/) {}
    virtual void onStoreyNodeRemoved(StoreyNode* /*node*/) {}
    // The new active node, possibly null.
    virtual void onActiveStoreyNodeChanged(StoreyNode* /*node*/) {}
};

// The recently used material, object and joinery names, most recent first; the scene
// manager keeps them and a site saves and loads them with its record.
struct SceneHistoryLists {
    std::vector<std::string> materials;
    std::vector<std::string> objects;
    std::vector<std::string> joineries;
};

// The scene-side twin of one house model: owns the architecture, one storey node per storey,
// the environment node with the ground and ruler, and knows the storey being edited.
class ArchitectureSite : public arch::ArchitectureListener {
public:
    using StoreyNodeMap = std::map<arch::Storey*, StoreyNode*>;

    // Hangs the site's "ArchitectureNode" under parent (may be null); its storey nodes and
    // entities edit through the context.
    ArchitectureSite(engine3D::SceneNode* parent, EditorContext& context);
    virtual ~ArchitectureSite();
    ArchitectureSite(const ArchitectureSite&) = delete;
    ArchitectureSite& operator=(const ArchitectureSite&) = delete;

    arch::Architecture* getArchitecture() const { return m_architecture; }
    EditorContext& getContext() const { return m_context; }
    engine3D::SceneNode* getSceneNode() const { return m_sceneNode; }
    engine3D::SceneNode* getEnvironmentNode() const { return m_environmentNode; }
    const StoreyNodeMap& getStoreyNodes() const { return m_storeyNodes; }
    // Tracked reads: a binding that asks depends on the active storey.
    StoreyNode* getActiveStoreyNode() const;
    arch::Storey* getActiveStorey() const { return m_activeStorey.get(); }
    GroundEntity* getGroundEntity() const { return m_groundEntity; }
    RulerEntity* getRulerEntity() const { return m_rulerEntity; }

    // A listener that leaves while the others are told is not told any more.
    void addListener(ArchitectureSiteListener* listener) { m_listeners.add(listener); }
    void removeListener(ArchitectureSiteListener* listener) { m_listeners.remove(listener); }

    // The scene manager's lists; without them nothing is saved or loaded for them.
    void setHistoryLists(SceneHistoryLists* lists) { m_histories = lists; }

    void loadFromProto(const proto::core::ArchitectureSite& record);
    void saveToProto(proto::core::ArchitectureSite* record) const;

    void update(float dt);
    void updateArchitecture();
    void updateStoreys();

    void onStoreyCreated(arch::Storey* storey) override;
    void onStoreyDestroying(arch::Storey* storey) override;
    void onEnvironmentCreated(arch::Environment* environment) override;

    void emptySlot() {}

    // The storey being edited; one of the architecture's, or null.
    void setActiveStorey(arch::Storey* storey);

private:
    void destroyEnvironmentEntities();

    // The scene entities of a site. They come with the entity layer; until then each
    // creation answers null and every use skips a null entity.
    static StoreyNode* createStoreyNode(arch::Storey* storey, ArchitectureSite* site);
    static void destroyStoreyNode(StoreyNode* node);
    static void activateStoreyNode(StoreyNode* node);
    static void deactivateStoreyNode(StoreyNode* node);
    static void updateStoreyNode(StoreyNode* node, float dt);
    static GroundEntity* createGroundEntity(ArchitectureSite* site);
    static RulerEntity* createRulerEntity(ArchitectureSite* site);
    static void destroyGroundEntity(GroundEntity* entity);
    static void destroyRulerEntity(RulerEntity* entity);
    // A storey node that came (added) or goes, for the ruler to follow the ground storey.
    static void offerStoreyNodeToRuler(RulerEntity* ruler, StoreyNode* node, bool added);
    static void attachEnvironmentEntities(engine3D::SceneNode* node, GroundEntity* ground, RulerEntity* ruler);
    static void updateEnvironmentEntities(GroundEntity* ground, RulerEntity* ruler, int mode, float dt);

    EditorContext& m_context;
    StoreyNodeMap m_storeyNodes;
    ListenerList<ArchitectureSiteListener> m_listeners;
    // Keyed on the storey: the node of a storey is unique, and the storey is there even
    // before its node can be made.
    utilities::BasicProperty<arch::Storey*, ArchitectureSite, &ArchitectureSite::emptySlot> m_activeStorey{this,
                                                                                                          nullptr};
    arch::Architecture* m_architecture = nullptr;
    engine3D::SceneNode* m_sceneNode = nullptr;
    engine3D::SceneNode* m_environmentNode = nullptr;
    GroundEntity* m_groundEntity = nullptr;
    RulerEntity* m_rulerEntity = nullptr;
    SceneHistoryLists* m_histories = nullptr;
};

} // namespace core
