#pragma once

#include <map>
#include <string>
#include <utility>

#include "Core/Presentation/ApplicationTypes.h"
#include "Math/Vector2.h"

namespace core {

class Application;
class CotationEntity;

// What the application tells the managers and the interface objects. Every operation has an
// empty default: implement only what you need. A listener may register or unregister from
// inside any notification.
class ApplicationListener {
public:
    virtual ~ApplicationListener() = default;

    virtual void onInitialized() {}
    virtual void onApplicationTerminating() {}
    virtual void onSceneGraphInitialized() {}
    virtual void onProjectLoading() {}
    virtual void onProjectClosed() {}
    virtual void onEditionModeChanged(EEditionModeState /*mode*/) {}
    virtual void update(EEditionModeState /*mode*/, float /*dt*/) {}
    virtual void onApplicationDeviceStateChanged(int /*oldState*/, int /*newState*/) {}
    virtual void onUndoableChanged() {}
    virtual void onRedoableChanged() {}
    virtual void onUndoIndexChanged(int /*index*/) {}
    virtual void onDefaultWallThicknessChanged(float /*thickness*/) {}
    virtual void onDefaultWallHeightChanged(float /*height*/) {}
    virtual void onDeviceOrInputTypeChanged() {}
    virtual void onAdBannerSizeChanged(Application* /*sender*/) {}
    virtual void onVisitorModeChanged(Application* /*sender*/) {}
    virtual void onUpdateRequested(Application* /*sender*/) {}
    virtual void onRedrawRequested(Application* /*sender*/) {}
    virtual void onAboutToQuitChanged(Application* /*sender*/, bool /*aboutToQuit*/) {}
    virtual void onHasCommandGroupChanged(Application* /*sender*/, bool /*hasGroup*/) {}
    virtual void onCompassCameraOrientationChanged(Application* /*sender*/, float /*degrees*/) {}
    virtual void onLastPickedMaterialChanged(Application* /*sender*/, const std::string& /*material*/) {}
    virtual void onLastPickedOverlayColorChanged(Application* /*sender*/, const std::pair<float, float>& /*color*/)
    {
    }
    virtual void onShowCotation(CotationEntity* /*entity*/, const math::Vector2<float>& /*screenPoint*/,
                                bool /*flag*/, float /*value*/, float /*secondValue*/)
    {
    }
    virtual void onHideCotation() {}
    virtual void onFilePicked(const std::string& /*path*/) {}
    virtual void onFullscreenChanged(Application* /*sender*/, bool /*fullscreen*/) {}
    virtual void onExportFor3DPrintProgressChanged(float /*progress*/) {}
    virtual void onExportFor3DPrintProgressVisibilityChanged(bool /*visible*/) {}
    virtual void onHideMenus() {}
    virtual void onMemoryWarning() {}
    virtual void onWebViewCurrentURLChanged(const std::string& /*url*/) {}
    virtual void onWebViewNextURLChanged(const std::string& /*url*/) {}
    virtual void onScreenRecordingChanged(bool /*recording*/) {}
    // Each listener gets its own copy, free to change.
    virtual void onContactPicked(std::map<std::string, std::string>& /*contact*/) {}
};

} // namespace core
