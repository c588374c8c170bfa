/*
 * Declares a QObject that is also a core listener. Calls from QML go down through the invokable
 * methods, and the core's callbacks are re-emitted as the notify signals that make QML bindings
 * read again. The properties keep no copy of their values, so each read asks the core.
 */
#pragma once

#include <QObject>
#include <QVector2D>

#include "Core/Presentation/CameraManager.h"

namespace qml {

// The touch camera's two virtual sticks and the 3D camera mode for QML, over the one
// core::CameraManager, which must outlive the wrapper.
class CameraManagerWrapper : public QObject, public core::CameraManagerListener {
    Q_OBJECT
    Q_PROPERTY(bool isTransiting READ isTransiting NOTIFY isTransitingChanged)
    Q_PROPERTY(int perspectiveCameraState READ perspectiveCameraState WRITE setPerspectiveCameraState NOTIFY
                   perspectiveCameraStateChanged)
public:
    CameraManagerWrapper();
    ~CameraManagerWrapper() override;
    // The wrapper built last, not owned by the caller; null before the first is built and once
    // that one is destroyed.
    static CameraManagerWrapper* instance();

    bool isTransiting() const;
    int perspectiveCameraState() const;
    void setPerspectiveCameraState(int state);

    Q_INVOKABLE void leftStickPressed();
    Q_INVOKABLE void leftStickMoved(const QVector2D& value);
    Q_INVOKABLE void leftStickReleased();
    Q_INVOKABLE void rightStickPressed();
    Q_INVOKABLE void rightStickMoved(const QVector2D& value);
    Q_INVOKABLE void rightStickReleased();

    void onTransitingChanged(core::CameraManager*, bool transiting) override { emit isTransitingChanged(transiting); }
    void onPerspectiveCameraStateChanged(core::CameraManager*, core::PerspectiveCameraState state) override
    {
        // Sent as the same int that the property getter returns, so QML can compare the two.
        emit perspectiveCameraStateChanged(static_cast<int>(state));
    }

signals:
    void isTransitingChanged(bool arg);
    void perspectiveCameraStateChanged(int);
};

} // namespace qml
