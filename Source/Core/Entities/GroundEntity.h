#pragma once

#include <string>
#include <vector>

#include "Architecture/Environment.h"
#include "Architecture/Storey.h"
#include "Architecture/Structure.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/Entity.h"
#include "Core/Session/EditSession.h"
#include "Math/MultiPolygon.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;

// The ground of one site: a 1000 m square at height 0 with holes under the ground-level
// storey (whichever storey is edited) and under what its objects cut out of the floor, and a
// red frame around the central 100 m square.
class GroundEntity : public Entity,
                     public arch::StructureListener,
                     public arch::StoreyListener,
                     public ArchitectureSiteListener,
                     public arch::EnvironmentListener {
public:
    static constexpr float kHalfSide = 500.0f;
    // Vertices of one ground buffer: a multiple of three below the 16-bit index limit.
    static constexpr std::size_t kVerticesPerBuffer = 65535;

    explicit GroundEntity(ArchitectureSite& site);
    ~GroundEntity() override;
    GroundEntity(const GroundEntity&) = delete;
    GroundEntity& operator=(const GroundEntity&) = delete;

    void update() override;

    // The ground square minus the cuts, as flat plan triangles (three points each); false
    // when the polygon operations failed (the plain square is then given).
    static bool groundTriangles(const std::vector<math::MultiPolygonf>& cuts, std::vector<math::Vector2f>& out);
    // The plan footprint triangles of an object's floor-cutting volumes.
    void objectCuts(const arch::Object* object, std::vector<math::MultiPolygonf>& out) const;

    StoreyNode* getFollowedStoreyNode() const { return m_followed; }
    SubEntity* getMeshSubEntity() const { return m_mesh; }
    SubEntity* getLimitSubEntity() const { return m_limit; }
    std::size_t getTriangleCount() const { return m_triangleCount; }

    // ArchitectureSiteListener
    void onActiveStoreyNodeChanged(StoreyNode* node) override;
    void onStoreyNodeRemoved(StoreyNode* node) override;
    // arch::StoreyListener
    void onRoomCreated(arch::Room* room) override;
    void onRoomDestroyed(arch::Room* room) override;

    bool onMaterialDragEnter(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragLeave(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragOver(SubEntity*, const void*, engine3D::Material*, bool) override {}

    std::string materialNameBinding();
    void onMaterialNameChanged();
    unsigned subEntititesVisibleDirtyBinding();
    unsigned groundSubEntityDirtyBinding();

private:
    arch::Environment* environment() const;
    void markEnvironmentDirty();
    void buildLimit();
    void releaseMeshRenderables();
    // The node of the storey at altitude 0 (the active one first), leaving one out; null
    // while no storey is active.
    StoreyNode* groundStoreyNode(StoreyNode* active, const StoreyNode* leaving) const;
    void follow(StoreyNode* node);

    EditorContext& m_context;
    ArchitectureSite* m_site;
    StoreyNode* m_followed = nullptr;
    SubEntity* m_mesh = nullptr;
    SubEntity* m_limit = nullptr;
    Transaction m_materialDrag;
    arch::Environment* m_listenedEnvironment = nullptr;
    std::size_t m_triangleCount = 0;
    utilities::Property<std::string, GroundEntity, &GroundEntity::materialNameBinding,
                        &GroundEntity::onMaterialNameChanged>
        m_materialName{this};
    utilities::Property<unsigned, GroundEntity, &GroundEntity::subEntititesVisibleDirtyBinding, &GroundEntity::emptySlot>
        m_subEntititesVisibleDirty{this};
    utilities::Property<unsigned, GroundEntity, &GroundEntity::groundSubEntityDirtyBinding, &GroundEntity::emptySlot>
        m_groundSubEntityDirty{this};
};

} // namespace core
