/*
 * Takes the input events of the view and shares them between the gesture recogniser, the current
 * tool, the camera and the drag handler. Mouse and touch events feed both the recogniser and the
 * tool; the gestures that come back through the listener calls go to the tool, the camera or both
 * in turn. The fields behind inGesture() let overlapping input count as one user action for the
 * edit session, so the order in which a handler changes them and calls markAction() matters. A
 * dragged object is also remembered relative to the camera, so that it follows when the view moves
 * under a resting pointer.
 */
#include "Core/Interaction/GUIInteractionComponent.h"

#include <algorithm>

#include "Architecture/Object.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/ToolManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/Settings.h"
#include "Core/Tools/Tool.h"
#include "Core/Tools/ToolManager.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

namespace {

using engine3D::Alt;
using engine3D::Ctrl;
using engine3D::Shift;


} // namespace

// The recogniser holds this component as a listener from here on, and the destructor takes it off
// again. The tools may be null: currentTool() then gives null, and each caller tests for that.
GUIInteractionComponent::GUIInteractionComponent(EditorContext& context, ToolManager* tools,
                                                 const engine3D::GUIClock* clock)
    : ElementEntityInstanciationListener(context), m_context(context), m_tools(tools), m_gestureRecognizer(nullptr, clock),
      m_dragAndDrop(context)
{
    setName("GUIInteractionComponent");
    m_gestureRecognizer.addListener(this);
    // The main view's camera; before the program hands it to the view, the scene's.
    const Services& services = m_context.getServices();
    // The services' camera wins, and the scene's is asked only when there is none. If both are
    // null, m_camera stays null and camera input has no effect.
    CameraManager* camera = services.camera;
    if (!camera && services.scene)
        camera = services.scene->getCameraManager();
    followCamera(camera);
    followCurrentSite();
}

GUIInteractionComponent::~GUIInteractionComponent()
{
    followCamera(nullptr);
    m_gestureRecognizer.removeListener(this);
    detachFromScene();
}

// The old camera is left before the new one is stored, so this component listens to one camera at
// a time. Null only detaches, which is how the destructor uses it.
void GUIInteractionComponent::followCamera(CameraManager* camera)
{
    if (m_camera)
        m_camera->removeListener(this);
    m_camera = camera;
    if (m_camera)
        m_camera->addListener(this);
}

void GUIInteractionComponent::redraw() const { m_context.requestRedraw(); }

Tool* GUIInteractionComponent::currentTool() const { return m_tools ? m_tools->getCurrentTool() : nullptr; }

bool GUIInteractionComponent::hasSelection() const { return !m_context.getSelection().isEmpty(); }

void GUIInteractionComponent::selectTool(int toolState) { m_context.setSelectedTool(toolState); }

void GUIInteractionComponent::selectBrowser(int browserState) { m_context.setSelectedBrowser(browserState); }

int GUIInteractionComponent::selectedTool() const { return m_context.getSelectedTool(); }

// ---------------------------------------------------------------------------------------------
// Pointer and touch

bool GUIInteractionComponent::inGesture() const
{
    // The four sources are tracked apart, so a finger put down while a mouse button is held
    // belongs to the action already running.
    return m_heldButton != 0 || !m_touches.empty() || m_draggingOver || m_rotating;
}

// One call serves both ends of an action, so the order at the caller decides: a beginning calls it
// before setting its own state, an end after clearing it. With two fingers, the first press finds
// nothing held and starts an action, the second press and the first release change nothing, and
// the last release finds the set empty and marks the end.
void GUIInteractionComponent::markAction()
{
    if (!inGesture())
        m_context.getSession().startAction();
}

void GUIInteractionComponent::onMousePress(engine3D::GUIMouseEvent& e)
{
    // The button is not stored yet, so inGesture() sees only what was going on before this press.
    if (m_heldButton == 0)
        markAction();
    m_gestureRecognizer.onMousePress(e);
    // One press at a time: a second button only reaches the recogniser.
    if (m_heldButton != 0)
        return;
    // Only the press that takes the hold gets this far, so the tool sees one press until that same
    // button is released.
    m_heldButton = e.button;
    if (Tool* tool = currentTool())
        tool->onMousePress(e);
    redraw();
}

