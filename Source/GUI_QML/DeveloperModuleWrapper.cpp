/*
 * Gives QML a panel over the core's DeveloperModule. Simple settings and commands go through three
 * small helpers that take a member function pointer and check that the module exists, so the
 * wrapper methods hold no checks of their own. The module's notifications return as signals that
 * carry the new value. A few actions bypass the module and work on the application, the current
 * architecture or the camera. The only state kept here is the video recording flag and the pointer
 * to the current wrapper.
 */
#include "GUI_QML/DeveloperModuleWrapper.h"

#include "Core/Session/EditSession.h"
#include "GUI_QML/ApplicationWrapper.h"

#include "Architecture/Architecture.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Print/PrintExportSession.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "Platform/Logger.h"

namespace qml {

namespace {

// Points to the wrapper constructed last and does not own it; null before the first one and after
// that one is destroyed.
DeveloperModuleWrapper* g_instance = nullptr;

core::DeveloperModule* module() { return core::DeveloperModule::instance(); }

// Value is deduced from the getter's return type. Without a module the result is Value(), which is
// false for the switches, 0 for the integers and 0.0 for the divisor.
template <typename Value>
Value read(Value (core::DeveloperModule::*get)() const)
{
    const core::DeveloperModule* m = module();
    return m ? (m->*get)() : Value();
}

// Value is deduced from the setter and from the argument, and both must give the same type.
// Passing an int to a setter that takes a double does not compile, so no silent conversion happens
// here.
template <typename Value>
void write(void (core::DeveloperModule::*set)(Value), Value value)
{
    if (core::DeveloperModule* m = module())
        (m->*set)(value);
}

// For commands without arguments or result; without a module the command is dropped silently.
void call(void (core::DeveloperModule::*command)())
{
    if (core::DeveloperModule* m = module())
        (m->*command)();
}

// Each step may be missing: the manager, the current site or its architecture. Null covers all of
// these, so callers need a single check.
arch::Architecture* currentArchitecture()
{
    core::ArchitectureSiteManager* sites = core::ArchitectureSiteManager::instance();
    core::ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    return site ? site->getArchitecture() : nullptr;
}

} // namespace

DeveloperModuleWrapper::DeveloperModuleWrapper() : QObject(nullptr)
{
    // Set before the listener is registered, so instance() already answers if a notification
    // arrives from then on. A second wrapper takes the place of the first.
    g_instance = this;
    if (core::DeveloperModule* m = module())
        m->addListener(this);
}

DeveloperModuleWrapper::~DeveloperModuleWrapper()
{
    if (core::DeveloperModule* m = module())
        m->removeListener(this);
    // Only the current wrapper clears the pointer. If A is made, then B, destroying A leaves
    // instance() returning B.
    if (g_instance == this)
        g_instance = nullptr;
}

DeveloperModuleWrapper* DeveloperModuleWrapper::instance() { return g_instance; }

bool DeveloperModuleWrapper::getDebugTexture() const { return read(&core::DeveloperModule::getDebugTexture); }
// No signal is emitted here: debugTextureChanged comes from the module's notification, handled
// further down. The other plain setters in this group work the same way.
void DeveloperModuleWrapper::setDebugTexture(bool on) { write(&core::DeveloperModule::setDebugTexture, on); }
int DeveloperModuleWrapper::getCapturingModeInMainView() const
{
    return read(&core::DeveloperModule::getCapturingModeInMainView);
}
void DeveloperModuleWrapper::setCapturingModeInMainView(int mode)
{
    write(&core::DeveloperModule::setCapturingModeInMainView, mode);
}
bool DeveloperModuleWrapper::getLightScattering() const { return read(&core::DeveloperModule::getLightScattering); }
void DeveloperModuleWrapper::setLightScattering(bool on) { write(&core::DeveloperModule::setLightScattering, on); }
bool DeveloperModuleWrapper::getLensFlare() const { return read(&core::DeveloperModule::getLensFlare); }
void DeveloperModuleWrapper::setLensFlare(bool on) { write(&core::DeveloperModule::setLensFlare, on); }
bool DeveloperModuleWrapper::getNormalMaps() const { return read(&core::DeveloperModule::getNormalMaps); }
void DeveloperModuleWrapper::setNormalMaps(bool on) { write(&core::DeveloperModule::setNormalMaps, on); }
bool DeveloperModuleWrapper::getShadow() const { return read(&core::DeveloperModule::getShadow); }
void DeveloperModuleWrapper::setShadow(bool on) { write(&core::DeveloperModule::setShadow, on); }
bool DeveloperModuleWrapper::getPhongLighting() const { return read(&core::DeveloperModule::getPhongLighting); }
void DeveloperModuleWrapper::setPhongLighting(bool on) { write(&core::DeveloperModule::setPhongLighting, on); }
bool DeveloperModuleWrapper::getSSAO() const { return read(&core::DeveloperModule::getSSAO); }
void DeveloperModuleWrapper::setSSAO(bool on) { write(&core::DeveloperModule::setSSAO, on); }
bool DeveloperModuleWrapper::isCameraUnlocked() const { return read(&core::DeveloperModule::isCameraUnlocked); }
void DeveloperModuleWrapper::setCameraUnlocked(bool on) { write(&core::DeveloperModule::setCameraUnlocked, on); }
bool DeveloperModuleWrapper::getDebugTouchZone() const { return read(&core::DeveloperModule::getDebugTouchZone); }
void DeveloperModuleWrapper::setDebugTouchZone(bool on) { write(&core::DeveloperModule::setDebugTouchZone, on); }
bool DeveloperModuleWrapper::getDebugFocus() const { return read(&core::DeveloperModule::getDebugFocus); }
void DeveloperModuleWrapper::setDebugFocus(bool on) { write(&core::DeveloperModule::setDebugFocus, on); }
bool DeveloperModuleWrapper::getDebugItem() const { return read(&core::DeveloperModule::getDebugItem); }
void DeveloperModuleWrapper::setDebugItem(bool on) { write(&core::DeveloperModule::setDebugItem, on); }

bool DeveloperModuleWrapper::getReorderInBrowsers() const
{
    return read(&core::DeveloperModule::getReorderInBrowsers);
}

void DeveloperModuleWrapper::setReorderInBrowsers(bool on)
{
    // Unlike the setters above, this one emits its signal itself, since no handler in this class
    // relays the setting. The write comes first, so a handler that reads the property gets the
    // module's new state.
    write(&core::DeveloperModule::setReorderInBrowsers, on);
    emit reorderInBrowsersChanged(on);
}

double DeveloperModuleWrapper::getDrawCallsDivisor() const { return read(&core::DeveloperModule::getDrawCallsDivisor); }

void DeveloperModuleWrapper::setDrawCallsDivisor(double divisor)
{
    // The comparison stops an assignment of the present value from emitting, which would otherwise
    // let a two-way binding in QML keep triggering itself. It is an exact comparison, so even a
    // tiny difference counts as a change.
    if (divisor == getDrawCallsDivisor())
        return;
    write(&core::DeveloperModule::setDrawCallsDivisor, divisor);
    emit drawCallsDivisorChanged(divisor);
}

int DeveloperModuleWrapper::getNbDrawCalls() const { return read(&core::DeveloperModule::getNbDrawCalls); }

bool DeveloperModuleWrapper::isDeveloperModeActive() const
{
    const core::DeveloperModule* m = module();
    return m && m->isDeveloperModeActive();
}

void DeveloperModuleWrapper::dropAllObjects() { call(&core::DeveloperModule::dropAllObjects); }

void DeveloperModuleWrapper::goToSegfault()
{
    // A panel button must not be able to kill the editor with the user's work in it.
    LOG_WARNING("goToSegfault: ignored, this build does not stop on request");
}

void DeveloperModuleWrapper::startProfiling() { call(&core::DeveloperModule::startProfiling); }

void DeveloperModuleWrapper::stopProfiling() { call(&core::DeveloperModule::stopProfiling); }

// The profiler's records are logged, sorted, by dumpBenchmarkRecordsSortByTime.
void DeveloperModuleWrapper::dumpBenchmarkRecords() {}

void DeveloperModuleWrapper::dumpBenchmarkRecordsSortByTime() { call(&core::DeveloperModule::dumpBenchmarkRecordsSortByTime); }

void DeveloperModuleWrapper::dumpArchitecture() { call(&core::DeveloperModule::dumpArchitecture); }

void DeveloperModuleWrapper::dumpGeogebra() { call(&core::DeveloperModule::dumpGeogebra); }

void DeveloperModuleWrapper::dumpGeogebraAnimation() { call(&core::DeveloperModule::dumpGeogebraAnimation); }

void DeveloperModuleWrapper::dumpMeshManager() { call(&core::DeveloperModule::dumpMeshManager); }

// Exports go through the print preview (finishExport) and the project library.
void DeveloperModuleWrapper::exportAll() {}

void DeveloperModuleWrapper::finishExport()
{
    // The order files of the print preview shown: the model, then the order archive.
    ApplicationWrapper* wrapper = ApplicationWrapper::getInstance();
    // Each lookup passes null on, so a missing wrapper, application or print session all end in
    // the one check below.
    core::Application* application = wrapper ? wrapper->core() : nullptr;
    core::PrintExportSession* print = application ? application->getPrintExport() : nullptr;
    if (!print) {
        LOG_INFO("finishExport: no 3D-print export yet (enter the print preview first)");
        return;
    }
    // Reached only with a session present. The two log lines thus tell apart a preview that was
    // never entered and a session that declined to start.
    if (!print->finishExport())
        LOG_WARNING("finishExport: the print export cannot start now");
}

void DeveloperModuleWrapper::thickenWalls()
{
    core::Application* application = ApplicationWrapper::coreApplication();
    arch::Architecture* architecture = currentArchitecture();
    // Both are needed: the architecture supplies the walls, and the application supplies the
    // session in which each edit is made.
    if (!application || !architecture)
        return;
    for (const auto& entry : architecture->getStoreys()) {
        // A copy: thickening may touch the storey's lists.
        const std::vector<arch::Wall*> walls = entry.second->getWalls();
        for (arch::Wall* wall : walls) {
            // Skips empty entries and walls already at kThinWall or more, so walls are only ever
            // thickened, never thinned. With three walls at half, exactly and twice kThinWall,
            // only the first is changed.
            if (!wall || wall->thickness() >= kThinWall)
                continue;
            // A transaction is begun and ended for each wall, not once for the whole run, so five
            // thin walls make five transactions. It starts after the check, which keeps walls that
            // need no change from opening an empty one.
            core::Transaction thicken = application->getSession().begin("Thicken wall");
            wall->setThickness(kThinWall);
            // Must follow setThickness(), so that the change falls inside the transaction.
            thicken.end(true);
        }
    }
}

void DeveloperModuleWrapper::togglePreviewRotation()
{
    core::CameraManager* camera = core::CameraManager::instance();
    if (!camera)
        return;
    // Switches between two delays by comparing with kPreviewIdleDelay. Any other present value,
    // not only kPreviewIdleNever, is taken as the off state and goes to kPreviewIdleDelay, so the
    // first press may set the normal delay if something else changed it before.
    camera->setPrint3DPreviewIdleDelay(camera->getPrint3DPreviewIdleDelay() == kPreviewIdleDelay ? kPreviewIdleNever
                                                                                                  : kPreviewIdleDelay);
}

void DeveloperModuleWrapper::startRecordVideo()
{
    // The flag is set before the signal, so a handler reading it sees the new state. Both come
    // before the call to the application, so the panel has already been told when recording is
    // requested.
    m_videoRecording = true;
    emit videoRecordingChanged();
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->startScreenRecording();
}

void DeveloperModuleWrapper::stopRecordVideo()
{
    // The same order as in startRecordVideo(): flag, signal, then the application.
    m_videoRecording = false;
    emit videoRecordingChanged();
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->stopScreenRecording();
}

void DeveloperModuleWrapper::onObjExportFinished() { LOG_INFO("OBJ Export Finished\n"); }

// The relays from here on ignore the module argument, as there is one module, and pass the new
// value on in the signal. This path also serves changes made elsewhere than in the panel, provided
// the module announces them.
void DeveloperModuleWrapper::onDebugTextureChanged(core::DeveloperModule*, bool flag) { emit debugTextureChanged(flag); }
void DeveloperModuleWrapper::onCapturingModeInMainViewChanged(core::DeveloperModule*, int mode)
{
    emit capturingModeInMainViewChanged(mode);
}
void DeveloperModuleWrapper::onLightScatteringChanged(core::DeveloperModule*, bool flag)
{
    emit lightScatteringChanged(flag);
}
void DeveloperModuleWrapper::onLensFlareChanged(core::DeveloperModule*, bool flag) { emit lensFlareChanged(flag); }
void DeveloperModuleWrapper::onNormalMapsChanged(core::DeveloperModule*, bool flag) { emit normalMapsChanged(flag); }
void DeveloperModuleWrapper::onShadowChanged(core::DeveloperModule*, bool flag) { emit shadowChanged(flag); }
void DeveloperModuleWrapper::onPhongLightingChanged(core::DeveloperModule*, bool flag)
{
    emit phongLightingChanged(flag);
}
void DeveloperModuleWrapper::onSSAOChanged(core::DeveloperModule*, bool flag) { emit SSAOChanged(flag); }
void DeveloperModuleWrapper::onCameraUnlockedChanged(core::DeveloperModule*, bool flag)
{
    emit cameraUnlockedChanged(flag);
}
void DeveloperModuleWrapper::onDebugTouchZoneChanged(core::DeveloperModule*, bool flag)
{
    emit debugTouchZoneChanged(flag);
}
void DeveloperModuleWrapper::onDebugFocusChanged(core::DeveloperModule*, bool flag) { emit debugFocusChanged(flag); }
void DeveloperModuleWrapper::onDebugItemChanged(core::DeveloperModule*, bool flag) { emit debugItemChanged(flag); }

void DeveloperModuleWrapper::onNbDrawCallsChanged(core::DeveloperModule*, int count)
{
    if (count != getNbDrawCalls())
        emit nbDrawCallsChanged(count);
}

} // namespace qml
