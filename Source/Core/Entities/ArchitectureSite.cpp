/*
 * Keeps a scene-side StoreyNode for each storey of the architecture it owns and tracks which one
 * is active. The architecture drives it through listener calls: onStoreyCreated and
 * onStoreyDestroying maintain m_storeyNodes, and onEnvironmentCreated rebuilds the ground and the
 * ruler. Changes of the active storey go through setActiveStorey, which needs the storey's node to
 * be in the map, so nodes are added before activation and removed after deactivation.
 */
#include "Core/Entities/ArchitectureSite.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "Core/Entities/MergeSolver.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/core.pb.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace core {

ArchitectureSite::ArchitectureSite(engine3D::SceneNode* parent, EditorContext& context) : m_context(context)
{
    m_architecture = new arch::Architecture(context.getSession().getModelCatalogue());
    // Registered before the first storey is created: onStoreyCreated adds the node that
    // setActiveStorey requires.
    m_architecture->addListener(this);
    // On the storey being loaded, active or not, and without the axis snap: a load has no view
    // to align with. One merge per converted wall and room: kept to each one's surroundings, so
    // that opening a large project does not walk the whole storey every time.
    m_architecture->setStructureMerge(
        [](arch::Storey& storey, const std::vector<arch::Id>& controlPoints, arch::Id structure) {
            MergeSolver solver(&storey);
            solver.setNeighbourhoodOnly(true);
            solver.solve(false, controlPoints, {structure}, false);
        });
    // Must exist before createEnvironment below, because onEnvironmentCreated hangs its node under
    // this one.
    m_sceneNode = new engine3D::SceneNode("ArchitectureNode");
    if (parent)
        m_sceneNode->setParent(parent);
    arch::Storey* storey = m_architecture->createStorey(0.0f);
    setActiveStorey(storey);
    m_architecture->createEnvironment();
}

// The listener goes first, so that deleting the architecture cannot call back into a site that is
// being taken apart. The active storey is cleared while its node still exists, since
// setActiveStorey has to deactivate that node; the root scene node goes last, after the
// environment node below it.
ArchitectureSite::~ArchitectureSite()
{
    m_architecture->removeListener(this);
    setActiveStorey(nullptr);
    for (auto& entry : m_storeyNodes)
        destroyStoreyNode(entry.second);
    m_storeyNodes.clear();
    destroyEnvironmentEntities();
    delete m_environmentNode;
    m_environmentNode = nullptr;
    delete m_architecture;
    m_architecture = nullptr;
    delete m_sceneNode;
    m_sceneNode = nullptr;
}

// Null when no storey is active and also when the active one has no node in the map.
StoreyNode* ArchitectureSite::getActiveStoreyNode() const
{
    arch::Storey* storey = m_activeStorey.get();
    if (!storey)
        return nullptr;
    auto it = m_storeyNodes.find(storey);
    return it == m_storeyNodes.end() ? nullptr : it->second;
}

// The node is looked up through m_activeStorey, so the old one must be deactivated before the new
// value is set and the new one fetched after it. Listeners are told last, when both nodes have
// changed state, and receive null when no storey is active.
void ArchitectureSite::setActiveStorey(arch::Storey* storey)
{
    if (storey == m_activeStorey.getStoredValue())
        return;
    DMV_CHECK(!storey || m_storeyNodes.count(storey) != 0, ,
        "setActiveStorey: the storey is not part of this site");
    if (StoreyNode* old = getActiveStoreyNode())
        deactivateStoreyNode(old);
    m_activeStorey.set(storey);
    StoreyNode* node = getActiveStoreyNode();
    if (node)
        activateStoreyNode(node);
    m_listeners.broadcast([node](ArchitectureSiteListener* l) { l->onActiveStoreyNodeChanged(node); });
}

void ArchitectureSite::onStoreyCreated(arch::Storey* storey)
{
    StoreyNode* node = createStoreyNode(storey, this);
    // Entered before the listeners are called, so that they can already find the node and
    // setActiveStorey accepts the storey.
    m_storeyNodes[storey] = node;
    m_listeners.broadcast([node](ArchitectureSiteListener* l) { l->onStoreyNodeAdded(node); });
    offerStoreyNodeToRuler(m_rulerEntity, node, true);
    // Each new storey becomes the active one, so after several are created in a row the last stays
    // active.
    setActiveStorey(storey);
}

