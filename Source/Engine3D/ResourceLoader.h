#pragma once

#include <string>
#include <vector>

namespace engine3D {

class Material;
class Mesh;

// Reads models and materials through the engine's managers for whoever only knows resource
// paths; the render engine registers its own while it runs.
class ResourceLoader {
public:
    virtual ~ResourceLoader() = default;
    virtual bool loadModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes) = 0;
    virtual bool loadMaterial(const std::string& fileName, Material& material) = 0;

    static void setCurrent(ResourceLoader* loader);
    // Null while no engine runs.
    static ResourceLoader* current();
    // Through the current loader; false, and logged, without one.
    static bool loadMesh(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes);
    // The material file of that name (without its ".mat").
    static bool loadNamedMaterial(const std::string& name, Material& material);
};

} // namespace engine3D
