/*
 * Forwards the developer switches to the objects that hold their state: the main render target,
 * the thumbnail manager, the day-time manager and the render engine's flag word, with a few flags
 * kept in the module itself. A setter writes the state first, if its holder exists, and calls
 * notify last, so a listener that reads back finds the write done. The module also listens to the
 * day-time manager and passes on what changes there. The commands that work on the building look
 * up the current site afresh at each call and do nothing without one.
 */
#include "Core/Application/DeveloperModule.h"

#include "Core/Presentation/EditorContext.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Shallow.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/Logger.h"
#include "Platform/Profiler.h"

namespace core {

namespace {

DeveloperModule* g_instance = nullptr;

// Follows the chain from scene manager to site manager to site; a null link ends it with null, so
// callers need a single check.
ArchitectureSite* currentSite(const Application& application)
{
    SceneManager* scene = application.getSceneManager();
    ArchitectureSiteManager* sites = scene ? scene->getArchitectureSiteManager() : nullptr;
    return sites ? sites->getCurrentArchitectureSite() : nullptr;
}

arch::Architecture* currentArchitecture(const Application& application)
{
    ArchitectureSite* site = currentSite(application);
    return site ? site->getArchitecture() : nullptr;
}

} // namespace

DeveloperModule* DeveloperModule::instance() { return g_instance; }

DeveloperModule::DeveloperModule(Application& application) : m_application(application)
{
    // The newer module takes the slot even so. The older one can still be destroyed later without
    // emptying it, as the destructor compares before it clears.
    if (g_instance)
        LOG_ERROR("A second developer module replaces the first");
    g_instance = this;
    m_dayTimeManager = DayTimeManager::instance();
    if (m_dayTimeManager)
        m_dayTimeManager->addListener(this);
}

DeveloperModule::~DeveloperModule()
{
    // The pointer kept since construction is compared with the current instance before use: a
    // day-time manager that is gone or was replaced must not be called through it.
    if (m_dayTimeManager && m_dayTimeManager == DayTimeManager::instance())
        m_dayTimeManager->removeListener(this);
    if (g_instance == this)
        g_instance = nullptr;
}

// The copy fixes who is told in a round: a listener added meanwhile waits for the next one, and a
// listener removed meanwhile is still called in this one, so it has to stay alive until the round
// ends.
template <typename Call>
void DeveloperModule::notify(Call&& call)
{
    // Over a copy: a listener may leave while it is told.
    const std::vector<DeveloperModuleListener*> listeners = m_listeners;
    for (DeveloperModuleListener* listener : listeners)
        if (listener)
            call(listener);
}

void DeveloperModule::addListener(DeveloperModuleListener* listener)
{
    // Duplicates are not filtered: a listener added twice is told twice and needs two removals,
    // since removeListener erases one entry at a time.
    if (listener)
        m_listeners.push_back(listener);
}

void DeveloperModule::removeListener(DeveloperModuleListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void DeveloperModule::setEngineBit(unsigned bit, bool on)
{
    // The other bits of the word are kept. With flags 11 (1, 2 and 8 set), switching bit 2 off
    // gives 11 & ~2 = 9, and switching it on again gives 9 | 2 = 11.
    if (engine3D::RenderEngine* engine = m_application.getRenderEngine())
        engine->setDebugFlags(on ? engine->flags() | bit : engine->flags() & ~bit);
}

bool DeveloperModule::engineBit(unsigned bit) const
{
    engine3D::RenderEngine* engine = m_application.getRenderEngine();
    return engine && (engine->flags() & bit) != 0;
}

// ---------------------------------------------------------------------------------------------
// Options

void DeveloperModule::setDebugTexture(bool on)
{
    if (engine3D::RenderTarget* target = m_application.getMainRenderTarget())
        target->showOverlay = on;
    notify([&](DeveloperModuleListener* l) { l->onDebugTextureChanged(this, on); });
}

bool DeveloperModule::getDebugTexture() const
{
    const engine3D::RenderTarget* target = m_application.getMainRenderTarget();
    return target && target->showOverlay;
}

void DeveloperModule::setCapturingModeInMainView(int mode)
{
    // The range is checked before the cast, so a number outside the enum never reaches the
    // thumbnail manager and its mode stays as it was.
    if (ThumbnailManager* thumbnails = ThumbnailManager::instance())
        if (mode >= ThumbnailManager::CapturingNone && mode <= ThumbnailManager::CapturingView3D)
            thumbnails->setCapturingMode(static_cast<ThumbnailManager::CapturingMode>(mode));
    notify([&](DeveloperModuleListener* l) { l->onCapturingModeInMainViewChanged(this, mode); });
}

int DeveloperModule::getCapturingModeInMainView() const
{
    ThumbnailManager* thumbnails = ThumbnailManager::instance();
    return thumbnails ? thumbnails->getCapturingMode() : 0;
}

void DeveloperModule::setLightScattering(bool on)
{
    // The state lives in the day-time manager, not here. This call tells the listeners the
    // requested value; a callback from the manager is relayed separately with the value read back
    // from it.
    if (DayTimeManager* dayTime = DayTimeManager::instance())
        dayTime->setLightScatteringEnabled(on);
    notify([&](DeveloperModuleListener* l) { l->onLightScatteringChanged(this, on); });
}

bool DeveloperModule::getLightScattering() const
{
    DayTimeManager* dayTime = DayTimeManager::instance();
    return dayTime && dayTime->isLightScatteringEnabled();
}

void DeveloperModule::setLensFlare(bool on)
{
    if (DayTimeManager* dayTime = DayTimeManager::instance())
        dayTime->setLensFlareEnabled(on);
    notify([&](DeveloperModuleListener* l) { l->onLensFlareChanged(this, on); });
}

bool DeveloperModule::getLensFlare() const
{
    DayTimeManager* dayTime = DayTimeManager::instance();
    return dayTime && dayTime->isLensFlareEnabled();
}

void DeveloperModule::setSSAO(bool on)
{
    if (DayTimeManager* dayTime = DayTimeManager::instance())
        dayTime->setSsaoEnabled(on);
    notify([&](DeveloperModuleListener* l) { l->onSSAOChanged(this, on); });
}

bool DeveloperModule::getSSAO() const
{
    DayTimeManager* dayTime = DayTimeManager::instance();
    return dayTime && dayTime->isSsaoEnabled();
}

void DeveloperModule::setNormalMaps(bool on)
{
    // No copy is kept in the module: the getter reads the same engine bit, so it also reflects
    // flags changed elsewhere, and reads false without an engine.
    setEngineBit(kNormalMapsBit, on);
    notify([&](DeveloperModuleListener* l) { l->onNormalMapsChanged(this, on); });
}

bool DeveloperModule::getNormalMaps() const { return engineBit(kNormalMapsBit); }

void DeveloperModule::setShadow(bool on)
{
    // The light manager's shadow switch sets this bit once the light manager lands.
    setEngineBit(kShadowBit, on);
    notify([&](DeveloperModuleListener* l) { l->onShadowChanged(this, on); });
}

bool DeveloperModule::getShadow() const { return engineBit(kShadowBit); }

void DeveloperModule::setPhongLighting(bool on)
{
    setEngineBit(kPhongBit, on);
    notify([&](DeveloperModuleListener* l) { l->onPhongLightingChanged(this, on); });
}

bool DeveloperModule::getPhongLighting() const { return engineBit(kPhongBit); }

void DeveloperModule::setCameraUnlocked(bool on)
{
    m_cameraUnlocked = on;
    // The editor context gets its own copy, while isCameraUnlocked answers from the member; both
    // have to be written together to agree.
    m_application.getContext().setCameraUnlocked(on);
    notify([&](DeveloperModuleListener* l) { l->onCameraUnlockedChanged(this, on); });
}

void DeveloperModule::setDebugTouchZone(bool on)
{
    m_debugTouchZone = on;
    notify([&](DeveloperModuleListener* l) { l->onDebugTouchZoneChanged(this, on); });
}

void DeveloperModule::setDebugFocus(bool on)
{
    m_debugFocus = on;
    notify([&](DeveloperModuleListener* l) { l->onDebugFocusChanged(this, on); });
}

void DeveloperModule::setDebugItem(bool on)
{
    m_debugItem = on;
    notify([&](DeveloperModuleListener* l) { l->onDebugItemChanged(this, on); });
}

void DeveloperModule::onLightScatteringChanged(DayTimeManager*, bool)
{
    // The bool passed in is ignored in favour of the getter, so listeners hear what the manager
    // reports as enabled at this moment.
    const bool effective = getLightScattering();
    notify([&](DeveloperModuleListener* l) { l->onLightScatteringChanged(this, effective); });
}

void DeveloperModule::onLensFlareChanged(DayTimeManager*, bool)
{
    const bool effective = getLensFlare();
    notify([&](DeveloperModuleListener* l) { l->onLensFlareChanged(this, effective); });
}

void DeveloperModule::onSsaoChanged(DayTimeManager*, bool)
{
    const bool effective = getSSAO();
    notify([&](DeveloperModuleListener* l) { l->onSSAOChanged(this, effective); });
}

// ---------------------------------------------------------------------------------------------
// Commands

void DeveloperModule::dropAllObjects()
{
    ArchitectureSite* site = currentSite(m_application);
    if (!site)
        return;
    DatabaseManager* catalogue = DatabaseManager::getInstance();
    // A missing catalogue counts as an empty one: the loop is skipped and the log shows 0 of 0.
    const std::vector<DatabaseManager::ObjectInformation*> objects =
        catalogue ? catalogue->getObjects() : std::vector<DatabaseManager::ObjectInformation*>();
    const int n = static_cast<int>(objects.size());
    // Opened before the first object and ended after the last, which is what puts the whole grid
    // into one undo step.
    Transaction drop = m_application.getSession().begin("Drop every object");
    LOG_DEBUG("Start object dropping : ");
    // The side of the grid is the whole part of the root, and h shifts the grid towards the
    // origin. For n = 10, d is 3 and h is 4: object 0 lands at (-4, -4), object 8 at (4, 4), and
    // object 9 starts a further row at (8, -4).
    const int d = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    const float h = static_cast<float>(d / 2) * 4.0f;
    int created = 0;
    // Without an active storey node the loop still runs and logs the objects, but creates none.
    StoreyNode* node = site->getActiveStoreyNode();
    for (int i = 0; i < n; ++i) {
        const DatabaseManager::ObjectInformation* object = objects[static_cast<std::size_t>(i)];
        // A null entry leaves its grid cell empty, because positions come from i and not from the
        // number created.
        if (!object)
            continue;
        LOG_DEBUG("Object id %d : name : %s", i, object->id.c_str());
        arch::ShallowObject snapshot;
        snapshot.transform.position = {static_cast<float>(i / d) * 4.0f - h, static_cast<float>(i % d) * 4.0f - h, 0.0f};
        snapshot.transform.scale = {1.0f, 1.0f, 1.0f};
        snapshot.constraintKind = 1;
        snapshot.typeName = object->id;
        if (node && node->createObject(snapshot, true))
            ++created;
    }
    LOG_DEBUG("%04d/%04d object droped.", created, n);
    drop.end(true);
}

void DeveloperModule::dumpBenchmarkRecords() { Profiler::dumpRecords(); }

void DeveloperModule::dumpBenchmarkRecordsSortByTime() { Profiler::report(); }

void DeveloperModule::dumpArchitecture()
{
    if (arch::Architecture* architecture = currentArchitecture(m_application))
        architecture->dumpToLog();
}

void DeveloperModule::dumpGeogebra()
{
    if (arch::Architecture* architecture = currentArchitecture(m_application))
        architecture->dumpToGeoGebra();
}

void DeveloperModule::dumpGeogebraAnimation()
{
    // The architecture keeps no animation to dump.
}

void DeveloperModule::dumpMeshManager()
{
    if (engine3D::MeshManager* meshes = engine3D::MeshManager::instance())
        meshes->dump();
}

} // namespace core
