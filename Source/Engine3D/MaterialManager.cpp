/*
 * Finds materials by file name, first in a cache and then in the resource, project and imported
 * folders, and hands the caller a copy in a material of its own. loadMaterial builds on search,
 * which tries loadCandidate on one path and key after another until one succeeds. Names with an
 * overlay suffix fall back to their base material. Cached materials belong to the manager, while a
 * separate set of live ones, cached or not, lets refreshAll reach them when the engine's flags
 * change.
 */
#include "Engine3D/MaterialManager.h"

#include <QFileInfo>

#include <algorithm>

#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace engine3D {

namespace {

// Borrowed, not owned. While it is null, the folder getters return empty strings and search leaves
// out the project and imported folders.
ProjectFolders* g_folders = nullptr;

void refreshLiveMaterials() { MaterialManager::instance().refreshAll(); }

} // namespace

MaterialManager& MaterialManager::instance()
{
    // Never deleted, so materials destroyed during program exit can still call the manager from
    // their destructors.
    static MaterialManager* manager = new MaterialManager();
    return *manager;
}

MaterialManager::MaterialManager() : m_defaultPass(new PassData())
{
    RenderEngine::setRefreshMaterials(&refreshLiveMaterials);
}

void MaterialManager::setProjectFolders(ProjectFolders* folders) { g_folders = folders; }

std::string MaterialManager::currentProjectFolder() const
{
    return g_folders ? g_folders->currentProjectFolder() : std::string();
}

std::string MaterialManager::importedTexturesPath() const
{
    return g_folders ? g_folders->importedTexturesPath() : std::string();
}

std::string MaterialManager::importedMaterialsPath() const
{
    return g_folders ? g_folders->importedMaterialsPath() : std::string();
}

Material* MaterialManager::findMaterial(const std::string& cacheName) const
{
    auto it = m_cache.find(cacheName);
    return it == m_cache.end() ? nullptr : it->second;
}

// The key is the name at this moment, so the name must be set before the call. Registering the
// same pointer again under its name changes nothing.
void MaterialManager::registerMaterial(Material* material)
{
    if (!material)
        return;
    Material*& slot = m_cache[material->getName()];
    Material* previous = slot;
    slot = material;
    // The old entry's destructor must not forget the new one.
    if (previous && previous != material)
        delete previous;
}

// For (255, 0, 128, 3, 0) the result is "_ovcolff 080colpic03contpic00": the zero becomes a space
// and a 0. loadMaterial cuts off exactly kOverlaySuffixLength characters, so the format and that
// constant must change together.
std::string MaterialManager::overlaySuffix(int red, int green, int blue, int colorPicker, int contentPicker)
{
    auto component = [](int v) { return std::min(255, std::max(0, v)); };
    auto index = [](int v) { return std::min(99, std::max(0, v)); };
    return utilities::format("_ovcol%2x%2x%2xcolpic%02dcontpic%02d", component(red), component(green), component(blue),
                             index(colorPicker), index(contentPicker));
}

void MaterialManager::forgetMaterial(const Material* material)
{
    auto it = m_cache.find(material->getName());
    // Comparing the pointer matters because copies in other hands may carry the same name;
    // destroying one of them must not evict the cached material.
    if (it != m_cache.end() && it->second == material)
        m_cache.erase(it);
}

void MaterialManager::refreshAll()
{
    // No material may be created or destroyed inside this loop, since that would change the set
    // being walked.
    for (Material* material : m_live)
        material->getPass()->reselect();
}

bool MaterialManager::loadCandidate(const std::string& path, const std::string& key, bool cache, Material& output)
{
    output.clear();
    const RenderEngine* engine = RenderEngine::instance();
    const bool normalMaps = engine && (engine->flags() & RenderEngine::FLAG_NORMAL_MAPS);
    // A cached entry wins without a look at the disk, so a file changed since then is not read
    // again.
    if (Material* cached = findMaterial(key)) {
        output.copyFrom(*cached);
        // Slot 1 holds the normal map. It is taken from the caller's copy only, never from the
        // cached material.
        if (!normalMaps)
            output.getPass()->setTexture(1, nullptr);
        return true;
    }
    std::string bytes;
    // A candidate that does not exist is normal during a search; asking first keeps readFileBytes
    // from logging an error for it.
    if (!platform::FileHelper::exists(path) || !Material::readFileBytes(path, bytes))
        return false;
    proto::engine3D::Material message;
    if (!message.ParseFromString(bytes))
        return false;
    output.loadFromProto(message);
    if (cache) {
        // The cache keeps the whole material as read, normal map included, so that a later
        // change of the engine's flags can bring it back.
        Material* kept = new Material(std::string());
        kept->loadFromProto(message);
        // The lookup above found nothing under this key, so no earlier entry is overwritten here.
        m_cache[key] = kept;
    }
    if (!normalMaps)
        output.getPass()->setTexture(1, nullptr);
    return true;
}

