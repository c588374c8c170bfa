/*
 * Keeps one project's metadata record and its "project.meta" file in step, and derives the paths
 * of the project's files from its folder. The folder is the staging folder while one is set,
 * otherwise it comes from the library's root and the id, and an empty folder makes each path built
 * from it empty. Loading sets the id first, since the id leads to the file, then parses and checks
 * the whole message before it touches the other fields. Saving makes the folder if needed and
 * replaces the file in one step. Failures are logged, and failed saves are also shown to the user.
 */
#include "Core/Projects/Project.h"

#include <QUuid>

#include "Core/Projects/ProjectManager.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/StringUtils.h"
#include "Core/Projects/ProjectManagerDelegate.h"
#include "Utilities/ProtoFile.h"
#include "Core/core.pb.h"

namespace core {

namespace {
constexpr const char* kSaveErrorText = "Project save error, please free disk space on your storage.";
// Written into each metadata file on save; load() does not look at it.
constexpr unsigned kProtoVersion = 3;
} // namespace

// What stands at the path decides the text, not the failed read: the reason is used only when a
// plain file is there. With reason "denied", a file gives "project.meta can't be read (denied)",
// while a missing one gives "project.meta is missing" and drops the reason.
std::string Project::describeUnread(const std::string& name, const std::string& path, const std::string& reason)
{
    switch (platform::FileHelper::entryAt(path)) {
    case platform::FileHelper::EEntry::Missing:
        return name + " is missing";
    case platform::FileHelper::EEntry::File:
        return name + " can't be read (" + reason + ")";
    default:
        return name + " is " + platform::FileHelper::describeEntry(path);
    }
}

Project::Project(ProjectManager* library) : m_library(library), m_uuid(newUuid()) {}

// The copied id and uuid still name the source, so a caller that wants a second project must
// replace both before the record joins the list, as insertProjectCopy and addFilledProject do.
Project& Project::operator=(const Project& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_name.getMutable() = other.m_name.getStoredValue();
    m_areaSize = other.m_areaSize;
    m_description = other.m_description;
    m_snapshots = other.m_snapshots;
    m_tags = other.m_tags;
    m_isPublic = other.m_isPublic;
    m_isOnCloud = other.m_isOnCloud;
    m_uuid = other.m_uuid;
    m_galleryId = other.m_galleryId;
    return *this;
}

std::string Project::folderNameOfId(int id) { return utilities::format("%04u", static_cast<unsigned>(id)); }

std::string Project::newUuid() { return QUuid::createUuid().toString().toStdString(); }

std::string Project::getBackupLocationOfId(const ProjectManager* library, int id)
{
    // Without a library there is no root: an empty path, never one at the top of the disk.
    if (!library)
        return std::string();
    const std::string root = library->getProjectsRootPath();
    if (root.empty())
        return std::string();
    return root + "/" + folderNameOfId(id);
}

std::string Project::getMaterialsPathOfId(const ProjectManager* library, int id)
{
    // The empty folder is handed on as it is; adding the suffix would turn it into "/Materials" at
    // the top of the disk. The path getters below keep the same rule.
    const std::string folder = getBackupLocationOfId(library, id);
    return folder.empty() ? folder : folder + "/Materials";
}

std::string Project::getProjectFilePath() const
{
    const std::string folder = getBackupLocation();
    return folder.empty() ? folder : folder + "/project.proto";
}

std::string Project::getMetaDataFilePath() const
{
    const std::string folder = getBackupLocation();
    return folder.empty() ? folder : folder + "/project.meta";
}

std::string Project::getThumbnailPath() const
{
    const std::string folder = getBackupLocation();
    return folder.empty() ? folder : folder + "/project.proto.bmp";
}

bool Project::isCurrent() const
{
    return m_library && m_library->getCurrentProject() == this;
}

void Project::reportSaveFailure(const std::string& text)
{
    // Without a platform instance nothing is shown, and the caller's log line is the only trace.
    if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
        platform->showMessage("ERROR", text.empty() ? std::string(kSaveErrorText) : text);
}

bool Project::saveMetaData(bool createUuidIfMissing)
{
    const std::string folder = getBackupLocation();
    // A missing folder is made here, which is how create() gets the folder of a new project.
    if (folder.empty() || (!platform::FileHelper::exists(folder) && !platform::FileHelper::makePath(folder))) {
        reportSaveFailure("Project \"" + m_name.getStoredValue() + "\" can't be saved: its folder \"" + folder
                          + "\" can't be made.");
        LOG_ERROR("Unable to create the backup of project : \"%s\"", m_name.getStoredValue().c_str());
        return false;
    }
    proto::core::ProjectMetaData message;
    message.set_name(m_name.getStoredValue());
    message.set_area_size(m_areaSize);
    message.set_description(m_description);
    for (const std::string& snapshot : m_snapshots)
        message.add_snapshots(snapshot);
    for (const std::string& tag : m_tags)
        message.add_tags(tag);
    message.set_is_public(m_isPublic);
    message.set_is_on_cloud(m_isOnCloud);
    message.set_gallery_id(m_galleryId);
    // The new uuid stays in the record even if the write below fails, so a later save uses the
    // same one. With the flag false an empty uuid is written as it is; copyDefaultProjects relies
    // on that.
    if (m_uuid.empty() && createUuidIfMissing)
        m_uuid = newUuid();
    message.set_uuid(m_uuid);
    message.set_protoversion(kProtoVersion);

    const std::string path = folder + "/project.meta";
    std::string bytes;
    // Replaced through a temporary file: a failed save keeps the old file, and a link in its
    // place is refused, so another project's file is never written through it.
    platform::FileHelper::WriteFailure failure;
    // An empty text makes reportSaveFailure show the disk space message. It is passed for a full
    // disk and also when no reason was filled in, as when serializing fails before any write is
    // tried.
    if (!utilities::serializeMessage(message, &bytes) || !platform::FileHelper::writePlainFile(path, bytes, &failure)) {
        reportSaveFailure(failure.diskFull || failure.reason.empty()
                              ? std::string()
                              : "Project \"" + m_name.getStoredValue() + "\" can't be saved in \"" + path
                                  + "\": " + failure.reason + ".");
        LOG_ERROR("Can't save project : \"%s\" in file : \"%s\"", m_name.getStoredValue().c_str(), path.c_str());
        return false;
    }
    return true;
}

namespace {

// Parsed partially and checked by hand, so that a damaged file gives our one line and nothing on
// the runtime's own output. Empty when it reads.
std::string readMetaData(const std::string& path, proto::core::ProjectMetaData& message)
{
    std::string bytes;
    std::string reason;
    if (path.empty())
        return "no folder";
    if (!platform::FileHelper::readPlainFile(path, bytes, &reason, Project::kMaxMetaDataBytes))
        return Project::describeUnread("project.meta", path, reason);
    if (bytes.empty())
        return "project.meta is empty";
    // A partial parse accepts a message whose required fields are absent, so completeness has to
    // be tested separately before the message is used.
    if (!message.ParsePartialFromString(bytes) || !utilities::isMessageComplete(message))
        return "project.meta is damaged";
    return std::string();
}

} // namespace

bool Project::isReadableMetaData(const std::string& path, std::string* why)
{
    proto::core::ProjectMetaData message;
    const std::string reason = readMetaData(path, message);
    if (why)
        *why = reason;
    return reason.empty();
}

// On failure the id is already changed while the other fields keep their old values, so the caller
// should drop the record or load it again.
bool Project::load(int id, std::string* why)
{
    m_id = id;
    const std::string path = getMetaDataFilePath();
    proto::core::ProjectMetaData message;
    const std::string reason = readMetaData(path, message);
    if (!reason.empty()) {
        LOG_ERROR("Can't load project from : \"%s\"", path.c_str());
        if (why)
            *why = reason;
        return false;
    }
    setName(message.name());
    m_areaSize = message.area_size();
    m_description = message.description();
    m_snapshots.assign(message.snapshots().begin(), message.snapshots().end());
    m_tags.assign(message.tags().begin(), message.tags().end());
    m_isPublic = message.is_public();
    // The constructor gave this record a random uuid. It is replaced even when the file holds
    // none, so that an invented uuid is not taken for a stored one; saveMetaData(true) makes one
    // when needed.
    m_uuid = message.has_uuid() ? message.uuid() : std::string();
    m_isOnCloud = message.has_is_on_cloud() && message.is_on_cloud();
    m_galleryId = message.has_gallery_id() ? message.gallery_id() : std::string();
    return true;
}

bool Project::rename(const std::string& name)
{
    setName(name);
    // The name is changed in memory before the save, so false means the record has the new name
    // but the file may still have the old one.
    return saveMetaData(true);
}

// An existing folder is refused, so another project's files are not overwritten. The id and the
// defaults are set before that test, since the folder is derived from the id, and they stay set
// after a refusal.
bool Project::create(int id)
{
    m_areaSize = 0.0f;
    m_description.clear();
    m_isPublic = true;
    m_id = id;
    const std::string folder = getBackupLocation();
    if (folder.empty() || platform::FileHelper::exists(folder)) {
        LOG_ERROR("Can't create the project : \"%d\" it seems a project with the same uid already exists.", id);
        return false;
    }
    const std::string key = "PROJECTS_MENU_NEW_PROJECT_DEFAULT_NAME";
    // Without a delegate to translate it, the key itself becomes the name.
    setName(m_library && m_library->getDelegate() ? m_library->getDelegate()->translate(key) : key);
    return saveMetaData(true);
}

} // namespace core