void ArchitectureSite::onStoreyDestroying(arch::Storey* storey)
{
    auto it = m_storeyNodes.find(storey);
    if (it == m_storeyNodes.end())
        return;
    // Done while the node is still in the map; after the erase, getActiveStoreyNode would not find
    // it and it would not be deactivated.
    if (m_activeStorey.getStoredValue() == storey)
        setActiveStorey(nullptr);
    StoreyNode* node = it->second;
    m_listeners.broadcast([node](ArchitectureSiteListener* l) { l->onStoreyNodeRemoved(node); });
    offerStoreyNodeToRuler(m_rulerEntity, node, false);
    // Erased by key: a listener may have changed the map meanwhile.
    destroyStoreyNode(node);
    m_storeyNodes.erase(storey);
    // Falls back to the last storey in the map's order, unless a listener has already activated
    // another one. When the last storey goes, none is active.
    if (!m_activeStorey.getStoredValue() && !m_storeyNodes.empty())
        setActiveStorey(m_storeyNodes.rbegin()->first);
}

// The pointers are reset so that this can run again, for each new environment and in the
// destructor, and so that storey callbacks in between do not pass on a destroyed ruler.
void ArchitectureSite::destroyEnvironmentEntities()
{
    destroyGroundEntity(m_groundEntity);
    m_groundEntity = nullptr;
    destroyRulerEntity(m_rulerEntity);
    m_rulerEntity = nullptr;
}

void ArchitectureSite::onEnvironmentCreated(arch::Environment* /*environment*/)
{
    // The old ground and ruler go before the scene node they were attached to is deleted further
    // down.
    destroyEnvironmentEntities();
    m_groundEntity = createGroundEntity(this);
    m_rulerEntity = createRulerEntity(this);
    // A reload builds a new environment: the node of the previous one goes with it.
    delete m_environmentNode;
    m_environmentNode = new engine3D::SceneNode();
    m_environmentNode->setHeight(0.0f);
    m_environmentNode->setParent(m_sceneNode);
    attachEnvironmentEntities(m_environmentNode, m_groundEntity, m_rulerEntity);
}

void ArchitectureSite::loadFromProto(const proto::core::ArchitectureSite& record)
{
    // A record without an architecture loads the default, empty message, so the same path serves
    // both cases.
    m_architecture->loadFromProto(record.has_architecture() ? record.architecture()
                                                            : proto::arch::Architecture::default_instance());
    if (record.has_active_storey_node_altitude()) {
        const float altitude = record.active_storey_node_altitude();
        const auto& storeys = m_architecture->getStoreys();
        // Exact comparison of floats is meant here: saveToProto writes the storey's altitude
        // unchanged, so no tolerance is needed for an equal value.
        const bool named = std::any_of(storeys.begin(), storeys.end(),
                                       [altitude](const auto& e) { return e.second->getAltitude() == altitude; });
        if (!named && !storeys.empty())
            LOG_INFO("Saved active storey altitude %f names no storey: the last loaded storey stays active",
                     altitude);
    }
    // The histories are optional. When present, assign replaces their content, so names from a
    // previously loaded project do not remain.
    if (m_histories) {
        m_histories->materials.assign(record.materialhistory().begin(), record.materialhistory().end());
        m_histories->objects.assign(record.objecthistory().begin(), record.objecthistory().end());
        m_histories->joineries.assign(record.joineryhistory().begin(), record.joineryhistory().end());
    }
}

void ArchitectureSite::saveToProto(proto::core::ArchitectureSite* record) const
{
    m_architecture->saveToProto(record->mutable_architecture());
    // A required field: a site without storeys still saves.
    const arch::Storey* active = m_activeStorey.getStoredValue();
    record->set_active_storey_node_altitude(active ? active->getAltitude() : 0.0f);
    // The names are appended in their current order, which loadFromProto restores; the record
    // should hold no history yet, or the old names would stay in front.
    if (m_histories) {
        for (const std::string& name : m_histories->materials)
            record->add_materialhistory(name);
        for (const std::string& name : m_histories->objects)
            record->add_objecthistory(name);
        for (const std::string& name : m_histories->joineries)
            record->add_joineryhistory(name);
    }
}

void ArchitectureSite::update(float dt)
{
    // Every storey is drawn, the active one in full and the others faded by their walls.
    for (const auto& entry : m_storeyNodes)
        updateStoreyNode(entry.second, dt);
    const int mode = m_context.getEditionModeState();
    updateEnvironmentEntities(m_groundEntity, m_rulerEntity, mode, dt);
}

void ArchitectureSite::updateArchitecture() { m_architecture->update(); }

void ArchitectureSite::updateStoreys() { m_architecture->updateStoreys(); }

} // namespace core
