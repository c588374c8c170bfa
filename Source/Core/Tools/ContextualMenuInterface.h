#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Shallow.h"
#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/ContextFields.h"
#include "Core/Tools/SelectionActions.h"
#include "Core/Entities/SelectionModel.h"
#include "Math/Vector2.h"
#include "Math/Vector4.h"
#include "Utilities/Property.h"

namespace arch {
class Comment;
class Object;
class Plan;
class Room;
class Wall;
} // namespace arch

namespace utilities {
class UndoCommandGroup;
}

namespace core {

class ContextualMenuInterface;
class EditorContext;
class ElementEntity;
class Entity;

// The listener operations in slot order: X(slot, name). The edited values have one operation
// of their own, onFieldChanged.
#define DMV_CONTEXTUAL_MENU_SLOTS(X)                                                                                 \
    X(0, onThumbnailChanged)                                                                                         \
    X(1, onHasSelectionChanged)                                                                                      \
    X(2, onObjectIdChanged)                                                                                          \
    X(3, onIsResetDimensionsAvailableChanged)                                                                        \
    X(4, onIsResetMaterialsAvailableChanged)                                                                         \
    X(5, onIsScalingAvailableChanged)                                                                                \
    X(6, onIsScalingChanged)                                                                                         \
    X(7, onIsMirroringAvailableChanged)                                                                              \
    X(8, onIsMirroredChanged)                                                                                        \
    X(9, onIsVisibleAvailableChanged)                                                                                \
    X(10, onIsVisibleChanged)                                                                                        \
    X(11, onCommentScreenPositionChanged)                                                                            \
    X(12, onIsCeilingVisibleAvailableChanged)                                                                        \
    X(13, onIsCeilingVisibleChanged)                                                                                 \
    X(14, onIsAddControlPointAvailableChanged)                                                                       \
    X(15, onIsAddControlPointEnabledChanged)                                                                         \
    X(16, onIsAddingControlPointChanged)                                                                             \
    X(17, onIsCopyObjectAvailableChanged)                                                                            \
    X(18, onCopyObjectReadyChanged)                                                                                  \
    X(19, onCopyOpeningReadyChanged)

// Hears every change of the context menu's model.
class ContextualMenuInterfaceListener {
public:
#define DMV_CONTEXTUAL_MENU_DECLARE(slot, name)                                                                      \
    virtual void name(ContextualMenuInterface* /*menu*/) {}
    DMV_CONTEXTUAL_MENU_SLOTS(DMV_CONTEXTUAL_MENU_DECLARE)
#undef DMV_CONTEXTUAL_MENU_DECLARE
    // The availability or the value of the field at that position of ContextFields changed.
    virtual void onFieldChanged(ContextualMenuInterface* /*menu*/, int /*field*/) {}
};

// The context menu's model: which entries apply to the selection, the values they edit (the
// fields of ContextFields), and the actions behind them. Exactly one exists, made by the
// application after the tool manager.
class ContextualMenuInterface : public SelectionModelListener {
public:
    static constexpr float kAddControlPointMinLength = 0.8f;

    // The menu follows the context's selection while the selection has an owner (the tool
    // manager), which then clears, deletes and selects; without one the selection is handed
    // over (onSelectionChanged with a list).
    ContextualMenuInterface(EditorContext& context, SelectionActions* selectionOwner);
    ~ContextualMenuInterface() override;
    ContextualMenuInterface(const ContextualMenuInterface&) = delete;
    ContextualMenuInterface& operator=(const ContextualMenuInterface&) = delete;

    static ContextualMenuInterface* instance();

    const EditorContext& getContext() const { return m_context; }

    void addListener(ContextualMenuInterfaceListener* listener);
    void removeListener(ContextualMenuInterfaceListener* listener);
    // Reads every property and field once; the changed ones broadcast.
    void update();

    // The selection tool's model changed: its list is taken over.
    void onSelectionChanged() override;
    // The same with a list handed over (a selection without the tool manager, the tests).
    void onSelectionChanged(const std::vector<Entity*>& selection);
    // Who clears, deletes and selects; the selection's owner unless set.
    void setSelectionActions(SelectionActions* actions) { m_selectionActions = actions; }
    const std::vector<Entity*>& getSelection() const { return m_selection; }

    bool hasSelection() const { return !m_selection.empty(); }
    std::string getThumbnail() const;
    std::string getObjectId() const;
    bool isScaling() const;
    // 0..11; the highest kind bit all selected elements share, 11 for a non-element.
    int getCommonObjectCategory() const;
    static int categoryOfMasks(const std::vector<std::uint32_t>& masks);
    bool categoryIs(int category) const { return hasSelection() && getCommonObjectCategory() == category; }

    // The selected entity (the first of the selection) seen as the element kind asked for;
    // null otherwise.
    ElementEntity* selectedElementEntity() const;
    arch::Wall* selectedWall() const;
    arch::Room* selectedRoom() const;
    arch::Object* selectedObject() const;
    arch::Plan* selectedPlan() const;
    arch::Comment* selectedComment() const;
    bool is3D() const;
    bool is2D() const;
    // Whether any wall along the room is visible.
    static bool roomHasVisibleWall(const arch::Room& room);

    // ---- Fields ----
    // Whether the field at that position of ContextFields applies to the selection, and its
    // value, as of their last evaluation (update, or a read); what they answer with nothing
    // selected before the first.
    bool isFieldAvailable(int field) const;
    FieldValue getFieldValue(int field) const;
    // The same, brought up to date first.
    bool readFieldAvailable(int field);
    FieldValue readFieldValue(int field);
    // One edit of a field: the value, clamped to its limits, becomes one undo step under the
    // field's name, which the next edits of the same field on the same selection join (a
    // slider dragged, a value typed again). False, changing nothing, for a field that does
    // not apply, a value it cannot take, or while another edit holds a group; true for a
    // value equal to the current one, with no step.
    bool setField(int field, FieldValue value);

