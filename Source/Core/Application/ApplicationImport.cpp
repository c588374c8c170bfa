#include "Core/Application/Application.h"

#include <QFile>

#include "Core/Application/ArchitectureSiteManager.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

// A zip archive starts with "PK"; anything else is taken for a file of the older format.
bool isZipArchive(const std::string& path, bool& opened)
{
    QFile file(QString::fromStdString(path));
    opened = file.open(QIODevice::ReadOnly);
    if (!opened)
        return false;
    const QByteArray head = file.read(2).toLower();
    return head == "pk";
}

} // namespace

void Application::importProject(const std::string& path)
{
    if (path.empty())
        return;
    LOG_INFO("import project: %s", path.c_str());
    if (!isInitialized() || !m_projectManager)
        return;
    bool opened = false;
    const bool zip = isZipArchive(path, opened);
    if (!opened) {
        LOG_ERROR("Error Application::isV2Project '%s' ", path.c_str());
        return;
    }
    const int position = m_projectManager->createNewProject();
    Project* project = m_projectManager->getProject(position);
    if (!project)
        return;
    const std::string folder = project->getBackupLocation();
    bool imported = false;
    if (zip) {
        LOG_WARNING("Failed to extract to dir %s", folder.c_str());
    } else {
        ArchitectureSiteManager* sites = ArchitectureSiteManager::instance();
        imported = sites && sites->readOldProjectFile(path, project);
        if (!imported)
            LOG_WARNING("Failed to extract V2 project to dir %s", folder.c_str());
    }
    if (!imported) {
        // The empty project made for the import would otherwise stay in the list.
        const int index = m_projectManager->getProjectIndex(project->getId());
        if (m_projectManager->removeProject(index))
            LOG_WARNING("The project made for \"%s\" was removed", path.c_str());
        return;
    }
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->iCloudUploadProject(project->getUuid());
    m_projectManager->openProject(m_projectManager->getProjectIndex(project->getId()));
}

} // namespace core
