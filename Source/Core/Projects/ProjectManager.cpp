/*
 * Keeps the ordered list of projects in step with numbered folders under one root, with "list.txt"
 * holding the order. Loading scans the folders, turns each readable one into a record and then
 * applies the saved order. New projects and copies are built in a staging folder and renamed to a
 * free id, so a half-made project never stands under an id. Ids below kUserProjectIdCount belong
 * to the user and are handed out from a set of free ones, while default projects use the ids from
 * there up. Changes to the list are announced to listeners, the order is saved again, and the
 * index of the open project must be brought up to date after each shift. The template has to be
 * made before a new project can be created or filled.
 */
#include "Core/Projects/ProjectManager.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

#include "Core/Projects/ProjectManagerDelegate.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/ProjectArchive.h"
#include "Platform/ResourcesManager.h"

namespace core {

namespace {

// The manager constructed last. The destructor clears it only when it still points to the manager
// being destroyed.
ProjectManager* g_instance = nullptr;

// The whole text as an unsigned decimal number of at most 32 bits.
bool parseWholeNumber(const std::string& text, unsigned long& value)
{
    // Leading blanks are accepted but nothing may follow the digits: " 12" gives 12, while "12a",
    // "-1" and an empty text are refused.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    unsigned long long number = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
        // Tested after each digit, so the 64-bit number can't overflow: it is at most UINT_MAX
        // before the next digit is added. "4294967295" passes and "4294967296" is refused at its
        // last digit.
        if (number > UINT_MAX)
            return false;
    }
    value = static_cast<unsigned long>(number);
    return true;
}

// Sub-folder names, sorted by name ignoring case.
std::vector<std::string> listFolders(const std::string& path)
{
    const std::list<std::string> listed = platform::FileHelper::listEntries(path, true);
    std::vector<std::string> names(listed.begin(), listed.end());
    // Names that differ only in case compare equal and keep the order in which they were listed.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::FileHelper::toQtPath(a).compare(platform::FileHelper::toQtPath(b), Qt::CaseInsensitive) < 0;
    });
    return names;
}

// The ids of "list.txt": one per line, up to the first line that holds no number.
std::vector<unsigned> parseOrder(const std::string& text)
{
    std::vector<unsigned> ids;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::size_t i = pos;
        while (i < end && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // A blank line ends the list just as a line of text does, and the ids read so far are
        // kept. Whatever follows the digits on a line is ignored, so "0007 x" and a line ending in
        // a carriage return still give 7.
        if (i == end || !std::isdigit(static_cast<unsigned char>(text[i])))
            break;
        unsigned long long number = 0;
        bool overflow = false;
        for (; i < end && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            number = number * 10 + static_cast<unsigned>(text[i] - '0');
            if (number > UINT_MAX) {
                overflow = true;
                break;
            }
        }
        if (overflow)
            break;
        ids.push_back(static_cast<unsigned>(number));
        // For a last line without a line break this goes past the end of the text, which ends the
        // loop.
        pos = end + 1;
    }
    return ids;
}

} // namespace

ProjectManager::ProjectManager(ProjectManagerDelegate* delegate, const std::string& basePath)
    : m_basePath(basePath), m_delegate(delegate)
{
    g_instance = this;
    // The material manager is given the address of a member of this object, so the destructor must
    // take it back before the memory goes.
    engine3D::MaterialManager::setProjectFolders(&m_materialFolders);
}

ProjectManager::~ProjectManager()
{
    // The order is written first, while the records it reads the ids from still exist. The current
    // project is then cleared before the records are deleted, so that the bound pointer never
    // refers to a freed one.
    saveProjectsOrder();
    m_currentProject.set(nullptr);
    for (Project* project : m_projects)
        delete project;
    m_projects.clear();
    delete m_newProjectTemplate;
    m_newProjectTemplate = nullptr;
    // If a newer manager has been constructed meanwhile, the instance and the material folders are
    // already its own and must be left alone.
    if (g_instance == this) {
        g_instance = nullptr;
        engine3D::MaterialManager::setProjectFolders(nullptr);
    }
}

std::string ProjectManager::MaterialFolders::currentProjectFolder() const
{
    // Follows the current project at the moment of the call, so openProject has to set it before
    // the scene is loaded.
    const Project* project = m_library.m_currentProject.getStoredValue();
    return project ? project->getBackupLocation() : std::string();
}

ProjectManager* ProjectManager::getInstance() { return g_instance; }

