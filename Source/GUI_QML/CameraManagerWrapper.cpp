/*
 * Passes QML stick gestures and mode writes down to the core camera manager, and registers the
 * wrapper there as a listener so that the core's changes come back to it. The manager is looked up
 * on each call, not cached: while there is none, forwarded calls do nothing and the getters give
 * false and 0.
 */
#include "GUI_QML/CameraManagerWrapper.h"

namespace qml {

namespace {
CameraManagerWrapper* g_instance = nullptr;

template <typename Call>
void withCamera(Call call)
{
    if (core::CameraManager* camera = core::CameraManager::instance())
        call(*camera);
}
} // namespace

CameraManagerWrapper::CameraManagerWrapper()
{
    g_instance = this;
    // Registration is tried only here, so the manager must already exist for this wrapper to hear
    // of changes.
    withCamera([this](core::CameraManager& c) { c.addListener(this); });
}

CameraManagerWrapper::~CameraManagerWrapper()
{
    // A newer wrapper may have replaced this one: build A, then B, destroy A, and the pointer must
    // still name B.
    if (g_instance == this)
        g_instance = nullptr;
    withCamera([this](core::CameraManager& c) { c.removeListener(this); });
}

CameraManagerWrapper* CameraManagerWrapper::instance() { return g_instance; }

bool CameraManagerWrapper::isTransiting() const
{
    core::CameraManager* camera = core::CameraManager::instance();
    return camera && camera->isTransiting();
}

int CameraManagerWrapper::perspectiveCameraState() const
{
    core::CameraManager* camera = core::CameraManager::instance();
    return camera ? static_cast<int>(camera->getPerspectiveCameraState()) : 0;
}

void CameraManagerWrapper::setPerspectiveCameraState(int state)
{
    // Emits nothing itself; QML hears of the new mode when the core calls the listener back.
    withCamera([state](core::CameraManager& c) { c.setPerspectiveCameraState(state); });
}

void CameraManagerWrapper::leftStickPressed() { withCamera([](core::CameraManager& c) { c.onLeftStickPressed(); }); }

void CameraManagerWrapper::leftStickMoved(const QVector2D& value)
{
    withCamera([&](core::CameraManager& c) { c.onLeftStickMoved(value.x(), value.y()); });
}

void CameraManagerWrapper::leftStickReleased() { withCamera([](core::CameraManager& c) { c.onLeftStickReleased(); }); }

void CameraManagerWrapper::rightStickPressed() { withCamera([](core::CameraManager& c) { c.onRightStickPressed(); }); }

void CameraManagerWrapper::rightStickMoved(const QVector2D& value)
{
    withCamera([&](core::CameraManager& c) { c.onRightStickMoved(value.x(), value.y()); });
}

void CameraManagerWrapper::rightStickReleased()
{
    withCamera([](core::CameraManager& c) { c.onRightStickReleased(); });
}

} // namespace qml
