#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Engine3D/PassData.h"

namespace engine3D {

class Material;

// Where the project library keeps a project's files; the editor core registers one, so that
// this layer never calls upward. Empty strings mean "none".
class ProjectFolders {
public:
    virtual ~ProjectFolders() = default;
    // The open project's folder, or empty when no project is open.
    virtual std::string currentProjectFolder() const = 0;
    virtual std::string importedTexturesPath() const = 0;
    virtual std::string importedMaterialsPath() const = 0;
};

// The process-wide place where materials are found by file name and cached, and the holder of
// the default pass every new material starts from.
class MaterialManager {
public:
    static MaterialManager& instance();

    const PassData& defaultPass() const { return *m_defaultPass; }

    bool loadMaterial(const std::string& fileName, Material& output);
    void loadTextureMaterial(const std::string& picturePath, Material& output);
    Material* findMaterial(const std::string& cacheName) const;
    // Takes ownership; an entry of the same name is replaced and deleted.
    void registerMaterial(Material* material);
    void forgetMaterial(const Material* material);
    // Every material alive, cached or owned elsewhere (the entities' copies), chooses its
    // program again: the engine's flags changed.
    void refreshAll();
    // Called by every material's constructor and destructor, so that refreshAll reaches it.
    void addLiveMaterial(Material* material) { m_live.insert(material); }
    void removeLiveMaterial(Material* material) { m_live.erase(material); }

    static void setProjectFolders(ProjectFolders* folders);
    std::string currentProjectFolder() const;
    std::string importedTexturesPath() const;
    std::string importedMaterialsPath() const;

    std::size_t cacheSize() const { return m_cache.size(); }

    // The 29-character overlay suffix "_ovcol" + r g b as space-padded hexadecimal + "colpic" NN
    // + "contpic" NN; components are clamped to 0-255 and indexes to 0-99 so the length holds.
    static std::string overlaySuffix(int red, int green, int blue, int colorPicker, int contentPicker);
    static constexpr std::size_t kOverlaySuffixLength = 29;

private:
    MaterialManager();
    enum class ESearch { ResourcesFirst, ProjectFirst };
    bool search(const std::string& fileName, ESearch order, bool cache, Material& output);
    bool loadCandidate(const std::string& path, const std::string& key, bool cache, Material& output);

    std::unordered_map<std::string, Material*> m_cache;
    std::unordered_set<Material*> m_live;
    PassData* m_defaultPass;
};

} // namespace engine3D