    // ---- One-shot actions ----
    bool switchMirror();
    bool switchVisible();
    bool switchCeilingVisible();
    void resetDimensions();
    void resetMaterials();
    void addControlPoint();
    void deleteSelection();
    void removeSelection();
    void copyObject();

    // ---- Editing modes ----
    bool setIsScaling(bool on);
    void setIsAddingControlPoint(bool on);
    bool isAddingControlPoint() const { return m_addingControlPoint; }
    void stopEditingModes();

    // ---- Copy buffers ----
    bool isCopyObjectReady() const { return !m_objectCopy.typeName.empty(); }
    bool isCopyOpeningReady() const { return !m_openingCopy.typeName.empty(); }
    const std::string& getCopyObjectTypeName() const { return m_objectCopy.typeName; }
    const std::string& getCopyOpeningTypeName() const { return m_openingCopy.typeName; }
    const arch::ShallowObject& getObjectCopy() const { return m_objectCopy; }
    const arch::ShallowObject& getOpeningCopy() const { return m_openingCopy; }

    void emptySlot() {}

private:
    class Field;
    using Operation = void (ContextualMenuInterfaceListener::*)(ContextualMenuInterface*);
    void broadcast(Operation operation);
    template <Operation Op>
    void broadcastSlot()
    {
        broadcast(Op);
    }
    void broadcastField(int field);

    bool objectHasModel() const;

    bool guard();
    // One action's own undo step.
    [[nodiscard]] Transaction beginAction(const char* name);

    bool isScalingAvailableBinding() { return categoryIs(5); }
    bool isMirroringAvailableBinding() { return categoryIs(5) && objectHasModel(); }
    bool isMirroredBinding();
    bool isVisibleAvailableBinding() { return categoryIs(3); }
    bool isVisibleBinding();
    bool isResetDimensionsAvailableBinding() { return categoryIs(5); }
    bool isResetMaterialsAvailableBinding() { return categoryIs(5) && is3D() && objectHasModel(); }
    math::Vector2<float> commentScreenPositionBinding();
    bool isCeilingVisibleAvailableBinding() { return categoryIs(4); }
    bool isCeilingVisibleBinding();
    bool isAddControlPointAvailableBinding() { return categoryIs(3); }
    bool isAddControlPointEnabledBinding();
    bool isCopyObjectAvailableBinding() { return categoryIs(5); }

    std::vector<Entity*> m_selection;
    std::vector<ContextualMenuInterfaceListener*> m_listeners;
    EditorContext& m_context;
    SelectionActions* m_selectionOwner;
    SelectionActions* m_selectionActions;
    std::string m_thumbnailCache;
    bool m_hasSelectionCache = false;
    std::string m_objectIdCache;
    bool m_isScalingCache = false;
    bool m_addingControlPoint = false;
    std::vector<std::unique_ptr<Field>> m_fields;
    arch::ShallowObject m_objectCopy;
    arch::ShallowObject m_openingCopy;

    template <typename T, auto Binding, Operation Op>
    using MenuProperty = utilities::Property<T, ContextualMenuInterface, Binding,
                                             &ContextualMenuInterface::broadcastSlot<Op>>;
    using L = ContextualMenuInterfaceListener;
    using CMI = ContextualMenuInterface;

public:
    MenuProperty<bool, &CMI::isScalingAvailableBinding, &L::onIsScalingAvailableChanged> isScalingAvailable{this};
    MenuProperty<bool, &CMI::isMirroringAvailableBinding, &L::onIsMirroringAvailableChanged> isMirroringAvailable{this};
    MenuProperty<bool, &CMI::isMirroredBinding, &L::onIsMirroredChanged> isMirrored{this};
    MenuProperty<bool, &CMI::isVisibleAvailableBinding, &L::onIsVisibleAvailableChanged> isVisibleAvailable{this};
    MenuProperty<bool, &CMI::isVisibleBinding, &L::onIsVisibleChanged> isVisible{this};
    MenuProperty<bool, &CMI::isResetDimensionsAvailableBinding, &L::onIsResetDimensionsAvailableChanged>
        isResetDimensionsAvailable{this};
    MenuProperty<bool, &CMI::isResetMaterialsAvailableBinding, &L::onIsResetMaterialsAvailableChanged>
        isResetMaterialsAvailable{this};
    MenuProperty<math::Vector2<float>, &CMI::commentScreenPositionBinding, &L::onCommentScreenPositionChanged>
        commentScreenPosition{this};
    MenuProperty<bool, &CMI::isCeilingVisibleAvailableBinding, &L::onIsCeilingVisibleAvailableChanged>
        isCeilingVisibleAvailable{this};
    MenuProperty<bool, &CMI::isCeilingVisibleBinding, &L::onIsCeilingVisibleChanged> isCeilingVisible{this};
    MenuProperty<bool, &CMI::isAddControlPointAvailableBinding, &L::onIsAddControlPointAvailableChanged>
        isAddControlPointAvailable{this};
    MenuProperty<bool, &CMI::isAddControlPointEnabledBinding, &L::onIsAddControlPointEnabledChanged>
        isAddControlPointEnabled{this};
    MenuProperty<bool, &CMI::isCopyObjectAvailableBinding, &L::onIsCopyObjectAvailableChanged> isCopyObjectAvailable{this};
};

} // namespace core
