#include "Platform/ResourcesManager.h"

#include <QFileInfo>

#include <atomic>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {
std::atomic<ResourcesManager*> g_instance{nullptr};
std::atomic<ResourceLoader*> g_loader{nullptr};
} // namespace

ResourcesManager::ResourcesManager()
{
    g_instance = this;
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    if (platform) {
        m_resourceRoot = platform->getResourcePath();
        m_userRoot = platform->getUserPath();
    } else {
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
    g_instance.compare_exchange_strong(self, nullptr);
}

ResourcesManager* ResourcesManager::instance() { return g_instance; }

std::string ResourcesManager::getResourcePath(const std::string& relativePath) const
{
    return m_resourceRoot + "/" + relativePath;
}

bool ResourcesManager::exists(const std::string& relativePath) const
{
    return QFileInfo::exists(QString::fromStdString(getResourcePath(relativePath)));
}

std::string ResourcesManager::getUserPath() const { return m_userRoot; }

bool ResourcesManager::loadMesh(const std::string& category, const std::string& path,
                                std::vector<engine3D::Mesh*>& meshes)
{
    ResourceLoader* current = g_loader;
    if (!current) {
        LOG_ERROR("Can't load model \"%s\": no mesh loader is registered", path.c_str());
        return false;
    }
    return current->loadModel(category, path, meshes);
}

void ResourcesManager::loadMaterial(const std::string& name, engine3D::Material& material)
{
    ResourceLoader* current = g_loader;
    if (!current) {
        LOG_ERROR("Can't load material \"%s\": no material loader is registered", name.c_str());
        return;
    }
    current->loadMaterial(name + ".mat", material);
}

void ResourcesManager::setLoader(ResourceLoader* loader) { g_loader = loader; }

ResourceLoader* ResourcesManager::loader() { return g_loader; }

} // namespace core
