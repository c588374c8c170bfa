/*
 * Answers the project library by passing its requests on to the running application. Managers,
 * settings and the localizer are fetched anew on each call and may be absent; the call then skips
 * that step or returns a fallback. The application is held by reference and must outlive this
 * object.
 */
#include "Core/Application/ApplicationProjectDelegate.h"

#include "Core/Application/Application.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Platform/FileHelper.h"

namespace core {

std::string ApplicationProjectDelegate::translate(const std::string& key)
{
    const Localizer* localizer = m_application.getLocalizer();
    // Without a localizer the key itself is returned, so the caller still has a text to show.
    return localizer ? localizer->translate(key) : key;
}

// Settings that were not loaded are taken as the sign of a first launch.
bool ApplicationProjectDelegate::isFirstLaunch() { return !m_application.isSettingsLoaded(); }

std::string ApplicationProjectDelegate::getProductName() { return Application::getProductName(); }

void ApplicationProjectDelegate::setSelectedBrowser(int browserState)
{
    m_application.setSelectedBrowser(browserState);
}

void ApplicationProjectDelegate::closeCurrentProject() { m_application.closeCurrentProject(); }

bool ApplicationProjectDelegate::doLoadProject(const std::string& scenePath)
{
    return m_application.loadProject(scenePath);
}

// The scene is cleared whether or not the write succeeded, so a failure leaves no template site
// behind.
bool ApplicationProjectDelegate::doSaveProjectWithThumbnail(const std::string& scenePath)
{
    const bool written = m_application.createEmptyProjectFile(scenePath);
    // The template's site is only written: the scene stays empty until a project opens.
    if (SceneManager* scene = m_application.getSceneManager())
        scene->clear();
    // A file left from before is no proof of this write.
    return written && platform::FileHelper::exists(scenePath);
}

int ApplicationProjectDelegate::getPerspectiveCameraState()
{
    const CameraManager* cameras = m_application.getCameraManager();
    // 0 stands in when there is no camera manager.
    return cameras ? static_cast<int>(cameras->getPerspectiveCameraState()) : 0;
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
        // Saved at once, so the index doesn't depend on a later save of the settings.
        settings->save();
    }
}

arch::Architecture* ApplicationProjectDelegate::getCurrentArchitecture()
{
    return m_application.getCurrentArchitecture();
}

} // namespace core
