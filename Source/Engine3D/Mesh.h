#pragma once

#include <map>
#include <string>
#include <vector>

#include "Math/AABB3.h"

namespace proto {
namespace engine3D {
class Mesh;
}
} // namespace proto

namespace engine3D {

class MaterialsLibrary;
class MeshEntity;
class SubMesh;
class SubMeshEntity;

// A named group of sub-meshes from a model file, with its key/value properties and the
// entities drawn from it; released from the mesh manager with its last entity or part.
class Mesh {
public:
    explicit Mesh(const std::string& name = std::string());
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void loadFromProto(const proto::engine3D::Mesh& message, const std::string& modelBaseName,
                       const MaterialsLibrary& library);

    MeshEntity* createEntity();
    // Deletes the entity; the last one releases this mesh from the manager (deleting it).
    void destroyEntity(MeshEntity* entity);
    // One drawable part per sub-mesh for one instance, without an entity around them (an
    // instance of a catalogue model needs only its parts); each holds this mesh until deleted.
    std::vector<SubMeshEntity*> createPartEntities();
    std::size_t partCount() const { return m_parts; }
    math::AABB3<float> computeAABB() const;

    const std::string& getName() const { return m_name; }
    const std::vector<SubMesh*>& getSubMeshes() const { return m_subMeshes; }
    const std::map<std::string, std::string>& getProperties() const { return m_properties; }
    const std::vector<MeshEntity*>& getEntities() const { return m_entities; }

private:
    friend class SubMeshEntity;
    void releasePart();
    void releaseIfUnused();

    std::vector<SubMesh*> m_subMeshes;
    std::string m_name;
    std::map<std::string, std::string> m_properties;
    std::vector<MeshEntity*> m_entities;
    std::size_t m_parts = 0;
};

} // namespace engine3D
