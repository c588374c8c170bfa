/*
 * Collects the shapes that catalogue models cut out of a house, keyed by model path. The
 * constructor registers the manager as a listener of the mesh manager, so a mesh that was read
 * arrives in onModelLoaded(), is classed by its name and, if it cuts anything, has its triangles
 * stored by addMeshVolumes(). getVolumes() then hands out the stored list. The manager owns the
 * volumes and deletes them in its destructor.
 */
#include "Core/Entities/ObjectBooleanManager.h"

#include "Engine3D/Mesh.h"
#include "Engine3D/SubMesh.h"

namespace core {

namespace {

ObjectBooleanManager* g_instance = nullptr;

bool contains(const std::string& name, const char* text) { return name.find(text) != std::string::npos; }

} // namespace

void Boolean3D::setPoints(const std::vector<math::Vector3<float>>& points)
{
    // Passing back the list that getPoints() returned changes nothing.
    if (&points != &m_points)
        m_points = points;
}

void Boolean3D::transformPoints(const math::Transform3<float>& transform,
                                std::vector<math::Vector3<float>>& out) const
{
    out.reserve(out.size() + m_points.size());
    for (const math::Vector3<float>& point : m_points)
        out.push_back(transform.transformPoint(point));
}

ObjectBooleanManager::ObjectBooleanManager()
{
    g_instance = this;
    if (engine3D::MeshManager* models = engine3D::MeshManager::instance())
        models->addListener(this);
}

ObjectBooleanManager::~ObjectBooleanManager()
{
    if (engine3D::MeshManager* models = engine3D::MeshManager::instance())
        models->removeListener(this);
    if (g_instance == this)
        g_instance = nullptr;
    for (auto& entry : m_volumes)
        for (Boolean3D* volume : entry.second)
            delete volume;
    m_volumes.clear();
}

ObjectBooleanManager* ObjectBooleanManager::instance() { return g_instance; }

const ObjectBooleanManager::VolumeList& ObjectBooleanManager::getVolumes(const std::string& modelPath)
{
    // The reference stays valid while other models are added, since a std::map does not move its
    // values.
    return m_volumes[modelPath];
}

int ObjectBooleanManager::classifyMesh(const std::string& name)
{
    if (name == "b_o")
        return ClassOuter;
    if (name == "b_i")
        return ClassInner;
    // The specific names come before the general "b_" test: "b_floor" also starts with "b_" and
    // would otherwise become ClassOther, which cuts walls.
    if (contains(name, "b_ceiling"))
        return ClassCeiling;
    if (contains(name, "b_piscine") || contains(name, "b_floor"))
        return ClassFloor;
    if (name.find("b_") == 0 || contains(name, ":b_") || name == "b" || contains(name, ":b"))
        return ClassOther;
    return ClassNone;
}

int ObjectBooleanManager::volumeKind(int meshClass)
{
    switch (meshClass) {
    case ClassOuter:
    case ClassInner:
    case ClassOther:
        return Boolean3D::KindWalls;
    case ClassCeiling:
        return Boolean3D::KindCeilings;
    case ClassFloor:
        return Boolean3D::KindFloors;
    default:
        return -1;
    }
}

void ObjectBooleanManager::onModelLoaded(engine3D::MeshManager*, const std::string& modelPath, engine3D::Mesh* mesh)
{
    if (!mesh) {
        m_volumes[modelPath];
        return;
    }
    std::vector<std::vector<math::Vector3<float>>> triangles;
    // Only a cut mesh's geometry is read.
    if (volumeKind(classifyMesh(mesh->getName())) >= 0) {
        // A null sub-mesh leaves its triangle list empty and still yields a volume without points,
        // so a cut mesh adds as many volumes as it has sub-meshes.
        triangles.resize(mesh->getSubMeshes().size());
        for (std::size_t i = 0; i < triangles.size(); ++i)
            if (const engine3D::SubMesh* subMesh = mesh->getSubMeshes()[i])
                subMesh->trianglePositions(triangles[i]);
    }
    addMeshVolumes(modelPath, mesh->getName(), triangles);
}

void ObjectBooleanManager::addMeshVolumes(const std::string& modelPath, const std::string& meshName,
                                          const std::vector<std::vector<math::Vector3<float>>>& subMeshTriangles)
{
    // Looked up before the class test, so that a model with no cut mesh has an entry too.
    VolumeList& volumes = m_volumes[modelPath];
    const int kind = volumeKind(classifyMesh(meshName));
    if (kind < 0)
        return;
    for (const std::vector<math::Vector3<float>>& triangles : subMeshTriangles)
        volumes.push_back(new Boolean3D(kind, triangles));
}

} // namespace core
