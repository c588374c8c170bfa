#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Math/AABB3.h"
#include "Math/Vector3.h"

namespace proto {
namespace engine3D {
class SubMesh;
}
} // namespace proto

namespace engine3D {

class GeometryBuffer;
class Material;
class MaterialsLibrary;
class Mesh;

// One piece of a mesh: its geometry (owned) and its material (the manager's, shared by every
// entity drawn from it).
class SubMesh {
public:
    explicit SubMesh(Mesh* mesh);
    ~SubMesh();
    SubMesh(const SubMesh&) = delete;
    SubMesh& operator=(const SubMesh&) = delete;

    // False when the geometry was refused (the sub-mesh then has none).
    bool loadFromProto(const proto::engine3D::SubMesh& entry, const std::string& modelBaseName,
                       const MaterialsLibrary& library);

    const std::string& getName() const { return m_name; }
    Mesh* getMesh() const { return m_mesh; }
    Material* getMaterial() const { return m_material; }
    void setMaterial(Material* material) { m_material = material; }
    GeometryBuffer* getGeometry() const { return m_geometry.get(); }
    // The geometry's box; empty without geometry.
    math::AABB3<float> aabb() const;
    void trianglePositions(std::vector<math::Vector3<float>>& out) const;

private:
    std::string m_name;
    Mesh* m_mesh;
    Material* m_material = nullptr;
    std::unique_ptr<GeometryBuffer> m_geometry;
};

} // namespace engine3D
