#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <string>

#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/ProjectModel.h"
#include "GUI_QML/SurfaceReportModels.h"
#include "Utilities/Property.h"

namespace core {
class Application;
}

namespace qml {

// The project library's face towards QML: opens, creates, copies and deletes projects,
// relays the cloud calls, follows the open project's name and area, and turns the library's
// notifications into signals and rows of its model.
class ProjectManagerWrapper : public QObject, public core::ProjectManagerListener {
    Q_OBJECT
    Q_PROPERTY(bool hasCurrentProject READ hasCurrentProject NOTIFY hasCurrentProjectChanged)
    Q_PROPERTY(int currentProject READ currentProject NOTIFY currentProjectChanged)
    Q_PROPERTY(ProjectModel* projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(bool forceUpdate READ forceUpdate NOTIFY forceUpdateChanged)
    Q_PROPERTY(float currentProjectAreaSize READ currentProjectAreaSize NOTIFY currentProjectAreaSizeChanged)
    Q_PROPERTY(QString currentProjectName READ currentProjectName NOTIFY currentProjectNameChanged)
    Q_PROPERTY(QStringList cloudConflictProjects READ cloudConflictProjects NOTIFY cloudConflictProjectsChanged)
    Q_PROPERTY(QStringList cloudConflictDeviceNames READ cloudConflictDeviceNames NOTIFY cloudConflictDeviceNamesChanged)
    Q_PROPERTY(QStringList cloudConflictLocalDates READ cloudConflictLocalDates NOTIFY cloudConflictLocalDatesChanged)
    Q_PROPERTY(QStringList cloudConflictCloudDates READ cloudConflictCloudDates NOTIFY cloudConflictCloudDatesChanged)

public:
    // library null: the library's singleton. The application (may be null) exports, imports
    // and is measured for the surface reports.
    explicit ProjectManagerWrapper(core::ProjectManager* library = nullptr, core::Application* application = nullptr);
    ~ProjectManagerWrapper() override;

    static ProjectManagerWrapper* getInstance();

    // Re-reads the bound name and area; called after every engine update.
    void updateProperties();

    bool hasCurrentProject() const;
    int currentProject() const;
    ProjectModel* projects() const { return m_model; }
    bool forceUpdate() const;
    float currentProjectAreaSize() const { return m_areaSize.getStoredValue(); }
    QString currentProjectName() const;
    QStringList cloudConflictProjects() const;
    QStringList cloudConflictDeviceNames() const;
    QStringList cloudConflictLocalDates() const;
    QStringList cloudConflictCloudDates() const;

    Q_INVOKABLE int createNewProject();
    // A new project under the name the user typed (the default name when it is blank); its
    // position, -1 when none was made.
    Q_INVOKABLE int createNamedProject(const QString& name);
    // The open project's card as it stands: its area stored with its metadata and its
    // thumbnail drawn anew, so that the library shows (and keeps) what was drawn.
    Q_INVOKABLE void refreshCurrentProjectCard();
    Q_INVOKABLE bool setCurrentProject(int index);
    // Opens the project; when it cannot be opened, the project open before comes back, so that
    // the user is never left without one. Whether the one asked for opened.
    Q_INVOKABLE bool openProjectOrReturn(int index);
    Q_INVOKABLE void closeCurrentProject();
    Q_INVOKABLE bool deleteProject(int index);
    Q_INVOKABLE int copyProject(int index, int insertionPosition);
    Q_INVOKABLE int copyProject(int index);
    Q_INVOKABLE int getProjectsCount() const;
    Q_INVOKABLE QUrl backupLocation() const;
    Q_INVOKABLE QUrl currentProjectBackupLocation() const;
    Q_INVOKABLE QUrl projectBackupLocation(int index) const;
    Q_INVOKABLE QString getProjectNameByUUID(const QString& uuid) const;
    Q_INVOKABLE QString getProjectThumbnailByUUID(const QString& uuid);
    Q_INVOKABLE int getProjectIndexByUUID(const QString& uuid) const;
    Q_INVOKABLE void getCloudVersion(const QString& uuid);
    Q_INVOKABLE void restoreDefaultProjects();
    Q_INVOKABLE void setDefaultProject();
    Q_INVOKABLE void saveCurrentProject();
    Q_INVOKABLE void deleteAllProjects();
    Q_INVOKABLE void uploadProject(const QString& uuid);
    Q_INVOKABLE void updateProjectsFromCloud();
    Q_INVOKABLE void uploadCurrentProjectToCloud(int projectIndexIfNoCurrentProject);
    Q_INVOKABLE void deleteProjectFromCloud(int index);
    Q_INVOKABLE QString getCloudThumbnail(const QString& projectUUID);
    Q_INVOKABLE void shiftCloudArrays();
    // Project archives (".dmva"). The archive written for the project at the position (a
    // "file://" URL or a path; ".dmva" added when missing), "" on failure.
    Q_INVOKABLE QString exportProject(int index, const QString& destination);
    // The library position of a new project holding the archive, -1 when it was refused.
    Q_INVOKABLE int importProject(const QString& archive);
    // Why the last import was refused: "tooLarge" (it would unpack beyond what any project
    // holds), "unsafe", "damaged", or "" after one that went in.
    Q_INVOKABLE QString importRefusal() const;
    // Where an export goes unless the user says otherwise: the documents folder and the
    // project's name, less what a file name cannot hold, with ".dmva"; "" without a project.
    Q_INVOKABLE QString defaultArchivePath(int index) const;
    // The folder archives are looked for and written in first: the documents folder.
    Q_INVOKABLE QUrl archiveFolder() const;
    // The project's name made a file name: no folder separators, no characters file systems
    // refuse; "project" when nothing is left.
    static QString archiveFileName(const QString& projectName);
    // Quantity surveys of the active storey, made anew on each call into the wrapper's own
    // models: a row per room (then the wall sides facing no room), and a row per material.
    Q_INVOKABLE qml::SurfaceRoomsModel* getCurrentProjectRoomsSurfaces();
    Q_INVOKABLE qml::SurfaceMaterialsModel* getCurrentProjectMaterialsSurfaces();

    void onProjectInserted(core::ProjectManager* library, int position) override;
    void onProjectRemoved(core::ProjectManager* library, int position) override;
    void onCurrentProjectChanged(core::ProjectManager* library, int position) override;
    void onForceUpdate(core::ProjectManager* library) override;
    void onCloudConflictProjectsChanged(core::ProjectManager* library) override;
    void onCloudConflictDeviceNamesChanged(core::ProjectManager* library) override;
    void onCloudConflictLocalDatesChanged(core::ProjectManager* library) override;
    void onCloudConflictCloudDatesChanged(core::ProjectManager* library) override;

signals:
    void hasCurrentProjectChanged(bool flag);
    void forceUpdateChanged(bool flag);
    void currentProjectChanged(int index);
    void currentProjectNameChanged();
    void projectsChanged(ProjectModel* projects);
    void currentProjectAreaSizeChanged();
    void cloudConflictProjectsChanged();
    void cloudConflictDeviceNamesChanged();
    void cloudConflictLocalDatesChanged();
    void cloudConflictCloudDatesChanged();

private:
    float areaSizeBinding();
    std::string projectNameBinding();
    void onAreaSizeChanged() { emit currentProjectAreaSizeChanged(); }
    void onProjectNameChanged() { emit currentProjectNameChanged(); }
    void emitListChanged();
    // Measures the current site's active storey and hands the report to fill (null without one).
    template <typename Fill>
    void report(Fill fill);

    core::ProjectManager* m_library;
    core::Application* m_application;
    ProjectModel* m_model = nullptr;
    SurfaceRoomsModel m_roomsSurfaces;
    SurfaceMaterialsModel m_materialsSurfaces;
    utilities::Property<float, ProjectManagerWrapper, &ProjectManagerWrapper::areaSizeBinding,
                        &ProjectManagerWrapper::onAreaSizeChanged>
        m_areaSize{this};
    utilities::Property<std::string, ProjectManagerWrapper, &ProjectManagerWrapper::projectNameBinding,
                        &ProjectManagerWrapper::onProjectNameChanged>
        m_projectName{this};
};

} // namespace qml

Q_DECLARE_METATYPE(qml::ProjectModel*)
