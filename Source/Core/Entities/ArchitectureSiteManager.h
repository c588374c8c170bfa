#pragma once

#include <string>
#include <vector>

#include "Core/Presentation/ListenerList.h"
#include "Utilities/Property.h"

namespace proto {
namespace core {
class ArchitectureSiteManager;
} // namespace core
} // namespace proto

namespace archi_pb {
class Project;
} // namespace archi_pb

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace core {

class ArchitectureSite;
class EditorContext;
class Project;

class ArchitectureSiteManagerListener {
public:
    virtual ~ArchitectureSiteManagerListener() = default;
    // The new current site, possibly null.
    virtual void onCurrentArchitectureSiteChanged(ArchitectureSite* /*site*/) {}
    virtual void onArchitectureSiteAdded(ArchitectureSite* /*site*/) {}
    virtual void onArchitectureSiteRemoved(ArchitectureSite* /*site*/) {}
};

// Owns the sites of the scene under "ArchitectureRootNode" and says which one is current.
class ArchitectureSiteManager {
public:
    // Hangs "ArchitectureRootNode" under the scene's root node (may be null).
    // Its sites edit through the context.
    ArchitectureSiteManager(engine3D::SceneNode* sceneRoot, EditorContext& context);
    // Sites still held are not deleted here: their owner removes them first.
    virtual ~ArchitectureSiteManager();
    ArchitectureSiteManager(const ArchitectureSiteManager&) = delete;
    ArchitectureSiteManager& operator=(const ArchitectureSiteManager&) = delete;

    static ArchitectureSiteManager* instance();

    void addListener(ArchitectureSiteManagerListener* listener) { m_listeners.add(listener); }
    void removeListener(ArchitectureSiteManagerListener* listener) { m_listeners.remove(listener); }

    ArchitectureSite* createArchitectureSite();
    void setCurrentArchitectureSite(ArchitectureSite* site);
    ArchitectureSite* getCurrentArchitectureSite() const { return m_currentSite.get(); }
    void removeArchitectureSite(ArchitectureSite* site);
    void removeAllArchitectureSites();
    const std::vector<ArchitectureSite*>& getArchitectureSites() const { return m_sites; }
    engine3D::SceneNode* getRootNode() const { return m_rootNode; }

    void loadFromProto(const proto::core::ArchitectureSiteManager& record);
    void saveToProto(proto::core::ArchitectureSiteManager* record) const;

    void updateArchitectures();
    void updateStoreys();
    void update(float dt);

    // A file of the older format: a signed 32-bit little-endian length, then one project
    // message, converted into the target project. False when the file cannot be opened,
    // its length is not positive or runs past the file, its bytes do not parse, or the
    // conversion fails (the caller removes the project it made for it).
    bool readOldProjectFile(const std::string& path, Project* target);

    void emptySlot() {}

private:
    // The older-format importer writes the target's scene file; false when it was not written.
    static bool convertOldProject(const archi_pb::Project& project, Project* target);

    EditorContext& m_context;
    ListenerList<ArchitectureSiteManagerListener> m_listeners;
    std::vector<ArchitectureSite*> m_sites;
    engine3D::SceneNode* m_rootNode = nullptr;
    utilities::BasicProperty<ArchitectureSite*, ArchitectureSiteManager, &ArchitectureSiteManager::emptySlot>
        m_currentSite{this, nullptr};
};

} // namespace core
