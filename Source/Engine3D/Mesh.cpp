/*
 * Builds sub-meshes from a model's message and counts who still draws from them. Users come in two
 * kinds, entities listed in the mesh and loose parts that are only counted; when both are gone,
 * the mesh asks the manager to release it. That may delete the mesh, so the release is the last
 * step of each path leading to it.
 */
#include "Engine3D/Mesh.h"

#include <algorithm>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/MaterialsLibrary.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/SubMesh.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace engine3D {

SubMesh::SubMesh(Mesh* mesh) : m_mesh(mesh) {}

SubMesh::~SubMesh() = default;

bool SubMesh::loadFromProto(const proto::engine3D::SubMesh& entry, const std::string& modelBaseName,
                            const MaterialsLibrary& library)
{
    m_name = entry.name();
    m_material = library.findMaterial(MaterialsLibrary::keyFor(modelBaseName, entry.default_material()));
    // The material is the manager's cached one, shared by every model of the library: its normal
    // map stays, and the lighting programs leave it unused while normal maps are off.
    if (!m_material)
        LOG_INFO("Can't load material \"%s\" of mesh \"%s\"", entry.default_material().c_str(),
                 m_mesh ? m_mesh->getName().c_str() : "");
    m_geometry = std::make_unique<GeometryBuffer>();
    if (!m_geometry->load(entry.vertexdata())) {
        // Null geometry marks the sub-mesh as empty, which aabb and trianglePositions check for.
        m_geometry.reset();
        return false;
    }
    return true;
}

math::AABB3<float> SubMesh::aabb() const { return m_geometry ? m_geometry->getBounds() : math::AABB3<float>(); }

void SubMesh::trianglePositions(std::vector<math::Vector3<float>>& out) const
{
    if (m_geometry)
        m_geometry->trianglePositions(out);
}

Mesh::Mesh(const std::string& name) : m_name(name) {}

Mesh::~Mesh()
{
    // Each entity's sub-entities go first; the entity does not call back into this mesh.
    std::vector<MeshEntity*> entities;
    entities.swap(m_entities);
    for (MeshEntity* entity : entities)
        delete entity;
    for (SubMesh* subMesh : m_subMeshes)
        delete subMesh;
}

void Mesh::loadFromProto(const proto::engine3D::Mesh& message, const std::string& modelBaseName,
                         const MaterialsLibrary& library)
{
    m_name = message.name();
    for (const proto::engine3D::SubMesh& entry : message.sub_meshes()) {
        auto* subMesh = new SubMesh(this);
        // The result is not used: a sub-mesh whose geometry failed stays in the list, and
        // createPartEntities makes a part for it too.
        subMesh->loadFromProto(entry, modelBaseName, library);
        m_subMeshes.push_back(subMesh);
    }
    for (const proto::engine3D::Property& property : message.properties())
        m_properties[property.key()] = property.value();
}

MeshEntity* Mesh::createEntity()
{
    auto* entity = new MeshEntity(this);
    m_entities.push_back(entity);
    return entity;
}

void Mesh::destroyEntity(MeshEntity* entity)
{
    // An entity that is not in this mesh's list, null included, is neither deleted nor counted as
    // a release.
    auto it = std::find(m_entities.begin(), m_entities.end(), entity);
    if (it == m_entities.end())
        return;
    m_entities.erase(it);
    delete entity;
    releaseIfUnused();
}

std::vector<SubMeshEntity*> Mesh::createPartEntities()
{
    std::vector<SubMeshEntity*> parts;
    parts.reserve(m_subMeshes.size());
    for (SubMesh* subMesh : m_subMeshes) {
        parts.push_back(new SubMeshEntity(this, subMesh));
        // Two calls on a mesh of three sub-meshes bring the count to six, and each releasePart
        // takes one off. The caller owns the returned parts.
        ++m_parts;
    }
    return parts;
}

void Mesh::releasePart()
{
    // The count is unsigned, so going below zero would wrap to a huge value and the mesh would
    // never be released.
    if (m_parts > 0)
        --m_parts;
    releaseIfUnused();
}

void Mesh::releaseIfUnused()
{
    // Without a manager the mesh simply stays alive.
    if (m_entities.empty() && m_parts == 0)
        if (MeshManager* manager = MeshManager::instance())
            manager->releaseMesh(this);
}

math::AABB3<float> Mesh::computeAABB() const
{
    math::AABB3<float> box;
    for (const SubMesh* subMesh : m_subMeshes) {
        const math::AABB3<float> b = subMesh->aabb();
        // Invalid boxes are left out so that they cannot distort the union; if none is valid, the
        // result is a default box.
        if (b.isValid())
            box.include(b);
    }
    return box;
}

} // namespace engine3D
