#pragma once

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Projects/Project.h"
#include "Engine3D/MaterialManager.h"
#include "Utilities/Property.h"

class QTemporaryDir;

namespace core {

class ProjectManager;
class ProjectManagerDelegate;

// Told of every change of the library's list; every operation does nothing by default.
class ProjectManagerListener {
public:
    virtual ~ProjectManagerListener() = default;
    virtual void onProjectInserted(ProjectManager* /*library*/, int /*position*/) {}
    virtual void onProjectRemoved(ProjectManager* /*library*/, int /*position*/) {}
    virtual void onCurrentProjectChanged(ProjectManager* /*library*/, int /*position*/) {}
    virtual void onForceUpdate(ProjectManager* /*library*/) {}
    virtual void onCloudConflictProjectsChanged(ProjectManager* /*library*/) {}
    virtual void onCloudConflictDeviceNamesChanged(ProjectManager* /*library*/) {}
    virtual void onCloudConflictLocalDatesChanged(ProjectManager* /*library*/) {}
    virtual void onCloudConflictCloudDatesChanged(ProjectManager* /*library*/) {}
};

// The user's project library: one folder per project under the projects root, the display
// order in "list.txt", 250 user ids handed out smallest first, the default projects copied at
// the first launch, the new-project template and the open project.
class ProjectManager {
public:
    static constexpr int kUserProjectIdCount = 250;

    // basePath empty: the projects root lies in the platform's data folder.
    explicit ProjectManager(ProjectManagerDelegate* delegate = nullptr, const std::string& basePath = std::string());
    ~ProjectManager();
    ProjectManager(const ProjectManager&) = delete;
    ProjectManager& operator=(const ProjectManager&) = delete;

    static ProjectManager* getInstance();

    void loadProjects();
    void createNewProjectTemplate();
    bool isNewProjectTemplateReady() const { return m_isNewProjectTemplateReady; }
    // Deletes the singleton and starts an empty library under baseFolder (the platform's data
    // folder when empty). Refused, with nothing removed, unless that folder is absolute. The
    // caller owns the manager returned (null when refused).
    static ProjectManager* reset(const std::string& baseFolder = std::string());

    std::string getProjectsRootPath() const;
    std::string getImportedTexturesPath() const;
    std::string getImportedMaterialsPath() const;
    std::string getListFilePath() const;

    Project* getProject(int position) const;
    int getProjectsCount() const { return static_cast<int>(m_projects.size()); }
    int getProjectIndex(int id) const;
    Project* getProjectByUUID(const std::string& uuid) const;
    Project* getCurrentProject() const { return m_currentProject.get(); }
    bool hasCurrentProject() const { return m_currentProject.get() != nullptr; }
    int getCurrentProjectIndex() const { return m_currentProjectIndex; }
    int getFreeProjectIdCount() const { return static_cast<int>(m_freeProjectIds.size()); }
    static bool isDefaultProjectId(int id);
    bool takeFreeProjectId(int& id);
    int getDefaultProjectCount() const { return m_defaultProjectCount; }
    const Project* getNewProjectTemplate() const { return m_newProjectTemplate; }
    ProjectManagerDelegate* getDelegate() const { return m_delegate; }

    int createNewProject();
    // A new project made from the template and filled by `fill` in a folder of its own beside
    // the library's; it joins the library, as createNewProject's would, only once `fill` has
    // succeeded and the folder has taken its id's name, so an interrupted import leaves no
    // project behind (and its folder goes at the next start). Its position, or -1.
    int addFilledProject(const std::function<bool(Project&)>& fill);
    bool insertProjectCopy(const Project& source, int position);
    int copyProject(int index, int position = -1);
    // The name a duplicate of a project named `name` takes: the name, a blank and the
    // translated suffix.
    std::string duplicateName(const std::string& name) const;
    // A project coming in under a name the library holds already is named as its duplicate.
    std::string nameForIncoming(const std::string& name) const;
    bool openProject(int index);
    void closeCurrentProject();
    bool renameProject(int index, const std::string& name);
    bool changeProjectIndex(int from, int to);
    bool removeProject(int index);
    bool removeProjectByUUID(const std::string& uuid);
    void deleteAllProjects();
    void copyDefaultProjects(bool count);
    void saveProjectsOrder();
    void saveCurrentProjectMetaData();

