/*
 * Builds the drawable parts of a placed mesh and takes them down again. A MeshEntity makes one
 * SubMeshEntity per sub-mesh, passes queue updates and lights on to them, and grows its bounds
 * from their geometry. Removal runs the other way: a part's destructor unregisters itself with its
 * owner, and losing the last part makes the owner ask its mesh to destroy it.
 */
#include "Engine3D/MeshEntity.h"

#include <algorithm>
#include <memory>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/SubMesh.h"

namespace engine3D {

MeshEntity::MeshEntity(Mesh* mesh) : m_mesh(mesh)
{
    for (SubMesh* subMesh : mesh->getSubMeshes()) {
        auto* entity = new SubMeshEntity(this, subMesh);
        entity->setParent(this);
        m_subMeshEntities.push_back(entity);
        if (GeometryBuffer* g = subMesh->getGeometry())
            mergeLocalAABB(g->getBounds());
    }
}

MeshEntity::~MeshEntity()
{
    // Set before the parts go, otherwise removing the last one would ask the mesh to destroy this
    // entity a second time.
    m_destroying = true;
    // Each delete shortens the list, because the part's destructor calls removeSubMeshEntity; that
    // is what ends the loop.
    while (!m_subMeshEntities.empty())
        delete m_subMeshEntities.back();
}

void MeshEntity::updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask)
{
    if (!m_visible)
        return;
    for (SubMeshEntity* entity : m_subMeshEntities)
        entity->updateRenderQueue(queue, pass, mask);
}

void MeshEntity::addPointLight(Light* light)
{
    for (SubMeshEntity* entity : m_subMeshEntities)
        entity->addPointLight(light);
}

// Detaches the part without deleting it. Nothing may touch this object after the destroyEntity
// call, which can end its life.
void MeshEntity::removeSubMeshEntity(SubMeshEntity* entity)
{
    auto it = std::find(m_subMeshEntities.begin(), m_subMeshEntities.end(), entity);
    if (it == m_subMeshEntities.end())
        return;
    entity->setParent(nullptr);
    m_subMeshEntities.erase(it);
    // The last part taken away from outside takes the entity (and perhaps the mesh) with it.
    if (m_subMeshEntities.empty() && !m_destroying)
        m_mesh->destroyEntity(this);
}

SubMeshEntity::SubMeshEntity(MeshEntity* meshEntity, SubMesh* subMesh)
    : RenderableEntity(std::make_unique<Renderable>(subMesh->getName())), m_meshEntity(meshEntity), m_subMesh(subMesh)
{
    Renderable* r = getRenderable();
    r->setGeometry(subMesh->getGeometry());
    if (GeometryBuffer* g = subMesh->getGeometry())
        setLocalAABB(g->getBounds());
    r->setMaterial(subMesh->getMaterial());
}

// The cast selects the other constructor, since a bare nullptr would fit both pointer types.
SubMeshEntity::SubMeshEntity(Mesh* mesh, SubMesh* subMesh) : SubMeshEntity(static_cast<MeshEntity*>(nullptr), subMesh)
{
    m_heldMesh = mesh;
}

SubMeshEntity::~SubMeshEntity()
{
    // The geometry is not owned by the part, so the renderable lets go of it first.
    getRenderable()->setGeometry(nullptr);
    if (m_meshEntity)
        m_meshEntity->removeSubMeshEntity(this);
    // Last: the mesh may go with its last part.
    if (m_heldMesh)
        m_heldMesh->releasePart();
}

} // namespace engine3D