ProjectManager* ProjectManager::reset(const std::string& baseFolder)
{
    std::string base = baseFolder;
    if (base.empty()) {
        if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
            base = platform->getBackupPath();
    }
    // Removing "projects" under the working folder, or under nothing at all, could wipe
    // whatever happens to lie there.
    if (base.empty() || !QDir::isAbsolutePath(platform::FileHelper::toQtPath(base))) {
        LOG_ERROR("Can't reset the project library under \"%s\": the folder must be absolute", base.c_str());
        return nullptr;
    }
    // Read before the delete, because the new manager keeps the delegate of the old one.
    ProjectManagerDelegate* delegate = g_instance ? g_instance->m_delegate : nullptr;
    delete g_instance;
    ProjectManager* library = new ProjectManager(delegate, base);
    // This comes after the old manager is gone, since its destructor writes "list.txt", possibly
    // under this same root. loadProjects then makes the root folder again.
    platform::FileHelper::removeRecursively(library->getProjectsRootPath());
    library->loadProjects();
    return library;
}

std::string ProjectManager::getProjectsRootPath() const
{
    // A base path given to the constructor wins over the platform's backup folder. With neither,
    // the root is empty, and callers must treat that as having no library on disk.
    if (!m_basePath.empty())
        return m_basePath + "/projects";
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    const std::string backup = platform ? platform->getBackupPath() : std::string();
    return backup.empty() ? std::string() : backup + "/projects";
}

namespace {
// Without a root there is no path: never one at the top of the disk.
std::string under(const std::string& root, const char* relative) { return root.empty() ? root : root + relative; }
} // namespace

std::string ProjectManager::getImportedTexturesPath() const { return under(getProjectsRootPath(), "/ImportedTextures"); }

std::string ProjectManager::getImportedMaterialsPath() const
{
    return under(getProjectsRootPath(), "/ImportedTextures/Materials");
}

std::string ProjectManager::getListFilePath() const { return under(getProjectsRootPath(), "/list.txt"); }

std::string ProjectManager::defaultProjectsPath() const
{
    // Without a delegate a plain temporary one supplies the product name.
    const std::string product = m_delegate ? m_delegate->getProductName() : ProjectManagerDelegate().getProductName();
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    return resources ? resources->getResourcePath("/Projects/" + product) : std::string();
}

template <typename Call>
void ProjectManager::notify(Call call)
{
    // The count is fixed before the first call, so a listener added during a broadcast first hears
    // the next one. One removed meanwhile leaves a null slot and the others keep their places:
    // with A, B and C, if A removes B, slot 1 is skipped and C is still called from slot 2.
    const std::size_t count = m_listeners.size();
    ++m_broadcastDepth;
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        if (ProjectManagerListener* listener = m_listeners[i])
            call(listener);
    }
    // Calls can nest, as when a listener changes the list again. Only the outermost one drops the
    // null slots, because erasing earlier would shift the elements under the loops still running.
    if (--m_broadcastDepth == 0)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

void ProjectManager::addListener(ProjectManagerListener* listener)
{
    // Duplicates are not filtered: a listener added twice is called twice and has to be removed
    // twice.
    if (listener)
        m_listeners.push_back(listener);
}

void ProjectManager::removeListener(ProjectManagerListener* listener)
{
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found == m_listeners.end())
        return;
    if (m_broadcastDepth > 0)
        *found = nullptr;
    else
        m_listeners.erase(found);
}

void ProjectManager::showMessage(const std::string& text, bool once)
{
    // Only texts shown with the flag set are remembered; a call without it shows its text each
    // time.
    if (once && !m_shownMessages.insert(text).second)
        return;
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->showMessage("ERROR", text);
}

Project* ProjectManager::getProject(int position) const
{
    if (position < 0 || position >= getProjectsCount())
        return nullptr;
    return m_projects[static_cast<std::size_t>(position)];
}

int ProjectManager::getProjectIndex(int id) const
{
    // The list is searched afresh on each call, because positions shift with each insertion, move
    // and removal while the id stays with the record.
    for (std::size_t i = 0; i < m_projects.size(); ++i)
        if (m_projects[i]->getId() == id)
            return static_cast<int>(i);
    return -1;
}

Project* ProjectManager::getProjectByUUID(const std::string& uuid) const
{
    // The first match wins. Fresh default projects have an empty uuid, so an empty argument can
    // match one of them; callers need to pass a real uuid.
    for (Project* project : m_projects)
        if (project->getUuid() == uuid)
            return project;
    return nullptr;
}

// The cast turns a negative id into a large number, so -1 also counts as outside the user's range.
bool ProjectManager::isDefaultProjectId(int id) { return static_cast<unsigned>(id) >= kUserProjectIdCount; }

bool ProjectManager::takeFreeProjectId(int& id)
{
    if (m_freeProjectIds.empty()) {
        id = -1;
        return false;
    }
    // The id leaves the set here. A caller that doesn't use it must insert it again, as
    // placeStagedFolder does.
    id = static_cast<int>(*m_freeProjectIds.begin());
    m_freeProjectIds.erase(m_freeProjectIds.begin());
    return true;
}

