/*
 * Shows one room in plan, 3D and print modes: floor, ceiling, plan fill, label and lamps. Most
 * work sits in tracked properties: update() reads them each frame, and a stale one runs its
 * binding, which reads the room, the mode and the camera and then writes to the sub-entities with
 * capture switched off. The edition mode feeds most other bindings, visibility is settled before
 * the 3D meshes are built, and lamp points are found before lamps are placed. Selecting a room
 * brings it the one grip that rooms share, and the static lamp lookups pick a room's lamp for a
 * wall face or a point.
 */
#include "Core/Entities/RoomEntity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>

#include "Architecture/Architecture.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/PrintExportQueries.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGrip.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Light.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Utilities/UndoStack.h"

namespace core {

namespace {

const char* const kTerrainFloorMaterial = "ground_herbe_1.mat";
const char* const kRoomFloorMaterial = "parquet_022.mat";
const char* const kCeilingMaterial = "blanc_001.mat";
const char* const kThicknessMaterial = "gris_001.mat";

bool isPrintMode(int mode) { return SceneQueries::isPrintMode(mode); }

engine3D::Light* sunLight(const Entity& entity)
{
    SceneRegistry* scene = entity.services().sceneRegistry;
    return scene ? scene->getSunLight() : nullptr;
}

// A missing room counts as standing at altitude 0, so callers can compute heights without a test
// of their own.
float storeyAltitude(const arch::Room* room) { return room ? room->storeyAltitude() : 0.0f; }

// The print export's answers; without one every room is printed and none is in a room set.
bool isExported(const RoomEntity* room) { return PrintExportQueries::exported(room); }
bool isInAnyRoom(const RoomEntity* room) { return PrintExportQueries::inAnyRoom(room); }

// Thumbnail and plan pictures are taken without the plan fill, so the visibility binding asks this
// before it shows one.
bool isCapturingPicture(int capture)
{
    return capture == ThumbnailManager::CapturingThumbnail || capture == ThumbnailManager::CapturingPlan;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

RoomEntity::RoomEntity(arch::Room* room, StoreyNode* node) : StructureEntity(room, node)
{
    setDraggable(false);
    if (room) {
        room->addListener(static_cast<arch::RoomListener*>(this));
        // Remembered so that the destructor unregisters from the very object registered with here,
        // whatever getRoom() returns by then.
        m_listenedRoom = room;
    }
    ArchitectureSite* site = getArchitectureSite();
    engine3D::SceneNode* root = site ? site->getSceneNode() : nullptr;
    // The root node carries the room's place in the scene. Label and handle hang on it as
    // siblings, so the scale given to the label node as the zoom changes does not act on the grip
    // attached to the handle node.
    m_labelRootNode = new engine3D::SceneNode(std::string());
    if (root)
        m_labelRootNode->setParent(root);
    m_labelNode = new engine3D::SceneNode(std::string());
    m_labelNode->setParent(m_labelRootNode);
    m_handleNode = new engine3D::SceneNode(std::string());
    m_handleNode->setParent(m_labelRootNode);

    engine3D::MaterialManager& materials = engine3D::MaterialManager::instance();
    m_floor = createSubEntity("floor");
    m_threeDParts.push_back(m_floor);
    m_fill = createSubEntity("fill");
    m_fill->getMaterial()->setShader("DiffuseColor");
    m_ceiling = createSubEntity("ceiling");
    m_threeDParts.push_back(m_ceiling);
    m_ceilingTop = createSubEntity("ceilingTop");
    m_side = createSubEntity("side");
    m_threeDParts.push_back(m_side);
    m_bayFrameCeiling = createSubEntity("bay_frame_ceiling");
    m_threeDParts.push_back(m_bayFrameCeiling);
    m_floorThickness = createSubEntity("floorThickness");
    materials.loadMaterial(kThicknessMaterial, *m_floorThickness->getMaterial());

    // These three parts get a renderable at once. The ceiling and its top get theirs from the
    // visibility binding when they are shown, and lose them again when hidden.
    createSurfaceRenderable(m_floor, "RoomFloorTop");
    createSurfaceRenderable(m_fill, "RoomFill");
    createSurfaceRenderable(m_floorThickness, "RoomThickness");

    m_floor->setMeshPart(true);
    m_fill->setMeshPart(true);
    for (SubEntity* part : {m_ceiling, m_ceilingTop, m_side})
        part->setMeshPart(false);
    for (SubEntity* part : m_threeDParts)
        part->setProperty(SubEntity::PropertyModelSurface, true);
    for (SubEntity* part : {m_fill, m_floor, m_ceiling, m_side})
        part->setPickable(true);
    m_ceilingTop->setVisible(false);
    onStoreyActivityChanged(isStoreyNodeActive());

    m_label = new TextEntity(getEditorContext());
    m_label->setFont(getContext().getInterfaceFontFile(), 20.0f);
    m_label->setHorizontalAlignment(2);
    m_label->setVerticalAlignment(2);
    // The label is put into the scene by hand, so the destructor has to take it out by hand as
    // well before deleting it.
    m_label->onAddedToScene();
    m_labelNode->attachObject(m_label);
    m_labelNode->setHeight(1.0f);
    m_labelNode->setDirection({0.0f, -2.0f, 0.0f}, {1.0f, 0.0f, 0.0f});

    // The first lamp is held apart from m_moreLamps, because it exists even for a room without
    // lamp points. It has to be there before refreshLightIntensity() below, which writes to it.
    const Lamp first = newLamp();
    m_light = first.light;
    m_lightNode = first.node;

    m_floor->setShadowCasting(false);
    for (SubEntity* part : {m_ceiling, m_ceilingTop, m_side})
        part->setShadowCasting(true);
    m_ceiling->getMaterial()->setLineWidth(-0.1f);
    refreshLightIntensity();

    // A renderable entered in the screen effects has to be taken out before it goes. The
    // destructor does so for the floor made here, and releaseSurfaceRenderables() for surfaces
    // dropped earlier.
    for (std::size_t i = 0; i < m_floor->getRenderableCount(); ++i)
        listInScreenEffects(m_floor->getRenderableEntity(i), true);

    m_settings = services().settings;
    if (m_settings)
        m_settings->addListener(this);
    m_camera = getContext().getCameraManager();
    if (m_camera)
        m_camera->addListener(this);
    // Only the floor and its thickness belong to the printed model; fill, ceiling and side are for
    // display.
    getPrintableParts().push_back(m_floor);
    getPrintableParts().push_back(m_floorThickness);
}

RoomEntity::~RoomEntity()
{
    // The listeners go first, so that no camera, settings or room callback reaches an entity whose
    // parts are being taken down.
    if (m_camera)
        m_camera->removeListener(this);
    if (m_settings)
        m_settings->removeListener(this);
    for (SubEntity* part : {m_ceiling, m_floor})
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            listInScreenEffects(part->getRenderableEntity(i), false);
    if (m_listenedRoom)
        m_listenedRoom->removeListener(static_cast<arch::RoomListener*>(this));
    // A drag still open when the room goes is ended without keeping it, so a material that was
    // only being tried does not stay.
    if (m_materialDrag.isOpen())
        endMaterialDrag(false);
    m_labelNode->detachObject(m_label);
    m_label->onRemovedFromScene();
    delete m_label;
    // The main lamp joins the others so that the loops below detach and delete them alike. From
    // here on m_moreLamps no longer means the extra lamps alone, so lampsInUse() and switchLamps()
    // must not be called any more.
    m_moreLamps.push_back({m_light, m_lightNode});
    for (const Lamp& lamp : m_moreLamps)
        lamp.node->detachObject(lamp.light);
    // The shared room grip is taken off before the node it hangs on goes.
    releaseRoomGrip();
    // Children come before the root, and each node is unhooked from its parent before the deletes,
    // so no parent is left holding a deleted node.
    for (engine3D::SceneNode* node : {m_handleNode, m_labelNode, m_labelRootNode})
        node->setParent(nullptr);
    delete m_handleNode;
    delete m_labelNode;
    delete m_labelRootNode;
    for (const Lamp& lamp : m_moreLamps) {
        lamp.node->setParent(nullptr);
        delete lamp.node;
        delete lamp.light;
    }
}

void RoomEntity::onRemovedFromScene()
{
    // The label nodes hang on the site's node, so they are unhooked here explicitly. They stay
    // allocated until the destructor, which unhooks them once more before deleting them.
    m_labelRootNode->setParent(nullptr);
    m_labelRootNode->setSceneRecursive(nullptr);
    StructureEntity::onRemovedFromScene();
}

arch::Room* RoomEntity::getRoom() const
{
    // Null when the entity has no element, which is why the bindings test the room and fall back
    // to empty names, zero sizes or an early return.
    arch::Element* element = getElement();
    return element ? element->asRoom() : nullptr;
}

void RoomEntity::createSurfaceRenderable(SubEntity* part, const char* name)
{
    auto* renderable = new engine3D::RenderableEntity(name);
    // Starts with an empty mesh in a dynamic buffer, because uploadSurface() refills the same
    // renderable each time the surface changes.
    renderable->setGeometry(
        engine3D::buildGeometryBuffer(engine3D::MeshData(), false, engine3D::EBufferUsage::DynamicDraw));
    part->addRenderable(renderable);
}

void RoomEntity::releaseSurfaceRenderables(SubEntity* part)
{
    // Unlisting has to come first, while the renderables can still be reached through the part.
    for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
        listInScreenEffects(part->getRenderableEntity(i), false);
    part->removeAllRenderables();
}

// ---------------------------------------------------------------------------------------------
// Default names

std::string RoomEntity::formatRoomLabel(const Services& services, bool terrain)
{
    // Filled with the rooms of the current site. Without a site it stays empty, and the first
    // candidate, number 1, is returned.
    std::vector<arch::Room*> rooms;
    ArchitectureSiteManager* sites = services.sites;
    ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    if (arch::Architecture* architecture = site ? site->getArchitecture() : nullptr)
        architecture->collectRooms(rooms);
    const std::string key = terrain ? "2D_VIEW_TERRAIN" : "2D_VIEW_ROOM";
    Localizer* localizer = services.localizer;
    // Without a localizer the translation key itself stands in for the word.
    const std::string word = localizer ? localizer->translate(key) : key;
    // Takes the lowest free number, so gaps are reused: with numbers 1 and 3 in use, n = 1 is
    // taken and n = 2 is returned. The loop ends at the latest one past the number of rooms, since
    // each room can block one candidate only.
    for (unsigned long n = 1;; ++n) {
        const std::string candidate = word + " " + std::to_string(n);
        bool taken = false;
        // Terrains and rooms are numbered apart: a name blocks a candidate only when the other
        // room has the same terrain flag. Names are compared whole, so renaming a room frees its
        // number.
        for (const arch::Room* room : rooms)
            if (room && room->isTerrain() == terrain && room->name() == candidate) {
                taken = true;
                break;
            }
        if (!taken)
            return candidate;
    }
}

// ---------------------------------------------------------------------------------------------
// Per frame

void RoomEntity::onStoreyActivityChanged(bool active) { setSelectable(active); }

void RoomEntity::update()
{
    StructureEntity::update();
    // The values are dropped; reading is what brings a stale property up to date. A property left
    // out of this list would change the scene only when some other code happened to read it.
    m_assignedLight.get();
    m_editionModeState.get();
    m_isTerrain.get();
    m_textDirty.get();
    m_subEntitiesVisibleDirty.get();
    m_fillSubEntityDirty.get();
    m_floorMaterial.get();
    m_ceilingMaterial.get();
    m_isCeilingVisible.get();
    m_isFloorVisible.get();
    m_threeDSubEntitiesDirty.get();
    m_renderingStateDirty.get();
    // The label is updated before the handle is placed, since the handle's offset is measured from
    // the label's box.
    m_label->update();
    if (isSelected())
        placeHandle();
}

void RoomEntity::placeHandle()
{
    utilities::ScopedCaptureOff off;
    // The offset beside the label is meant for the plan only; in other modes the handle sits on
    // the root node.
    if (getContext().getEditionModeState() != EditionModeStateEditionMode2D) {
        m_handleNode->setPosition({0.0f, 0.0f, 0.0f});
        return;
    }
    CameraManager* camera = getContext().getCameraManager();
    const int height = camera ? camera->getViewHeight() : 0;
    // View units per pixel: an ortho view height of 10 over 1000 pixels gives 0.01. Without a
    // camera or a view height it is 0, which leaves the handle on the root node.
    const float k = camera && height > 0 ? camera->getOrthoViewHeight() / static_cast<float>(height) : 0.0f;
    const math::AABB3<float>& box = m_label->getLocalAABB();
    // Without a valid label box, or with a zoom that is not finite, there is nothing to measure,
    // and the handle goes back to the root.
    if (!box.isValid() || !std::isfinite(k)) {
        m_handleNode->setPosition({0.0f, 0.0f, 0.0f});
        return;
    }
    const math::Vector3<float> half = (box.maximum - box.minimum) * 0.5f;
    // Moves the handle from the label's middle to a corner, turning the box's axes into the
    // scene's. A box of 200 by 40 by 0 has the half size (100, 20, 0), and with k = 0.01 the
    // handle lands at (-0.2, 0, 1).
    m_handleNode->setPosition({-half.y * k, half.z * k, half.x * k});
}

EEditionModeState RoomEntity::editionModeStateBinding() { return getContext().getEditionModeState(); }

void RoomEntity::onEditionModeStateChanged()
{
    // The stored value is read because this handler runs on the change itself and needs no new
    // evaluation.
    const int mode = m_editionModeState.getStoredValue();
    utilities::ScopedCaptureOff off;
    // States past this one leave lamps and surfaces as the last handled state set them.
    if (mode > EditionModeStateTransition3DToPrint3D)
        return;
    // The moves between plan and 3D look like 3D, so the surfaces and lamps are there while the
    // camera is still under way.
    if (mode == EditionModeStateEditionMode3D || mode == EditionModeStateTransition2DTo3D ||
        mode == EditionModeStateTransition3DTo2D) {
        switchLamps(true);
        m_floor->setVisible(true);
        m_floorThickness->setVisible(false);
        m_side->setVisible(true);
    } else if (isPrintMode(mode)) {
        switchLamps(false);
        // A room left out of the print is hidden, and so is each room while the camera is still
        // moving into the preview. The lamps are off in print modes.
        const bool shown = SceneQueries::perspectiveState(getContext()) != TransitionToPrint3DPreview && isExported(this);
        m_floor->setVisible(shown);
        m_floorThickness->setVisible(shown);
        m_side->setVisible(false);
    } else {
        // What remains, the plan among it, shows no 3D surface; the plan fill takes over there.
        switchLamps(false);
        m_floor->setVisible(false);
        m_floorThickness->setVisible(false);
        m_side->setVisible(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Label

unsigned int RoomEntity::textDirtyBinding()
{
    // Name, area, centroid, mode, selection and zoom are read while capture is on, so a change to
    // one of them runs this binding again. A read moved below the capture-off line would no longer
    // do that, and the label would go stale.
    const unsigned int result = next(m_textDirty, m_textDirty.getStoredValue());
    arch::Room* room = getRoom();
    const int mode = m_editionModeState.get();
    const bool capturing = SceneQueries::capturingMode(services()) != ThumbnailManager::CapturingNone;
    const bool selected = isSelected();
    Settings* settings = services().settings;
    bool shown = false;
    // In the plan the label shows on the edited storey and outside picture captures only. There a
    // selected room shows it regardless of the setting; without settings, selection is the only
    // way.
    if (mode == EditionModeStateEditionMode2D && !capturing && isOnEditedStorey())
        shown = selected || (settings && settings->isRoomNameDisplayed());
    const std::string name = room ? room->name() : std::string();
    Localizer* localizer = services().localizer;
    const float area = room ? room->getIndoorAreaSize() : 0.0f;
    const bool metres = localizer ? localizer->isInMeters() : true;
    const std::string areaText = localizer ? localizer->localizeAreaSize(metres, area) : std::string();
    const math::Vector2f c = room ? room->getContourCentroid() : math::Vector2f();
    const float altitude = storeyAltitude(room);
    CameraManager* camera = getContext().getCameraManager();
    const float zoom = camera ? camera->getOrthoZoom() : CameraManager::kMinOrthoZoom;

    utilities::ScopedCaptureOff off;
    if (mode == EditionModeStatePrint3D) {
        m_label->setText(name);
        m_labelNode->setHeight(0.0f);
        // Plan x becomes scene z and plan y becomes scene x, with the altitude between them: a
        // centroid at (3, 7) on a storey at 2.5 puts the root at (7, 2.5, 3). The same swap
        // returns wherever this code goes from plan to scene.
        m_labelRootNode->setPosition({c.y, altitude, c.x});
        // Names the rooms that belong to a printable set but are missing from the selection shown,
        // which are also the rooms that get the fill in this mode.
        m_label->setVisible(isInAnyRoom(this) && !isExported(this));
        const float s = 1.0f / 70.0f;
        m_labelNode->setScale({s, s, s});
        m_label->setSubEntityPixelPerfect(false);
        return result;
    }
    m_label->setText(name + "\n" + areaText);
    m_labelNode->setHeight(1.0f);
    m_labelRootNode->setPosition({c.y, altitude + 0.5f, c.x});
    m_label->setVisible(shown);
    // Shrinks the label evenly from full size at zoom 5 to half size at zoom 100. At 52.5 the
    // quotient is -0.5, so s = 0.5 * 0.5 + 0.5 = 0.75.
    const float s = ((zoom - 5.0f) / -95.0f + 1.0f) * 0.5f + 0.5f;
    // A zoom that is not finite keeps the last scale, because a bad value here would spoil the
    // node's transform.
    if (std::isfinite(s))
        m_labelNode->setScale({s, s, m_labelNode->getTransform().scale.z});
    m_label->setSubEntityPixelPerfect(true);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Visibility

unsigned int RoomEntity::subEntititesVisibleDirtyBinding()
{
    const unsigned int result = next(m_subEntitiesVisibleDirty, m_subEntitiesVisibleDirty.getStoredValue());
    // Read for its dependency alone: the binding has to run again when the camera state changes,
    // though the value is not used here.
    SceneQueries::perspectiveState(getContext());
    const int mode = m_editionModeState.get();
    const int capture = SceneQueries::capturingMode(services());
    const bool ceiling = m_isCeilingVisible.get();
    const bool above = isAboveEditedStorey();

    utilities::ScopedCaptureOff off;
    // In the print preview the fill marks rooms of a set that are not being printed. In the plan
    // it covers the rooms that do not lie above the edited storey. In the remaining modes it stays
    // hidden.
    bool fill = false;
    if (mode == EditionModeStatePrint3D)
        fill = isInAnyRoom(this) && !isExported(this) && !isCapturingPicture(capture);
    else if (mode == EditionModeStateEditionMode2D)
        fill = !isCapturingPicture(capture) && !above;
    if (m_fill->isVisible() != fill)
        m_fill->setVisible(fill);
    engine3D::Material* fillMaterial = m_fill->getMaterial();
    // Print draws fill and floor opaque and shaded; elsewhere both are transparent and the fill
    // has a flat colour. Both branches set each value, since the materials outlive a change of
    // mode.
    if (mode == EditionModeStatePrint3D) {
        fillMaterial->setShader("auto 3D");
        fillMaterial->setTransparent(false);
        m_floor->getMaterial()->setTransparent(false);
    } else {
        fillMaterial->setShader("DiffuseColor");
        fillMaterial->setTransparent(true);
        m_floor->getMaterial()->setTransparent(true);
    }
    // m_isCeilingVisible does not look at the edition mode, so the plan has to be ruled out here.
    const bool ceilingShown = mode != EditionModeStateEditionMode2D && ceiling;
    if (m_ceiling->isVisible() != ceilingShown)
        m_ceiling->setVisible(ceilingShown);
    struct Surface {
        SubEntity* part;
        const char* name;
    };
    // A ceiling surface has renderables only while it shows. The one created here is empty;
    // threeDSubEntitiesDirtyBinding() reads this property before it builds, so it finds the
    // renderable in place and fills it.
    for (const Surface& surface : {Surface{m_ceiling, "RoomCeiling"}, Surface{m_ceilingTop, "RoomCeilingTop"}}) {
        if (surface.part->isVisible()) {
            if (surface.part->getRenderableCount() == 0) {
                createSurfaceRenderable(surface.part, surface.name);
                // Only index 0 is entered here, because uploadSurface() enters the further ones it
                // creates.
                listInScreenEffects(surface.part->getRenderableEntity(0), true);
            }
        } else if (surface.part->getRenderableCount() > 0) {
            releaseSurfaceRenderables(surface.part);
        }
    }
    return result;
}

bool RoomEntity::isCeilingVisibleBinding()
{
    arch::Room* room = getRoom();
    const int camera = SceneQueries::perspectiveState(getContext());
    // Terrain has no ceiling. The print preview looks into the rooms from outside, so the ceiling
    // is off there and, by the last line, also while moving from one preview to another.
    if (!room || !room->isCeilingVisible() || room->isTerrain() || camera == Print3DPreview)
        return false;
    return camera != TransitionPrint3DPreviewToPrint3DPreview;
}

void RoomEntity::onIsCeilingVisibleChanged()
{
    utilities::ScopedCaptureOff off;
    m_ceiling->setVisible(m_isCeilingVisible.getStoredValue());
    // The visibility binding has to follow: it hides the ceiling again in the plan and creates or
    // releases its renderables. Without it a ceiling could be switched on with nothing to draw.
    m_subEntitiesVisibleDirty.markDirty();
}

bool RoomEntity::isFloorVisibleBinding()
{
    const int camera = SceneQueries::perspectiveState(getContext());
    const int mode = m_editionModeState.get();
    if (camera == TransitionToPrint3DPreview || mode == EditionModeStateEditionMode2D)
        return false;
    utilities::ScopedCaptureOff off;
    if (isPrintMode(mode)) {
        // A side effect besides the answer: the sun's ambient share drops to 0.35 in print modes,
        // the value the floor thickness gets as well, and is 0.8 elsewhere. The early return above
        // leaves it as it was.
        setSubEntitiesSunAmbientRatio(0.35f);
        return isExported(this);
    }
    setSubEntitiesSunAmbientRatio(0.8f);
    return true;
}

void RoomEntity::onIsFloorVisibleChanged()
{
    const bool visible = m_isFloorVisible.getStoredValue();
    const int mode = m_editionModeState.getStoredValue();
    utilities::ScopedCaptureOff off;
    m_floor->setVisible(visible);
    // The thickness follows the floor in print modes only; elsewhere the floor is a bare surface.
    m_floorThickness->setVisible(isPrintMode(mode) && visible);
}

bool RoomEntity::isTerrainBinding()
{
    arch::Room* room = getRoom();
    return room && room->isTerrain();
}

// The default floor differs between rooms and terrain: a floor left at its default follows
// the flag.
void RoomEntity::onIsTerrainChanged()
{
    if (m_floorMaterial.getStoredValue().empty())
        loadFloorMaterial();
}

// ---------------------------------------------------------------------------------------------
// Plan fill

unsigned int RoomEntity::fillSubEntityDirtyBinding()
{
    const unsigned int result = next(m_fillSubEntityDirty, m_fillSubEntityDirty.getStoredValue());
    // Outside the plan this stops before it touches the outline, so edits made in 3D cost nothing
    // here. The mode has been read by then, so coming back to the plan runs the binding again and
    // catches up.
    if (m_editionModeState.get() != EditionModeStateEditionMode2D)
        return result;
    arch::Room* room = getRoom();
    if (!room)
        return result;
    const arch::PlanGeometry& indoor = room->getIndoorGeometry();
    // With no contour, or one that cannot be triangulated, the last good fill stays on show.
    if (indoor.contours.empty())
        return result;
    RoomGeometry::Triangles triangles;
    if (!GeometryAlgo::triangulate(indoor, triangles))
        return result;
    // Raised by 0.001 so the fill does not share a plane with whatever lies exactly at the
    // storey's altitude.
    uploadSurface(m_fill, "RoomFill", triangles, storeyAltitude(room) + 0.001f, {0.0f, 1.0f, 0.0f});
    return result;
}

// ---------------------------------------------------------------------------------------------
// 3D surfaces

void RoomEntity::uploadSurface(SubEntity* part, const char* name, const RoomGeometry::Triangles& triangles,
                               float height, const math::Vector3<float>& normal)
{
    std::vector<engine3D::MeshData> meshes;
    RoomGeometry::toMeshes(triangles, height, normal, meshes);
    // Keeps at least one entry, so that renderable 0 is handed an empty mesh and is not among
    // those disabled at the end.
    if (meshes.empty())
        meshes.emplace_back();
    utilities::ScopedCaptureOff off;
    // Renderables are matched to meshes by index and reused. If an earlier upload left three and
    // this one has two meshes, 0 and 1 are refilled and 2 is disabled below, ready for a later,
    // larger surface.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        engine3D::RenderableEntity* renderable = part->getRenderableEntity(i);
        if (!renderable) {
            renderable = new engine3D::RenderableEntity(name);
            renderable->setGeometry(engine3D::buildGeometryBuffer(meshes[i], false, engine3D::EBufferUsage::DynamicDraw));
            part->setRenderable(i, renderable);
            // The plan fill uses this method too but is kept out of the screen effects.
            if (part == m_floor || part == m_ceiling || part == m_ceilingTop)
                listInScreenEffects(renderable, true);
        } else if (!renderable->fillFromMeshData(meshes[i])) {
            // When the refill fails, the renderable keeps its state and the remaining meshes are
            // still tried.
            continue;
        }
        // An earlier, smaller upload may have disabled it.
        renderable->setEnabled(true);
        if (renderable->getGeometry())
            renderable->updateBoundingBox();
        part->refreshRenderable(i);
    }
    for (std::size_t i = meshes.size(); i < part->getRenderableCount(); ++i)
        if (engine3D::RenderableEntity* renderable = part->getRenderableEntity(i))
            renderable->setEnabled(false);
}

void RoomEntity::gatherFootprints(int kind, RoomGeometry::MultiPolygonList& out) const
{
    arch::Room* room = getRoom();
    arch::NodeList* contour = room ? room->contour() : nullptr;
    if (!contour)
        return;
    // Only objects listed in the room's own contour can cut its surfaces. Entries without an
    // object entity, or without volumes of the kind asked for, are passed over; the results are
    // appended to the list.
    for (arch::Object* object : contour->getObjects()) {
        auto* element = ElementEntity::of(object);
        ObjectEntity* entity = element ? element->asObjectEntity() : nullptr;
        if (!entity)
            continue;
        ObjectEntity::BooleanVolumes& volumes = entity->getBooleanVolumes();
        const auto found = volumes.find(kind);
        if (found == volumes.end())
            continue;
        const math::Transform3<float> transform = entity->getTransform();
        for (const Boolean3D& volume : found->second) {
            std::vector<math::Vector3<float>> placed;
            volume.transformPoints(transform, placed);
            // Consecutive corners form the volume's triangles; each one's plan shadow cuts.
            const std::vector<math::Vector3<float>>& triangles = placed;
            // The bound drops an incomplete last triple: with seven points the triangles start at
            // 0 and 3, and point 6 is ignored.
            for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
                math::Polygon2f ring;
                // The way back from scene to plan: scene z is plan x and scene x is plan y, so (7,
                // 2.5, 3) drops to (3, 7). Height is left out, which makes the ring a shadow on
                // the plan.
                for (std::size_t k = 0; k < 3; ++k)
                    ring.push_back({triangles[i + k].z, triangles[i + k].x});
                // Each triangle becomes a polygon of its own, so neighbouring footprints may touch
                // or overlap; they are not merged here.
                math::MultiPolygonf footprint;
                footprint.addContour(ring);
                out.push_back(footprint);
            }
        }
    }
}

unsigned int RoomEntity::threeDSubEntitiesDirtyBinding()
{
    const unsigned int result = next(m_threeDSubEntitiesDirty, m_threeDSubEntitiesDirty.getStoredValue());
    const int mode = m_editionModeState.get();
    // The plan shows none of these surfaces, so they are rebuilt only once another mode is
    // entered, which runs this binding again.
    if (mode == EditionModeStateEditionMode2D)
        return result;
    // Has to come before the isVisible() tests below. It settles which ceiling surfaces show and
    // creates their renderables; without it the meshes would be built for the visibility of an
    // earlier state.
    m_subEntitiesVisibleDirty.get();
    arch::Room* room = getRoom();
    if (!room)
        return result;
    ++m_threeDRebuilds;
    const bool ceilingShown = m_ceiling->isVisible();
    const bool ceilingTopShown = m_ceilingTop->isVisible();
    for (const arch::Volume* volume : room->volumes()) {
        if (!volume)
            continue;
        const int kind = volume->kind();
        const float top = volume->top();
        // The kind is a set of bits. Bit 2 asks for a floor, and bit 8 suppresses the ceiling:
        // kind 2 gives both surfaces, kind 10 the floor alone and kind 0 the ceiling alone.
        if (kind & 2) {
            RoomGeometry::MultiPolygonList footprints;
            gatherFootprints(Boolean3D::KindFloors, footprints);
            RoomGeometry::Triangles triangles;
            RoomGeometry::buildFloor(volume->polygon(), footprints, isPrintMode(mode), triangles);
            m_floorArea = RoomGeometry::area(triangles);
            // On screen the floor is raised a little by kFloorLift; in print modes it stays at the
            // volume's exact height.
            uploadSurface(m_floor, "RoomFloorTop", triangles, isPrintMode(mode) ? top : top + kFloorLift,
                          {0.0f, 1.0f, 0.0f});
        }
        // A hidden ceiling is not built at all. Showing it changes the visibility property read
        // above, which brings the binding back here.
        if (!(kind & 8) && ceilingShown) {
            RoomGeometry::MultiPolygonList footprints;
            gatherFootprints(Boolean3D::KindCeilings, footprints);
            RoomGeometry::Triangles triangles;
            RoomGeometry::buildCeiling(volume->polygon(), footprints, triangles);
            // Stored with the sign turned round, unlike the floor's area, because this surface
            // faces downwards.
            m_ceilingArea = -RoomGeometry::area(triangles);
            uploadSurface(m_ceiling, "RoomCeiling", triangles, top, {0.0f, -1.0f, 0.0f});
        }
    }
    if (ceilingTopShown) {
        arch::NodeList* contour = room->contour();
        RoomGeometry::Triangles triangles;
        if (contour)
            RoomGeometry::buildCeilingTop(contour->polygon(), triangles);
        // Uploaded even when there is no contour, so that empty triangles replace an old surface.
        // It lies at the storey altitude plus the room's height: 3 and 2.5 give 5.5, to which the
        // lift is added.
        uploadSurface(m_ceilingTop, "RoomCeilingTop", triangles,
                      storeyAltitude(room) + room->getHeight() + kCeilingTopLift, {0.0f, -1.0f, 0.0f});
    }
    return result;
}

void RoomEntity::fillPrintGeometry(engine3D::MeshData& mesh)
{
    // Writes into the caller's mesh, and does so before the test for emptiness. An empty mesh then
    // leaves the previous thickness in place.
    mesh.computeFlatNormals();
    if (mesh.positions.empty())
        return;
    utilities::ScopedCaptureOff off;
    engine3D::RenderableEntity* renderable = m_floorThickness->getRenderableEntity(0);
    if (!renderable) {
        createSurfaceRenderable(m_floorThickness, "RoomThickness");
        renderable = m_floorThickness->getRenderableEntity(0);
    }
    if (!renderable->fillFromMeshData(mesh))
        return;
    renderable->updateBoundingBox();
    m_floorThickness->refreshRenderable(0);
    // The thickness is lit here and not with the other parts, since assignedLightBinding() gives
    // it no lamp and no sun.
    m_floorThickness->setSunAmbientRatio(0.35f);
    m_floorThickness->setSunLit(true);
    SceneRegistry* scene = services().sceneRegistry;
    if (engine3D::Light* sun = scene ? scene->getActiveSunLight() : nullptr)
        if (!m_floorThickness->hasShadowLight(sun))
            m_floorThickness->addShadowLight(sun);
}

// ---------------------------------------------------------------------------------------------
// Colours

unsigned int RoomEntity::renderingStateDirtyBinding()
{
    const unsigned int result = next(m_renderingStateDirty, m_renderingStateDirty.getStoredValue());
    const StateFlags state = getState();
    // A selected room is drawn as if unselected while a picture is captured, so the accent colour
    // stays out of it.
    const bool selected = state.test(StateSelected) && SceneQueries::capturingMode(services()) == ThumbnailManager::CapturingNone;
    const bool valid = isElementValid();
    const int mode = m_editionModeState.get();
    // Read so that a change of skin runs this binding again; the colours themselves are looked up
    // next, still with capture on.
    getSkinDirty();
    const math::Vector4<float> invalid = SceneQueries::skinColour(services(), &SkinManager::invalidColor, 0.5f);
    const math::Vector4<float> accent = SceneQueries::skinColour(services(), &SkinManager::accentuationColor, 0.5f);
    const math::Vector4<float> nameColour = SceneQueries::skinColour(services(), &SkinManager::roomNameColor);
    const math::Vector4<float> accentFill = SceneQueries::skinColour(services(), &SkinManager::accentuationAlphaColor);
    const math::Vector4<float> invalidFill = SceneQueries::skinColour(services(), &SkinManager::roomFillInvalidColor);
    const math::Vector4<float> fillColour = SceneQueries::skinColour(services(), &SkinManager::roomFillColor);

    utilities::ScopedCaptureOff off;
    for (SubEntity* part : {m_floor, m_ceiling, m_ceilingTop, m_side}) {
        engine3D::Material* material = part->getMaterial();
        // Blended towards the warning or selection colour; cleared again once neither holds.
        const math::Vector4<float>& second = !valid ? invalid : accent;
        material->setHighlightColor(second.x, second.y, second.z, second.w);
        material->setFilter(!valid || selected ? engine3D::FILTER_HIGHLIGHT : engine3D::FILTER_NONE);
    }
    engine3D::Material* fill = m_fill->getMaterial();
    // The print preview has fixed colours, black for the name and a blue grey for the fill, and
    // ignores the skin and the selection.
    if (mode == EditionModeStatePrint3D) {
        m_label->setColor(0.0f, 0.0f, 0.0f, 1.0f);
        fill->setDiffuseColor(66.0f / 255.0f, 86.0f / 255.0f, 102.0f / 255.0f, 25.0f / 255.0f);
    } else {
        m_label->setColor(nameColour.x, nameColour.y, nameColour.z, nameColour.w);
        // The order differs from the surfaces above: selection or highlight wins over the warning
        // here, so an invalid room shows its warning fill only when it is neither selected nor
        // highlighted.
        const math::Vector4<float>& c =
            selected || state.test(StateHighlighted) ? accentFill : (!valid ? invalidFill : fillColour);
        fill->setDiffuseColor(c.x, c.y, c.z, c.w);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Materials

std::string RoomEntity::floorMaterialBinding()
{
    arch::Room* room = getRoom();
    return room ? room->floorMaterial() : std::string();
}

void RoomEntity::loadFloorMaterial()
{
    const std::string& name = m_floorMaterial.getStoredValue();
    arch::Room* room = getRoom();
    std::string file = name + ".mat";
    // An empty name would leave just the extension, so the default for a room or a terrain takes
    // its place. The terrain flag is read without capture because onIsTerrainChanged() already
    // reloads a default floor.
    if (name.empty()) {
        utilities::ScopedCaptureOff off;
        file = room && room->isTerrain() ? kTerrainFloorMaterial : kRoomFloorMaterial;
    }
    engine3D::MaterialManager::instance().loadMaterial(file, *m_floor->getMaterial());
}

void RoomEntity::onFloorMaterialChanged() { loadFloorMaterial(); }

std::string RoomEntity::ceilingMaterialBinding()
{
    arch::Room* room = getRoom();
    return room ? room->ceilingMaterial() : std::string();
}

void RoomEntity::onCeilingMaterialChanged()
{
    const std::string& name = m_ceilingMaterial.getStoredValue();
    // An empty name stands for the default ceiling, which unlike the floor's is the same for rooms
    // and terrain.
    engine3D::MaterialManager::instance().loadMaterial(name.empty() ? std::string(kCeilingMaterial) : name + ".mat",
                                                       *m_ceiling->getMaterial());
}

void RoomEntity::getFloorMaterialInfo(std::string& name, math::Vector3<float>& transform) const
{
    const engine3D::Material* material = m_floor->getMaterial();
    name = material->getName();
    const math::Transform2<float>& t = material->textureTransform();
    // Packs the texture placement into one vector: the two scales, then the rotation in radians. A
    // stored sine of 1 and cosine of 0 give atan2(1, 0), about 1.571, a quarter turn.
    transform = {t.scale.x, t.scale.y, std::atan2(t.orientation.s, t.orientation.c)};
}

void RoomEntity::getCeilingMaterialInfo(std::string& name, math::Vector3<float>& transform) const
{
    const engine3D::Material* material = m_ceiling->getMaterial();
    name = material->getName();
    const math::Transform2<float>& t = material->textureTransform();
    transform = {t.scale.x, t.scale.y, std::atan2(t.orientation.s, t.orientation.c)};
}

bool RoomEntity::beginMaterialDrag(SubEntity* part, const std::string& name)
{
    arch::Room* room = getRoom();
    // A selected room is tinted with the accent colour, which would distort the material being
    // tried on it.
    if (isSelected())
        getContext().getSelection().deselect(this);
    // One edit spans the whole drag. Entering a second part while it is open joins that edit, so
    // leaving or dropping settles both together.
    if (!m_materialDrag.isOpen())
        m_materialDrag = getContext().getSession().begin("Room material");
    if (!room)
        return true;
    // Written to the room and not to the part's material: the material bindings pick up the new
    // name and load it. A part other than these three changes nothing.
    if (part == m_floor)
        room->setFloorMaterial(name, true);
    else if (part == m_ceiling)
        room->setCeilingMaterial(name, true);
    else if (part == m_side)
        room->setSideMaterial(name, true);
    return true;
}

void RoomEntity::endMaterialDrag(bool keep)
{
    // A drop passes true and keeps the change; leaving the part or destroying the entity passes
    // false.
    m_materialDrag.end(keep);
}

bool RoomEntity::onMaterialDragEnter(SubEntity* part, const void*, engine3D::Material* material, bool flag)
{
    // The material's own name, as the walls take it: the texture's would drop a colour's overlay
    // and name an imported picture by its file, and neither loads again after a reopen.
    if (!flag)
        beginMaterialDrag(part, material && !material->getName().empty() ? material->getName()
                                                                          : droppedMaterialName(material));
    return true;
}

void RoomEntity::onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool flag)
{
    if (!flag)
        endMaterialDrag(false);
}

void RoomEntity::onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    // The edit is closed before the base class handles the drop.
    if (!flag)
        endMaterialDrag(true);
    StructureEntity::onMaterialDrop(part, hit, material, flag);
}

// ---------------------------------------------------------------------------------------------
// Light

RoomEntity::Lamp RoomEntity::newLamp()
{
    // Builds a lamp with its own node. The caller takes both over and they are deleted in the
    // destructor. It starts switched off; switchLamps() decides later whether it burns.
    Lamp lamp;
    lamp.light = new engine3D::Light();
    lamp.light->setName("RoomEntity");
    lamp.light->setType(engine3D::LIGHT_TYPE_POINT);
    lamp.light->positionOffset = {0.0f, 1.2f, 0.0f};
    lamp.light->attenuation[0] = 0.015f;
    lamp.light->attenuation[1] = 0.0f;
    lamp.light->attenuation[2] = 0.0005f;
    // A faint lamp close to its room (the attenuation's constant term is small), whose
    // shadows stay light.
    lamp.light->intensity = 0.015f;
    lamp.light->shadowBaseBias = 0.05f;
    lamp.light->setShadowIntensity(0.1f);
    lamp.light->setSwitch(false);
    lamp.light->setActive(false);
    // Extra lamps take the main lamp's colour, so one added after refreshLightIntensity() has run
    // still matches the others.
    if (m_light)
        std::copy(std::begin(m_light->color), std::end(m_light->color), std::begin(lamp.light->color));
    lamp.node = new engine3D::SceneNode(std::string());
    lamp.node->attachObject(lamp.light);
    ArchitectureSite* site = getArchitectureSite();
    if (engine3D::SceneNode* root = site ? site->getSceneNode() : nullptr)
        lamp.node->setParent(root);
    return lamp;
}

std::size_t RoomEntity::lampsInUse() const
{
    // Reads the stored points without evaluating them, so callers that need a current count have
    // to read m_lampPoints first.
    const std::size_t points = m_lampPoints.getStoredValue().size();
    // At least one and at most the lamps that exist: no points give 1, two points with four extra
    // lamps give 2, and three points with one extra lamp give 2 until more are made.
    return std::min(points > 0 ? points : 1, m_moreLamps.size() + 1);
}

void RoomEntity::switchLamps(bool on)
{
    m_light->setSwitch(on);
    m_light->setActive(on);
    for (std::size_t i = 0; i < m_moreLamps.size(); ++i) {
        // Extra lamp i is number i + 1 counting the main lamp as 0. With three points and four
        // extras, i = 0 and 1 burn and the other two are kept but dark.
        const bool used = on && i + 1 < lampsInUse();
        m_moreLamps[i].light->setSwitch(used);
        m_moreLamps[i].light->setActive(used);
    }
}

std::vector<math::Vector2f> RoomEntity::lampPointsBinding()
{
    arch::Room* room = getRoom();
    if (!room)
        return {};
    const math::Vector2f centroid = room->getContourCentroid();
    // The walls standing in the room: their footprints are no floor to hang a lamp over, and
    // each of their long faces wants a lamp before it.
    RoomGeometry::MultiPolygonList walls;
    std::vector<RoomGeometry::WallFace> faces;
    if (arch::NodeList* contour = room->contour())
        for (arch::NodeList* list : contour->getConstrainedNodeLists()) {
            // Closed lists are passed over; only walls of open runs inside the contour are
            // gathered as free-standing.
            if (list->isClosed())
                continue;
            std::vector<arch::Wall*> segments;
            list->getSegmentElements(segments);
            for (const arch::Wall* wall : segments) {
                // Hidden walls, and those whose outline has fewer than six points, neither block
                // the floor nor ask for a lamp.
                if (!wall || !wall->isVisible() || wall->virtualGeometry().size() < 6)
                    continue;
                walls.push_back(wall->getGeometry());
                const math::Segment2f axis = wall->segment();
                for (int side : {arch::Wall::LeftSide, arch::Wall::RightSide}) {
                    RoomGeometry::WallFace face;
                    wall->faceEdge(side, face.a, face.b);
                    // Points from the middle of the wall's axis to the middle of the face. For an
                    // axis from (0, 0) to (4, 0) and a face at y = 0.1 this is (0, 0.1),
                    // normalized to (0, 1). A wall without thickness gives the zero vector.
                    const math::Vector2f out = (face.a + face.b) * 0.5f - (axis.start + axis.end) * 0.5f;
                    face.outward = out.normalizedOrZero();
                    faces.push_back(face);
                }
            }
        }
    utilities::ScopedCaptureOff off;
    RoomGeometry::MultiPolygonList free;
    RoomGeometry::freeFloor(room->getIndoorGeometry(), walls, free);
    return RoomGeometry::lampPoints(free, faces, centroid);
}

engine3D::Light* RoomEntity::assignedLightBinding()
{
    arch::Room* room = getRoom();
    const std::vector<math::Vector2f>& points = m_lampPoints.get();
    // Lamps hang 0.4 below the room's top: altitude 3 and height 2.5 give 5.1.
    const float top = storeyAltitude(room) + (room ? room->getHeight() : 0.0f) - 0.4f;
    const bool closed = m_isCeilingVisible.get();
    const int mode = m_editionModeState.get();
    const int camera = SceneQueries::perspectiveState(getContext());
    engine3D::Light* sun = sunLight(*this);

    utilities::ScopedCaptureOff off;
    // Adds lamps until there is one for each point, counting the main one: three points and no
    // extras add two. Surplus lamps are not deleted when the points become fewer, only left dark.
    while (m_moreLamps.size() + 1 < points.size())
        m_moreLamps.push_back(newLamp());
    std::vector<Lamp> lamps = {{m_light, m_lightNode}};
    // lampsInUse() is at least 1 and counts the main lamp, so taking 1 off cannot fall below zero,
    // and the range stays within the extras.
    lamps.insert(lamps.end(), m_moreLamps.begin(), m_moreLamps.begin() + static_cast<std::ptrdiff_t>(lampsInUse() - 1));
    for (std::size_t i = 0; i < lamps.size() && i < points.size(); ++i) {
        const math::Vector2f& c = points[i];
        // A lamp whose place is not finite stays where it was.
        if (std::isfinite(top) && std::isfinite(c.x) && std::isfinite(c.y))
            lamps[i].node->setPosition({c.y, top, c.x});
        lamps[i].node->setOrientation(math::Quaternion<float>(0.7071068f, -0.7071068f, 0.0f, 0.0f));
    }
    // Repeats the main lamp's state over the new set, so lamps just made are lit with it and those
    // no longer needed go out.
    switchLamps(m_light->isSwitchedOn());
    // The lights are taken off first because this binding runs again and again; otherwise each run
    // would add them on top of the last ones.
    for (SubEntity* part : {m_floor, m_ceiling, m_ceilingTop, m_side})
        part->clearLights();
    engine3D::Light* value = nullptr;
    // With its ceiling shown the room is lit from within by its lamps, and the sun's direct light
    // is switched off on these parts.
    if (closed) {
        for (SubEntity* part : {m_floor, m_ceiling, m_side}) {
            part->setSunLit(false);
            for (const Lamp& lamp : lamps)
                part->addPointLight(lamp.light);
            part->setShadingParamA(0.6666667f);
            part->setAmbientRatio(part == m_ceiling ? 0.75f : 0.3f);
            // The lamps cast shadows only in the first-person camera, outside the plan.
            if (mode != EditionModeStateEditionMode2D && camera == FPSCamera)
                for (const Lamp& lamp : lamps)
                    part->addShadowLight(lamp.light);
        }
        if (sun) {
            m_ceiling->addShadowLight(sun);
            m_ceilingTop->addShadowLight(sun);
        }
        // The result doubles as a flag: it is the main lamp for a closed room and null for an open
        // one, and the lamp lookups below take null to mean that the room has no lamp lit.
        value = m_light;
    } else {
        m_floor->setSunLit(true);
        // In the print preview, and on the way from one preview to the next, the sun's tint is
        // left off the floor and its thickness.
        if (camera == Print3DPreview || camera == TransitionPrint3DPreviewToPrint3DPreview) {
            m_floor->setTinted(false);
            m_floorThickness->setTinted(false);
        } else {
            m_floor->setTinted(true);
        }
        m_floor->setShadingParamA(1.0f);
        m_floor->setAmbientRatio(0.3f);
        m_side->setSunLit(true);
        m_side->setTinted(true);
        m_side->setShadingParamA(1.0f);
        m_side->setAmbientRatio(0.3f);
    }
    // Done for closed and open rooms alike, once the lights have been cleared and set above.
    if (mode != EditionModeStateEditionMode2D && sun) {
        m_floor->addShadowLight(sun);
        m_side->addShadowLight(sun);
    }
    return value;
}

namespace {

const RoomEntity* roomEntityOf(const arch::Room* room)
{
    auto* entity = ElementEntity::of(room);
    return entity ? entity->asRoomEntity() : nullptr;
}

// Of the lamps, the nearest to the point by `distance` among those `allowed` takes; the first
// when none does.
template <typename Distance, typename Allowed>
engine3D::Light* chooseLamp(const RoomEntity* entity, Distance distance, Allowed allowed)
{
    // No entity, or a room without its ceiling shown, gives null, so callers have to cope with a
    // missing lamp.
    engine3D::Light* first = entity ? entity->getAssignedLight() : nullptr;
    if (!first)
        return nullptr;
    const std::vector<engine3D::Light*> lamps = entity->getLamps();
    const std::vector<math::Vector2f>& points = entity->getLampPoints();
    engine3D::Light* chosen = first;
    float best = std::numeric_limits<float>::max();
    // Lamp i hangs at point i, and the shorter list ends the search, since there can be one lamp
    // but no points.
    for (std::size_t i = 0; i < lamps.size() && i < points.size(); ++i) {
        const float d = distance(points[i]);
        // A tie goes to the earlier lamp: distances 3, 1 and 1 choose index 1.
        if (allowed(points[i]) && d < best) {
            best = d;
            chosen = lamps[i];
        }
    }
    return chosen;
}

} // namespace

engine3D::Light* RoomEntity::lampOf(const arch::Room* room)
{
    const RoomEntity* roomEntity = roomEntityOf(room);
    return roomEntity ? roomEntity->getAssignedLight() : nullptr;
}

std::vector<engine3D::Light*> RoomEntity::getLamps() const
{
    std::vector<engine3D::Light*> lamps;
    // An open room hands out no lamps, though the objects still exist.
    if (!getAssignedLight())
        return lamps;
    // Called only to bring the points up to date, because lampsInUse() looks at the stored value.
    getLampPoints();
    lamps.push_back(m_light);
    for (std::size_t i = 0; i + 1 < lampsInUse(); ++i)
        lamps.push_back(m_moreLamps[i].light);
    return lamps;
}

engine3D::Light* RoomEntity::lampFacing(const arch::Room* room, const arch::Wall& wall, int side)
{
    RoomGeometry::WallFace face;
    wall.faceEdge(side, face.a, face.b);
    const math::Segment2f axis = wall.segment();
    // Worked out as in lampPointsBinding(), so the test below judges a lamp by the same face its
    // point was placed for.
    face.outward = ((face.a + face.b) * 0.5f - (axis.start + axis.end) * 0.5f).normalizedOrZero();
    // Only lamps standing before the face are candidates, so one behind the wall is not picked
    // however near it hangs.
    return chooseLamp(
        roomEntityOf(room), [&](const math::Vector2f& p) { return RoomGeometry::distanceToSegment(p, face.a, face.b); },
        [&](const math::Vector2f& p) { return RoomGeometry::isBefore(face, p); });
}

engine3D::Light* RoomEntity::lampNear(const arch::Room* room, const math::Vector2f& at)
{
    // Distance alone decides here; each lamp is allowed.
    return chooseLamp(
        roomEntityOf(room), [&](const math::Vector2f& p) { return (p - at).length(); },
        [](const math::Vector2f&) { return true; });
}

void RoomEntity::refreshLightIntensity()
{
    engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    // The engine's lowest flag bit raises the white from 1.0 to 1.3. Without an engine it stays at
    // 1.0.
    const float c = engine && (engine->flags() & 1u) ? 1.3f : 1.0f;
    m_light->color[0] = m_light->color[1] = m_light->color[2] = c;
    for (const Lamp& lamp : m_moreLamps)
        std::copy(std::begin(m_light->color), std::end(m_light->color), std::begin(lamp.light->color));
}

math::AABB3<float> RoomEntity::getLightBounds() const
{
    const arch::Room* room = getRoom();
    // Without a room the box is inverted, its minimum above its maximum, so it holds no point.
    if (!room)
        return math::AABB3<float>({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
    const math::AABB3f box = room->computeAABB();
    // The box is in plan order and is turned into scene order: a corner (1, 2, 0) becomes (2, 0,
    // 1).
    return math::AABB3<float>({box.minimum.y, box.minimum.z, box.minimum.x},
                              {box.maximum.y, box.maximum.z, box.maximum.x});
}

// ---------------------------------------------------------------------------------------------
// Selection

namespace {

TranslateGrip* roomGrip(const Entity& entity)
{
    SceneRegistry* scene = entity.services().sceneRegistry;
    return scene ? scene->getRoomGrip() : nullptr;
}

} // namespace

void RoomEntity::onSelected()
{
    StructureEntity::onSelected();
    if (TranslateGrip* grip = roomGrip(*this)) {
        // The grip may come from another room or user, so its old listener is dropped before it is
        // moved here.
        grip->setListener(nullptr);
        if (grip->getSceneNode() != m_handleNode) {
            grip->detachFrom(grip->getSceneNode());
            grip->attachTo(m_handleNode);
        }
        // The selection tool moves the room when its grip is dragged.
        grip->setDraggable(false);
        // Hidden first, so that showing it counts as a change even if it was already visible on
        // another room.
        grip->setVisible(false);
        grip->setVisible(isSelected());
    }
    // Label and colours both depend on the selection, so they are marked for the next update().
    m_textDirty.markDirty();
    m_renderingStateDirty.markDirty();
}

void RoomEntity::onDeselected()
{
    StructureEntity::onDeselected();
    releaseRoomGrip();
    m_textDirty.markDirty();
    m_renderingStateDirty.markDirty();
}

void RoomEntity::releaseRoomGrip()
{
    TranslateGrip* grip = roomGrip(*this);
    // The grip may already hang on another room: if B is selected before A is deselected, A finds
    // it on B's handle and must leave it alone.
    if (!grip || grip->getSceneNode() != m_handleNode)
        return;
    grip->setVisible(false);
    grip->detachFrom(m_handleNode);
}

} // namespace core
