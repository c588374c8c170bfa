/*
 * Turns Qt's mouse, tablet, touch, wheel, key and gesture events, and the drag calls made on the
 * item, into calls on an InputTarget: one set on the item, or an adapter over the engine's current
 * GUILayer. Most event overrides run Qt's base handler and then processEvent, which scales
 * positions to device pixels, packs buttons and modifiers into bits and may ask for a repaint. A
 * filter on the window adds editing keys pressed while another item has the focus. Border zones
 * are kept in item units and sent to the camera in device pixels.
 */
#include "GUI_QML/InputItem.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include "Core/Interaction/DragPayload.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/GUI/GUILayer.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CatalogueProperties.h"
#include "GUI_QML/QtText.h"
#include "GUI_QML/RenderItem.h"
#include "Platform/Logger.h"

namespace qml {

namespace {
InputItem* g_inputItem = nullptr;
// Qt's values for the left, right and middle buttons are 1, 2 and 4, the same bits buttonOf hands
// out. Back (8) and forward (16) fall outside the mask.
constexpr int kButtonMask = 1 | 2 | 4;
} // namespace

// These forwards use m_layer unchecked, so an adapter may only be built over a non-null layer;
// activeTarget sees to that.
void GUILayerTarget::mousePress(int b, int bs, int m, int x, int y) { m_layer->mousePress(b, bs, m, x, y); }
void GUILayerTarget::mouseMove(int b, int bs, int m, int x, int y) { m_layer->mouseMove(b, bs, m, x, y); }
void GUILayerTarget::mouseRelease(int b, int bs, int m, int x, int y) { m_layer->mouseRelease(b, bs, m, x, y); }
void GUILayerTarget::touchPress(int id, int x, int y) { m_layer->touchPress(id, x, y); }
void GUILayerTarget::touchMove(int id, int x, int y) { m_layer->touchMove(id, x, y); }
void GUILayerTarget::touchRelease(int id, int x, int y) { m_layer->touchRelease(id, x, y); }
void GUILayerTarget::wheel(int bs, int m, int x, int y, int o, int d) { m_layer->wheel(bs, m, x, y, o, d); }
void GUILayerTarget::rotateGesture(int bs, int m, int x, int y, int o, int a) { m_layer->rotateGesture(bs, m, x, y, o, a); }
void GUILayerTarget::rotateGestureEnd(int bs, int m, int x, int y, int o, int a)
{
    m_layer->rotateGestureEnd(bs, m, x, y, o, a);
}
bool GUILayerTarget::keyPress(int key, int nativeKey, int m) { return m_layer->keyPress(key, nativeKey, m); }
bool GUILayerTarget::keyRelease(int key, int nativeKey, int m) { return m_layer->keyRelease(key, nativeKey, m); }
void GUILayerTarget::dragEnter(const std::string& t, const std::any& p, int x, int y) { m_layer->dragEnter(t, p, x, y); }
void GUILayerTarget::dragMove(const std::string& t, const std::any& p, int x, int y) { m_layer->dragMove(t, p, x, y); }
void GUILayerTarget::dragExit(const std::string& t, const std::any& p, int x, int y) { m_layer->dragExit(t, p, x, y); }
void GUILayerTarget::drop(const std::string& t, const std::any& p, int x, int y) { m_layer->drop(t, p, x, y); }
// Once the focus is gone, the releases of held keys go to another item. The layer lets go of them
// now, or they would stay down for it.
void GUILayerTarget::focusOut() { m_layer->releaseAllKeys(); }

InputItem::InputItem(QQuickItem* parent) : QQuickItem(parent)
{
    LOG_DEBUG("Init input item");
    g_inputItem = this;
    setFlag(QQuickItem::ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton | Qt::BackButton |
                            Qt::ForwardButton);
    setAcceptHoverEvents(true);
    if (ApplicationWrapper* wrapper = ApplicationWrapper::getInstance())
        wrapper->addListener(this);
    connect(this, &QQuickItem::windowChanged, this, &InputItem::watchWindow);
}

// Gets null when the item leaves its window. The old window's filter and screen connection go
// first, or the item would stay hooked to each window it had passed through.
void InputItem::watchWindow(QQuickWindow* window)
{
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
        disconnect(m_watchedWindow, &QWindow::screenChanged, this, nullptr);
    }
    m_watchedWindow = window;
    if (window) {
        window->installEventFilter(this);
        // Another screen may have another pixel ratio, and the camera holds its zones in device
        // pixels, so they have to be sent again.
        connect(window, &QWindow::screenChanged, this, &InputItem::reapplyZones);
    }
}

