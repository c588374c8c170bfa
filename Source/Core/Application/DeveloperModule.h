#pragma once

#include <vector>

#include "Core/Presentation/DayTimeManager.h"
#include "Utilities/Property.h"

namespace core {

class Application;

class DeveloperModule;

// Every switch of the developer panel, told with its new value.
class DeveloperModuleListener {
public:
    virtual void onDebugTextureChanged(DeveloperModule*, bool) {}
    virtual void onCapturingModeInMainViewChanged(DeveloperModule*, int) {}
    virtual void onLightScatteringChanged(DeveloperModule*, bool) {}
    virtual void onLensFlareChanged(DeveloperModule*, bool) {}
    virtual void onNormalMapsChanged(DeveloperModule*, bool) {}
    virtual void onShadowChanged(DeveloperModule*, bool) {}
    virtual void onPhongLightingChanged(DeveloperModule*, bool) {}
    virtual void onSSAOChanged(DeveloperModule*, bool) {}
    virtual void onCameraUnlockedChanged(DeveloperModule*, bool) {}
    virtual void onDebugTouchZoneChanged(DeveloperModule*, bool) {}
    virtual void onDebugFocusChanged(DeveloperModule*, bool) {}
    virtual void onDebugItemChanged(DeveloperModule*, bool) {}
    virtual void onNbDrawCallsChanged(DeveloperModule*, int) {}

protected:
    ~DeveloperModuleListener() = default;
};

// The developer panel's rendering and debug switches, the bulk drop of every catalogue object
// and the log dumps. Every setter tells the listeners, also when nothing changed.
class DeveloperModule : public DayTimeManagerListener {
public:
    // Bits of the render engine's flag word.
    static constexpr unsigned kShadowBit = 1u;
    static constexpr unsigned kNormalMapsBit = 2u;
    static constexpr unsigned kPhongBit = 8u;

    explicit DeveloperModule(Application& application);
    virtual ~DeveloperModule();
    DeveloperModule(const DeveloperModule&) = delete;
    DeveloperModule& operator=(const DeveloperModule&) = delete;

    // Null outside the life of the one module.
    static DeveloperModule* instance();

    void setDebugTexture(bool on);
    // The main render target's overlay switch; false without a target.
    bool getDebugTexture() const;
    void setCapturingModeInMainView(int mode);
    int getCapturingModeInMainView() const;
    void setLightScattering(bool on);
    bool getLightScattering() const;
    void setLensFlare(bool on);
    bool getLensFlare() const;
    void setNormalMaps(bool on);
    bool getNormalMaps() const;
    void setShadow(bool on);
    bool getShadow() const;
    void setPhongLighting(bool on);
    bool getPhongLighting() const;
    void setSSAO(bool on);
    bool getSSAO() const;
    void setCameraUnlocked(bool on);
    bool isCameraUnlocked() const { return m_cameraUnlocked; }
    void setDebugTouchZone(bool on);
    bool getDebugTouchZone() const { return m_debugTouchZone; }
    void setDebugFocus(bool on);
    bool getDebugFocus() const { return m_debugFocus; }
    void setDebugItem(bool on);
    bool getDebugItem() const { return m_debugItem; }
    // Read-tracked; a write of the same value dirties nothing.
    void setReorderInBrowsers(bool on) { m_reorderInBrowsers.set(on); }
    bool getReorderInBrowsers() const { return m_reorderInBrowsers.get(); }
    void setDrawCallsDivisor(double) {}
    double getDrawCallsDivisor() const { return 0.0; }
    int getNbDrawCalls() const { return 0; }

    bool isDeveloperModeActive() const { return false; }
    // One instance of every catalogue object on a square grid of 4 m in the active storey,
    // as one undo step.
    void dropAllObjects();
    void startProfiling() {}
    void stopProfiling() {}
    void dumpBenchmarkRecords();
    void dumpBenchmarkRecordsSortByTime();
    void dumpArchitecture();
    void dumpGeogebra();
    void dumpGeogebraAnimation();
    void dumpMeshManager();

    void addListener(DeveloperModuleListener* listener);
    void removeListener(DeveloperModuleListener* listener);

    // DayTimeManagerListener: the effects' effective values are relayed.
    void onLightScatteringChanged(DayTimeManager*, bool on) override;
    void onLensFlareChanged(DayTimeManager*, bool on) override;
    void onSsaoChanged(DayTimeManager*, bool on) override;

    void emptySlot() {}

private:
    template <typename Call> void notify(Call&& call);
    void setEngineBit(unsigned bit, bool on);
    bool engineBit(unsigned bit) const;

    Application& m_application;
    bool m_cameraUnlocked = false;
    bool m_debugTouchZone = false;
    bool m_debugFocus = false;
    bool m_debugItem = false;
    utilities::BasicProperty<bool, DeveloperModule, &DeveloperModule::emptySlot> m_reorderInBrowsers{this, false};
    std::vector<DeveloperModuleListener*> m_listeners;
    DayTimeManager* m_dayTimeManager = nullptr;
};

} // namespace core
