/*
 * Sets up a project library in a scratch folder and records, as text in call order, what it asks
 * of the platform and the delegate and what it tells its listeners. A test first writes projects
 * with addProject() and addDefaultProject(), then calls load(), which builds the manager over
 * those files. The file helpers at namespace level also work without a fixture.
 */
#include "support/ProjectLibraryFixture.h"

#include "Core/core.pb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

#include "Core/core.pb.h"
#include "Platform/FileHelper.h"

namespace dmvtest {

namespace {
// Every location lies below `root`, which keeps the platform's folders inside the scratch folder.
platform::PlatformSpecificationsQtPlatforms::Locations locationsUnder(const std::string& root)
{
    platform::PlatformSpecificationsQtPlatforms::Locations l;
    l.tempRoot = root + "/tmp";
    l.dataFolder = root + "/data";
    l.homeFolder = root + "/home";
    l.applicationDir = root + "/app/bin";
    return l;
}

// joined("fatal", {"A", "B"}) gives "fatal: A, B"; with no arguments only "fatal:" is left.
std::string joined(const std::string& kind, const std::vector<std::string>& args)
{
    std::string text = kind + ":";
    for (std::size_t i = 0; i < args.size(); ++i)
        text += (i ? ", " : " ") + args[i];
    return text;
}
} // namespace

RecordingPlatform::RecordingPlatform(const std::string& root)
    : platform::PlatformSpecificationsQtPlatforms(locationsUnder(root))
{
}

void RecordingPlatform::showFatalError(const std::string& title, const std::string& message)
{
    calls.push_back(joined("fatal", {title, message}));
}
void RecordingPlatform::showMessage(const std::string& title, const std::string& message)
{
    calls.push_back(joined("message", {title, message}));
}
void RecordingPlatform::iCloudUploadProject(const std::string& project) { calls.push_back(joined("upload", {project})); }
void RecordingPlatform::iCloudDeleteProject(const std::string& project) { calls.push_back(joined("delete", {project})); }
void RecordingPlatform::iCloudUpdateProjects() { calls.push_back("update:"); }
// The path is made up from the project's name, and no file is created there.
std::string RecordingPlatform::iCloudGetCloudThumbnail(const std::string& project)
{
    calls.push_back(joined("thumbnail", {project}));
    return "/cloud/" + project + ".png";
}
void RecordingPlatform::iCloudGetCloudVersion(const std::string& project)
{
    calls.push_back(joined("version", {project}));
}

// A key missing from the table comes back unchanged.
std::string RecordingDelegate::translate(const std::string& key)
{
    auto found = translations.find(key);
    return found == translations.end() ? key : found->second;
}

// The answer is the loadSucceeds flag alone; the path is recorded but not opened.
bool RecordingDelegate::doLoadProject(const std::string& scenePath)
{
    calls.push_back("load " + scenePath);
    return loadSucceeds;
}

// Leaves placeholder files, so "a/project.proto" also gets "a/project.proto.bmp". The second is
// not tried when the first fails.
bool RecordingDelegate::doSaveProjectWithThumbnail(const std::string& scenePath)
{
    calls.push_back("save empty " + scenePath);
    return writeText(scenePath, "scene") && writeText(scenePath + ".bmp", "bmp");
}

arch::Architecture* RecordingDelegate::getCurrentArchitecture() { return m_architecture.get(); }

void LibraryRecordingListener::onProjectInserted(core::ProjectManager*, int position)
{
    events.push_back("inserted " + std::to_string(position));
}
void LibraryRecordingListener::onProjectRemoved(core::ProjectManager* library, int position)
{
    events.push_back("removed " + std::to_string(position));
    // Read during the callback, because the index may have moved on by the time a test looks.
    // Entry n belongs to the n-th "removed" event.
    currentIndexAtRemoval.push_back(library->getCurrentProjectIndex());
}
void LibraryRecordingListener::onCurrentProjectChanged(core::ProjectManager*, int position)
{
    events.push_back("current " + std::to_string(position));
}
void LibraryRecordingListener::onForceUpdate(core::ProjectManager* library)
{
    events.push_back(std::string("force ") + (library->isForcingUpdate() ? "1" : "0"));
}

bool writeProjectMeta(const std::string& folder, const std::string& name, const std::string& uuid,
                      const std::vector<std::string>& tags)
{
    proto::core::ProjectMetaData meta;
    meta.set_name(name);
    meta.set_area_size(0);
    meta.set_description("");
    meta.set_is_public(true);
    meta.set_protoversion(3);
    meta.set_uuid(uuid);
    for (const std::string& tag : tags)
        meta.add_tags(tag);
    std::string bytes;
    // The folder has to come first, as writeText() creates none; mkpath also succeeds when it
    // already exists. The first failing step ends the chain with false.
    return QDir().mkpath(platform::FileHelper::toQtPath(folder)) && meta.SerializeToString(&bytes)
        && writeText(folder + "/project.meta", bytes);
}

// Paths are hashed as the iterator gives them, starting with `folder`, so the result suits
// comparing one folder before and after a step; equal trees in two places hash differently.
std::string treeHash(const std::string& folder)
{
    QStringList files;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order, and the hash depends on it.
    files.sort();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& path : files) {
        hash.addData(path.toUtf8());
        QFile file(path);
        // A folder cannot be opened as a file and adds just its path, so even a new empty folder
        // changes the hash.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result().toHex().toStdString();
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readText(const std::string& path)
{
    std::string text;
    QFile file(platform::FileHelper::toQtPath(path));
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll().toStdString();
    return text;
}

// Replaces existing content; a short write counts as failure, and a missing parent folder is not
// created.
bool writeText(const std::string& path, const std::string& text)
{
    QFile file(platform::FileHelper::toQtPath(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// `scratch` is declared first in the struct and so is ready when the platform and the resources
// take their paths from it.
LibraryFixture::LibraryFixture()
    : platform(std::make_unique<RecordingPlatform>(scratch.path())),
      resourcesManager(std::make_unique<platform::ResourcesManager>(resources(), scratch.file("user")))
{
    QDir().mkpath(QString::fromStdString(root()));
}

// The library goes first, while the delegate it points to, the resources and the platform still
// exist.
LibraryFixture::~LibraryFixture()
{
    library.reset();
    resourcesManager.reset();
    platform.reset();
}

void LibraryFixture::addProject(int id, const std::string& name, const std::string& uuid)
{
    writeProjectMeta(root() + "/" + core::Project::folderNameOfId(id), name, uuid);
}

// For n = 2 the folder is "Projects/Allterran/2" under resources(). The fixed uuid differs from
// addProject()'s default, so the two kinds can be told apart.
void LibraryFixture::addDefaultProject(int n, const std::string& name)
{
    const std::string folder = resources() + "/Projects/Allterran/" + std::to_string(n);
    writeProjectMeta(folder, name, "{from-resources}");
    writeText(folder + "/project.proto", "scene " + name);
}

core::ProjectManager& LibraryFixture::load(bool withTemplate)
{
    // Ends the old manager before the new one is built; the assignment alone would let both live
    // at once over the same folder. References from an earlier load() become invalid here, while
    // the delegate keeps its recorded calls.
    library.reset();
    library = std::make_unique<core::ProjectManager>(&delegate, scratch.file("base"));
    library->loadProjects();
    if (withTemplate)
        library->createNewProjectTemplate();
    return *library;
}

// Needs an earlier load(), since `library` is null until then. The ids come in the library's own
// order.
std::vector<int> LibraryFixture::ids() const
{
    std::vector<int> result;
    for (int i = 0; i < library->getProjectsCount(); ++i)
        result.push_back(library->getProject(i)->getId());
    return result;
}

std::string emptySceneBytes()
{
    proto::core::SceneManager scene;
    // The index is set although there is no site to point to, which makes the site manager present
    // in the bytes.
    scene.mutable_architecture_site_manager()->set_active_architecture_site_index(0);
    proto::core::CameraManager* camera = scene.mutable_camera_manager();
    camera->set_perspective_camera_state(0);
    camera->set_ortho_zoom(1);
    camera->set_perspective_yaw(0);
    camera->set_orbit_pitch(0);
    camera->set_orbit_distance(10);
    camera->set_fps_pitch(0);
    return scene.SerializeAsString();
}

} // namespace dmvtest
