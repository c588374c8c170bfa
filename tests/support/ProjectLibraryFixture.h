#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/ProjectManagerDelegate.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace dmvtest {

// The desktop platform over scratch folders, with its notices and cloud calls recorded
// instead of shown or sent.
class RecordingPlatform : public platform::PlatformSpecificationsQtPlatforms {
public:
    explicit RecordingPlatform(const std::string& root);

    void showFatalError(const std::string& title, const std::string& message) override;
    void showMessage(const std::string& title, const std::string& message) override;
    void iCloudUploadProject(const std::string& project) override;
    void iCloudDeleteProject(const std::string& project) override;
    void iCloudUpdateProjects() override;
    std::string iCloudGetCloudThumbnail(const std::string& project) override;
    void iCloudGetCloudVersion(const std::string& project) override;

    // "kind: argument, argument"
    std::vector<std::string> calls;
};

// The editor core's side: scenes "load" when their file exists (or always), texts translate
// through a table, and every call is recorded.
class RecordingDelegate : public core::ProjectManagerDelegate {
public:
    std::string translate(const std::string& key) override;
    bool isFirstLaunch() override { return firstLaunch; }
    void setSelectedBrowser(int state) override { calls.push_back("browser " + std::to_string(state)); }
    void closeCurrentProject() override { calls.push_back("close"); }
    void setProjectIndexToLoadAtStart(int index) override { calls.push_back("start " + std::to_string(index)); }
    void captureProjectThumbnail(const std::string& path) override { calls.push_back("thumbnail " + path); }
    arch::Architecture* getCurrentArchitecture() override;

    bool firstLaunch = false;
    bool loadSucceeds = true;
    std::map<std::string, std::string> translations = {{"PROJECTS_MENU_NEW_PROJECT_DEFAULT_NAME", "New project"},
                                                       {"DUPLICATE_PROJECT_NAME_SUFFIX", "copy"}};
    std::vector<std::string> calls;
    // Read through a bound property so that bindings follow it.
    void setArchitecture(arch::Architecture* architecture) { m_architecture.set(architecture); }
    void emptySlot() {}

private:
    utilities::BasicProperty<arch::Architecture*, RecordingDelegate, &RecordingDelegate::emptySlot> m_architecture{
        this, nullptr};

protected:
    bool doLoadProject(const std::string& scenePath) override;
    bool doSaveProjectWithThumbnail(const std::string& scenePath) override;
};

// Every notification of the library as text: "inserted 3", "removed 0", "current 0", "force 1".
class LibraryRecordingListener : public core::ProjectManagerListener {
public:
    void onProjectInserted(core::ProjectManager*, int position) override;
    void onProjectRemoved(core::ProjectManager*, int position) override;
    void onCurrentProjectChanged(core::ProjectManager*, int position) override;
    void onForceUpdate(core::ProjectManager* library) override;
    void onCloudConflictProjectsChanged(core::ProjectManager*) override { events.push_back("conflicts"); }
    void onCloudConflictDeviceNamesChanged(core::ProjectManager*) override { events.push_back("devices"); }
    void onCloudConflictLocalDatesChanged(core::ProjectManager*) override { events.push_back("local"); }
    void onCloudConflictCloudDatesChanged(core::ProjectManager*) override { events.push_back("cloud"); }

    std::vector<std::string> events;
    // The current index as each removal was heard.
    std::vector<int> currentIndexAtRemoval;
};

// A "project.meta" written as the library would, without a library.
bool writeProjectMeta(const std::string& folder, const std::string& name, const std::string& uuid = "{uuid}",
                      const std::vector<std::string>& tags = {});
// Path and bytes of every file below the folder, hashed.
std::string treeHash(const std::string& folder);
// The bytes of the smallest whole scene file: no site, a camera with its required values.
std::string emptySceneBytes();
std::string readText(const std::string& path);
bool writeText(const std::string& path, const std::string& text);

// A scratch library: platform, resources, delegate and manager under one folder.
struct LibraryFixture {
    LibraryFixture();
    ~LibraryFixture();
    std::string root() const { return scratch.file("base/projects"); }
    std::string resources() const { return scratch.file("resources"); }
    // Folder "<root>/<id as 4 digits>" with a metadata file named `name`.
    void addProject(int id, const std::string& name, const std::string& uuid = "{uuid}");
    void addDefaultProject(int n, const std::string& name);
    // Builds the manager over what was prepared and loads it.
    core::ProjectManager& load(bool withTemplate = true);
    std::vector<int> ids() const;

    ScratchDir scratch;
    std::unique_ptr<RecordingPlatform> platform;
    std::unique_ptr<platform::ResourcesManager> resourcesManager;
    RecordingDelegate delegate;
    std::unique_ptr<core::ProjectManager> library;
};

} // namespace dmvtest
