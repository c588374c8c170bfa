#pragma once

#include "Core/Projects/ProjectManagerDelegate.h"

namespace core {

class Application;

// What the project library asks of the running application: the first-launch flag, the
// product, the browser, closing the open project and the current architecture. Scenes are
// read and written by the scene manager; until it exists no scene is loaded or saved.
class ApplicationProjectDelegate : public ProjectManagerDelegate {
public:
    explicit ApplicationProjectDelegate(Application& application) : m_application(application) {}

    bool isFirstLaunch() override;
    std::string getProductName() override;
    void setSelectedBrowser(int browserState) override;
    void closeCurrentProject() override;
    arch::Architecture* getCurrentArchitecture() override;

private:
    Application& m_application;
};

} // namespace core