void GUIInteractionComponent::onMouseHover(engine3D::GUIMouseEvent& e)
{
    if (Tool* tool = currentTool())
        tool->onMouseHover(e);
}

void GUIInteractionComponent::onMouseDrag(engine3D::GUIMouseEvent& e)
{
    m_gestureRecognizer.onMouseMove(e);
    // The held button's value is tested as a bit of e.buttons: with 1 held, buttons 3 gives 1 and
    // the drag goes on, while buttons 2 gives 0 and the tool hears nothing. The recogniser has had
    // the move in either case.
    if (m_heldButton == 0 || !(e.buttons & m_heldButton))
        return;
    if (Tool* tool = currentTool())
        tool->onMouseDrag(e);
    redraw();
}

void GUIInteractionComponent::onMouseRelease(engine3D::GUIMouseEvent& e)
{
    // The release position reaches the tool as a last drag.
    onMouseDrag(e);
    m_gestureRecognizer.onMouseRelease(e);
    // The release of another button ends here, after the recogniser has heard it; the hold and its
    // action go on.
    if (e.button != m_heldButton)
        return;
    // Cleared before markAction() below, which would otherwise still find a gesture in progress
    // and not mark the end.
    m_heldButton = 0;
    if (Tool* tool = currentTool())
        tool->onMouseRelease(e);
    markAction();
    redraw();
}

void GUIInteractionComponent::onTouchPress(engine3D::GUITouchEvent& e)
{
    // Tested before the finger is inserted, so only the first finger begins an action. Unlike
    // mouse buttons, further fingers reach the tool as well.
    if (m_touches.empty())
        markAction();
    m_touches.insert(e.touchId);
    m_gestureRecognizer.onTouchPress(e);
    if (Tool* tool = currentTool())
        tool->onTouchPress(e);
    redraw();
}

void GUIInteractionComponent::onTouchMove(engine3D::GUITouchEvent& e)
{
    m_gestureRecognizer.onTouchMove(e);
    if (Tool* tool = currentTool())
        tool->onTouchMove(e);
    redraw();
}

void GUIInteractionComponent::onTouchRelease(engine3D::GUITouchEvent& e)
{
    // The release position goes out as a last move, while the finger still counts as down.
    onTouchMove(e);
    m_gestureRecognizer.onTouchRelease(e);
    if (Tool* tool = currentTool())
        tool->onTouchRelease(e);
    // erase() returns 0 for a finger that was not in the set, so a release without its press marks
    // nothing. While other fingers stay down, markAction() does nothing by itself.
    if (m_touches.erase(e.touchId) != 0)
        markAction();
    redraw();
}

// ---------------------------------------------------------------------------------------------
// Wheel and rotation

void GUIInteractionComponent::onWheel(engine3D::GUIWheelEvent& e)
{
    // The wheel belongs to the camera; the tool is not asked.
    if (m_camera)
        m_camera->onWheel(e);
    redraw();
}

void GUIInteractionComponent::onRotateGesture(engine3D::GUIGestureRotateEvent& e)
{
    // There is no separate begin event, so the first turn opens the action. The flag is set after
    // markAction(), which it would otherwise silence.
    if (!m_rotating) {
        markAction();
        m_rotating = true;
    }
    // The selection decides who turns: the camera without one, the tool with one. With a selection
    // but no tool the turn is dropped rather than handed to the camera.
    if (!hasSelection()) {
        if (m_camera)
            m_camera->onRotateGesture(e);
    } else if (Tool* tool = currentTool()) {
        tool->onRotateGesture(e);
    }
    redraw();
}

void GUIInteractionComponent::onRotateGestureEnd(engine3D::GUIGestureRotateEvent& e)
{
    if (hasSelection())
        if (Tool* tool = currentTool())
            tool->onRotateGestureEnd(e);
    // The flag falls whether or not a tool took the end, so the action closes in both cases.
    m_rotating = false;
    markAction();
    redraw();
}

// ---------------------------------------------------------------------------------------------
// Keys

