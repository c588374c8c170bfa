#pragma once

#include <string>

namespace platform {

// Turns resource names into paths under the resources folder.
class ResourcesManager {
public:
    ResourcesManager();
    // Over given roots, without the platform object (tests and tools).
    ResourcesManager(const std::string& resourceRoot, const std::string& userRoot);
    ~ResourcesManager();
    ResourcesManager(const ResourcesManager&) = delete;
    ResourcesManager& operator=(const ResourcesManager&) = delete;

    static ResourcesManager* instance();

    std::string getResourcePath(const std::string& relativePath) const;
    bool exists(const std::string& relativePath) const;
    std::string getUserPath() const;

private:
    std::string m_resourceRoot = ".";
    std::string m_userRoot;
};

} // namespace platform
