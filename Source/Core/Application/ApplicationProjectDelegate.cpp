#include "Core/Application/ApplicationProjectDelegate.h"

#include "Core/Application/Application.h"

namespace core {

bool ApplicationProjectDelegate::isFirstLaunch() { return !m_application.isSettingsLoaded(); }

std::string ApplicationProjectDelegate::getProductName() { return Application::getProductName(); }

void ApplicationProjectDelegate::setSelectedBrowser(int browserState)
{
    m_application.setSelectedBrowser(browserState);
}

void ApplicationProjectDelegate::closeCurrentProject() { m_application.closeCurrentProject(); }

arch::Architecture* ApplicationProjectDelegate::getCurrentArchitecture()
{
    return m_application.getCurrentArchitecture();
}

} // namespace core
