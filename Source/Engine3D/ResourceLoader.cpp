/*
 * Holds one process-wide loader pointer and forwards the static load calls to it; the pointer is
 * only stored, so a registered loader must be replaced or cleared before it is destroyed.
 */
#include "Engine3D/ResourceLoader.h"

#include <atomic>

#include "Platform/Logger.h"

namespace engine3D {

namespace {
std::atomic<ResourceLoader*> g_loader{nullptr};
} // namespace

void ResourceLoader::setCurrent(ResourceLoader* loader) { g_loader = loader; }

ResourceLoader* ResourceLoader::current() { return g_loader; }

bool ResourceLoader::loadMesh(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes)
{
    // Read once, so the check and the call use the same pointer even if setCurrent runs on another
    // thread in between.
    ResourceLoader* loader = g_loader;
    DMV_CHECK(loader, false, "Can't load model \"%s\": no mesh loader is registered", path.c_str());
    return loader->loadModel(category, path, meshes);
}

bool ResourceLoader::loadNamedMaterial(const std::string& name, Material& material)
{
    ResourceLoader* loader = g_loader;
    DMV_CHECK(loader, false, "Can't load material \"%s\": no material loader is registered", name.c_str());
    return loader->loadMaterial(name + ".mat", material);
}

} // namespace engine3D
