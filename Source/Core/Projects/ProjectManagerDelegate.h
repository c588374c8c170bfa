#pragma once

#include <string>

namespace arch {
class Architecture;
}

namespace core {

// What the project library needs of the editor core, the settings and the localisation. The
// application implements it; without one the library still keeps its folders and order, but
// no scene can be opened or written and texts are their keys.
class ProjectManagerDelegate {
public:
    virtual ~ProjectManagerDelegate() = default;

    // The translation of a localisation key, the key itself when there is none.
    virtual std::string translate(const std::string& key) { return key; }
    // True when no settings file was read at start-up.
    virtual bool isFirstLaunch() { return false; }
    // The product variant; its default projects lie under "/Projects/" + this in the resources.
    virtual std::string getProductName() { return "Allterran"; }
    virtual void setSelectedBrowser(int /*browserState*/) {}
    // Leaves the tool, saves when needed and clears the scene.
    virtual void closeCurrentProject() {}
    // Loads the scene file; false once the user was told why not. The load and save fronts
    // are not virtual, so a dropped result is always warned of.
    [[nodiscard]] bool loadProject(const std::string& scenePath) { return doLoadProject(scenePath); }
    // Writes an empty scene at the path and its one-pixel thumbnail beside it; false when
    // the scene was not written.
    [[nodiscard]] bool saveProjectWithThumbnail(const std::string& scenePath)
    {
        return doSaveProjectWithThumbnail(scenePath);
    }
    // Stores the start-up index in the settings and saves them.
    virtual void setProjectIndexToLoadAtStart(int /*index*/) {}
    // Renders the open project into the thumbnail file at the path.
    virtual void captureProjectThumbnail(const std::string& /*path*/) {}
    // The running camera manager's perspective camera state, for scenes made outside it.
    virtual int getPerspectiveCameraState() { return 0; }
    // The current site's architecture as a tracked read (null without one), so that bindings
    // follow a change of site.
    virtual arch::Architecture* getCurrentArchitecture() { return nullptr; }

protected:
    virtual bool doLoadProject(const std::string& /*scenePath*/) { return false; }
    virtual bool doSaveProjectWithThumbnail(const std::string& /*scenePath*/) { return false; }
};

} // namespace core
