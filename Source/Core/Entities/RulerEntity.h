#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Architecture/Environment.h"
#include "Architecture/Storey.h"
#include "Architecture/Structure.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/Entity.h"
#include "Engine3D/MeshData.h"
#include "Utilities/Property.h"

namespace engine3D {
class RenderableEntity;
class SceneNode;
} // namespace engine3D

namespace core {

class EditorContext;

class PrintRulerSource;
class TextEntity;

// The measuring ruler of the 3D-print preview: a textured strip beyond each of the printed
// model's four plan sides and a label beyond each, with the model's width and length in
// centimetres or inches. One per architecture site; it reads the print export through the
// PrintRulerSource of its editor context and follows it, the mode and the units through its
// bindings.
class RulerEntity : public Entity,
                    public arch::StructureListener,
                    public arch::StoreyListener,
                    public ArchitectureSiteListener,
                    public arch::EnvironmentListener {
public:
    static constexpr std::uint32_t kRenderMask = 16384u;
    static constexpr const char* kTexture = "3D/ruler.webp";
    enum ELabel { WidthLabel1, WidthLabel2, LengthLabel1, LengthLabel2, LabelCount };

    explicit RulerEntity(ArchitectureSite& site);
    ~RulerEntity() override;
    RulerEntity(const RulerEntity&) = delete;
    RulerEntity& operator=(const RulerEntity&) = delete;

    void update() override;

    // Observes the node's storey when it stands at altitude 0; null stops observing.
    virtual void setStoreyNode(StoreyNode* node);
    StoreyNode* getStoreyNode() const { return m_storeyNode; }

    TextEntity* getLabel(int label) const { return label >= 0 && label < LabelCount ? m_labels[label] : nullptr; }
    engine3D::SceneNode* getLabelNode(int label) const;
    SubEntity* getMeshSubEntity() const { return m_mesh; }
    // The strips as last built, in plan-to-scene axes (diagnostics and tests).
    const engine3D::MeshData& getRulerMesh() const { return m_rulerMesh; }
    unsigned int getBuildCount() const { return m_builds; }

    unsigned int subEntititesVisibleDirtyBinding();
    unsigned int rulerSubEntityDirtyBinding();

private:
    void onSourceMaybeChanged();

    EditorContext& m_context;
    ArchitectureSite* m_site;
    StoreyNode* m_storeyNode = nullptr;
    arch::Storey* m_observedStorey = nullptr;
    arch::Environment* m_listenedEnvironment = nullptr;
    SubEntity* m_mesh = nullptr;
    std::array<TextEntity*, LabelCount> m_labels{};
    engine3D::RenderableEntity* m_renderable = nullptr;
    const PrintRulerSource* m_source = nullptr;
    engine3D::MeshData m_rulerMesh;
    unsigned int m_builds = 0;
    utilities::Property<unsigned int, RulerEntity, &RulerEntity::subEntititesVisibleDirtyBinding, &Entity::emptySlot>
        m_subEntititesVisibleDirty{this};
    utilities::Property<unsigned int, RulerEntity, &RulerEntity::rulerSubEntityDirtyBinding, &Entity::emptySlot>
        m_rulerSubEntityDirty{this};
};

} // namespace core
