#pragma once

#include <map>
#include <string>
#include <vector>

#include "Engine3D/MeshManager.h"
#include "Math/Transform3.h"
#include "Math/Vector3.h"

namespace core {

// Data a mesh can carry besides what is drawn.
class MeshMetaData {
public:
    virtual ~MeshMetaData() = default;
};

// The space one sub-mesh of a catalogue object cuts out of the house: its triangles as a flat
// list (three points a triangle) in model coordinates, and what it cuts.
class Boolean3D : public MeshMetaData {
public:
    enum EKind { KindWalls = 0, KindCeilings = 1, KindFloors = 2 };

    Boolean3D(int kind, const std::vector<math::Vector3<float>>& points) : m_points(points), m_kind(kind) {}

    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    const std::vector<math::Vector3<float>>& getPoints() const { return m_points; }
    void setPoints(const std::vector<math::Vector3<float>>& points);
    // Appends the placed points; what `out` held stays in front.
    void transformPoints(const math::Transform3<float>& transform, std::vector<math::Vector3<float>>& out) const;

private:
    std::vector<math::Vector3<float>> m_points;
    int m_kind;
};

// Reads the cut volumes of every model once, when the model file is first read, and keeps them
// by model path for every later object of that model. One instance, made by the application
// before any model is read.
class ObjectBooleanManager : public engine3D::MeshManagerListener {
public:
    // Cut classes of a mesh name.
    enum EClass { ClassNone = 0, ClassOuter = 1, ClassInner = 2, ClassCeiling = 3, ClassOther = 4, ClassFloor = 5 };
    using VolumeList = std::vector<Boolean3D*>;

    ObjectBooleanManager();
    ~ObjectBooleanManager() override;
    ObjectBooleanManager(const ObjectBooleanManager&) = delete;
    ObjectBooleanManager& operator=(const ObjectBooleanManager&) = delete;

    static ObjectBooleanManager* instance();

    // The volumes read from the model; a path never seen gets an empty entry.
    const VolumeList& getVolumes(const std::string& modelPath);
    static int classifyMesh(const std::string& meshName);
    // What a volume of a mesh of that class cuts; -1 for a mesh that cuts nothing.
    static int volumeKind(int meshClass);

    // engine3D::MeshManagerListener: one mesh of a model just read from its file.
    void onModelLoaded(engine3D::MeshManager* manager, const std::string& modelPath, engine3D::Mesh* mesh) override;

    // One mesh of a model: each of its sub-meshes (their triangles as flat point lists)
    // becomes a volume when the mesh's name makes it a cut mesh.
    void addMeshVolumes(const std::string& modelPath, const std::string& meshName,
                        const std::vector<std::vector<math::Vector3<float>>>& subMeshTriangles);

private:
    std::map<std::string, VolumeList> m_volumes;
};

} // namespace core