// Takes over ownership of the record; the destructor or removeProject frees it. The id must be set
// beforehand, since listeners are told at once and may look the project up.
void ProjectManager::insertRecord(Project* project, int position)
{
    const int count = getProjectsCount();
    int notified = position;
    if (position < 0 || position >= count) {
        m_projects.push_back(project);
        // Listeners get the place where the record landed, not the negative request: with three
        // projects, -1 appends and reports 3. Position 1 puts the record before the second project
        // and reports 1.
        notified = position < 0 ? count : position;
    } else {
        m_projects.insert(m_projects.begin() + position, project);
    }
    notify([&](ProjectManagerListener* l) { l->onProjectInserted(this, notified); });
}

// Changes only the bound pointer; callers set m_currentProjectIndex themselves or through
// updateCurrentIndex.
void ProjectManager::setCurrent(Project* project) { m_currentProject.set(project); }

void ProjectManager::updateCurrentIndex()
{
    Project* current = m_currentProject.getStoredValue();
    m_currentProjectIndex = current ? getProjectIndex(current->getId()) : -1;
}

// Fills the list without emptying it first, so it is meant for a manager that holds no records
// yet. The order of the steps matters: leftovers are cleared before the scan, and all records are
// listed before the saved order is applied.
void ProjectManager::loadProjects()
{
    m_freeProjectIds.clear();
    // Starts with the user's whole range free; the scan below then takes out the id of each folder
    // it finds.
    for (unsigned id = 0; id < kUserProjectIdCount; ++id)
        m_freeProjectIds.insert(id);

    const std::string root = getProjectsRootPath();
    if (root.empty() || (!platform::FileHelper::exists(root) && !platform::FileHelper::makePath(root))) {
        LOG_ERROR("Unable to create the backup directory of projects");
    } else if (platform::FileHelper::entryAt(root) != platform::FileHelper::EEntry::Folder
               && platform::FileHelper::entryAt(root) != platform::FileHelper::EEntry::Link) {
        const std::string what = platform::FileHelper::describeEntry(root);
        LOG_ERROR("The projects folder \"%s\" is %s", root.c_str(), what.c_str());
        showMessage("The projects can't be kept in \"" + root + "\": " + what + " is in its place.");
    }
    if (!root.empty()) {
        // These are "4294967295" and "4294967294". The template is kept in the first when no
        // temporary folder can be made. Left in place, it would pass both name tests of the scan
        // below and be listed as a project.
        platform::FileHelper::removeRecursively(root + "/" + Project::folderNameOfId(-1));
        platform::FileHelper::removeRecursively(root + "/" + Project::folderNameOfId(-2));
        // An import cut off by a crash or a kill leaves its half-written folder beside the others.
        platform::ProjectArchive::cleanInterrupted(root);
    }

    std::vector<std::string> unlisted;
    for (const std::string& name : root.empty() ? std::vector<std::string>() : listFolders(root)) {
        if (name == "ImportedTextures")
            continue;
        unsigned long number = 0;
        if (!parseWholeNumber(name, number))
            continue;
        // Numbers above INT_MAX become negative ids here, and folderNameOfId turns them back into
        // the same digits, so the comparison below still holds for them.
        const int id = static_cast<int>(number);
        // "5" or "00005" beside "0005" would load that one folder twice: only the folder's
        // own name counts.
        if (name != Project::folderNameOfId(id)) {
            LOG_WARNING("Project folder \"%s\" is not named as its id, skipped", name.c_str());
            continue;
        }
        // Done before the load, so a folder whose metadata can't be read still keeps its id and no
        // new project is given it.
        m_freeProjectIds.erase(static_cast<unsigned>(number));
        Project* project = new Project(this);
        std::string why;
        if (project->load(id, &why)) {
            insertRecord(project, -1);
        } else {
            delete project;
            LOG_ERROR("Failed to load project : \"%s\".", name.c_str());
            unlisted.push_back(name + " (" + why + ")");
        }
    }
    // Its folder stays as it is; the user hears why the project is missing from the list.
    if (!unlisted.empty()) {
        std::string text = unlisted.size() == 1 ? "A project could not be listed: " : "Projects could not be listed: ";
        for (std::size_t i = 0; i < unlisted.size(); ++i)
            text += (i ? ", " : "") + unlisted[i];
        showMessage(text + ".");
    }

    if (m_delegate && m_delegate->isFirstLaunch())
        copyDefaultProjects(true);

    const std::string listPath = getListFilePath();
    std::string text;
    std::string why;
    // Keeps two cases apart: a missing list file, as in a new library, is only logged, while one
    // that is there but can't be read is also shown to the user.
    const bool present = !root.empty() && platform::FileHelper::entryAt(listPath) != platform::FileHelper::EEntry::Missing;
    if (!present || !platform::FileHelper::readPlainFile(listPath, text, &why)) {
        LOG_ERROR("Can't open file : \"%s\"", listPath.c_str());
        // A list file that is there but can't be read is the user's to know of; the order is
        // the folders' until it is written again.
        if (present)
            showMessage("The order of the projects can't be read from \"" + listPath
                        + "\": " + Project::describeUnread("list.txt", listPath, why) + ".");
    } else {
        // Each move would otherwise rewrite "list.txt", the very file being applied. With the flag
        // set, changeProjectIndex only notes that something moved, and one save follows the loop.
        m_deferOrderSave = true;
        m_orderChanged = false;
        int target = 0;
        for (unsigned id : parseOrder(text)) {
            const int position = getProjectIndex(static_cast<int>(id));
            // The target advances only after a successful move. With folders 1, 2, 3 and a list of
            // 3, 9, 1, project 3 goes to index 0, the unknown 9 has position -1 and is refused,
            // and 1 goes to index 1. The result is 3, 1, 2: projects not in the list stay behind
            // in folder order.
            if (changeProjectIndex(position, target))
                ++target;
        }
        m_deferOrderSave = false;
        if (m_orderChanged)
            saveProjectsOrder();
    }

    setCurrent(nullptr);
    m_currentProjectIndex = -1;
}

