/*
 * Reads a model's materials and enters them in the material manager's cache, keeping its own map
 * from key to borrowed pointer. Sub-meshes later look their default material up here with a key
 * built by the same keyFor.
 */
#include "Engine3D/MaterialsLibrary.h"

#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/BinaryFile.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace engine3D {

// Only the library name is lowered: "Chairs" and "Oak" give "chairs - Oak", so material names stay
// case-sensitive.
std::string MaterialsLibrary::keyFor(const std::string& libraryName, const std::string& materialName)
{
    return utilities::toLower(libraryName) + " - " + materialName;
}

bool MaterialsLibrary::loadFromFile(const std::string& path)
{
    utilities::BinaryFile file;
    DMV_CHECK(file.open(path, true), false, "Can't open materials library : \"%s\"", path.c_str());
    std::string bytes;
    DMV_CHECK(file.readAll(bytes), false, "Can't read materials library : \"%s\"", path.c_str());
    proto::engine3D::MaterialsLibrary message;
    DMV_CHECK(message.ParseFromString(bytes), false, "Can't parse materials library : \"%s\"", path.c_str());
    loadFromProto(message);
    return true;
}

void MaterialsLibrary::loadFromProto(const proto::engine3D::MaterialsLibrary& message)
{
    m_name = message.name();
    MaterialManager& manager = MaterialManager::instance();
    for (const proto::engine3D::Material& entry : message.materials()) {
        const std::string key = keyFor(m_name, entry.name());
        // A material already cached under the key is reused and the file's entry ignored, so
        // models loaded earlier keep their pointers.
        Material* material = manager.findMaterial(key);
        if (!material) {
            material = new Material(std::string());
            material->loadFromProto(entry);
            // Must come after loadFromProto, which sets the bare name, and before
            // registerMaterial, which takes the name as its key.
            material->setName(key);
            manager.registerMaterial(material);
        }
        m_materials.emplace(key, material);
    }
    if (message.materials_size() == 0)
        LOG_ERROR("Materials library appear to be emty");
}

Material* MaterialsLibrary::findMaterial(const std::string& key) const
{
    auto it = m_materials.find(key);
    return it == m_materials.end() ? nullptr : it->second;
}

} // namespace engine3D