void GUIInteractionComponent::onKeyPress(engine3D::GUIKeyEvent& e)
{
    // The camera sees the key first, and a key it accepts goes no further than the test below.
    if (m_camera)
        m_camera->onKeyPress(e);
    EditSession& session = m_context.getSession();
    // No shortcut may change the tool or the history in the middle of a drawing.
    if (e.accepted || session.hasCommandGroup())
        return;
    handleShortcut(e);
    const bool alt = (e.modifiers & Alt) != 0;
    const bool ctrl = (e.modifiers & Ctrl) != 0;
    // Ctrl+Shift+Z redoes and Ctrl+Z undoes. Z is accepted without Ctrl, or with an empty history,
    // but then changes nothing.
    if (e.key == kKeyZ && !alt) {
        // The redraw below shows the step taken.
        if (ctrl && (e.modifiers & Shift)) {
            if (session.canRedo())
                (void)session.redo();
        } else if (ctrl && session.canUndo()) {
            (void)session.undo();
        }
        e.accepted = true;
    } else if (e.key == kKeyB && !alt) {
        // Only Ctrl+B switches the mode; B alone is taken without effect.
        if (ctrl)
            m_context.switchEditionMode();
        e.accepted = true;
    } else if ((e.key == kKeyDelete || e.key == kKeyBackspace) && !alt && !ctrl) {
        if (m_tools)
            m_tools->deleteSelection();
        e.accepted = true;
    }
    redraw();
}

void GUIInteractionComponent::handleShortcut(engine3D::GUIKeyEvent& e)
{
    // The place in the table gives the digit, because the native codes are not in order: code 23
    // is found at index 4, the key 5, and code 22 at index 5, the key 6. Subtracting the first
    // code would swap these two.
    const std::int32_t* digit = std::find(std::begin(kDigitKeys), std::end(kDigitKeys), e.nativeKey);
    if (digit == std::end(kDigitKeys))
        return;
    const int index = static_cast<int>(digit - std::begin(kDigitKeys));
    const bool alt = (e.modifiers & Alt) != 0;
    const bool ctrl = (e.modifiers & Ctrl) != 0;
    // The materials key is taken in every mode and only acts in 3D.
    if (index == 5) {
        if (ctrl && !alt && m_context.getEditionModeState() == EditionModeStateEditionMode3D)
            selectBrowser(BrowserStateMaterials);
        e.accepted = true;
        return;
    }
    // With Alt, the first five digits stay unaccepted, unlike the materials key above.
    if (alt)
        return;
    e.accepted = true;
    if (!ctrl)
        return;
    switch (index) {
    case 0:
    case 1:
    case 2:
        // Index 0, 1 and 2 select tool states 2, 3 and 4, so these keys depend on the numeric
        // order of the tool states.
        selectBrowser(BrowserStateNone);
        // Terrain, room and wall tracers.
        selectTool(2 + index);
        break;
    case 3:
        selectBrowser(BrowserStateJoineries);
        break;
    case 4:
        selectBrowser(BrowserStateFurnitures);
        break;
    default:
        break;
    }
}

void GUIInteractionComponent::onKeyRelease(engine3D::GUIKeyEvent& e)
{
    if (m_camera)
        m_camera->onKeyRelease(e);
    // The same guard as for a press: while a command group is open, Escape does not change the
    // tool from here.
    if (e.accepted || m_context.getSession().hasCommandGroup())
        return;
    if (e.key == kKeyEscape || e.key == kKeyBack) {
        const int tool = selectedTool();
        // The application's reset: a tracer here always differs from the reset's target.
        if (tool != ToolStateNone && tool != ToolStateSelection)
            selectTool(m_context.isInVisitorMode() ? ToolStateNone : ToolStateSelection);
        e.accepted = true;
    } else if (e.key == kKeyReturn && (e.modifiers & Alt)) {
        m_context.setFullscreen(!m_context.isWindowFullscreen());
    }
    redraw();
}

// ---------------------------------------------------------------------------------------------
// Gestures

void GUIInteractionComponent::onTap(const engine3D::GUIGestureState* gesture)
{
    Tool* tool = currentTool();
    // The browser closes when there is no tool or gesture, or when the tool refuses the tap. The
    // menus are hidden in every case.
    if (!tool || !gesture || !tool->onTap(*gesture))
        selectBrowser(BrowserStateNone);
    m_context.requestHideMenus();
    redraw();
}

void GUIInteractionComponent::onDoubleTap(const engine3D::GUIGestureState* gesture)
{
    // A double tap goes straight to the camera, without asking the tool.
    if (m_camera && gesture)
        m_camera->moveToPoint(*gesture);
    redraw();
}