void ProjectManager::copyDefaultProjects(bool count)
{
    const std::string source = defaultProjectsPath();
    for (const std::string& name : source.empty() ? std::vector<std::string>() : listFolders(source)) {
        unsigned long number = 0;
        // The bound keeps the sum below within an int. Folder "0002" of the shipped projects
        // becomes id kUserProjectIdCount + 2, outside the range given to the user's own projects.
        if (!parseWholeNumber(name, number) || number > static_cast<unsigned long>(INT_MAX) - kUserProjectIdCount) {
            LOG_ERROR("Unable to parse project path : \"%s\".", name.c_str());
            continue;
        }
        const int id = static_cast<int>(number) + kUserProjectIdCount;
        const std::string folder = Project::getBackupLocationOfId(this, id);
        if (folder.empty())
            continue;
        if (platform::FileHelper::exists(folder)) {
            // A folder whose metadata did not load stays as it is, unlisted and uncounted.
            if (getProjectIndex(id) >= 0 && count)
                ++m_defaultProjectCount;
            continue;
        }
        // Copied aside and moved into place whole: another program making the same default
        // project at the same time keeps its copy, and this one loads it.
        QTemporaryDir staging(platform::FileHelper::toQtPath(folder + ".incoming-XXXXXX"));
        const std::string stagingPath = platform::FileHelper::fromQtPath(staging.path());
        platform::FileHelper::WriteFailure failure;
        bool copied = staging.isValid();
        if (!copied)
            failure.reason = "no folder can be made beside \"" + folder + "\"";
        copied = copied && platform::FileHelper::copyRecursively(source + "/" + name, stagingPath, &failure);
        if (copied && platform::FileHelper::renameNoReplace(stagingPath, folder)) {
            // The folder now stands under its final name, so the temporary object has nothing left
            // to remove. When the target already exists, it keeps that duty and deletes our copy,
            // while the folder found there is loaded instead.
            staging.setAutoRemove(false);
        } else if (copied && errno != EEXIST && errno != ENOTEMPTY) {
            // errno still comes from the failed rename; a call placed between the two could
            // overwrite it.
            failure.reason = "\"" + folder + "\": " + std::strerror(errno);
            copied = false;
        }
        // The loop goes on to the load after this message. With no folder in place the load fails
        // too, and the record is dropped there.
        if (!copied) {
            LOG_ERROR("Unable to copy the default project : \"%ud\"", static_cast<unsigned>(id));
            if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
                platform->showFatalError("ERROR", failure.diskFull
                                             ? "Failed to generate a default project, please ensure there is "
                                               "enough free memory space on your device."
                                             : "Failed to generate a default project: " + failure.reason + ".");
        }
        Project* project = new Project(this);
        if (project->load(id)) {
            project->setOnCloud(false);
            project->saveMetaData(true);
            // The project ends with an empty uuid in both the record and the file; the false in
            // the save that follows stops it from making a new one.
            project->setUuid(std::string());
            project->saveMetaData(false);
            insertRecord(project, -1);
        } else {
            delete project;
            LOG_ERROR("Failed to load project : \"%s\".", name.c_str());
        }
    }
    saveProjectsOrder();
}

