#pragma once

#include <string>
#include <vector>

namespace engine3D {
class Mesh;
class Material;
} // namespace engine3D

namespace core {

// Reaches the mesh and material managers, which live above this layer; the engine registers
// one when it starts.
class ResourceLoader {
public:
    virtual ~ResourceLoader() = default;
    virtual bool loadModel(const std::string& category, const std::string& path,
                           std::vector<engine3D::Mesh*>& meshes) = 0;
    virtual bool loadMaterial(const std::string& fileName, engine3D::Material& material) = 0;
};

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

    bool loadMesh(const std::string& category, const std::string& path, std::vector<engine3D::Mesh*>& meshes);
    void loadMaterial(const std::string& name, engine3D::Material& material);

    static void setLoader(ResourceLoader* loader);
    static ResourceLoader* loader();

private:
    std::string m_resourceRoot = ".";
    std::string m_userRoot;
};

} // namespace core