void GUIInteractionComponent::routeDrag(const engine3D::GUIGestureState* gesture, ToolDrag toolCall, EDragPhase phase)
{
    if (!gesture)
        return;
    Tool* tool = currentTool();
    // The tool is asked anew in each phase, so who took the begin does not settle who gets the
    // moves or the end. The camera needs only the current point to begin and end, but the whole
    // gesture to move.
    if (!(tool && (tool->*toolCall)(*gesture)) && m_camera) {
        if (phase == DragBegins)
            m_camera->beginDrag(gesture->current);
        else if (phase == DragMoves)
            m_camera->updateDrag(*gesture);
        else
            m_camera->endDrag(gesture->current);
    }
    redraw();
}

void GUIInteractionComponent::onDragBegin(const engine3D::GUIGestureState* gesture)
{
    routeDrag(gesture, &Tool::onDragBegin, DragBegins);
}

void GUIInteractionComponent::onDragMove(const engine3D::GUIGestureState* gesture)
{
    routeDrag(gesture, &Tool::onDragMove, DragMoves);
}

void GUIInteractionComponent::onDragEnd(const engine3D::GUIGestureState* gesture)
{
    routeDrag(gesture, &Tool::onDragEnd, DragEnds);
}

void GUIInteractionComponent::onPinchBegin(const engine3D::GUIGestureState*)
{
    if (m_camera)
        m_camera->beginPinch();
    redraw();
}

void GUIInteractionComponent::onPinchUpdate(const engine3D::GUIGestureState* gesture)
{
    if (m_camera && gesture)
        m_camera->updatePinch(*gesture);
    redraw();
}

void GUIInteractionComponent::onPinchEnd(const engine3D::GUIGestureState*)
{
    if (m_camera)
        m_camera->endPinch();
    redraw();
}

// ---------------------------------------------------------------------------------------------
// Frame, camera and entities

void GUIInteractionComponent::update(float seconds)
{
    const auto frame = static_cast<std::int64_t>(m_context.getFrameSwappedCount());
    // Recognised once per presented frame, however often the engine updates in between.
    if (frame == m_lastFrameCount)
        return;
    // Further calls within the same frame are dropped together with their seconds. The count
    // starts at -1, so frame 0 is recognised too.
    m_lastFrameCount = frame;
    m_gestureRecognizer.update(seconds);
}

// Called with a null entity, it clears the drag. The offset and the plane height then keep their
// old values, which onCameraMoved() does not read without a dragged entity.
void GUIInteractionComponent::setObjectDrag(Entity* entity, SubEntity* grip, utilities::UndoCommandGroup* group,
                                            const math::Vector2<int>& pixel)
{
    m_draggedEntity = entity;
    m_dragGrip = grip;
    m_commandGroup = group;
    m_lastDragPixel = pixel;
    const engine3D::SceneNode* node = entity ? entity->getSceneNode() : nullptr;
    if (!node)
        return;
    // In the scene's axes, as the camera and the pointer's plane are: up is y.
    const math::Vector3<float> at = node->getWorldTransform().position;
    // onCameraMoved() subtracts this offset from the new camera position to find the object again.
    // With the camera at (0, 10, 5) and the object at (2, 0, 1) it is (-2, 10, 4); a camera moved
    // to (3, 10, 5) then puts the object at (5, 0, 1).
    if (m_camera)
        m_cameraToObjectOffset = m_camera->getCameraPosition() - at;
    m_dragPlaneDistance = at.y;
}

void GUIInteractionComponent::takeCatalogueDrag(const engine3D::GUIDragAndDropEvent& e)
{
    // Runs after the handler has dealt with the event, so the entity, the grip and the offset
    // reflect where the object is now. The group is null because the handler keeps its own
    // transaction.
    setObjectDrag(m_dragAndDrop.getDraggedEntity(), m_dragAndDrop.getDragGrip(), nullptr, {e.pixel.x, e.pixel.y});
}

void GUIInteractionComponent::onDragEnter(engine3D::GUIDragAndDropEvent& e)
{
    // An enter begins an action, also when the exit of the drag before it was never heard.
    m_draggingOver = false;
    markAction();
    m_draggingOver = true;
    m_dragAndDrop.onDragEnter(e);
    takeCatalogueDrag(e);
    e.accepted = true;
}

