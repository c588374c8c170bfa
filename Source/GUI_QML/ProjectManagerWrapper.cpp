/*
 * Offers the project library to QML: requests go down to the core library, the application or the
 * platform's cloud services, and the library's listener callbacks come back as Qt signals and row
 * announcements. Library, application and platform may each be missing; requests then do nothing
 * or answer a neutral value such as -1 or an empty string. The row model has to match the
 * library's positions, so it is filled before the listener is added and then follows the
 * callbacks. The surface tables are rebuilt from the current house on every request, in two models
 * the wrapper owns and answers again each time.
 */
#include "GUI_QML/ProjectManagerWrapper.h"

#include "Architecture/Architecture.h"
#include <QQmlEngine>
#include <QScopedPointer>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/Localizer.h"
#include "GUI_QML/SharingWrapper.h"
#include "GUI_QML/ObjectsDBWrapper.h"
#include "Core/Projects/ProjectManagerDelegate.h"
#include "Core/Tools/PipetteTool.h"
#include "GUI_QML/QtText.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/ProjectArchive.h"

namespace qml {

namespace {
// The wrapper built last. The destructor clears it only if it still points to that object, so
// deleting an older wrapper does not unset a newer one.
ProjectManagerWrapper* g_instance = nullptr;

platform::PlatformSpecifications* platformServices() { return platform::PlatformSpecifications::instance(); }

// An empty path gives an empty QUrl, so QML can tell a missing folder from a real one.
QUrl folderUrl(const std::string& path) { return path.empty() ? QUrl() : QUrl::fromLocalFile(fromUtf8(path)); }
} // namespace

// A null library means the shared one. If that is missing too, the wrapper still works with an
// empty model.
ProjectManagerWrapper::ProjectManagerWrapper(core::ProjectManager* library, core::Application* application)
    : QObject(nullptr), m_library(library ? library : core::ProjectManager::getInstance()), m_application(application)
{
    // Answered to QML as they are: the wrapper keeps them.
    QQmlEngine::setObjectOwnership(&m_roomsSurfaces, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_materialsSurfaces, QQmlEngine::CppOwnership);
    qRegisterMetaType<ProjectModel*>("ProjectModel*");
    qRegisterMetaType<SurfaceRoomsModel*>("qml::SurfaceRoomsModel*");
    qRegisterMetaType<SurfaceMaterialsModel*>("qml::SurfaceMaterialsModel*");
    g_instance = this;
    // Created before the library test, so m_model is there to be answered even when there is no
    // library.
    m_model = new ProjectModel(nullptr);
    if (!m_library)
        return;
    // Tells the model of projects that existed before the wrapper: three projects give rows 0, 1
    // and 2. Adding the listener first could let a project inserted meanwhile be announced twice.
    for (int row = 0; row < m_library->getProjectsCount(); ++row)
        m_model->announceInserted(row);
    m_library->addListener(this);
}

ProjectManagerWrapper::~ProjectManagerWrapper()
{
    delete m_model;
    m_model = nullptr;
    // The pointers are only compared here; the library is called just when it is still the one
    // getInstance answers.
    if (m_library && core::ProjectManager::getInstance() == m_library)
        m_library->removeListener(this);
    if (g_instance == this)
        g_instance = nullptr;
}

ProjectManagerWrapper* ProjectManagerWrapper::getInstance() { return g_instance; }

// Reads both tracked properties for the effect of reading them and drops the values.
// currentProjectName answers the stored name without calling get() itself.
void ProjectManagerWrapper::updateProperties()
{
    m_areaSize.get();
    m_projectName.get();
}

float ProjectManagerWrapper::areaSizeBinding()
{
    // The site is read through its tracked property: a value first taken without a site (or
    // before the project's own) must follow the site that comes.
    arch::Architecture* architecture = nullptr;
    // Once a site manager exists it alone decides: with no current site the area is 0, and the
    // delegate is not asked. The delegate serves only where there is no manager.
    if (core::ArchitectureSiteManager* sites = core::ArchitectureSiteManager::instance()) {
        core::ArchitectureSite* site = sites->getCurrentArchitectureSite();
        architecture = site ? site->getArchitecture() : nullptr;
    } else if (core::ProjectManagerDelegate* delegate = m_library ? m_library->getDelegate() : nullptr) {
        architecture = delegate->getCurrentArchitecture();
    }
    // The same measure as the card's, which every save writes.
    return architecture ? architecture->getRoomsFloorArea() : 0.0f;
}

std::string ProjectManagerWrapper::projectNameBinding()
{
    const core::Project* project = m_library ? m_library->getCurrentProject() : nullptr;
    return project ? project->getName() : std::string();
}

bool ProjectManagerWrapper::hasCurrentProject() const { return m_library && m_library->hasCurrentProject(); }

int ProjectManagerWrapper::currentProject() const { return m_library ? m_library->getCurrentProjectIndex() : -1; }

bool ProjectManagerWrapper::forceUpdate() const { return m_library && m_library->isForcingUpdate(); }

QString ProjectManagerWrapper::currentProjectName() const { return fromUtf8(m_projectName.getStoredValue()); }

QStringList ProjectManagerWrapper::cloudConflictProjects() const
{
    return m_library ? toStringList(m_library->getCloudConflictProjects()) : QStringList();
}
QStringList ProjectManagerWrapper::cloudConflictDeviceNames() const
{
    return m_library ? toStringList(m_library->getCloudConflictDeviceNames()) : QStringList();
}
QStringList ProjectManagerWrapper::cloudConflictLocalDates() const
{
    return m_library ? toStringList(m_library->getCloudConflictLocalDates()) : QStringList();
}
QStringList ProjectManagerWrapper::cloudConflictCloudDates() const
{
    return m_library ? toStringList(m_library->getCloudConflictCloudDates()) : QStringList();
}

int ProjectManagerWrapper::createNewProject() { return m_library ? m_library->createNewProject() : -1; }

int ProjectManagerWrapper::createNamedProject(const QString& name)
{
    const int index = createNewProject();
    // A name of blanks counts as none and keeps the default. The index is answered whether or not
    // the rename works, and an index of 0 or more also proves that the library is there.
    const QString typed = name.trimmed();
    // A failed rename logs and leaves the default name.
    if (index >= 0 && !typed.isEmpty())
        m_library->renameProject(index, toUtf8(typed));
    return index;
}

bool ProjectManagerWrapper::setCurrentProject(int index) { return m_library && m_library->openProject(index); }

// Opens a project and, if that fails, tries to bring back the one open before. The answer concerns
// only the project asked for: it is false even when the return succeeds.
bool ProjectManagerWrapper::openProjectOrReturn(int index)
{
    if (!m_library)
        return false;
    const core::Project* before = m_library->getCurrentProject();
    // The id is taken now because after the attempt the pointer is only compared, never followed,
    // and the project's position may have changed. If project 7 was open and the new one fails, id
    // 7 is looked up again and opened at the position it has then.
    const int previous = before ? before->getId() : -1;
    const core::Project* asked = m_library->getProject(index);
    if (m_library->openProject(index))
        return true;
    // If the project asked for was already the open one, a second try would only repeat the same
    // failure. A missing index gives a null here, so the earlier project is opened again.
    if (before && before != asked) {
        const int back = m_library->getProjectIndex(previous);
        if (back >= 0 && !m_library->openProject(back))
            LOG_WARNING("The project open before could not be opened again either");
    }
    return false;
}

void ProjectManagerWrapper::closeCurrentProject()
{
    if (m_library)
        m_library->closeCurrentProject();
    // Read after the close, so the index sent is the library's new one, or -1 without a library.
    emit currentProjectChanged(currentProject());
    emit hasCurrentProjectChanged(false);
}

bool ProjectManagerWrapper::deleteProject(int index) { return m_library && m_library->removeProject(index); }

int ProjectManagerWrapper::copyProject(int index, int insertionPosition)
{
    return m_library ? m_library->copyProject(index, insertionPosition) : -1;
}

// QML calls this form without a position; -1 is handed on for the library to interpret.
int ProjectManagerWrapper::copyProject(int index) { return copyProject(index, -1); }

QString ProjectManagerWrapper::exportProject(int index, const QString& destination)
{
    // The index is checked here, before the application is asked: with three projects only 0 to 2
    // go through. An empty answer means nothing was exported.
    if (!m_application || !m_library || index < 0 || index >= m_library->getProjectsCount())
        return QString();
    return fromUtf8(m_application->exportProjectArchive(index, toUtf8(destination)));
}

int ProjectManagerWrapper::importProject(const QString& archive)
{
    if (!m_application || archive.isEmpty())
        return -1;
    return m_application->importProjectArchive(toUtf8(archive), std::string());
}

QString ProjectManagerWrapper::importRefusal() const
{
    using platform::ProjectArchive::ERefusal;
    // Turns the last refusal into a word QML can compare. A missing application counts as no
    // refusal, and any reason without its own case reads as damaged.
    switch (m_application ? m_application->lastImportRefusal() : ERefusal::None) {
    case ERefusal::None:
        return QString();
    case ERefusal::TooLarge:
        return QStringLiteral("tooLarge");
    case ERefusal::Unsafe:
        return QStringLiteral("unsafe");
    default:
        return QStringLiteral("damaged");
    }
}

QString ProjectManagerWrapper::archiveFileName(const QString& projectName)
{
    const QString name = SharingWrapper::cleanedArchiveName(projectName);
    // A name that cleaning leaves empty still gives a usable file, project.dmva; one cleaned to
    // House gives House.dmva.
    return (name.isEmpty() ? QStringLiteral("project") : name) + QStringLiteral(".dmva");
}

QString ProjectManagerWrapper::defaultArchivePath(int index) const
{
    const core::Project* project = m_library && index >= 0 ? m_library->getProject(index) : nullptr;
    // The folder is asked for only when the project exists, so a non-empty folder also proves the
    // project pointer used in the last line.
    const std::string folder = project ? platform::ProjectArchive::defaultExportFolder() : std::string();
    if (folder.empty())
        return QString();
    return fromUtf8(folder) + '/' + archiveFileName(fromUtf8(project->getName()));
}

QUrl ProjectManagerWrapper::archiveFolder() const { return folderUrl(platform::ProjectArchive::defaultExportFolder()); }

int ProjectManagerWrapper::getProjectsCount() const { return m_library ? m_library->getProjectsCount() : 0; }

QUrl ProjectManagerWrapper::backupLocation() const
{
    return m_library ? folderUrl(m_library->getProjectsRootPath()) : QUrl();
}

QUrl ProjectManagerWrapper::currentProjectBackupLocation() const
{
    const core::Project* project = m_library ? m_library->getCurrentProject() : nullptr;
    return project ? folderUrl(project->getBackupLocation()) : QUrl();
}

QUrl ProjectManagerWrapper::projectBackupLocation(int index) const
{
    // Position 0 is a project like any other: only a negative or missing one has no folder.
    const core::Project* project = m_library ? m_library->getProject(index) : nullptr;
    return project ? folderUrl(project->getBackupLocation()) : QUrl();
}

QString ProjectManagerWrapper::getProjectNameByUUID(const QString& uuid) const
{
    const core::Project* project = m_library ? m_library->getProjectByUUID(toUtf8(uuid)) : nullptr;
    // An unknown UUID answers the text ERROR and not an empty string, so callers must not take
    // every answer for a name.
    return project ? fromUtf8(project->getName()) : QStringLiteral("ERROR");
}

// Brings the open project's card up to date in three steps: area, picture, then the row
// announcement. The announcement comes last so that the view reads the new values.
void ProjectManagerWrapper::refreshCurrentProjectCard()
{
    core::Project* project = m_library ? m_library->getCurrentProject() : nullptr;
    if (!project)
        return;
    // Measured now: the binding cannot tell of a storey added since it last read the house, and
    // a stale figure would overwrite the one the last save wrote.
    m_areaSize.markDirty();
    const float area = m_areaSize.get();
    // Saved without making a UUID: a default project stays one.
    if (project->getAreaSize() != area) {
        project->setAreaSize(area);
        project->saveMetaData(false);
    }
    if (m_library->getDelegate())
        m_library->getDelegate()->captureProjectThumbnail(project->getThumbnailPath());
    m_model->announceCardChanged(m_library->getCurrentProjectIndex());
}

QString ProjectManagerWrapper::getProjectThumbnailByUUID(const QString& uuid)
{
    const core::Project* project = m_library ? m_library->getProjectByUUID(toUtf8(uuid)) : nullptr;
    if (!project)
        return QString();
    // Only the open project can be drawn now, so its picture is captured first. For another
    // project the path is answered as it stands, without a check that the file exists.
    const std::string path = project->getBackupLocation() + "/project.proto.bmp";
    if (project == m_library->getCurrentProject() && m_library->getDelegate())
        m_library->getDelegate()->captureProjectThumbnail(path);
    return fromUtf8(path);
}

int ProjectManagerWrapper::getProjectIndexByUUID(const QString& uuid) const
{
    const core::Project* project = m_library ? m_library->getProjectByUUID(toUtf8(uuid)) : nullptr;
    // The library finds the project by UUID but gives positions by id, hence the second lookup.
    return project ? m_library->getProjectIndex(project->getId()) : -1;
}

void ProjectManagerWrapper::getCloudVersion(const QString& uuid)
{
    if (platform::PlatformSpecifications* services = platformServices())
        services->iCloudGetCloudVersion(toUtf8(uuid));
}

void ProjectManagerWrapper::restoreDefaultProjects()
{
    if (m_library)
        m_library->copyDefaultProjects(false);
}

// Makes the open project a default one again by taking away its UUID. A project without a UUID
// already is one, so nothing is done.
void ProjectManagerWrapper::setDefaultProject()
{
    core::Project* project = m_library ? m_library->getCurrentProject() : nullptr;
    if (!project || project->getUuid().empty())
        return;
    // The cloud copy is deleted while the UUID is still known; once it is cleared below, nothing
    // could name that copy.
    if (platform::PlatformSpecifications* services = platformServices())
        services->iCloudDeleteProject(project->getUuid());
    project->setOnCloud(false);
    project->saveMetaData(true);
    project->setUuid(std::string());
    // Saved with false, since a save allowed to make a UUID would undo the clearing just above.
    project->saveMetaData(false);
}

void ProjectManagerWrapper::saveCurrentProject()
{
    if (m_library)
        m_library->saveCurrentProjectMetaData();
}

void ProjectManagerWrapper::deleteAllProjects()
{
    if (m_library)
        m_library->deleteAllProjects();
}

void ProjectManagerWrapper::uploadProject(const QString& uuid)
{
    if (platform::PlatformSpecifications* services = platformServices())
        services->iCloudUploadProject(toUtf8(uuid));
}

void ProjectManagerWrapper::updateProjectsFromCloud()
{
    if (platform::PlatformSpecifications* services = platformServices())
        services->iCloudUpdateProjects();
}

void ProjectManagerWrapper::uploadCurrentProjectToCloud(int projectIndexIfNoCurrentProject)
{
    if (!m_library)
        return;
    // An index of 0 or more is tried first. The current project is taken when the index is
    // negative or finds no project, and with neither nothing is uploaded.
    const core::Project* project =
        projectIndexIfNoCurrentProject >= 0 ? m_library->getProject(projectIndexIfNoCurrentProject) : nullptr;
    if (!project)
        project = m_library->getCurrentProject();
    if (!project)
        return;
    if (platform::PlatformSpecifications* services = platformServices())
        services->iCloudUploadProject(project->getUuid());
}

void ProjectManagerWrapper::deleteProjectFromCloud(int index)
{
    const core::Project* project = m_library ? m_library->getProject(index) : nullptr;
    if (!project)
        return;
    if (platform::PlatformSpecifications* services = platformServices())
        services->iCloudDeleteProject(project->getUuid());
}

QString ProjectManagerWrapper::getCloudThumbnail(const QString& projectUUID)
{
    platform::PlatformSpecifications* services = platformServices();
    // Without platform services the answer is an empty string, as for any missing text here.
    return services ? fromUtf8(services->iCloudGetCloudThumbnail(toUtf8(projectUUID))) : QString();
}

void ProjectManagerWrapper::shiftCloudArrays()
{
    if (m_library)
        m_library->shiftCloudArrays();
}

namespace {

// The catalogue's record of a material (else the imported material of that name); a tinted
// variant is the catalogue's material under its colour, which the report shows beside it.
bool catalogueInfo(const std::string& name, std::string& category, std::string& fileName, std::string& title)
{
    ObjectsDBWrapper catalogue;
    // The record comes as a new object that this function must delete; the scoped pointer does so
    // on every return, and reset() frees the old one.
    QScopedPointer<QObject> record(catalogue.getMaterialById(fromUtf8(name)));
    const std::string untinted = core::PipetteTool::pickedName(name);
    // The full name is tried first, so a material stored under it wins over its untinted base. The
    // second search is skipped when removing the tint changes nothing.
    if (!record && untinted != name)
        record.reset(catalogue.getMaterialById(fromUtf8(untinted)));
    // On false the three output strings are left untouched, so the caller must not rely on them.
    if (!record)
        return false;
    category = toUtf8(record->property("category").toString());
    fileName = toUtf8(record->property("fileName").toString());
    title = toUtf8(record->property("title").toString());
    return true;
}

} // namespace

// Surveys the current house and calls fill exactly once, with the report or with null when there
// is nothing to measure. The report lives on this stack, so fill must copy what it needs and not
// keep the pointer.
template <typename Fill>
void ProjectManagerWrapper::report(Fill fill)
{
    core::SceneManager* scene = m_application ? m_application->getSceneManager() : nullptr;
    core::ArchitectureSiteManager* sites = scene ? scene->getArchitectureSiteManager() : nullptr;
    core::ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    // The whole house, storey by storey from the ground up, each at its index.
    std::vector<core::SurfaceReport::Level> levels;
    bool surveyed = false;
    if (site && site->getArchitecture())
        for (const auto& entry : site->getArchitecture()->getStoreys()) {
            const auto node = site->getStoreyNodes().find(entry.second);
            const bool found = node != site->getStoreyNodes().end() && node->second;
            // A storey without a node still gets its entry, so the levels keep their indices. Of
            // three storeys with one node, three entries are passed, two of them null, and the
            // survey is made; with no node at all fill gets null.
            levels.push_back({entry.second, found ? node->second : nullptr});
            surveyed = surveyed || found;
        }
    if (!surveyed) {
        fill(nullptr);
        return;
    }
    // The levels are moved into the report and must not be used after this line.
    const core::SurfaceReport survey(std::move(levels), catalogueInfo);
    fill(&survey);
}

SurfaceRoomsModel* ProjectManagerWrapper::getCurrentProjectRoomsSurfaces()
{
    report([this](const core::SurfaceReport* survey) {
        const std::string key = "METRE_OUTSIDE_ROOM_NAME";
        // Surfaces outside any room are listed under a translated name; without a localizer the
        // key itself is shown.
        const core::Localizer* localizer = core::Localizer::instance();
        m_roomsSurfaces.setRooms(survey ? survey->rooms(localizer ? localizer->translate(key) : key)
                                        : std::vector<core::SurfaceRoom>());
    });
    // The same object on every call: a new request replaces the rows a view is already showing,
    // and with no house it empties them.
    return &m_roomsSurfaces;
}

SurfaceMaterialsModel* ProjectManagerWrapper::getCurrentProjectMaterialsSurfaces()
{
    report([this](const core::SurfaceReport* survey) {
        m_materialsSurfaces.setMaterials(survey ? survey->materials() : std::vector<core::SurfaceMaterial>());
    });
    return &m_materialsSurfaces;
}

// The current index is sent along with the list because an insertion or removal can shift it: with
// project 2 open, one inserted at 0 makes it 3.
void ProjectManagerWrapper::emitListChanged()
{
    emit projectsChanged(m_model);
    emit currentProjectChanged(currentProject());
    emit hasCurrentProjectChanged(hasCurrentProject());
}

void ProjectManagerWrapper::onProjectInserted(core::ProjectManager*, int position)
{
    // The model hears of the row before the signals go out, so a handler that reads the model
    // finds the new row count.
    m_model->announceInserted(position);
    emitListChanged();
}

void ProjectManagerWrapper::onProjectRemoved(core::ProjectManager*, int position)
{
    m_model->announceRemoved(position);
    emitListChanged();
}

void ProjectManagerWrapper::onCurrentProjectChanged(core::ProjectManager*, int position)
{
    // The position is the library's own, passed on as it came, while whether a project is open is
    // asked of the library again.
    emit currentProjectChanged(position);
    emit hasCurrentProjectChanged(hasCurrentProject());
}

void ProjectManagerWrapper::onForceUpdate(core::ProjectManager* library)
{
    // Once, after the forcing pass: the cards show what the projects hold now.
    if (library && !library->isForcingUpdate())
        m_model->announceAllChanged();
    emit forceUpdateChanged(false);
}

// This and the three callbacks below carry no values: listeners read the lists again through the
// matching getters, which ask the library each time.
void ProjectManagerWrapper::onCloudConflictProjectsChanged(core::ProjectManager*) { emit cloudConflictProjectsChanged(); }
void ProjectManagerWrapper::onCloudConflictDeviceNamesChanged(core::ProjectManager*)
{
    emit cloudConflictDeviceNamesChanged();
}
void ProjectManagerWrapper::onCloudConflictLocalDatesChanged(core::ProjectManager*)
{
    emit cloudConflictLocalDatesChanged();
}
void ProjectManagerWrapper::onCloudConflictCloudDatesChanged(core::ProjectManager*)
{
    emit cloudConflictCloudDatesChanged();
}

} // namespace qml