bool InputItem::isTextField(const QQuickItem* item)
{
    // Asking by class name needs none of Qt Quick's private headers and also matches derived
    // types. Null, when nothing has the focus, gives false.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool InputItem::isEditingKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Z:
        return (modifiers & Qt::ControlModifier) != 0;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

bool InputItem::eventFilter(QObject* watched, QEvent* event)
{
    // A panel's button or a closed panel may hold the keyboard; the editing keys still belong
    // to the plan then, only a text field being edited keeps them.
    if (watched == m_watchedWindow && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QQuickItem* focused = m_watchedWindow->activeFocusItem();
        // With the focus on this item the key arrives through keyPressEvent or keyReleaseEvent,
        // and taking it here as well would send it to the target twice.
        if (focused != this && isVisible() && !isTextField(focused) && isEditingKey(key->key(), key->modifiers())) {
            processEvent(event);
            return key->isAccepted();
        }
    }
    return QQuickItem::eventFilter(watched, event);
}

InputItem::~InputItem()
{
    // The base's teardown still tells of the window it leaves: this part is gone by then.
    disconnect(this, &QQuickItem::windowChanged, this, &InputItem::watchWindow);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    if (ApplicationWrapper* wrapper = ApplicationWrapper::getInstance())
        wrapper->removeListener(this);
    // A newer item may have registered itself meanwhile; its pointer must survive the end of the
    // older one.
    if (g_inputItem == this)
        g_inputItem = nullptr;
}

InputItem* InputItem::instance() { return g_inputItem; }

// A target in m_target wins. Otherwise the layer is asked for on every call and the adapter is
// rebuilt only when the layer has changed. The result is null while there is no GUIManager or no
// layer, so callers test it first.
InputTarget* InputItem::activeTarget()
{
    if (m_target)
        return m_target;
    core::GUIManager* gui = core::GUIManager::instance();
    engine3D::GUILayer* layer = gui ? gui->getGUILayer() : nullptr;
    if (layer != m_targetLayer) {
        m_layerTarget.reset(layer ? new GUILayerTarget(layer) : nullptr);
        m_targetLayer = layer;
    }
    return m_layerTarget.get();
}

int InputItem::nativeKeyOf(quint32 scanCode, quint32 virtualKey)
{
    // The shortcuts name the digit row by its place, whatever the layout prints on it: the
    // X11 key codes 10 to 15 are the keys 1 to 6 of every layout.
    static constexpr int kDigitRow[6] = {18, 19, 20, 21, 23, 22};
    constexpr quint32 kFirstDigitCode = 10;
    // Scan code 14 is the fifth key of the row: index 4, native key 23. Code 16 lies past the row
    // and gives the virtual key instead.
    if (scanCode >= kFirstDigitCode && scanCode < kFirstDigitCode + 6)
        return kDigitRow[scanCode - kFirstDigitCode];
    return static_cast<int>(virtualKey);
}

double InputItem::ratio() const { return devicePixelRatioOf(this); }

// Ctrl is 1, Alt 2 and Shift 4, so Ctrl with Shift gives 5. Other modifiers, such as Meta, are
// dropped.
int InputItem::modifiersOf(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= 1;
    if (modifiers & Qt::AltModifier)
        bits |= 2;
    if (modifiers & Qt::ShiftModifier)
        bits |= 4;
    return bits;
}

int InputItem::buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int InputItem::buttonsOf(Qt::MouseButtons buttons) { return static_cast<int>(buttons) & kButtonMask; }

QPoint InputItem::toDevice(const QPointF& position, double ratio, bool roundFirst)
{
    // The casts cut towards zero, so rounding first can change the result. At ratio 1.5, x 10.6
    // becomes 11, then 16.5 and 16; unrounded it becomes 15.9 and then 15.
    const QPointF p = roundFirst ? QPointF(position.toPoint()) : position;
    return QPoint(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
}

namespace {
// The camera keeps its zones as left, right, top, bottom.
constexpr int kCameraSide[4] = {0, 2, 1, 3};
} // namespace

// Indices run left, top, right, bottom, so index 1, the top, is the camera's side 2. With a
// camera, its value in device pixels is brought back to item units; without one, the last value
// set here is returned. The index is not checked and must be 0 to 3.
float InputItem::zone(int index) const
{
    if (core::CameraManager* camera = core::CameraManager::instance())
        return static_cast<float>(camera->getBorderZone(kCameraSide[index]) / ratio());
    return m_zones[index];
}

void InputItem::setZone(int index, float value)
{
    // Kept in item units even when there is no camera, so that reapplyZones can send it later. At
    // ratio 2 a zone of 40 reaches the camera as 80.
    m_zones[index] = value;
    if (core::CameraManager* camera = core::CameraManager::instance())
        camera->setBorderZone(kCameraSide[index], static_cast<float>(value * ratio()));
}

// Starts from the stored item units and not from zone(), which would divide the camera's old
// pixels by the new ratio. The stored values stay the same, so no signal is emitted.
void InputItem::reapplyZones()
{
    for (int i = 0; i < 4; ++i)
        setZone(i, m_zones[i]);
}

void InputItem::setLeftBorderZone(float value)
{
    setZone(0, value);
    emit leftBorderZoneChanged(m_zones[0]);
}

void InputItem::setTopBorderZone(float value)
{
    setZone(1, value);
    emit topBorderZoneChanged(m_zones[1]);
}

void InputItem::setRightBorderZone(float value)
{
    setZone(2, value);
    emit rightBorderZoneChanged(m_zones[2]);
}

void InputItem::setBottomBorderZone(float value)
{
    setZone(3, value);
    emit bottomBorderZoneChanged(m_zones[3]);
}

// The zero timer runs the update on a later pass of the event loop, after the caller has returned.
// With this item as its context, the call is dropped if the item is destroyed first.
void InputItem::onUpdateRequested() { QTimer::singleShot(0, this, &InputItem::updateEngine); }

// Returns the seconds since the previous call and starts the next interval, so 250 ms gives 0.25.
// The clock is shared, and a second caller would take time away from the first. The very first
// call gives about zero.
float InputItem::takeElapsed()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<float>(clock.restart()) / 1000.0f;
}

void InputItem::tickEngine()
{
    // Taken even without a wrapper, so that the first update after one appears does not get the
    // whole wait as a single step.
    const float dt = takeElapsed();
    if (ApplicationWrapper* wrapper = ApplicationWrapper::getInstance())
        wrapper->update(dt);
    // The project wrapper's name and area bindings are re-read here once it exists.
}

void InputItem::updateEngine() { tickEngine(); }

void InputItem::requestRepaint()
{
    if (RenderItem* render = RenderItem::instance())
        render->requestUpdate();
}

bool InputItem::sendKey(QKeyEvent* event, bool press)
{
    // A held key reaches the target as a single press; its repeats are reported as not handled.
    if (event->isAutoRepeat() || !activeTarget())
        return false;
    const int key = event->key();
    const int native = nativeKeyOf(event->nativeScanCode(), event->nativeVirtualKey());
    const int modifiers = modifiersOf(event->modifiers());
    return press ? activeTarget()->keyPress(key, native, modifiers) : activeTarget()->keyRelease(key, native, modifiers);
}

void InputItem::sendPointer(int phase, Qt::MouseButton qtButton, Qt::MouseButtons qtButtons,
                            Qt::KeyboardModifiers qtModifiers, const QPoint& p)
{
    if (!activeTarget())
        return;
    const int button = buttonOf(qtButton);
    const int buttons = buttonsOf(qtButtons);
    const int modifiers = modifiersOf(qtModifiers);
    // The phase is 0 for a press, 1 for a move and 2 for a release.
    if (phase == 0) {
        // Nothing the engine knows is held (a back or forward button alone).
        if (buttons)
            activeTarget()->mousePress(button, buttons, modifiers, p.x(), p.y());
    } else if (phase == 2) {
        // Qt leaves the released button out of the held ones, so it is added back: releasing left
        // while right is still down sends button 1 with buttons 3.
        activeTarget()->mouseRelease(button, buttons | button, modifiers, p.x(), p.y());
    } else {
        activeTarget()->mouseMove(0, buttons, modifiers, p.x(), p.y());
    }
}

void InputItem::processEvent(QEvent* event)
{
    const double r = ratio();
    bool repaint = true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        sendPointer(event->type() == QEvent::MouseButtonPress ? 0 : event->type() == QEvent::MouseButtonRelease ? 2 : 1,
                    e->button(), e->buttons(), e->modifiers(), toDevice(e->localPos(), r, true));
        break;
    }
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove: {
        auto* e = static_cast<QTabletEvent*>(event);
        // Pen positions keep their fraction until they are scaled, where mouse positions are
        // rounded to whole item units first.
        sendPointer(event->type() == QEvent::TabletPress ? 0 : event->type() == QEvent::TabletRelease ? 2 : 1,
                    e->button(), e->buttons(), e->modifiers(), toDevice(e->posF(), r, false));
        break;
    }
    case QEvent::HoverMove: {
        auto* e = static_cast<QHoverEvent*>(event);
        const QPoint p = toDevice(e->posF(), r, true);
        if (activeTarget())
            activeTarget()->mouseMove(0, 0, modifiersOf(e->modifiers()), p.x(), p.y());
        // Hovering tells the target where the pointer is but asks for no repaint here, which would
        // otherwise happen at every small movement.
        repaint = false;
        break;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        const QPoint p = toDevice(e->position(), r, true);
        const QPoint angle = e->angleDelta();
        // 2 stands for vertical, 1 for horizontal and 0 for no turn. Vertical wins when both are
        // present: an angle of (30, 120) sends orientation 2 with delta 120, and the 30 is lost.
        const int orientation = angle.y() != 0 ? 2 : (angle.x() != 0 ? 1 : 0);
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        if (activeTarget())
            activeTarget()->wheel(buttonsOf(e->buttons()), modifiersOf(e->modifiers()), p.x(), p.y(), orientation, delta);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (sendKey(e, event->type() == QEvent::KeyPress))
            e->accept();
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* e = static_cast<QTouchEvent*>(event);
        for (const QTouchEvent::TouchPoint& point : e->touchPoints()) {
            const QPoint p = toDevice(point.pos(), r, false);
            if (!activeTarget())
                continue;
            // Each finger keeps its own id, and one event may hold a press of one and a move of
            // another. A stationary finger sends nothing.
            if (point.state() & Qt::TouchPointPressed)
                activeTarget()->touchPress(point.id(), p.x(), p.y());
            else if (point.state() & Qt::TouchPointMoved)
                activeTarget()->touchMove(point.id(), p.x(), p.y());
            else if (point.state() & Qt::TouchPointReleased)
                activeTarget()->touchRelease(point.id(), p.x(), p.y());
        }
        break;
    }
    case QEvent::NativeGesture: {
        auto* e = static_cast<QNativeGestureEvent*>(event);
        const QPoint p = toDevice(e->screenPos(), r, false);
        const int modifiers = modifiersOf(e->modifiers());
        switch (e->gestureType()) {
        case Qt::ZoomNativeGesture:
        case Qt::SmartZoomNativeGesture:
            // A zoom gesture becomes a vertical wheel turn with no buttons: a value of 0.25 gives
            // a delta of 50. The cast cuts values smaller than 0.005 to zero.
            if (activeTarget())
                activeTarget()->wheel(0, modifiers, p.x(), p.y(), 2, static_cast<int>(e->value() * 200));
            break;
        case Qt::RotateNativeGesture:
            // The end event does not say which gesture ended. This flag lets only a rotation lead
            // to rotateGestureEnd, so the end of a zoom is not taken for one.
            m_rotating = true;
            if (activeTarget())
                activeTarget()->rotateGesture(0, modifiers, p.x(), p.y(), 2, static_cast<int>(e->value() * 2));
            break;
        case Qt::EndNativeGesture:
            if (m_rotating && activeTarget())
                activeTarget()->rotateGestureEnd(0, modifiers, p.x(), p.y(), 2, static_cast<int>(e->value() * 2));
            m_rotating = false;
            break;
        default:
            break;
        }
        break;
    }
    default:
        repaint = false;
        break;
    }
    if (repaint)
        requestRepaint();
}