void GUIInteractionComponent::onDragMove(engine3D::GUIDragAndDropEvent& e)
{
    m_dragAndDrop.onDragMove(e);
    takeCatalogueDrag(e);
    e.accepted = true;
}

void GUIInteractionComponent::onDrop(engine3D::GUIDragAndDropEvent& e)
{
    // The handler finishes before the flag falls and the end is marked, so what the drop does
    // still belongs to the action begun on entering.
    m_dragAndDrop.onDrop(e);
    takeCatalogueDrag(e);
    m_draggingOver = false;
    markAction();
    e.accepted = true;
}

void GUIInteractionComponent::onDragExit(engine3D::GUIDragAndDropEvent& e)
{
    m_dragAndDrop.onDragExit(e);
    takeCatalogueDrag(e);
    m_draggingOver = false;
    markAction();
    e.accepted = true;
}

void GUIInteractionComponent::abortDrag()
{
    // A catalogue drag ends through its own handler, whose group takes the object with it.
    if (m_draggedEntity && m_draggedEntity == m_dragAndDrop.getDraggedEntity()) {
        // Forgotten before the handler aborts: a removal reported back to onEntityRemoved() then
        // no longer matches and cannot enter this method again, and the cancelDrag() below skips
        // the entity.
        m_draggedEntity = nullptr;
        m_dragGrip = nullptr;
    }
    m_dragAndDrop.abortDrag();
    // What is left here is a drag set through setObjectDrag() with another entity, which is
    // cancelled through its grip.
    if (m_draggedEntity && m_dragGrip)
        m_draggedEntity->cancelDrag(m_dragGrip);
    m_draggedEntity = nullptr;
    m_dragGrip = nullptr;
    m_materialTarget = nullptr;
    m_commandGroup = nullptr;
    // Only a drag over the view has an action to close, so an abort without one marks nothing.
    if (m_draggingOver) {
        m_draggingOver = false;
        markAction();
    }
}

void GUIInteractionComponent::onCameraMoved(const math::Transform3<float>&)
{
    if (!m_draggedEntity)
        return;
    // Only an architectural object is moved with the camera. Any other dragged entity skips this
    // step but still gets the grip's move below.
    auto* element = dynamic_cast<ElementEntity*>(m_draggedEntity);
    auto* object = element ? dynamic_cast<arch::Object*>(element->getElement()) : nullptr;
    if (object && m_camera) {
        // The offset is in scene axes; the object's plan position (x, y) is the scene's (z, x),
        // and its altitude stays.
        const math::Vector3<float> at = m_camera->getCameraPosition() - m_cameraToObjectOffset;
        // Works on a copy of the whole transform, so everything except the two plan coordinates is
        // applied back unchanged.
        math::Transform3f transform = object->getTransform();
        transform.position.x = at.z;
        transform.position.y = at.x;
        object->applyTransform(transform);
    }
    SceneManager* scene = m_context.getServices().scene;
    if (!m_dragGrip || !scene)
        return;
    PickPlane plane;
    plane.normal = m_dragPlaneNormal;
    plane.d = m_dragPlaneDistance;
    // The pointer has not moved, but under the moved camera the same pixel meets the plane
    // elsewhere, so the grip needs a new point. A hit at x = 63 is held at 50; the height is not
    // clamped.
    math::Vector3<float> point = scene->screenToPlane(m_lastDragPixel, plane);
    point.x = std::clamp(point.x, -kDragLimit, kDragLimit);
    point.z = std::clamp(point.z, -kDragLimit, kDragLimit);
    m_draggedEntity->onDragMove(m_dragGrip, point, false);
}

void GUIInteractionComponent::onEntityRemoved(ElementEntity* entity)
{
    if (!entity)
        return;
    // A dragged entity that leaves (an undo, a removed storey) ends its drag first.
    if (entity == m_draggedEntity) {
        // abortDrag() also clears the grip and the material target, so the checks below are not
        // needed after it.
        abortDrag();
        return;
    }
    // The entity is not the dragged one, but it may own the part remembered here or the material
    // target; both pointers are dropped before they can outlive it.
    if (m_dragGrip && entity->hasSubEntity(m_dragGrip))
        m_dragGrip = nullptr;
    if (m_materialTarget && entity->hasSubEntity(m_materialTarget))
        m_materialTarget = nullptr;
}

} // namespace core
