#include "Engine3D/MaterialManager.h"

#include <QFileInfo>

#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace engine3D {

namespace {

ProjectFolders* g_folders = nullptr;

constexpr std::size_t kOverlaySuffixLength = 29;

void refreshCachedMaterials() { MaterialManager::instance().refreshAll(); }

} // namespace

MaterialManager& MaterialManager::instance()
{
    static MaterialManager* manager = new MaterialManager();
    return *manager;
}

MaterialManager::MaterialManager() : m_defaultPass(new PassData())
{
    RenderEngine::setRefreshMaterials(&refreshCachedMaterials);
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

void MaterialManager::registerMaterial(Material* material)
{
    if (material)
        m_cache[material->getName()] = material;
}

void MaterialManager::forgetMaterial(const Material* material)
{
    auto it = m_cache.find(material->getName());
    if (it != m_cache.end() && it->second == material)
        m_cache.erase(it);
}

void MaterialManager::refreshAll()
{
    for (auto& entry : m_cache)
        entry.second->getPass()->reselect();
}

bool MaterialManager::loadCandidate(const std::string& path, bool cache, Material& output)
{
    output.clear();
    const std::string key = utilities::baseName(path);
    if (Material* cached = findMaterial(key)) {
        output.copyFrom(*cached);
        return true;
    }
    if (!output.loadFromFile(path))
        return false;
    const RenderEngine* engine = RenderEngine::instance();
    if (!engine || !(engine->flags() & RenderEngine::FLAG_NORMAL_MAPS))
        output.getPass()->setTexture(1, nullptr);
    if (cache) {
        Material* copy = new Material(std::string());
        copy->copyFrom(output);
        m_cache[key] = copy;
    }
    return true;
}

bool MaterialManager::search(const std::string& fileName, ESearch order, bool cache, Material& output)
{
    std::vector<std::string> candidates;
    const std::string resource = resourcePath("/Materials/" + fileName);
    const std::string project = currentProjectFolder();
    if (order == ESearch::ResourcesFirst)
        candidates.push_back(resource);
    if (!project.empty())
        candidates.push_back(project + "/Materials/" + fileName);
    const std::string imported = importedMaterialsPath();
    if (!imported.empty())
        candidates.push_back(imported + "/" + fileName);
    if (order == ESearch::ProjectFirst)
        candidates.push_back(resource);
    for (const std::string& path : candidates)
        if (loadCandidate(path, cache, output))
            return true;
    return false;
}

bool MaterialManager::loadMaterial(const std::string& fileName, Material& output)
{
    if (search(fileName, ESearch::ResourcesFirst, true, output))
        return true;
    const std::size_t at = fileName.find("_ovcol");
    if (at == std::string::npos) {
        LOG_ERROR("Can't load material : \"%s\"", fileName.c_str());
        return false;
    }
    std::string base = fileName;
    base.erase(at, kOverlaySuffixLength);
    search(base, ESearch::ProjectFirst, false, output);
    const std::string name = utilities::baseName(fileName);
    output.setName(name);
    if (findMaterial(name))
        return true;
    Material* copy = new Material(std::string());
    copy->copyFrom(output);
    copy->setName(name);
    m_cache[name] = copy;
    return true;
}

void MaterialManager::loadTextureMaterial(const std::string& picturePath, Material& output)
{
    output.clear();
    output.setName(QFileInfo(QString::fromStdString(picturePath)).baseName().toStdString());
    Pass* pass = output.getPass();
    if (Texture* t = TextureManager::instance().get(picturePath, FILTER_NEAREST_MIPMAP_LINEAR, FILTER_LINEAR,
                                                     WRAP_REPEAT)) {
        t->setImported(1);
        pass->setTexture(0, t);
    } else {
        LOG_WARNING("Can't load texture : \"%s\"", picturePath.c_str());
    }
    pass->setLightColor(0, 0, 0);
    pass->setColor(1, 1, 1, 1);
    pass->setSpecularColor(0, 0, 0);
    pass->setShininess(0);
    pass->setShaderProgramAutoSelectionMask(30);
}

} // namespace engine3D