bool InputItem::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        processEvent(event);
        break;
    default:
        break;
    }
    return QQuickItem::event(event);
}

void InputItem::keyPressEvent(QKeyEvent* event)
{
    QQuickItem::keyPressEvent(event);
    // Starts the key as refused, so that it ends up accepted only if the target used it. A key
    // left refused travels on to the parent item.
    event->ignore();
    processEvent(event);
}

void InputItem::keyReleaseEvent(QKeyEvent* event)
{
    QQuickItem::keyReleaseEvent(event);
    event->ignore();
    processEvent(event);
}

void InputItem::focusOutEvent(QFocusEvent* event)
{
    QQuickItem::focusOutEvent(event);
    requestRepaint();
    if (activeTarget())
        activeTarget()->focusOut();
}

void InputItem::mousePressEvent(QMouseEvent* event)
{
    QQuickItem::mousePressEvent(event);
    // A click or drag in the plan takes the keyboard back from a text field.
    if (!hasActiveFocus())
        forceActiveFocus(Qt::MouseFocusReason);
    // The base handler ignores presses. Unless the press is accepted, this item does not become
    // the mouse grabber, and the moves and release of the drag do not come here.
    event->accept();
    processEvent(event);
}

void InputItem::mouseMoveEvent(QMouseEvent* event)
{
    QQuickItem::mouseMoveEvent(event);
    processEvent(event);
}

