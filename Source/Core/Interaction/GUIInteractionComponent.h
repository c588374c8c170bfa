#pragma once

#include "Core/Interaction/DragAndDrop.h"

#include <cstdint>
#include <set>

#include "Core/Entities/ElementEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUIGestureRecognizer.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace utilities {
class UndoCommandGroup;
}

namespace core {

class Entity;
class SubEntity;
class EditorContext;
class Tool;
class ToolManager;

// The full-view component through which all editing input enters: pointer input feeds the
// recogniser and the current tool, recognised gestures go to the tool first and to the camera
// when it refuses, and a few shortcuts are handled here.
class GUIInteractionComponent : public engine3D::GUIComponent,
                                public ElementEntityInstanciationListener,
                                public engine3D::GUIGestureRecognizerListener,
                                public CameraManagerListener {
public:
    // Native codes of the digit row 1 to 6, as the shortcuts expect them.
    static constexpr std::int32_t kDigitKeys[6] = {18, 19, 20, 21, 23, 22};
    static constexpr std::int32_t kKeyZ = 90;
    static constexpr std::int32_t kKeyB = 66;
    static constexpr std::int32_t kKeyEscape = 16777216;
    static constexpr std::int32_t kKeyBack = 16777313;
    static constexpr std::int32_t kKeyReturn = 16777220;
    static constexpr std::int32_t kKeyBackspace = 16777219;
    static constexpr std::int32_t kKeyDelete = 16777223;
    static constexpr float kDragLimit = 50.0f;

    // Input goes to the current tool of `tools` (none without them) in the context's editor.
    GUIInteractionComponent(EditorContext& context, ToolManager* tools, const engine3D::GUIClock* clock = nullptr);
    ~GUIInteractionComponent() override;

    void onTouchPress(engine3D::GUITouchEvent& e) override;
    void onTouchMove(engine3D::GUITouchEvent& e) override;
    void onTouchRelease(engine3D::GUITouchEvent& e) override;
    void onMousePress(engine3D::GUIMouseEvent& e) override;
    void onMouseHover(engine3D::GUIMouseEvent& e) override;
    void onMouseDrag(engine3D::GUIMouseEvent& e) override;
    void onMouseRelease(engine3D::GUIMouseEvent& e) override;
    void onWheel(engine3D::GUIWheelEvent& e) override;
    void onRotateGesture(engine3D::GUIGestureRotateEvent& e) override;
    void onRotateGestureEnd(engine3D::GUIGestureRotateEvent& e) override;
    void onKeyPress(engine3D::GUIKeyEvent& e) override;
    void onKeyRelease(engine3D::GUIKeyEvent& e) override;
    void onDragEnter(engine3D::GUIDragAndDropEvent& e) override;
    void onDragMove(engine3D::GUIDragAndDropEvent& e) override;
    void onDrop(engine3D::GUIDragAndDropEvent& e) override;
    void onDragExit(engine3D::GUIDragAndDropEvent& e) override;
    void update(float seconds) override;

    void onEntityAdded(ElementEntity*) override {}
    void onEntityRemoved(ElementEntity* entity) override;

    void onTap(const engine3D::GUIGestureState* gesture) override;
    void onDoubleTap(const engine3D::GUIGestureState* gesture) override;
    void onDragBegin(const engine3D::GUIGestureState* gesture) override;
    void onDragMove(const engine3D::GUIGestureState* gesture) override;
    void onDragEnd(const engine3D::GUIGestureState* gesture) override;
    void onPinchBegin(const engine3D::GUIGestureState* gesture) override;
    void onPinchUpdate(const engine3D::GUIGestureState* gesture) override;
    void onPinchEnd(const engine3D::GUIGestureState* gesture) override;

    void onCameraMoved(const math::Transform3<float>& transform) override;

    // The object drag of a catalogue drop: the entity it made, the part that takes the moves,
    // the group it opened and where the pointer was last.
    void setObjectDrag(Entity* entity, SubEntity* grip, utilities::UndoCommandGroup* group,
                       const math::Vector2<int>& pixel);
    Entity* getDraggedEntity() const { return m_draggedEntity; }
    SubEntity* getDragGrip() const { return m_dragGrip; }
    SubEntity* getMaterialTarget() const { return m_materialTarget; }
    void setMaterialTarget(SubEntity* part) { m_materialTarget = part; }
    // Ends any drag and drop in progress without effect on the model.
    void abortDrag();
    // A material dragged over the view, loaded; an object dragged, made.
    bool isDraggingMaterial() const { return !m_dragAndDrop.getDraggedMaterial().getName().empty(); }
    bool isDraggingObject() const { return m_draggedEntity != nullptr; }

    std::int32_t getHeldButton() const { return m_heldButton; }
    engine3D::GUIGestureRecognizer& getGestureRecognizer() { return m_gestureRecognizer; }

protected:
    // The tool manager's current tool; null while there is none.
    virtual Tool* currentTool() const;
    // Whether the selection tool holds a selection (rotate gestures then go to the tool).
    virtual bool hasSelection() const;
    virtual void selectTool(int toolState);
    virtual void selectBrowser(int browserState);
    virtual int selectedTool() const;

private:
    using ToolDrag = bool (Tool::*)(const engine3D::GUIGestureState&);
    enum EDragPhase { DragBegins, DragMoves, DragEnds };
    // The tool's first, the camera's when the tool refuses.
    void routeDrag(const engine3D::GUIGestureState* gesture, ToolDrag toolCall, EDragPhase phase);
    void followCamera(CameraManager* camera);
    void redraw() const;
    void handleShortcut(engine3D::GUIKeyEvent& e);
    // The catalogue drag's object, followed by the camera like any object drag.
    void takeCatalogueDrag(const engine3D::GUIDragAndDropEvent& e);
    // A gesture in progress: a button or a finger down, a drag over the view, a turn.
    bool inGesture() const;
    // Where one user action begins or ends, told to the edit session when no other gesture
    // goes on.
    void markAction();

    EditorContext& m_context;
    ToolManager* m_tools;
    engine3D::GUIGestureRecognizer m_gestureRecognizer;
    std::int32_t m_heldButton = 0;
    std::set<std::int32_t> m_touches;
    bool m_draggingOver = false;
    bool m_rotating = false;
    // The horizontal plane at the height of the distance; points are cast on it during a drag.
    math::Vector3<float> m_dragPlaneNormal{0.0f, -1.0f, 0.0f};
    float m_dragPlaneDistance = 0.0f;
    Entity* m_draggedEntity = nullptr;
    SubEntity* m_materialTarget = nullptr;
    SubEntity* m_dragGrip = nullptr;
    utilities::UndoCommandGroup* m_commandGroup = nullptr;
    math::Vector2<int> m_lastDragPixel{0, 0};
    math::Vector3<float> m_cameraToObjectOffset{0.0f, 0.0f, 0.0f};
    std::int64_t m_lastFrameCount = -1;
    CameraManager* m_camera = nullptr;
    DragAndDrop m_dragAndDrop;
};

} // namespace core
