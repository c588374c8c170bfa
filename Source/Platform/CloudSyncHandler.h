#pragma once

#include <string>

namespace platform {

// Carries out the platform's project-sync operations; the layer that knows the project library
// registers one with the system bridge. Without one the operations do nothing.
class CloudSyncHandler {
public:
    virtual ~CloudSyncHandler() = default;
    virtual void uploadProject(const std::string& uuid) = 0;
    virtual void deleteProject(const std::string& uuid) = 0;
    virtual void updateProjects() = 0;
    // The thumbnail of the project's last fetched copy; empty when there is none.
    virtual std::string cloudThumbnail(const std::string& uuid) = 0;
    // Replaces the project by its last fetched copy.
    virtual void takeCloudVersion(const std::string& uuid) = 0;
    virtual bool isSaving() const = 0;
};

} // namespace platform
