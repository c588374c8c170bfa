/*
 * Turns an archive on disk into a project in the library and opens it. importProject passes the
 * path to importProjectArchive, which picks a reader from the file's first two bytes, fills a new
 * or existing project and returns its index, or -1 on failure. That index is then used to fetch,
 * upload and open the project.
 */
#include "Core/Application/Application.h"

#include <QFile>
#include <QUuid>

#include "Core/Application/ArchitectureSiteManager.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

const std::string kArchiveSuffix = ".dmva";

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the unsigned subtraction would wrap on a shorter text. For
    // "a.dmva" the comparison starts at 6 - 5 = 1. Case matters, so "a.DMVA" does not match.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

bool Application::isV2Project(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("Error Application::isV2Project '%s' ", path.c_str());
        return false;
    }
    const QByteArray head = file.read(2);
    // Cut at the first zero byte and lowercased, so "PK" and "pk" both match. An empty file also
    // counts as V2, whereas one that can't be opened does not.
    const QByteArray text = head.left(head.indexOf('\0') < 0 ? head.size() : head.indexOf('\0')).toLower();
    return !text.startsWith("pk");
}

int Application::importProjectArchive(const std::string& archivePath, const std::string& uuid)
{
    if (!m_projectManager || !endsWith(archivePath, kArchiveSuffix))
        return -1;
    std::string path = archivePath;
    if (path.compare(0, 7, "file://") == 0)
        path.erase(0, 7);
    // The path stays absolute: without its leading slash it would name a file under the
    // working folder.
    const bool older = isV2Project(path);
    Project* project = nullptr;
    bool created = false;
    // The uuid selects an existing project only for the newer format; a V2 file goes into a new
    // project even when a uuid is given.
    if (!older && !uuid.empty()) {
        project = m_projectManager->getProjectByUUID(uuid);
    } else {
        project = m_projectManager->getProject(m_projectManager->createNewProject());
        created = project != nullptr;
    }
    if (!project)
        return -1;
    const std::string folder = project->getBackupLocation();
    bool imported = false;
    if (older) {
        ArchitectureSiteManager* sites = ArchitectureSiteManager::instance();
        imported = sites && sites->readOldProjectFile(path, project);
        if (!imported)
            LOG_WARNING("Failed to extract V2 project to dir %s", folder.c_str());
    } else {
        imported = platform::FileHelper::testRead(path, folder, std::string(), std::string());
        if (!imported)
            LOG_WARNING("Failed to extract to dir %s", folder.c_str());
        // The load runs after every successful extraction, with or without a uuid; only the
        // identity change below depends on the uuid being empty.
        if (imported && project->load(project->getId()) && uuid.empty()) {
            project->setUuid(QUuid::createUuid().toString().toStdString());
            project->saveMetaData(false);
            project->setOnCloud(false);
            project->saveMetaData(false);
        }
    }
    if (!imported) {
        // The empty project made for the import would otherwise stay in the list.
        if (created && m_projectManager->removeProject(m_projectManager->getProjectIndex(project->getId())))
            LOG_WARNING("The project made for \"%s\" was removed", path.c_str());
        return -1;
    }
    return m_projectManager->getProjectIndex(project->getId());
}

void Application::importProject(const std::string& path)
{
    if (path.empty())
        return;
    LOG_INFO("import project: %s", path.c_str());
    // A request that arrives before initialisation ends is logged and dropped, not queued.
    if (!isInitialized())
        return;
    const int position = importProjectArchive(path, std::string());
    Project* project = m_projectManager ? m_projectManager->getProject(position) : nullptr;
    if (!project)
        return;
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->iCloudUploadProject(project->getUuid());
    m_projectManager->openProject(position);
}

} // namespace core