void InputItem::mouseReleaseEvent(QMouseEvent* event)
{
    QQuickItem::mouseReleaseEvent(event);
    processEvent(event);
}

void InputItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double taps are recognised by the engine from presses and releases.
    QQuickItem::mouseDoubleClickEvent(event);
}

void InputItem::wheelEvent(QWheelEvent* event)
{
    QQuickItem::wheelEvent(event);
    processEvent(event);
}

void InputItem::touchEvent(QTouchEvent* event)
{
    QQuickItem::touchEvent(event);
    if (event->type() == QEvent::TouchBegin && !hasActiveFocus())
        forceActiveFocus(Qt::MouseFocusReason);
    // An unaccepted TouchBegin would cost this item the updates and the end of the same touch.
    event->accept();
    processEvent(event);
}

void InputItem::hoverEnterEvent(QHoverEvent* event) { QQuickItem::hoverEnterEvent(event); }

void InputItem::hoverMoveEvent(QHoverEvent* event)
{
    QQuickItem::hoverMoveEvent(event);
    processEvent(event);
}

void InputItem::hoverLeaveEvent(QHoverEvent* event) { QQuickItem::hoverLeaveEvent(event); }

void InputItem::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    applyDeviceGeometry(newGeometry, ratio());
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
}

// The type name and the object's class have to agree: Object needs ObjectProperties, while
// Material and MaterialOverlay need MaterialProperties. The two copy types ignore data and read
// the context menu. Any other mix gives an empty std::any.
std::any InputItem::dragPayload(const QString& dataType, QObject* data)
{
    core::SharedDragPayload payload;
    if (const ObjectProperties* object = qobject_cast<ObjectProperties*>(data); object && dataType == "Object") {
        payload = std::make_shared<const core::DragPayload>(core::ObjectDrag{object->record()});
    } else if (dataType == "ObjectCopy" || dataType == "ObjectCopyOpening") {
        // The copy the context menu holds now; a drag before any copy carries nothing.
        const core::ContextualMenuInterface* menu = core::ContextualMenuInterface::instance();
        const bool opening = dataType == "ObjectCopyOpening";
        if (menu && (opening ? menu->isCopyOpeningReady() : menu->isCopyObjectReady()))
            payload = std::make_shared<const core::DragPayload>(
                core::ObjectCopyDrag{opening ? menu->getOpeningCopy() : menu->getObjectCopy()});
    } else if (const MaterialProperties* material = qobject_cast<MaterialProperties*>(data);
               material && (dataType == "Material" || dataType == "MaterialOverlay")) {
        payload = std::make_shared<const core::DragPayload>(
            core::MaterialDrag{material->record(), dataType == "MaterialOverlay"});
    }
    // An empty std::any, not one holding a null pointer: has_value in drag() then stays false, and
    // the payload is asked for again at the next event.
    return payload ? std::any(payload) : std::any();
}

