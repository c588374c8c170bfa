/*
 * Creates, owns and removes the sites of a scene, keeps at most one of them current and tells
 * listeners about these changes. A new site goes into the list first and becomes current after
 * that, because setCurrentArchitectureSite refuses a site that is not in the list. Loading takes
 * the same path for each saved site, and the update calls are passed on to the sites in list
 * order. A newly made manager takes over as the one instance() returns.
 */
#include "Core/Entities/ArchitectureSiteManager.h"

#include <algorithm>

#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Projects/V2ProjectImporter.h"
#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace core {

namespace {
ArchitectureSiteManager* g_instance = nullptr;
} // namespace

ArchitectureSiteManager::ArchitectureSiteManager(engine3D::SceneNode* sceneRoot, EditorContext& context)
    : m_context(context)
{
    g_instance = this;
    // What its sites' entities ask for, from the first one made.
    m_context.services().sites = this;
    m_rootNode = new engine3D::SceneNode("ArchitectureRootNode");
    if (sceneRoot)
        m_rootNode->setParent(sceneRoot);
}

// Sites still held must be alive at this point, since their scene nodes are read; the sites
// themselves outlive the manager.
ArchitectureSiteManager::~ArchitectureSiteManager()
{
    if (!m_sites.empty())
        LOG_WARNING("Site manager deleted with %d sites still held", static_cast<int>(m_sites.size()));
    m_rootNode->setParent(nullptr);
    // A manager made later has taken this slot over, and its pointer must survive the end of this
    // one.
    if (g_instance == this)
        g_instance = nullptr;
    forget(m_context.services().sites, this);
    // The sites' nodes hang below: they must not be deleted twice.
    for (ArchitectureSite* site : m_sites)
        if (site->getSceneNode())
            site->getSceneNode()->setParent(nullptr);
    delete m_rootNode;
    m_rootNode = nullptr;
}

ArchitectureSiteManager* ArchitectureSiteManager::instance() { return g_instance; }

ArchitectureSite* ArchitectureSiteManager::createArchitectureSite()
{
    auto* site = new ArchitectureSite(m_rootNode, m_context);
    m_sites.push_back(site);
    // Listeners hear of the site before it becomes current, and during loadFromProto before its
    // record is loaded.
    m_listeners.broadcast([site](ArchitectureSiteManagerListener* l) { l->onArchitectureSiteAdded(site); });
    setCurrentArchitectureSite(site);
    return site;
}

void ArchitectureSiteManager::setCurrentArchitectureSite(ArchitectureSite* site)
{
    if (site == m_currentSite.getStoredValue())
        return;
    DMV_CHECK(!site || std::find(m_sites.begin(), m_sites.end(), site) != m_sites.end(), ,
        "setCurrentArchitectureSite: the site is not one of this manager's");
    m_currentSite.set(site);
    m_listeners.broadcast([site](ArchitectureSiteManagerListener* l) { l->onCurrentArchitectureSiteChanged(site); });
}

void ArchitectureSiteManager::removeArchitectureSite(ArchitectureSite* site)
{
    auto it = std::find(m_sites.begin(), m_sites.end(), site);
    if (!site || it == m_sites.end())
        return;
    // With sites A, B and C and B current, listeners hear null as the current site, then B
    // removed, then C as current. A listener that picks a current site itself in between keeps its
    // choice.
    if (m_currentSite.getStoredValue() == site)
        setCurrentArchitectureSite(nullptr);
    m_listeners.broadcast([site](ArchitectureSiteManagerListener* l) { l->onArchitectureSiteRemoved(site); });
    // Searched anew: a listener may have changed the list, which would leave the first iterator
    // stale.
    m_sites.erase(std::find(m_sites.begin(), m_sites.end(), site));
    if (!m_currentSite.getStoredValue() && !m_sites.empty())
        setCurrentArchitectureSite(m_sites.back());
    // Deleted last, so that the listeners told above still get a live pointer.
    delete site;
}

void ArchitectureSiteManager::removeAllArchitectureSites()
{
    while (!m_sites.empty())
        removeArchitectureSite(m_sites.front());
}

void ArchitectureSiteManager::loadFromProto(const proto::core::ArchitectureSiteManager& record)
{
    for (const proto::core::ArchitectureSite& entry : record.architecture_sites())
        createArchitectureSite()->loadFromProto(entry);
    // The index counts over all held sites, so it fits the record only if the manager was empty
    // before loading. Each creation made its site current, which is why the last one stays when
    // the index is out of range.
    const std::uint32_t index = record.active_architecture_site_index();
    if (index < m_sites.size())
        setCurrentArchitectureSite(m_sites[index]);
    else if (!m_sites.empty())
        LOG_WARNING("Saved current site %u is not one of the %d sites: the last one stays current", index,
                    static_cast<int>(m_sites.size()));
}

void ArchitectureSiteManager::saveToProto(proto::core::ArchitectureSiteManager* record) const
{
    // A required field: 0 when no site is current.
    record->set_active_architecture_site_index(0);
    // Sites without a current one also save index 0, so loading that record makes the first site
    // current.
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        m_sites[i]->saveToProto(record->add_architecture_sites());
        if (m_sites[i] == m_currentSite.getStoredValue())
            record->set_active_architecture_site_index(static_cast<std::uint32_t>(i));
    }
}

void ArchitectureSiteManager::updateArchitectures()
{
    for (ArchitectureSite* site : m_sites)
        site->updateArchitecture();
}

void ArchitectureSiteManager::updateStoreys()
{
    for (ArchitectureSite* site : m_sites)
        site->updateStoreys();
}

// The list must not change during this walk: a site created or removed from within a site's update
// would invalidate the loop.
void ArchitectureSiteManager::update(float dt)
{
    for (ArchitectureSite* site : m_sites)
        site->update(dt);
}

bool ArchitectureSiteManager::readOldProjectFile(const std::string& path, Project* target)
{
    archi_pb::Project project;
    bool hasMessage = false;
    // The reader checks the length and the counts against the file before it builds anything.
    DMV_CHECK(V2ProjectImporter::readProjectFile(path, project, hasMessage), false, "Can't parse project.");
    DMV_CHECK(hasMessage, false, "Older project file \"%s\" holds no project", path.c_str());
    return convertOldProject(project, target);
}

} // namespace core
