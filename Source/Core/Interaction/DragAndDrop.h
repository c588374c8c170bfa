#pragma once

#include <string>

#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Interaction/DragPayload.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/Material.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {
class GUIDragAndDropEvent;
} // namespace engine3D

namespace core {

class EditorContext;
class Entity;
class SubEntity;

// Catalogue objects, the context menu's copies and materials dragged from the browsers onto
// the view, each as the typed payload its drag carries. An object is made at once inside a
// command group and follows the pointer: the drop keeps it as one undo step, leaving the view
// takes it back. A material is loaded, offered to the part under the pointer and given to the
// last part that took it; only then is it written into the project.
class DragAndDrop {
public:
    static constexpr float kDragLimit = 50.0f;

    explicit DragAndDrop(EditorContext& context) : m_context(context) {}
    ~DragAndDrop();
    DragAndDrop(const DragAndDrop&) = delete;
    DragAndDrop& operator=(const DragAndDrop&) = delete;

    void onDragEnter(engine3D::GUIDragAndDropEvent& e);
    void onDragMove(engine3D::GUIDragAndDropEvent& e);
    void onDrop(engine3D::GUIDragAndDropEvent& e);
    void onDragExit(engine3D::GUIDragAndDropEvent& e);
    // Ends whatever drag runs without effect on the model.
    void abortDrag();

    Entity* getDraggedEntity() const { return m_draggedEntity; }
    SubEntity* getDragGrip() const { return m_dragGrip; }
    SubEntity* getMaterialTarget() const { return m_materialTarget; }
    const engine3D::Material& getDraggedMaterial() const { return m_draggedMaterial; }

    // The material's name with its overlay suffix when the record carries an overlay colour.
    static std::string overlayName(const DatabaseManager::MaterialInformation& record);
    // Saves the material as "<project>/Materials/<id>.mat", its texture beside it unless the
    // catalogue ships it; the earlier id's imported file follows a renamed material. False
    // (with a warning) without a project folder.
    static bool copyIntoProject(engine3D::Material& material, const std::string& id, const std::string& entryId,
                                const float* tint255, bool logTexture, const std::string& projectFolder,
                                const std::string& importedMaterials);
    // A point of the drag plane kept on the ground within the plan's square.
    static math::Vector3<float> clampToPlan(const math::Vector3<float>& point);

private:
    bool isObjectKind() const
    {
        return m_payload && !std::holds_alternative<MaterialDrag>(*m_payload);
    }
    bool isMaterialKind() const { return m_payload && std::holds_alternative<MaterialDrag>(*m_payload); }
    void enterObject(engine3D::GUIDragAndDropEvent& e);
    void enterMaterial(const MaterialDrag& drag);
    // The dropped material into the project, as its kind asks.
    void keepMaterial();
    math::Vector3<float> pointOnDragPlane(const math::Vector2<int>& pixel) const;
    void forgetMaterial();

    EditorContext& m_context;
    // What the drag under way carries; null for a drag of nothing we take.
    SharedDragPayload m_payload;
    // The material's name as loaded (with its overlay suffix), its tint (0..255) for the
    // project copy, and whether the tint is set on the cached material too.
    std::string m_materialId;
    std::string m_entryId;
    float m_materialTint[3] = {0.0f, 0.0f, 0.0f};
    // The project copy at the drop: whether there is one, its tint, and its log line.
    bool m_copyIntoProject = false;
    bool m_tinted = false;
    bool m_tintCached = false;
    bool m_logTexture = false;
    Entity* m_draggedEntity = nullptr;
    SubEntity* m_dragGrip = nullptr;
    float m_dragPlaneDistance = 0.0f;
    Transaction m_drop;
    math::Vector2<int> m_lastDragPixel{0, 0};
    engine3D::Material m_draggedMaterial;
    SubEntity* m_materialTarget = nullptr;
    math::Vector3<float> m_materialHit{0.0f, 0.0f, 0.0f};
};

} // namespace core