// Renames a finished folder to the first free id that nothing else occupies, and returns that id.
// On success the old path is gone: the caller must stop any automatic removal of it and give the
// id to the record. On failure the folder stays where it was, and why tells the reason.
int ProjectManager::placeStagedFolder(const std::string& staging, std::string& why)
{
    int id = -1;
    while (takeFreeProjectId(id)) {
        const std::string folder = Project::getBackupLocationOfId(this, id);
        if (platform::FileHelper::renameNoReplace(staging, folder))
            return id;
        // Something stands there, made since the library was read (by another program on the
        // same library): that id is in use, the next one is tried.
        if (errno == EEXIST || errno == ENOTEMPTY) {
            LOG_WARNING("Project folder \"%s\" appeared since the library was read: id %d skipped", folder.c_str(), id);
            continue;
        }
        // An error other than an occupied name would most likely meet the next id as well, so the
        // search stops and the unused id goes back into the set.
        why = "\"" + folder + "\": " + std::strerror(errno);
        m_freeProjectIds.insert(static_cast<unsigned>(id));
        return -1;
    }
    // Reached once the set is empty, also when its last ids were skipped above.
    why = "every project id is in use";
    return -1;
}

void ProjectManager::createNewProjectTemplate()
{
    if (m_newProjectTemplate)
        return;
    Project* project = new Project(this);
    // The template is never put in the list, so it takes no id from the free ones.
    project->setId(-1);
    const std::string key = "PROJECTS_MENU_NEW_PROJECT_DEFAULT_NAME";
    project->setName(m_delegate ? m_delegate->translate(key) : key);
    m_newProjectTemplate = project;
    // Nothing is written among the projects for one the library does not list.
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    const std::string temporary = platform ? platform->getTempPath() : std::string();
    // Kept as a member because each new project is copied from this folder; it has to live as long
    // as the template.
    m_templateFolder = std::make_unique<QTemporaryDir>(
        (temporary.empty() ? QDir::tempPath() : platform::FileHelper::toQtPath(temporary))
        + QStringLiteral("/new-project-XXXXXX"));
    if (m_templateFolder->isValid())
        project->setStagingFolder(platform::FileHelper::fromQtPath(m_templateFolder->path()));
    else
        LOG_WARNING("No temporary folder for the new-project template: it is kept among the projects");
    // The temporary folder already exists, so making the path matters for the fallback, where the
    // folder is derived from id -1 under the projects root.
    const std::string folder = project->getBackupLocation();
    if (!folder.empty())
        platform::FileHelper::makePath(folder);
    if (m_delegate && !m_delegate->saveProjectWithThumbnail(project->getProjectFilePath()))
        LOG_WARNING("The new-project template's scene was not written: \"%s\"",
                    project->getProjectFilePath().c_str());
    project->saveMetaData(true);
    // Set last, when the attempts to write the scene and the metadata are over.
    m_isNewProjectTemplateReady = true;
}

int ProjectManager::createNewProject()
{
    DMV_CHECK(m_newProjectTemplate, -1, "Unable to create project, the new-project template is not ready.");
    // Places the project ahead of as many entries at the end as there are counted default
    // projects. With five projects, two of them counted, it goes to index 3; the count is then
    // six, and 6 - 2 - 1 returns the same 3.
    const int position = getProjectsCount() - m_defaultProjectCount;
    if (!insertProjectCopy(*m_newProjectTemplate, position))
        return -1;
    // The insertion may have pushed the open project one place down.
    updateCurrentIndex();
    return getProjectsCount() - m_defaultProjectCount - 1;
}

// Makes a project whose content the callback writes. The template's files are copied to a staging
// folder first and the callback works on those, so when it returns false the folder is removed, no
// id is used up and the list is unchanged.
int ProjectManager::addFilledProject(const std::function<bool(Project&)>& fill)
{
    DMV_CHECK(m_newProjectTemplate, -1, "Unable to create project, the new-project template is not ready.");
    if (m_freeProjectIds.empty()) {
        showMessage("Failed to create the new project backup, limit exceeded.");
        LOG_ERROR("Unable to create project, limit exceeded.");
        return -1;
    }
    // The pointer owns the record until insertRecord takes it, so each early return frees it.
    auto project = std::make_unique<Project>(this);
    *project = *m_newProjectTemplate;
    project->setUuid(Project::newUuid());
    project->setOnCloud(false);
    const std::string root = getProjectsRootPath();
    QTemporaryDir staging(platform::FileHelper::toQtPath(root + "/new.incoming-XXXXXX"));
    const std::string stagingPath = platform::FileHelper::fromQtPath(staging.path());
    bool filled = !root.empty() && staging.isValid()
        && platform::FileHelper::copyRecursively(m_newProjectTemplate->getBackupLocation(), stagingPath);
    if (filled) {
        // While this is set, the paths the callback asks the project for lead into the staging
        // folder. It is cleared again right after, because the rename makes that path invalid and
        // from then on the id has to give the folder.
        project->setStagingFolder(stagingPath);
        filled = fill(*project);
        project->setStagingFolder(std::string());
    }
    std::string why;
    const int id = filled ? placeStagedFolder(stagingPath, why) : -1;
    if (id < 0) {
        LOG_ERROR("Unable to add the project \"%s\"%s", stagingPath.c_str(), why.empty() ? "" : (": " + why).c_str());
        return -1;
    }
    // The folder has been renamed, so its old path must not be cleaned up any more. The id is set
    // before the record is inserted, because listeners and the saved order both read it.
    staging.setAutoRemove(false);
    project->setId(id);
    const int position = getProjectsCount() - m_defaultProjectCount;
    insertRecord(project.release(), position);
    saveProjectsOrder();
    updateCurrentIndex();
    return position;
}

