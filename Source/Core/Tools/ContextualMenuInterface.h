#pragma once

#include <string>
#include <vector>

#include "Architecture/Shallow.h"
#include "Core/Presentation/ApplicationTypes.h"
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

// The listener operations in slot order: X(slot, name).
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
    X(11, onIsChangingWallThicknessAvailableChanged)                                                                 \
    X(12, onIsChangingWallThicknessChanged)                                                                          \
    X(13, onWallThicknessChanged)                                                                                    \
    X(14, onIsChangingWallHeightAvailableChanged)                                                                    \
    X(15, onIsChangingWallHeightChanged)                                                                             \
    X(16, onWallHeightChanged)                                                                                       \
    X(17, onIsChangingObjectAltitudeAvailableChanged)                                                                \
    X(18, onIsChangingObjectAltitudeChanged)                                                                         \
    X(19, onObjectAltitudeChanged)                                                                                   \
    X(20, onIsRenameAvailableChanged)                                                                                \
    X(21, onIsChangingNameChanged)                                                                                   \
    X(22, onNameChanged)                                                                                             \
    X(23, onIsChangingCommentTextAvailableChanged)                                                                   \
    X(24, onIsChangingCommentTextChanged)                                                                            \
    X(25, onCommentTextChanged)                                                                                      \
    X(26, onCommentScreenPositionChanged)                                                                            \
    X(27, onIsChangingCommentColorAvailableChanged)                                                                  \
    X(28, onIsChangingCommentColorChanged)                                                                           \
    X(29, onCommentColorChanged)                                                                                     \
    X(30, onIsCeilingVisibleAvailableChanged)                                                                        \
    X(31, onIsCeilingVisibleChanged)                                                                                 \
    X(32, onIsAddControlPointAvailableChanged)                                                                       \
    X(33, onIsAddControlPointEnabledChanged)                                                                         \
    X(34, onIsAddingControlPointChanged)                                                                             \
    X(35, onIsChangingOpacityAvailableChanged)                                                                       \
    X(36, onIsChangingOpacityChanged)                                                                                \
    X(37, onOpacityChanged)                                                                                          \
    X(38, onIsCopyObjectAvailableChanged)                                                                            \
    X(39, onCopyObjectReadyChanged)                                                                                  \
    X(40, onCopyOpeningReadyChanged)

// Hears every change of the context menu's model.
class ContextualMenuInterfaceListener {
public:
#define DMV_CONTEXTUAL_MENU_DECLARE(slot, name)                                                                      \
    virtual void name(ContextualMenuInterface* /*menu*/) {}
    DMV_CONTEXTUAL_MENU_SLOTS(DMV_CONTEXTUAL_MENU_DECLARE)
#undef DMV_CONTEXTUAL_MENU_DECLARE
};

// The context menu's model: which entries apply to the selection, the values they edit, and
// the actions behind them. Exactly one exists, made by the application after the tool manager.
class ContextualMenuInterface : public SelectionModelListener {
public:
    static constexpr float kWallMinThickness = 0.05f;
    static constexpr float kWallMaxThickness = 1.0f;
    static constexpr float kWallMinHeight = 0.3f;
    static constexpr float kWallMaxHeight = 5.0f;
    static constexpr float kObjectMinAltitude = 0.0f;
    static constexpr float kObjectMaxAltitude = 5.0f;
    static constexpr float kAddControlPointMinLength = 0.8f;

    // The menu follows the context's selection while the selection has an owner (the tool
    // manager), which then clears, deletes and selects; without one the selection is handed
    // over (onSelectionChanged with a list).
    ContextualMenuInterface(EditorContext& context, SelectionActions* selectionOwner);
    ~ContextualMenuInterface() override;
    ContextualMenuInterface(const ContextualMenuInterface&) = delete;
    ContextualMenuInterface& operator=(const ContextualMenuInterface&) = delete;

    static ContextualMenuInterface* instance();

    void addListener(ContextualMenuInterfaceListener* listener);
    void removeListener(ContextualMenuInterfaceListener* listener);
    // Reads every property once; the changed ones broadcast.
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
    void setIsChangingWallThickness(bool on);
    void setIsChangingWallHeight(bool on);
    void setIsChangingObjectAltitude(bool on);
    void setIsChangingName(bool on);
    void setIsChangingCommentText(bool on);
    void setIsChangingCommentColor(bool on);
    void setIsChangingOpacity(bool on);
    void setIsAddingControlPoint(bool on);
    bool isChangingWallThickness() const { return hasSelection() && m_modes[ModeWallThickness]; }
    bool isChangingWallHeight() const { return m_modes[ModeWallHeight]; }
    bool isChangingObjectAltitude() const { return m_modes[ModeObjectAltitude]; }
    bool isChangingName() const { return m_modes[ModeName]; }
    bool isChangingCommentText() const { return m_modes[ModeCommentText]; }
    bool isChangingCommentColor() const { return m_modes[ModeCommentColor]; }
    bool isChangingOpacity() const { return hasSelection() && m_modes[ModeOpacity]; }
    bool isAddingControlPoint() const { return m_modes[ModeAddingControlPoint]; }
    void stopEditingModes();

