#include "Core/Application/ApplicationProjectDelegate.h"

#include "Core/Application/Application.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"

namespace core {

std::string ApplicationProjectDelegate::translate(const std::string& key)
{
    const Localizer* localizer = m_application.getLocalizer();
    return localizer ? localizer->translate(key) : key;
}

bool ApplicationProjectDelegate::isFirstLaunch() { return !m_application.isSettingsLoaded(); }

std::string ApplicationProjectDelegate::getProductName() { return Application::getProductName(); }

void ApplicationProjectDelegate::setSelectedBrowser(int browserState)
{
    m_application.setSelectedBrowser(browserState);
}

void ApplicationProjectDelegate::closeCurrentProject() { m_application.closeCurrentProject(); }

bool ApplicationProjectDelegate::loadProject(const std::string& scenePath) { return m_application.loadProject(scenePath); }

void ApplicationProjectDelegate::setProjectIndexToLoadAtStart(int index)
{
    if (Settings* settings = m_application.getSettings()) {
        settings->setProjectIndexToLoadAtStart(index);
        settings->save();
    }
}

arch::Architecture* ApplicationProjectDelegate::getCurrentArchitecture()
{
    return m_application.getCurrentArchitecture();
}

} // namespace core
