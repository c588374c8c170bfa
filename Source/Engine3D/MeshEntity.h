#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/Scene/MovableObject.h"
#include "Engine3D/Scene/RenderableEntity.h"

namespace engine3D {

class Light;
class Mesh;
class SubMesh;
class SubMeshEntity;

// One placed instance of a mesh: a movable object with one renderable entity per sub-mesh.
// Made and destroyed only through its mesh.
class MeshEntity : public MovableObject {
public:
    explicit MeshEntity(Mesh* mesh);
    ~MeshEntity() override;

    void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask) override;

    void addPointLight(Light* light);
    void removeSubMeshEntity(SubMeshEntity* entity);

    Mesh* getMesh() const { return m_mesh; }
    const std::vector<SubMeshEntity*>& getSubMeshEntities() const { return m_subMeshEntities; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    std::vector<SubMeshEntity*> m_subMeshEntities;
    Mesh* m_mesh;
    bool m_visible = true;
    bool m_destroying = false;
};

// Draws one sub-mesh's geometry (not owned) with its material (shared).
class SubMeshEntity : public RenderableEntity {
public:
    SubMeshEntity(MeshEntity* meshEntity, SubMesh* subMesh);
    // A part of no mesh entity, holding `mesh` (see Mesh::createPartEntities).
    SubMeshEntity(Mesh* mesh, SubMesh* subMesh);
    ~SubMeshEntity() override;

    MeshEntity* getMeshEntity() const { return m_meshEntity; }
    SubMesh* getSubMesh() const { return m_subMesh; }

private:
    MeshEntity* m_meshEntity = nullptr;
    Mesh* m_heldMesh = nullptr;
    SubMesh* m_subMesh;
};

} // namespace engine3D