    // ---- Value modifications ----
    void beginWallThicknessModification() { beginModification(ModificationWallThickness); }
    bool setWallThickness(float value);
    void endWallThicknessModification() { endModification(ModificationWallThickness); }
    void beginWallHeightModification() { beginModification(ModificationWallHeight); }
    bool setWallHeight(float value);
    void endWallHeightModification() { endModification(ModificationWallHeight); }
    void beginObjectAltitudeModification() { beginModification(ModificationObjectAltitude); }
    bool setObjectAltitude(float value);
    void endObjectAltitudeModification() { endModification(ModificationObjectAltitude); }
    void beginOpacityModification() { beginModification(ModificationOpacity); }
    bool setOpacity(float value);
    void endOpacityModification() { endModification(ModificationOpacity); }

    void beginNameModification() { setIsChangingName(true); }
    void endNameModification() { setIsChangingName(false); }
    void setName(const std::string& text);
    void beginCommentTextModification() { setIsChangingCommentText(true); }
    void endCommentTextModification() { setIsChangingCommentText(false); }
    void setCommentText(const std::string& text);
    void setCommentColor(const math::Vector4<float>& color);

    // ---- Copy buffers ----
    bool isCopyObjectReady() const { return !m_objectCopy.typeName.empty(); }
    bool isCopyOpeningReady() const { return !m_openingCopy.typeName.empty(); }
    const std::string& getCopyObjectTypeName() const { return m_objectCopy.typeName; }
    const std::string& getCopyOpeningTypeName() const { return m_openingCopy.typeName; }
    const arch::ShallowObject& getObjectCopy() const { return m_objectCopy; }
    const arch::ShallowObject& getOpeningCopy() const { return m_openingCopy; }

    void emptySlot() {}

private:
    enum EMode {
        ModeWallThickness,
        ModeWallHeight,
        ModeObjectAltitude,
        ModeName,
        ModeCommentText,
        ModeCommentColor,
        ModeOpacity,
        ModeAddingControlPoint,
        ModeCount
    };
    enum EModification { ModificationWallThickness, ModificationWallHeight, ModificationObjectAltitude, ModificationOpacity, ModificationCount };

    using Operation = void (ContextualMenuInterfaceListener::*)(ContextualMenuInterface*);
    void broadcast(Operation operation);
    template <Operation Op>
    void broadcastSlot()
    {
        broadcast(Op);
    }

    // The selected entity seen as the element kind asked for; null otherwise.
    ElementEntity* selectedElementEntity() const;
    arch::Wall* selectedWall() const;
    arch::Room* selectedRoom() const;
    arch::Object* selectedObject() const;
    arch::Plan* selectedPlan() const;
    arch::Comment* selectedComment() const;
    bool objectHasModel() const;
    bool is3D() const;
    bool is2D() const;
    // Whether any wall along the room is visible.
    static bool roomHasVisibleWall(const arch::Room& room);
    static float roomThickness(const arch::Room& room);

    bool guard();
    void openGroup();
    void endGroup();
    void setMode(EMode mode, bool on, Operation operation, bool holdsGroup);
    void beginModification(EModification modification);
    void endModification(EModification modification);
    // The common part of a value set: false when the set must stop here.
    bool prepareSet(EModification modification);

    bool isScalingAvailableBinding() { return categoryIs(5); }
    bool isMirroringAvailableBinding() { return categoryIs(5) && objectHasModel(); }
    bool isMirroredBinding();
    bool isVisibleAvailableBinding() { return categoryIs(3); }
    bool isVisibleBinding();
    bool isChangingWallThicknessAvailableBinding();
    float wallThicknessBinding();
    bool isWallHeightAvailableBinding();
    float wallHeightBinding();
    bool isChangingObjectAltitudeAvailableBinding();
    float objectAltitudeBinding();
    bool isResetDimensionsAvailableBinding() { return categoryIs(5); }
    bool isResetMaterialsAvailableBinding() { return categoryIs(5) && is3D() && objectHasModel(); }
    bool isRenameAvailableBinding() { return categoryIs(4); }
    std::string nameBinding();
    bool isChangingCommentTextAvailableBinding() { return categoryIs(10); }
    std::string commentTextBinding();
    math::Vector2<float> commentScreenPositionBinding();
    bool isChangingCommentColorAvailableBinding() { return categoryIs(10); }
    math::Vector4<float> commentColorBinding();
    bool isCeilingVisibleAvailableBinding() { return categoryIs(4); }
    bool isCeilingVisibleBinding();
    bool isAddControlPointAvailableBinding() { return categoryIs(3); }
    bool isAddControlPointEnabledBinding();
    bool isOpacityAvailableBinding() { return categoryIs(8); }
    float opacityBinding();
    bool isCopyObjectAvailableBinding() { return categoryIs(5); }
    bool categoryIs(int category) const { return hasSelection() && getCommonObjectCategory() == category; }