bool ProjectManager::insertProjectCopy(const Project& source, int position)
{
    // A position equal to the count appends, as does a negative one; anything beyond is refused
    // before files are copied.
    if (position > getProjectsCount()) {
        LOG_ERROR("Unable to create project at position %d of %d.", position, getProjectsCount());
        return false;
    }
    // Tested before the copy so that a full library is reported without copying a whole project
    // first. placeStagedFolder can still run out of ids later.
    if (m_freeProjectIds.empty()) {
        showMessage("Failed to create the new project backup, limit exceeded.");
        LOG_ERROR("Unable to create project, limit exceeded.");
        return false;
    }
    // The copy is made in a folder of its own and only then takes a free id's name, so another
    // program on the same library never has a folder of its own taken over or removed.
    const std::string root = getProjectsRootPath();
    QTemporaryDir staging(platform::FileHelper::toQtPath(root + "/copy.incoming-XXXXXX"));
    const std::string stagingPath = platform::FileHelper::fromQtPath(staging.path());
    platform::FileHelper::WriteFailure failure;
    int id = -1;
    if (root.empty() || !staging.isValid()) {
        failure.reason = "no folder can be made in \"" + root + "\"";
    } else if (platform::FileHelper::copyRecursively(source.getBackupLocation(), stagingPath, &failure)) {
        // On failure the staging folder, ours alone, goes with whatever part of the copy landed.
        id = placeStagedFolder(stagingPath, failure.reason);
    }
    if (id < 0) {
        LOG_ERROR("Unable to copy the new project from \"%s\": %s", source.getBackupLocation().c_str(),
                  failure.reason.c_str());
        showMessage(failure.diskFull
                        ? "Failed to create the new project backup, please ensure there is enough free disk space on "
                          "your device."
                        : "Failed to create the new project backup: " + failure.reason + ".");
        return false;
    }
    // From here on the files are in place under the new id, and only the record is left to make.
    staging.setAutoRemove(false);
    Project* project = new Project(this);
    *project = source;
    // The assignment above brought the source's uuid, cloud flag and id along. All three are
    // replaced before the insertion: two records with one id or uuid could not be told apart by
    // the lookups, which return the first match.
    project->setUuid(Project::newUuid());
    project->setOnCloud(false);
    project->setId(id);
    insertRecord(project, position);
    saveProjectsOrder();
    return true;
}

std::string ProjectManager::duplicateName(const std::string& name) const
{
    return name + " "
        + (m_delegate ? m_delegate->translate("DUPLICATE_PROJECT_NAME_SUFFIX") : "DUPLICATE_PROJECT_NAME_SUFFIX");
}

std::string ProjectManager::nameForIncoming(const std::string& name) const
{
    // The comparison is exact, case included, and covers the whole list, default projects too.
    const bool taken = std::any_of(m_projects.begin(), m_projects.end(),
                                   [&](const Project* project) { return project->getName() == name; });
    return taken ? duplicateName(name) : name;
}

int ProjectManager::copyProject(int index, int position)
{
    Project* source = getProject(index);
    DMV_CHECK(source, -1,
              "copyProject project failed, because there is no project at index : \"%d\".", index);
    // Taken before the insertion, because the index may point to another project once the copy is
    // in the list.
    const std::string name = duplicateName(source->getName());
    if (!insertProjectCopy(*source, position))
        return -1;
    updateCurrentIndex();
    // With -1 the copy was appended and is the last entry; otherwise it stands at the position
    // asked for. The copy carries the source's name until this call, which also saves its
    // metadata.
    renameProject(position == -1 ? getProjectsCount() - 1 : position, name);
    // This is the index the caller passed for the source, not the place of the copy.
    return index;
}