bool MaterialManager::search(const std::string& fileName, ESearch order, bool cache, Material& output)
{
    // Resource materials are cached by base name; a project's or the library's own under their
    // folder, so that two projects' materials of one name never meet.
    std::vector<std::pair<std::string, std::string>> candidates;
    const std::string base = utilities::baseName(fileName);
    const std::string resource = resourcePath("/Materials/" + fileName);
    const std::string project = currentProjectFolder();
    // ResourcesFirst tries resource, project, imported; ProjectFirst tries project, imported,
    // resource. The first candidate that loads ends the search.
    if (order == ESearch::ResourcesFirst)
        candidates.emplace_back(resource, base);
    if (!project.empty())
        candidates.emplace_back(project + "/Materials/" + fileName, project + "/Materials/" + base);
    const std::string imported = importedMaterialsPath();
    if (!imported.empty())
        candidates.emplace_back(imported + "/" + fileName, imported + "/" + base);
    if (order == ESearch::ProjectFirst)
        candidates.emplace_back(resource, base);
    for (const auto& candidate : candidates)
        if (loadCandidate(candidate.first, candidate.second, cache, output))
            return true;
    return false;
}

bool MaterialManager::loadMaterial(const std::string& fileName, Material& output)
{
    // The full name is tried first, so a file or cache entry for the overlay variant itself takes
    // precedence over its base.
    if (search(fileName, ESearch::ResourcesFirst, true, output))
        return true;
    const std::size_t at = fileName.find("_ovcol");
    if (at == std::string::npos) {
        LOG_ERROR("Can't load material : \"%s\"", fileName.c_str());
        return false;
    }
    std::string base = fileName;
    // "oak_ovcolff 080colpic03contpic00.mat" becomes "oak.mat": only the 29 characters go and the
    // extension stays. The colours in the suffix are not read here.
    base.erase(at, kOverlaySuffixLength);
    if (!search(base, ESearch::ProjectFirst, false, output)) {
        // Caching whatever the output held would hand every later request an empty material.
        LOG_ERROR("Can't load material : \"%s\" (no base material \"%s\")", fileName.c_str(), base.c_str());
        output.clear();
        return false;
    }
    const std::string name = utilities::baseName(fileName);
    output.setName(name);
    if (findMaterial(name))
        return true;
    // The output belongs to the caller, so the cache gets a copy. Its key is the base name that
    // search uses for the resource candidate, so the next request for this variant ends at the
    // first candidate.
    Material* copy = new Material(std::string());
    copy->copyFrom(output);
    copy->setName(name);
    m_cache[name] = copy;
    return true;
}

void MaterialManager::loadTextureMaterial(const std::string& picturePath, Material& output)
{
    output.clear();
    // QFileInfo's baseName stops at the first dot: "/pics/oak.v2.png" gives "oak".
    output.setName(QFileInfo(QString::fromStdString(picturePath)).baseName().toStdString());
    Pass* pass = output.getPass();
    if (Texture* t = TextureManager::instance().get(picturePath, FILTER_NEAREST_MIPMAP_LINEAR, FILTER_LINEAR,
                                                     WRAP_REPEAT)) {
        t->setImported(1);
        pass->setTexture(0, t);
    } else {
        // A missing picture is only a warning; the output still becomes a usable white material
        // without a texture.
        LOG_WARNING("Can't load texture : \"%s\"", picturePath.c_str());
    }
    pass->setLightColor(0, 0, 0);
    pass->setColor(1, 1, 1, 1);
    pass->setSpecularColor(0, 0, 0);
    pass->setShininess(0);
    // The same mask that Material::setShader sets for "auto 3D".
    pass->setShaderProgramAutoSelectionMask(30);
}

} // namespace engine3D
