/*
 * Joins relative names to a resource root and hands out the user root, both fixed at construction.
 * The newest object registers itself in an atomic pointer that instance() reads, which gives null
 * when none is registered.
 */
#include "Platform/ResourcesManager.h"

#include <QFileInfo>

#include <atomic>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace platform {

namespace {
std::atomic<ResourcesManager*> g_instance{nullptr};
} // namespace

ResourcesManager::ResourcesManager()
{
    // A later object takes over the registration from an earlier one.
    g_instance = this;
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    if (platform) {
        m_resourceRoot = platform->getResourcePath();
        m_userRoot = platform->getUserPath();
    } else {
        // The resource root then keeps its default ".", and the user root stays empty.
        LOG_WARNING("ResourcesManager created without a platform object");
    }
}

ResourcesManager::ResourcesManager(const std::string& resourceRoot, const std::string& userRoot)
    : m_resourceRoot(resourceRoot), m_userRoot(userRoot)
{
    g_instance = this;
}

ResourcesManager::~ResourcesManager()
{
    ResourcesManager* self = this;
    // Clears the pointer only if it still names this object, so destroying an older one leaves a
    // newer one registered.
    g_instance.compare_exchange_strong(self, nullptr);
}

ResourcesManager* ResourcesManager::instance() { return g_instance; }

std::string ResourcesManager::getResourcePath(const std::string& relativePath) const
{
    return m_resourceRoot + "/" + relativePath;
}

bool ResourcesManager::exists(const std::string& relativePath) const
{
    return QFileInfo::exists(FileHelper::toQtPath(getResourcePath(relativePath)));
}

std::string ResourcesManager::getUserPath() const { return m_userRoot; }

} // namespace platform