bool ProjectManager::openProject(int index)
{
    if (index < 0)
        return false;
    if (m_delegate)
        m_delegate->setSelectedBrowser(0);
    // The project is already open, so nothing is closed or loaded; only the browser selection
    // above has been changed.
    if (index == m_currentProjectIndex)
        return true;
    // The pointer is kept because the index goes stale once the project moves to the front.
    Project* project = getProject(index);
    DMV_CHECK(project, false, "Open project failed, because there is no project at index : \"%d\".", index);
    closeCurrentProject();
    LOG_INFO("Opening project \"%s\"", project->getName().c_str());
    // Set before the load, so that material lookups made while the scene is read find this
    // project's folder through currentProjectFolder.
    setCurrent(project);
    // The opened project moves to the front: opening index 3 of A, B, C, D gives D, A, B, C. That
    // is why the index is set to 0 and reported as 0 below.
    if (index != 0)
        changeProjectIndex(index, 0);
    if (m_delegate)
        m_delegate->setProjectIndexToLoadAtStart(0);
    const bool loaded = m_delegate && m_delegate->loadProject(project->getProjectFilePath());
    // Without a delegate nothing can be loaded, which counts as a failure. The project then stays
    // at the front of the list, but none is open, and listeners are told -1.
    if (!loaded) {
        setCurrent(nullptr);
        notify([&](ProjectManagerListener* l) { l->onCurrentProjectChanged(this, -1); });
        return false;
    }
    m_currentProjectIndex = 0;
    notify([&](ProjectManagerListener* l) { l->onCurrentProjectChanged(this, 0); });
    return true;
}

void ProjectManager::closeCurrentProject()
{
    if (!getCurrentProject())
        return;
    // The delegate is called while the project is still the current one, so it can still ask for
    // it. Listeners are not told from here; that is left to the caller.
    if (m_delegate)
        m_delegate->closeCurrentProject();
    setCurrent(nullptr);
    m_currentProjectIndex = -1;
}

bool ProjectManager::renameProject(int index, const std::string& name)
{
    Project* project = getProject(index);
    DMV_CHECK(project, false, "Rename failed, because there is no project at index : \"%d\".", index);
    // A renamed default project becomes the user's own; with no free id it keeps its own.
    if (isDefaultProjectId(project->getId()) && !m_freeProjectIds.empty()) {
        std::string why;
        // The existing folder is renamed as a whole to a free user id. If that fails, the function
        // returns before the name or the id has changed.
        const int newId = placeStagedFolder(project->getBackupLocation(), why);
        if (newId < 0) {
            LOG_ERROR("Can't move the default project \"%s\" to a folder of its own: %s",
                      project->getBackupLocation().c_str(), why.c_str());
            return false;
        }
        // Has to come before the rename below, which saves the metadata into the folder that the
        // id gives.
        project->setId(newId);
    }
    const bool saved = project->rename(name);
    // Needed even though no project moved, since "list.txt" stores ids and the id may have
    // changed.
    saveProjectsOrder();
    return saved;
}

// The target is an index in the list after the project has been taken out: moving 0 to 2 in A, B,
// C, D leaves B, C, D and then gives B, C, A, D. The index of the open project is not updated
// here; openProject sets it on its own.
bool ProjectManager::changeProjectIndex(int from, int to)
{
    const int count = getProjectsCount();
    if (from < 0 || from >= count) {
        LOG_ERROR("changeProjectIndex failed, because fromIndex is out of range : %d/%d.", from, count);
        return false;
    }
    if (to < 0 || to >= count) {
        LOG_ERROR("changeProjectIndex failed, because toIndex is out of range : %d/%d.", to, count);
        return false;
    }
    Project* project = m_projects[static_cast<std::size_t>(from)];
    m_projects.erase(m_projects.begin() + from);
    // Listeners hear of a removal and then an insertion, and between the two the list really is
    // one shorter.
    notify([&](ProjectManagerListener* l) { l->onProjectRemoved(this, from); });
    m_projects.insert(m_projects.begin() + to, project);
    notify([&](ProjectManagerListener* l) { l->onProjectInserted(this, to); });
    if (m_deferOrderSave)
        m_orderChanged = true;
    else
        saveProjectsOrder();
    return true;
}

bool ProjectManager::removeProject(int index)
{
    Project* project = getProject(index);
    DMV_CHECK(project, false, "Remove project failed, because there is no project at index : \"%d\".", index);
    // Closed first, because the files are about to go and the record will be freed.
    if (project == getCurrentProject())
        closeCurrentProject();
    const std::string folder = project->getBackupLocation();
    // The files go before the record, so when they can't be removed the project stays in the list.
    DMV_CHECK(platform::FileHelper::removeRecursively(folder), false,
              "Failed to remove project directory : \"%s\".", folder.c_str());
    // Only ids of the user's range return to the free set; an id of a default project was never in
    // it.
    if (project->getId() >= 0 && project->getId() < kUserProjectIdCount)
        m_freeProjectIds.insert(static_cast<unsigned>(project->getId()));
    m_projects.erase(m_projects.begin() + index);
    // Updated before listeners are told, so that one asking for the current index gets the new
    // value. The record itself is freed last, after they have been called.
    updateCurrentIndex();
    notify([&](ProjectManagerListener* l) { l->onProjectRemoved(this, index); });
    saveProjectsOrder();
    delete project;
    return true;
}

