#pragma once

#include <QObject>

#include "Core/Application/DeveloperModule.h"

namespace qml {

// The developer panel's face of the developer module: every switch reads and writes the
// module, and every change the module tells comes back as the property's change signal. Nothing
// is saved. QML creates it as "DeveloperModule"; without a module the switches read false and
// writes do nothing.
class DeveloperModuleWrapper : public QObject, public core::DeveloperModuleListener {
    Q_OBJECT
    Q_PROPERTY(bool debugTexture READ getDebugTexture WRITE setDebugTexture NOTIFY debugTextureChanged)
    Q_PROPERTY(int capturingModeInMainView READ getCapturingModeInMainView WRITE setCapturingModeInMainView NOTIFY
                   capturingModeInMainViewChanged)
    Q_PROPERTY(bool lightScattering READ getLightScattering WRITE setLightScattering NOTIFY lightScatteringChanged)
    Q_PROPERTY(bool lensFlare READ getLensFlare WRITE setLensFlare NOTIFY lensFlareChanged)
    Q_PROPERTY(bool normalMaps READ getNormalMaps WRITE setNormalMaps NOTIFY normalMapsChanged)
    Q_PROPERTY(bool shadow READ getShadow WRITE setShadow NOTIFY shadowChanged)
    Q_PROPERTY(bool phongLighting READ getPhongLighting WRITE setPhongLighting NOTIFY phongLightingChanged)
    Q_PROPERTY(bool SSAO READ getSSAO WRITE setSSAO NOTIFY SSAOChanged)
    Q_PROPERTY(bool cameraUnlocked READ isCameraUnlocked WRITE setCameraUnlocked NOTIFY cameraUnlockedChanged)
    Q_PROPERTY(bool debugTouchZone READ getDebugTouchZone WRITE setDebugTouchZone NOTIFY debugTouchZoneChanged)
    Q_PROPERTY(bool debugFocus READ getDebugFocus WRITE setDebugFocus NOTIFY debugFocusChanged)
    Q_PROPERTY(bool debugItem READ getDebugItem WRITE setDebugItem NOTIFY debugItemChanged)
    Q_PROPERTY(bool reorderInBrowsers READ getReorderInBrowsers WRITE setReorderInBrowsers NOTIFY
                   reorderInBrowsersChanged)
    Q_PROPERTY(bool videoRecording READ isVideoRecording NOTIFY videoRecordingChanged)
    Q_PROPERTY(double drawCallsDivisor READ getDrawCallsDivisor WRITE setDrawCallsDivisor NOTIFY
                   drawCallsDivisorChanged)
    Q_PROPERTY(int nbDrawCalls READ getNbDrawCalls NOTIFY nbDrawCallsChanged)

public:
    // Walls thinner than this are thickened to it by the test command.
    static constexpr float kThinWall = 0.09f;
    // The print preview's idle time before it turns by itself, and the toggled "never".
    static constexpr long long kPreviewIdleDelay = 3000;
    static constexpr long long kPreviewIdleNever = 100000000000000000LL;

    DeveloperModuleWrapper();
    ~DeveloperModuleWrapper() override;
    DeveloperModuleWrapper(const DeveloperModuleWrapper&) = delete;
    DeveloperModuleWrapper& operator=(const DeveloperModuleWrapper&) = delete;

    static DeveloperModuleWrapper* instance();

    bool getDebugTexture() const;
    void setDebugTexture(bool on);
    int getCapturingModeInMainView() const;
    void setCapturingModeInMainView(int mode);
    bool getLightScattering() const;
    void setLightScattering(bool on);
    bool getLensFlare() const;
    void setLensFlare(bool on);
    bool getNormalMaps() const;
    void setNormalMaps(bool on);
    bool getShadow() const;
    void setShadow(bool on);
    bool getPhongLighting() const;
    void setPhongLighting(bool on);
    bool getSSAO() const;
    void setSSAO(bool on);
    bool isCameraUnlocked() const;
    void setCameraUnlocked(bool on);
    bool getDebugTouchZone() const;
    void setDebugTouchZone(bool on);
    bool getDebugFocus() const;
    void setDebugFocus(bool on);
    bool getDebugItem() const;
    void setDebugItem(bool on);
    bool getReorderInBrowsers() const;
    void setReorderInBrowsers(bool on);
    bool isVideoRecording() const { return m_videoRecording; }
    double getDrawCallsDivisor() const;
    void setDrawCallsDivisor(double divisor);
    int getNbDrawCalls() const;

    Q_INVOKABLE bool isDeveloperModeActive() const;
    Q_INVOKABLE void dropAllObjects();
    Q_INVOKABLE void goToSegfault();
    Q_INVOKABLE void startProfiling();
    Q_INVOKABLE void stopProfiling();
    Q_INVOKABLE void dumpBenchmarkRecords();
    Q_INVOKABLE void dumpBenchmarkRecordsSortByTime();
    Q_INVOKABLE void dumpArchitecture();
    Q_INVOKABLE void dumpGeogebra();
    Q_INVOKABLE void dumpGeogebraAnimation();
    Q_INVOKABLE void dumpMeshManager();
    Q_INVOKABLE void exportAll();
    Q_INVOKABLE void finishExport();
    Q_INVOKABLE void thickenWalls();
    Q_INVOKABLE void togglePreviewRotation();
    Q_INVOKABLE void startRecordVideo();
    Q_INVOKABLE void stopRecordVideo();

    // core::DeveloperModuleListener
    void onDebugTextureChanged(core::DeveloperModule*, bool flag) override;
    void onCapturingModeInMainViewChanged(core::DeveloperModule*, int mode) override;
    void onLightScatteringChanged(core::DeveloperModule*, bool flag) override;
    void onLensFlareChanged(core::DeveloperModule*, bool flag) override;
    void onNormalMapsChanged(core::DeveloperModule*, bool flag) override;
    void onShadowChanged(core::DeveloperModule*, bool flag) override;
    void onPhongLightingChanged(core::DeveloperModule*, bool flag) override;
    void onSSAOChanged(core::DeveloperModule*, bool flag) override;
    void onCameraUnlockedChanged(core::DeveloperModule*, bool flag) override;
    void onDebugTouchZoneChanged(core::DeveloperModule*, bool flag) override;
    void onDebugFocusChanged(core::DeveloperModule*, bool flag) override;
    void onDebugItemChanged(core::DeveloperModule*, bool flag) override;
    void onNbDrawCallsChanged(core::DeveloperModule*, int count) override;

public slots:
    void onObjExportFinished();

signals:
    void debugTextureChanged(bool flag);
    void capturingModeInMainViewChanged(int flag);
    void lightScatteringChanged(bool flag);
    void lensFlareChanged(bool flag);
    void normalMapsChanged(bool flag);
    void shadowChanged(bool flag);
    void phongLightingChanged(bool flag);
    void SSAOChanged(bool flag); // NOLINT(readability-identifier-naming): the property is "SSAO"
    void cameraUnlockedChanged(bool flag);
    void debugTouchZoneChanged(bool flag);
    void debugFocusChanged(bool flag);
    void debugItemChanged(bool flag);
    void reorderInBrowsersChanged(bool flag);
    void videoRecordingChanged();
    void drawCallsDivisorChanged(double divisor);
    void nbDrawCallsChanged(int count);

private:
    bool m_videoRecording = false;
};

} // namespace qml
