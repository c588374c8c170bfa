#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QQuickItem>

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Catalogue/DatabaseManager.h"
#include "GUI_QML/ApplicationWrapperListener.h"

class QEvent;

namespace engine3D {
class GUILayer;
}

namespace qml {

// Where converted input goes: the engine's GUI layer, in device pixels with the engine's
// button and modifier codes.
class InputTarget {
public:
    virtual ~InputTarget() = default;
    virtual void mousePress(int button, int buttons, int modifiers, int x, int y) = 0;
    virtual void mouseMove(int button, int buttons, int modifiers, int x, int y) = 0;
    virtual void mouseRelease(int button, int buttons, int modifiers, int x, int y) = 0;
    virtual void touchPress(int id, int x, int y) = 0;
    virtual void touchMove(int id, int x, int y) = 0;
    virtual void touchRelease(int id, int x, int y) = 0;
    virtual void wheel(int buttons, int modifiers, int x, int y, int orientation, int delta) = 0;
    virtual void rotateGesture(int buttons, int modifiers, int x, int y, int orientation, int angle) = 0;
    virtual void rotateGestureEnd(int buttons, int modifiers, int x, int y, int orientation, int angle) = 0;
    // True when a component used the key.
    virtual bool keyPress(int key, int nativeKey, int modifiers) = 0;
    virtual bool keyRelease(int key, int nativeKey, int modifiers) = 0;
    virtual void dragEnter(const std::string& dataType, const std::any& payload, int x, int y) = 0;
    virtual void dragMove(const std::string& dataType, const std::any& payload, int x, int y) = 0;
    virtual void dragExit(const std::string& dataType, const std::any& payload, int x, int y) = 0;
    virtual void drop(const std::string& dataType, const std::any& payload, int x, int y) = 0;
    virtual void focusOut() = 0;
};

// The engine's GUI layer as the target.
class GUILayerTarget : public InputTarget {
public:
    explicit GUILayerTarget(engine3D::GUILayer* layer) : m_layer(layer) {}
    void mousePress(int button, int buttons, int modifiers, int x, int y) override;
    void mouseMove(int button, int buttons, int modifiers, int x, int y) override;
    void mouseRelease(int button, int buttons, int modifiers, int x, int y) override;
    void touchPress(int id, int x, int y) override;
    void touchMove(int id, int x, int y) override;
    void touchRelease(int id, int x, int y) override;
    void wheel(int buttons, int modifiers, int x, int y, int orientation, int delta) override;
    void rotateGesture(int buttons, int modifiers, int x, int y, int orientation, int angle) override;
    void rotateGestureEnd(int buttons, int modifiers, int x, int y, int orientation, int angle) override;
    bool keyPress(int key, int nativeKey, int modifiers) override;
    bool keyRelease(int key, int nativeKey, int modifiers) override;
    void dragEnter(const std::string& dataType, const std::any& payload, int x, int y) override;
    void dragMove(const std::string& dataType, const std::any& payload, int x, int y) override;
    void dragExit(const std::string& dataType, const std::any& payload, int x, int y) override;
    void drop(const std::string& dataType, const std::any& payload, int x, int y) override;
    // The layer releases every key it still holds.
    void focusOut() override;

private:
    engine3D::GUILayer* m_layer;
};

// Passes the user's input to the engine and runs the engine update ("Scene3DPicking").
class InputItem : public QQuickItem, public ApplicationWrapperListener {
    Q_OBJECT
    Q_PROPERTY(float leftBorderZone READ leftBorderZone WRITE setLeftBorderZone NOTIFY leftBorderZoneChanged)
    Q_PROPERTY(float topBorderZone READ topBorderZone WRITE setTopBorderZone NOTIFY topBorderZoneChanged)
    Q_PROPERTY(float rightBorderZone READ rightBorderZone WRITE setRightBorderZone NOTIFY rightBorderZoneChanged)
    Q_PROPERTY(float bottomBorderZone READ bottomBorderZone WRITE setBottomBorderZone NOTIFY bottomBorderZoneChanged)
public:
    explicit InputItem(QQuickItem* parent = nullptr);
    ~InputItem() override;
    static InputItem* instance();

