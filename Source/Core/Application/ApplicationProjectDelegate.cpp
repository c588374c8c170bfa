#include "Core/Application/ApplicationProjectDelegate.h"

#include <fstream>

#include "Core/Application/Application.h"
#include "Core/Application/SceneManager.h"
#include "Core/Entities/ThumbnailManager.h"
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

bool ApplicationProjectDelegate::loadProject(const std::string& scenePath)
{
    return m_application.loadProject(scenePath);
}

namespace {

// A one-pixel white picture: what a project shows before anything was drawn in it.
bool writeBlankThumbnail(const std::string& path)
{
    static const unsigned char kWhitePixelBmp[58] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
        0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(kWhitePixelBmp), sizeof kWhitePixelBmp);
    return static_cast<bool>(out);
}

} // namespace

bool ApplicationProjectDelegate::saveProjectWithThumbnail(const std::string& scenePath)
{
    SceneManager* scene = m_application.getSceneManager();
    ArchitectureSiteManager* sites = scene ? scene->getArchitectureSiteManager() : nullptr;
    if (!sites)
        return false;
    // An empty project is one empty site.
    sites->setCurrentArchitectureSite(sites->createArchitectureSite());
    const bool saved = m_application.saveProject(scenePath, false);
    return writeBlankThumbnail(scenePath + ".bmp") && saved;
}

void ApplicationProjectDelegate::captureProjectThumbnail(const std::string& path)
{
    if (ThumbnailManager* thumbnails = m_application.getThumbnailManager())
        thumbnails->captureProjectThumbnail(path, false);
}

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
