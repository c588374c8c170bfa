#pragma once

#include "Core/Projects/ProjectManagerDelegate.h"

namespace core {

class Application;

// What the project library asks of the running application: translations, the first-launch
// flag, the product, the browser, closing the open project, the start-up index and the
// current architecture, the scenes it opens, their thumbnails and the template's empty scene.
class ApplicationProjectDelegate : public ProjectManagerDelegate {
public:
    explicit ApplicationProjectDelegate(Application& application) : m_application(application) {}

    std::string translate(const std::string& key) override;
    bool isFirstLaunch() override;
    std::string getProductName() override;
    void setSelectedBrowser(int browserState) override;
    void closeCurrentProject() override;
    void captureProjectThumbnail(const std::string& path) override;
    void setProjectIndexToLoadAtStart(int index) override;
    int getPerspectiveCameraState() override;
    arch::Architecture* getCurrentArchitecture() override;

private:
    bool doLoadProject(const std::string& scenePath) override;
    bool doSaveProjectWithThumbnail(const std::string& scenePath) override;

    Application& m_application;
};

} // namespace core