bool ProjectManager::removeProjectByUUID(const std::string& uuid)
{
    Project* project = getProjectByUUID(uuid);
    if (!project)
        return false;
    const bool removed = removeProject(getProjectIndex(project->getId()));
    // Sent whether or not the removal succeeded.
    forceUpdate();
    return removed;
}

void ProjectManager::deleteAllProjects()
{
    // A copy is walked because removeProject erases from the member list. Each index is looked up
    // at its turn, since the earlier removals have shifted it.
    const std::vector<Project*> copy = m_projects;
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    for (Project* project : copy) {
        // The uuid has to be read before removeProject, which frees the record on success.
        if (platform)
            platform->iCloudDeleteProject(project->getUuid());
        removeProject(getProjectIndex(project->getId()));
    }
    forceUpdate();
}

void ProjectManager::saveProjectsOrder()
{
    const std::string root = getProjectsRootPath();
    if (root.empty())
        return;
    std::string text;
    // Four digits and a line break for each project. Ids 7 and 12 give "0007" and "0012" on lines
    // of their own, which parseOrder reads back as 7 and 12.
    text.reserve(m_projects.size() * 5);
    for (const Project* project : m_projects)
        text += Project::folderNameOfId(project->getId()) + "\n";
    const std::string path = getListFilePath();
    // Written through a temporary file: a failed write keeps the previous order, and a link or
    // a folder in its place is left as it is.
    platform::FileHelper::WriteFailure failure;
    if (!platform::FileHelper::writePlainFile(path, text, &failure)) {
        // The flag lets the disk space text appear at each failed save, while any other reason is
        // shown once and not again with each change to the list.
        showMessage(failure.diskFull
                        ? "File copy failed, please free disk space on your storage and restart the application."
                        : "The order of the projects can't be saved in \"" + path + "\": " + failure.reason + ".",
                    !failure.diskFull);
        LOG_ERROR("Can't save file : \"%s\"", path.c_str());
    }
}

void ProjectManager::saveCurrentProjectMetaData()
{
    if (Project* project = m_currentProject.getStoredValue())
        project->saveMetaData(true);
}

void ProjectManager::notifyCloudConflicts()
{
    notify([&](ProjectManagerListener* l) {
        l->onCloudConflictProjectsChanged(this);
        l->onCloudConflictDeviceNamesChanged(this);
        l->onCloudConflictLocalDatesChanged(this);
        l->onCloudConflictCloudDatesChanged(this);
    });
}

void ProjectManager::addCloudConflict(const std::string& uuid, const std::string& deviceName,
                                      const std::string& cloudDate, const std::string& localDate)
{
    // A conflict already listed keeps its first device name and dates. The four lists run in
    // parallel, one index being one conflict, so they have to grow and shrink together.
    if (std::find(m_cloudConflictProjects.begin(), m_cloudConflictProjects.end(), uuid)
        != m_cloudConflictProjects.end())
        return;
    m_cloudConflictProjects.push_back(uuid);
    m_cloudConflictDeviceNames.push_back(deviceName);
    m_cloudConflictCloudDates.push_back(cloudDate);
    m_cloudConflictLocalDates.push_back(localDate);
    notifyCloudConflicts();
}

// Drops the oldest conflict, at index 0, from all four lists, so the next one moves to the front.
// Listeners are told only after the lists match again.
void ProjectManager::shiftCloudArrays()
{
    if (m_cloudConflictProjects.empty())
        return;
    m_cloudConflictProjects.erase(m_cloudConflictProjects.begin());
    m_cloudConflictDeviceNames.erase(m_cloudConflictDeviceNames.begin());
    m_cloudConflictLocalDates.erase(m_cloudConflictLocalDates.begin());
    m_cloudConflictCloudDates.erase(m_cloudConflictCloudDates.begin());
    notifyCloudConflicts();
}

void ProjectManager::forceUpdate()
{
    // The same call goes out twice, first with the flag raised and then with it lowered, so a
    // listener that reads the flag sees both states.
    m_isForcingUpdate = true;
    notify([&](ProjectManagerListener* l) { l->onForceUpdate(this); });
    m_isForcingUpdate = false;
    notify([&](ProjectManagerListener* l) { l->onForceUpdate(this); });
}

void ProjectManager::uploadCurrentProjectToCloud()
{
    // Does nothing when no project is open. The platform gets only the uuid, so it has to find the
    // project's files by that.
    Project* project = getCurrentProject();
    if (!project)
        return;
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->iCloudUploadProject(project->getUuid());
}

} // namespace core