// The shared path of the four drag calls, which differ in the target method their lambda picks.
// The payload is settled before the target is looked up, so it is made even when there is none.
template <typename Call>
void InputItem::drag(const QString& dataType, QObject* data, int x, int y, Call call)
{
    // Made at the drag's start and kept to its end, so that every event carries the same.
    if (!m_dragPayload.has_value() || m_dragType != dataType || m_dragData != data) {
        m_dragPayload = dragPayload(dataType, data);
        m_dragType = dataType;
        m_dragData = data;
    }
    const QPoint p = toDevice(QPointF(x, y), ratio(), false);
    if (activeTarget())
        call(*activeTarget(), toUtf8(dataType), m_dragPayload, p.x(), p.y());
}

void InputItem::endDrag()
{
    m_dragPayload.reset();
    m_dragType.clear();
    m_dragData = nullptr;
}

void InputItem::enterDrag(const QString& dataType, QObject* data, int x, int y)
{
    // Drops what an unfinished drag may have left. The same type and object would otherwise count
    // as the same drag, and an ObjectCopy could carry a copy the menu has since replaced.
    endDrag();
    drag(dataType, data, x, y, [](InputTarget& t, const std::string& d, const std::any& p, int px, int py) {
        t.dragEnter(d, p, px, py);
    });
}

void InputItem::moveDrag(const QString& dataType, QObject* data, int x, int y)
{
    drag(dataType, data, x, y, [](InputTarget& t, const std::string& d, const std::any& p, int px, int py) {
        t.dragMove(d, p, px, py);
    });
}

void InputItem::exitDrag(const QString& dataType, QObject* data, int x, int y)
{
    drag(dataType, data, x, y, [](InputTarget& t, const std::string& d, const std::any& p, int px, int py) {
        t.dragExit(d, p, px, py);
    });
    endDrag();
}

void InputItem::dropDrag(const QString& dataType, QObject* data, int x, int y)
{
    drag(dataType, data, x, y, [](InputTarget& t, const std::string& d, const std::any& p, int px, int py) {
        t.drop(d, p, px, py);
    });
    // Cleared only after the call, because the target still has to get the payload this drag
    // carried.
    endDrag();
    // A drop into the plan takes the keyboard back from a search typed before, as a click does.
    if (!hasActiveFocus())
        forceActiveFocus(Qt::MouseFocusReason);
}

} // namespace qml
