#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Utilities/Property.h"

namespace core {

class ProjectManager;

// One project of the library: the id that names its folder, its bound display name and the
// metadata stored beside its scene in "project.meta". The library owns the records.
class Project {
public:
    // The library it belongs to gives its folders (not owned; without one it has none).
    explicit Project(ProjectManager* library = nullptr);
    Project(const Project&) = delete;
    // Copies every field, the id included, but stays in its own library; the name's
    // dependents are not told.
    Project& operator=(const Project& other);

    // Folder name of an id: unsigned, at least four digits ("0007", "12345", -1 -> "4294967295").
    static std::string folderNameOfId(int id);
    // A fresh braced UUID, 38 characters.
    static std::string newUuid();

    std::string getBackupLocation() const
    {
        return m_stagingFolder.empty() ? getBackupLocationOfId(m_library, m_id) : m_stagingFolder;
    }
    // The folder of an id in the library; empty without one.
    static std::string getBackupLocationOfId(const ProjectManager* library, int id);
    std::string getMaterialsPath() const
    {
        return m_stagingFolder.empty() ? getMaterialsPathOfId(m_library, m_id)
                                       : m_stagingFolder + "/Materials";
    }
    static std::string getMaterialsPathOfId(const ProjectManager* library, int id);
    ProjectManager* getLibrary() const { return m_library; }
    std::string getProjectFilePath() const;
    std::string getMetaDataFilePath() const;
    std::string getThumbnailPath() const;

    // What stands at `path` instead of the readable file `name`, for the user ("project.meta
    // is a link"); `reason` is what the read gave.
    static std::string describeUnread(const std::string& name, const std::string& path, const std::string& reason);
    // False with `why` (when given) saying what is wrong with the metadata file.
    bool load(int id, std::string* why = nullptr);
    // A name, a description, a few snapshot names and tags: a metadata file beyond this is
    // damage or an attack, refused unread.
    static constexpr std::size_t kMaxMetaDataBytes = 1 << 20;
    // Whether the metadata file at `path` reads as a project's; `why` (when given) says what is
    // wrong with it.
    static bool isReadableMetaData(const std::string& path, std::string* why = nullptr);
    bool saveMetaData(bool createUuidIfMissing);
    bool rename(const std::string& name);
    [[nodiscard]] bool create(int id);
    bool isCurrent() const;

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    // While a project is filled before it joins the library its files live here instead of in
    // its id's folder; empty again once it moves there. Never copied.
    void setStagingFolder(const std::string& folder) { m_stagingFolder = folder; }
    // Tracked read of the bound name.
    const std::string& getName() const { return m_name.get(); }
    void setName(const std::string& name) { m_name.set(name); }
    float getAreaSize() const { return m_areaSize; }
    void setAreaSize(float area) { m_areaSize = area; }
    const std::string& getDescription() const { return m_description; }
    void setDescription(const std::string& text) { m_description = text; }
    const std::vector<std::string>& getSnapshots() const { return m_snapshots; }
    void setSnapshots(const std::vector<std::string>& snapshots) { m_snapshots = snapshots; }
    const std::vector<std::string>& getTags() const { return m_tags; }
    void setTags(const std::vector<std::string>& tags) { m_tags = tags; }
    bool isPublic() const { return m_isPublic; }
    void setPublic(bool value) { m_isPublic = value; }
    bool isOnCloud() const { return m_isOnCloud; }
    void setOnCloud(bool value) { m_isOnCloud = value; }
    const std::string& getUuid() const { return m_uuid; }
    void setUuid(const std::string& uuid) { m_uuid = uuid; }
    const std::string& getGalleryId() const { return m_galleryId; }
    void setGalleryId(const std::string& id) { m_galleryId = id; }

    void onNameChanged() {}

private:
    // The text shown; empty for the full-disk one.
    void reportSaveFailure(const std::string& text);

    ProjectManager* m_library;
    std::int32_t m_id = -1;
    utilities::BasicProperty<std::string, Project, &Project::onNameChanged> m_name{this};
    float m_areaSize = 0.0f;
    std::string m_description;
    std::vector<std::string> m_snapshots;
    std::vector<std::string> m_tags;
    bool m_isPublic = true;
    bool m_isOnCloud = false;
    std::string m_uuid;
    std::string m_galleryId;
    std::string m_stagingFolder;
};

} // namespace core