    std::vector<Entity*> m_selection;
    std::vector<ContextualMenuInterfaceListener*> m_listeners;
    EditorContext& m_context;
    SelectionActions* m_selectionOwner;
    SelectionActions* m_selectionActions;
    utilities::UndoCommandGroup* m_commandGroup = nullptr;
    std::string m_thumbnailCache;
    bool m_hasSelectionCache = false;
    std::string m_objectIdCache;
    bool m_isScalingCache = false;
    bool m_modes[ModeCount] = {};
    bool m_modifications[ModificationCount] = {};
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
    MenuProperty<bool, &CMI::isChangingWallThicknessAvailableBinding, &L::onIsChangingWallThicknessAvailableChanged>
        isChangingWallThicknessAvailable{this};
    MenuProperty<float, &CMI::wallThicknessBinding, &L::onWallThicknessChanged> wallThickness{this};
    MenuProperty<bool, &CMI::isWallHeightAvailableBinding, &L::onIsChangingWallHeightAvailableChanged>
        isWallHeightAvailable{this};
    MenuProperty<float, &CMI::wallHeightBinding, &L::onWallHeightChanged> wallHeight{this};
    MenuProperty<bool, &CMI::isChangingObjectAltitudeAvailableBinding, &L::onIsChangingObjectAltitudeAvailableChanged>
        isChangingObjectAltitudeAvailable{this};
    MenuProperty<float, &CMI::objectAltitudeBinding, &L::onObjectAltitudeChanged> objectAltitude{this};
    MenuProperty<bool, &CMI::isResetDimensionsAvailableBinding, &L::onIsResetDimensionsAvailableChanged>
        isResetDimensionsAvailable{this};
    MenuProperty<bool, &CMI::isResetMaterialsAvailableBinding, &L::onIsResetMaterialsAvailableChanged>
        isResetMaterialsAvailable{this};
    MenuProperty<bool, &CMI::isRenameAvailableBinding, &L::onIsRenameAvailableChanged> isRenameAvailable{this};
    MenuProperty<std::string, &CMI::nameBinding, &L::onNameChanged> name{this};
    MenuProperty<bool, &CMI::isChangingCommentTextAvailableBinding, &L::onIsChangingCommentTextAvailableChanged>
        isChangingCommentTextAvailable{this};
    MenuProperty<std::string, &CMI::commentTextBinding, &L::onCommentTextChanged> commentText{this};
    MenuProperty<math::Vector2<float>, &CMI::commentScreenPositionBinding, &L::onCommentScreenPositionChanged>
        commentScreenPosition{this};
    MenuProperty<bool, &CMI::isChangingCommentColorAvailableBinding, &L::onIsChangingCommentColorAvailableChanged>
        isChangingCommentColorAvailable{this};
    MenuProperty<math::Vector4<float>, &CMI::commentColorBinding, &L::onCommentColorChanged> commentColor{this};
    MenuProperty<bool, &CMI::isCeilingVisibleAvailableBinding, &L::onIsCeilingVisibleAvailableChanged>
        isCeilingVisibleAvailable{this};
    MenuProperty<bool, &CMI::isCeilingVisibleBinding, &L::onIsCeilingVisibleChanged> isCeilingVisible{this};
    MenuProperty<bool, &CMI::isAddControlPointAvailableBinding, &L::onIsAddControlPointAvailableChanged>
        isAddControlPointAvailable{this};
    MenuProperty<bool, &CMI::isAddControlPointEnabledBinding, &L::onIsAddControlPointEnabledChanged>
        isAddControlPointEnabled{this};
    MenuProperty<bool, &CMI::isOpacityAvailableBinding, &L::onIsChangingOpacityAvailableChanged> isOpacityAvailable{this};
    MenuProperty<float, &CMI::opacityBinding, &L::onOpacityChanged> opacity{this};
    MenuProperty<bool, &CMI::isCopyObjectAvailableBinding, &L::onIsCopyObjectAvailableChanged> isCopyObjectAvailable{this};
};

} // namespace core
