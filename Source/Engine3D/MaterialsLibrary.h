#pragma once

#include <map>
#include <string>

namespace proto {
namespace engine3D {
class MaterialsLibrary;
}
} // namespace proto

namespace engine3D {

class Material;

// The materials of one model file (".matl" beside the ".mod"). The materials live in the
// material manager's cache under "<lower-case library name> - <material name>"; the library
// only points at them.
class MaterialsLibrary {
public:
    static std::string keyFor(const std::string& libraryName, const std::string& materialName);

    bool loadFromFile(const std::string& path);
    void loadFromProto(const proto::engine3D::MaterialsLibrary& message);
    Material* findMaterial(const std::string& key) const;

    const std::string& getName() const { return m_name; }
    const std::map<std::string, Material*>& materials() const { return m_materials; }

private:
    std::string m_name;
    std::map<std::string, Material*> m_materials;
};

} // namespace engine3D