    void addListener(ProjectManagerListener* listener);
    void removeListener(ProjectManagerListener* listener);

    // Cloud conflicts, oldest first; the four lists run in parallel.
    const std::vector<std::string>& getCloudConflictProjects() const { return m_cloudConflictProjects; }
    const std::vector<std::string>& getCloudConflictDeviceNames() const { return m_cloudConflictDeviceNames; }
    const std::vector<std::string>& getCloudConflictLocalDates() const { return m_cloudConflictLocalDates; }
    const std::vector<std::string>& getCloudConflictCloudDates() const { return m_cloudConflictCloudDates; }
    void addCloudConflict(const std::string& uuid, const std::string& deviceName, const std::string& cloudDate,
                          const std::string& localDate);
    void shiftCloudArrays();
    // Every listener hears onForceUpdate twice: first while isForcingUpdate is true, then false.
    void forceUpdate();
    bool isForcingUpdate() const { return m_isForcingUpdate; }
    void uploadCurrentProjectToCloud();

    void onCurrentProjectChanged() {}

private:
    // Tells the material manager where the open project's own materials and the library's
    // imported ones lie.
    class MaterialFolders : public engine3D::ProjectFolders {
    public:
        explicit MaterialFolders(const ProjectManager& library) : m_library(library) {}
        std::string currentProjectFolder() const override;
        std::string importedTexturesPath() const override { return m_library.getImportedTexturesPath(); }
        std::string importedMaterialsPath() const override { return m_library.getImportedMaterialsPath(); }

    private:
        const ProjectManager& m_library;
    };

    std::string defaultProjectsPath() const;
    void insertRecord(Project* project, int position);
    void setCurrent(Project* project);
    void updateCurrentIndex();
    void notifyCloudConflicts();
    template <typename Call>
    void notify(Call call);
    // `once`: for a file that stays in the way, which would say the same at every save.
    void showMessage(const std::string& text, bool once = false);
    // Moves the folder to the smallest id whose folder is free on disk at that moment; the id,
    // or -1 with `why` set.
    int placeStagedFolder(const std::string& folder, std::string& why);

    std::vector<ProjectManagerListener*> m_listeners;
    std::string m_basePath;
    std::set<unsigned> m_freeProjectIds;
    std::vector<Project*> m_projects;
    Project* m_newProjectTemplate = nullptr;
    // Where the template's files live: outside the projects, which list only the user's.
    std::unique_ptr<QTemporaryDir> m_templateFolder;
    utilities::BasicProperty<Project*, ProjectManager, &ProjectManager::onCurrentProjectChanged> m_currentProject{
        this, nullptr};
    int m_currentProjectIndex = -1;
    int m_defaultProjectCount = 0;
    bool m_isNewProjectTemplateReady = false;
    bool m_isForcingUpdate = false;
    std::vector<std::string> m_cloudConflictProjects;
    std::vector<std::string> m_cloudConflictDeviceNames;
    std::vector<std::string> m_cloudConflictLocalDates;
    std::vector<std::string> m_cloudConflictCloudDates;

    ProjectManagerDelegate* m_delegate;
    MaterialFolders m_materialFolders{*this};
    // Set while "list.txt" is being followed: the moves write the file once, at the end.
    bool m_deferOrderSave = false;
    bool m_orderChanged = false;
    // Listeners that leave during a broadcast only null their entry, erased afterwards.
    int m_broadcastDepth = 0;
    std::set<std::string> m_shownMessages;
};

} // namespace core