    // Not owned; while none is set, input goes to the GUI manager's layer when there is one.
    void setTarget(InputTarget* target) { m_target = target; }
    InputTarget* target() const { return m_target; }
    InputTarget* activeTarget();
    // The engine's native key of a key event: the digit row by its X11 key code (10 to 15,
    // the same on every layout), any other key by its native virtual key.
    static int nativeKeyOf(quint32 scanCode, quint32 virtualKey);

    // Engine codes.
    static int modifiersOf(Qt::KeyboardModifiers modifiers);
    static int buttonOf(Qt::MouseButton button);
    static int buttonsOf(Qt::MouseButtons buttons);
    // An item position in device pixels: rounded to whole item pixels first when asked.
    static QPoint toDevice(const QPointF& position, double ratio, bool roundFirst);
    // Whether the item edits text, which keeps its keys; and the keys that edit the plan.
    static bool isTextField(const QQuickItem* item);
    static bool isEditingKey(int key, Qt::KeyboardModifiers modifiers);

    float leftBorderZone() const { return zone(0); }
    float topBorderZone() const { return zone(1); }
    float rightBorderZone() const { return zone(2); }
    float bottomBorderZone() const { return zone(3); }
    void setLeftBorderZone(float value);
    void setTopBorderZone(float value);
    void setRightBorderZone(float value);
    void setBottomBorderZone(float value);

    void onUpdateRequested() override;

    Q_INVOKABLE void enterDrag(const QString& dataType, QObject* data, int x, int y);
    Q_INVOKABLE void moveDrag(const QString& dataType, QObject* data, int x, int y);
    Q_INVOKABLE void exitDrag(const QString& dataType, QObject* data, int x, int y);
    Q_INVOKABLE void dropDrag(const QString& dataType, QObject* data, int x, int y);
    // What a drag of that kind hands the engine: the typed payload (core::DragPayload) with a
    // copy of the catalogue record behind data, or of the context menu's copy; empty for a
    // kind or data it does not carry.
    static std::any dragPayload(const QString& dataType, QObject* data);

    // The time since the last engine update, in seconds (the first gets about 0); one clock
    // for the program, whichever item updates.
    static float takeElapsed();
    // Brings the engine up to date with that time.
    static void tickEngine();

public slots:
    void updateEngine();
    void processEvent(QEvent* event);

signals:
    void leftBorderZoneChanged(float);
    void topBorderZoneChanged(float);
    void rightBorderZoneChanged(float);
    void bottomBorderZoneChanged(float);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    // Device pixels per item pixel in the item's window now.
    double ratio() const;
    // The zones again in device pixels, after the window's ratio changed.
    void reapplyZones();
    void setZone(int index, float value);
    float zone(int index) const;

    template <typename Call>
    void drag(const QString& dataType, QObject* data, int x, int y, Call call);
    void endDrag();
    bool sendKey(QKeyEvent* event, bool press);
    // Phase 0 press, 1 move, 2 release.
    void sendPointer(int phase, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                     const QPoint& position);
    static void requestRepaint();

    InputTarget* m_target = nullptr;
    std::unique_ptr<GUILayerTarget> m_layerTarget;
    engine3D::GUILayer* m_targetLayer = nullptr;
    bool m_rotating = false;
    QPointer<QQuickWindow> m_watchedWindow;
    // In item pixels, as the interface sets them.
    float m_zones[4] = {0, 0, 0, 0};
    // What the drag under way carries: copies, so the tools keep them while QML drops its views.
    std::any m_dragPayload;
    QString m_dragType;
    QObject* m_dragData = nullptr;
};

} // namespace qml
