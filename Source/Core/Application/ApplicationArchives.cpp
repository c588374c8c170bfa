// Project archives: a project folder of the library zipped into one ".dmva" file, and the way
// back, which also takes files of the older project format under the same extension.
#include <cctype>
#include <cstdio>

#include <sys/stat.h>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Session/SceneReader.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/ProjectArchive.h"

namespace core {

namespace {

const std::string kExtension = ".dmva";

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string withoutFileScheme(const std::string& path)
{
    static const std::string scheme = "file://";
    return path.compare(0, scheme.size(), scheme) == 0 ? path.substr(scheme.size()) : path;
}

std::string folderNameOf(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The scene of an extracted project reads as a whole scene, and its metadata as a project's: a
// cut or foreign file would only fail later, when the user opens it, or take the place of a
// sound one. Read as it streams by: noise fails at its first bytes, and a scene of more than a
// house can hold is refused before it is built.
bool holdsReadableProject(const std::string& folder, bool& tooLarge)
{
    const std::string path = folder + "/project.proto";
    proto::core::SceneManager record;
    const ESceneRead read = readSceneFile(path, record);
    tooLarge = read == ESceneRead::TooLarge;
    if (read != ESceneRead::Read) {
        LOG_WARNING("\"%s\" is missing or is no readable scene", path.c_str());
        return false;
    }
    // What replaces a project must describe one; a metadata file beyond any is never read.
    std::string why;
    if (!Project::isReadableMetaData(folder + "/project.meta", &why)) {
        LOG_WARNING("\"%s\" holds no readable project: %s", folder.c_str(), why.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string Application::exportProjectArchive(int index, const std::string& destination)
{
    ProjectManager* library = m_managers->projects ? m_managers->projects.get() : ProjectManager::getInstance();
    Project* project = library && index >= 0 ? library->getProject(index) : nullptr;
    if (!project)
        return std::string();
    const std::string folder = project->getBackupLocation();
    // Which materials are used is known of the open scene only: another project's folder
    // is archived as it is.
    const std::string scene = getCurrentProjectScenePath();
    if (!scene.empty() && platform::FileHelper::absolutePath(scene)
                              == platform::FileHelper::absolutePath(folder + "/project.proto")) {
        // The open project is archived as the user sees it: edits not yet saved, or still
        // being written in the background, go into the folder first.
        if (!saveProject(scene, false)) {
            LOG_WARNING("Export of %s refused: the open project could not be saved", folder.c_str());
            return std::string();
        }
        deleteUnusedMaterialsIn(folder);
    }

    std::string archive = withoutFileScheme(destination);
    if (archive.empty()) {
        const std::string documents = platform::ProjectArchive::defaultExportFolder();
        if (documents.empty()) {
            LOG_WARNING("Failed to compress dir %s", folder.c_str());
            return std::string();
        }
        archive = documents + "/" + folderNameOf(folder);
    }
    if (!endsWith(archive, kExtension))
        archive += kExtension;
    if (!platform::FileHelper::zipDirectory(archive, folder, std::string())) {
        LOG_WARNING("Failed to compress dir %s", folder.c_str());
        return std::string();
    }
    return archive;
}

bool Application::isV2Project(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    DMV_CHECK(file, false, "Error Application::isV2Project '%s' ", path.c_str());
    char head[3] = {0, 0, 0};
    const std::size_t read = std::fread(head, 1, 2, file);
    std::fclose(file);
    std::string mark(head, read);
    mark = mark.substr(0, mark.find('\0'));
    for (char& c : mark)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return mark.compare(0, 2, "pk") != 0;
}

int Application::importProjectArchive(const std::string& path, const std::string& uuid)
{
    using platform::ProjectArchive::ERefusal;
    m_lastImportRefusal = ERefusal::Damaged;
    if (!endsWith(path, kExtension))
        return -1;
    const std::string file = withoutFileScheme(path);
    ProjectManager* library = m_managers->projects ? m_managers->projects.get() : ProjectManager::getInstance();
    if (!library)
        return -1;
    // A pipe would hold the program until something writes into it; a folder is no archive.
    struct stat info;
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        LOG_WARNING("Archive \"%s\" refused: it is no regular file", file.c_str());
        return -1;
    }
    // A thumbnail is shown by the library as it is: one that declares a picture too large to
    // decode is dropped, and the next save draws the project's own.
    const auto dropOversizeThumbnail = [](const std::string& folder) {
        const std::string thumbnail = folder + "/project.proto.bmp";
        if (platform::FileHelper::exists(thumbnail) && !platform::FileHelper::checkImageSize(thumbnail))
            platform::FileHelper::deleteFile(thumbnail);
    };
    if (isV2Project(file)) {
        ArchitectureSiteManager* sites = m_managers->scene ? m_managers->scene->getArchitectureSiteManager() : nullptr;
        if (!sites)
            return -1;
        // The new project joins the library only once it is whole.
        const int position = library->addFilledProject([&](Project& project) {
            if (!sites->readOldProjectFile(file, &project))
                return false;
            const std::string name = library->nameForIncoming(project.getName());
            return name == project.getName() || project.rename(name);
        });
        if (position < 0)
            LOG_WARNING("Failed to extract V2 project to dir %s", file.c_str());
        else
            m_lastImportRefusal = ERefusal::None;
        return position;
    }
    platform::ProjectArchive::Refusal refusal;
    bool tooLarge = false;
    const auto readable = [&tooLarge](const std::string& folder) { return holdsReadableProject(folder, tooLarge); };
    // A scene that holds more than a house is refused as an archive unpacking beyond one.
    const auto refusedFor = [&tooLarge](const platform::ProjectArchive::Refusal& r) {
        return tooLarge ? ERefusal::TooLarge : r.kind;
    };
    if (uuid.empty()) {
        const int position = library->addFilledProject([&](Project& project) {
            const std::string folder = project.getBackupLocation();
            if (!platform::ProjectArchive::extractReplacing(file, folder, readable, &refusal)) {
                LOG_WARNING("Failed to extract to dir %s", folder.c_str());
                return false;
            }
            dropOversizeThumbnail(folder);
            if (!project.load(project.getId()))
                return false;
            project.setUuid(Project::newUuid());
            project.setOnCloud(false);
            // A copy beside its original is told apart from it as a duplicate is.
            project.setName(library->nameForIncoming(project.getName()));
            return project.saveMetaData(false);
        });
        if (position >= 0)
            m_lastImportRefusal = ERefusal::None;
        else if (refusal.kind != ERefusal::None)
            m_lastImportRefusal = refusedFor(refusal);
        return position;
    }
    Project* existing = library->getProjectByUUID(uuid);
    const int position = existing ? library->getProjectIndex(existing->getId()) : -1;
    if (position < 0)
        return -1;
    if (!platform::ProjectArchive::extractReplacing(file, existing->getBackupLocation(), readable, &refusal)) {
        LOG_WARNING("Failed to extract to dir %s", existing->getBackupLocation().c_str());
        if (refusal.kind != ERefusal::None)
            m_lastImportRefusal = refusedFor(refusal);
        return -1;
    }
    dropOversizeThumbnail(existing->getBackupLocation());
    existing->load(existing->getId());
    m_lastImportRefusal = ERefusal::None;
    return position;
}

int Application::importProject(const std::string& path)
{
    if (path.empty())
        return -1;
    LOG_INFO("import project: %s", path.c_str());
    if (!m_initialized)
        return -1;
    const int position = importProjectArchive(path, std::string());
    if (position < 0)
        return -1;
    ProjectManager* library = m_managers->projects ? m_managers->projects.get() : ProjectManager::getInstance();
    Project* project = library ? library->getProject(position) : nullptr;
    if (!project)
        return -1;
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->iCloudUploadProject(project->getUuid());
    library->openProject(position);
    return library->getProjectIndex(project->getId());
}

ProjectSync::Archiver Application::makeSyncArchiver()
{
    ProjectSync::Archiver archiver;
    archiver.exportArchive = [this](int index, const std::string& path) { return exportProjectArchive(index, path); };
    archiver.importArchive = [this](const std::string& path, const std::string& uuid) {
        return importProjectArchive(path, uuid);
    };
    // A failed load has told the user already.
    archiver.reopen = [this](Project& project) { (void)loadProject(project.getProjectFilePath()); };
    return archiver;
}

} // namespace core
