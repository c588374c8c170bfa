#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "Core/Entities/SelectionModel.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/Tool.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace core {

class EditorContext;
class ElementTool;
class Entity;
class SubEntity;

// The tool in charge most of the time: taps select (repeated taps at one spot walk down
// through what is stacked there), drags move grips, self-dragging entities and the selected
// walls and rooms, and the selection can be deleted as one undo step.
class SelectionTool : public Tool, public SelectionModelListener {
public:
    // Taps closer than this to the last one walk on through the stack.
    static constexpr double kCycleInches = 0.19685039;
    // Kinds that are translate grips, and those a tap on a handle never clicks.
    static constexpr std::uint32_t kTranslateGripKinds = 0x2E00;
    static constexpr std::uint32_t kUnclickableKinds = 0x820;
    static constexpr std::uint32_t kPickMask = 0x45F00;

    explicit SelectionTool(EditorContext& context);
    ~SelectionTool() override;
    SelectionTool(const SelectionTool&) = delete;
    SelectionTool& operator=(const SelectionTool&) = delete;

    void cancel() override;
    bool onTouchPress(engine3D::GUITouchEvent& event) override;
    bool onTap(const engine3D::GUIGestureState& gesture) override;
    bool onDragBegin(const engine3D::GUIGestureState& gesture) override;
    bool onDragMove(const engine3D::GUIGestureState& gesture) override;
    bool onDragEnd(const engine3D::GUIGestureState& gesture) override;
    // Two fingers turning turn the selected object through the object grips.
    bool onRotateGesture(engine3D::GUIGestureRotateEvent& event) override;
    bool onRotateGestureEnd(engine3D::GUIGestureRotateEvent& event) override;
    void onElementEntityAdded(ElementEntity* entity) override;
    void onElementEntityRemoved(ElementEntity* entity) override;

    virtual void clearSelection();
    virtual SelectionModel* getSelectionModel() { return &m_model; }
    EditorContext& getContext() const { return m_context; }
    virtual void deleteSelection();

    void select(Entity* entity, bool clearFirst) { m_model.select(entity, clearFirst); }
    void deselect(Entity* entity) { m_model.deselect(entity); }
    void deselectAll() { clearSelection(); }
    bool isDragging() const { return m_dragging; }

private:
    bool acceptsGesture(const engine3D::GUIGestureState& gesture, bool starting) const;
    math::Vector3<float> dragPoint(const engine3D::GUIGestureState& gesture) const;
    void buildElementTool();
    // Ends a drag or turn in progress without effect on the model.
    void endDrag();

    EditorContext& m_context;
    // The context's selection.
    SelectionModel& m_model;
    float m_dragPlaneHeight = 0.0f;
    SubEntity* m_grabbed = nullptr;
    SubEntity* m_dragged = nullptr;
    math::Vector3<float> m_grabPoint{0, 0, 0};
    std::unique_ptr<ElementTool> m_elementTool;
    ElementTool* m_activeElementTool = nullptr;
    std::vector<Entity*> m_pickCycle;
    math::Vector2<int> m_lastTap{INT_MAX, INT_MAX};
    Transaction m_gesture;
    bool m_dragging = false;
    float m_accumulatedRotation = 0.0f;
};

} // namespace core
