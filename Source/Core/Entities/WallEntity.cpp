/*
 * Draws one wall: eight 3D faces, a plan fill and outline, dashes for a hidden wall, selection
 * lines, and the lights and materials these need. Events mark properties dirty, and update() reads
 * the properties, which runs their bindings. A binding reads its inputs first, then opens a
 * ScopedCaptureOff and writes to the parts. Visibility is the hub: it decides which faces hold
 * geometry, so the face and selection-line bindings read it before they build. Face meshes come
 * from the wall's polygons, cut by its openings, and the same builder serves both display and area
 * measurement.
 */
#include "Core/Entities/WallEntity.h"

#include <algorithm>
#include <cmath>

#include "Architecture/NodeAnchor.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/PrintExportQueries.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGripWall.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Light.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

// Indexed by the face constants, so the order must match them. The six upright faces come before
// top and bottom, and renderingStateDirtyBinding() relies on that when it loops up to FaceTop.
const char* const WallEntity::kFaceNames[FaceCount] = {"frontRight", "right", "backRight", "backLeft",
                                                        "left",       "frontLeft", "top", "bottom"};
const char* const WallEntity::kFaceRenderableNames[FaceCount] = {
    "WallFaceFrontRight", "WallFaceRight", "WallFaceBackRight", "WallFaceBackLeft",
    "WallFaceLeft",       "WallFaceFrontLeft", "WallFaceTop",   "WallFaceBottom"};

namespace {

// Single-precision machine epsilon, used as the length at or below which a wall or line counts as
// having no direction.
constexpr float kEpsilon = 1.1920929e-7f;
// Shared by all walls and raised once per rebuildWallFaces() run that finds a wall. Measuring
// areas doesn't count.
std::uint64_t g_faceRebuilds = 0;
// The outline sits 0.0005 above the fill so the two flat layers don't compete for the same depth.
constexpr float kStrokeLift = 0.002f;
constexpr float kFillLift = 0.0015f;
constexpr int kOverlay3DGroup = 5;
constexpr int kOpeningConstraint = 2;
const char* const kDefaultSideMaterial = "beige_006.mat";
const char* const kTopBottomMaterial = "enduit_004.mat";

// The transitions into print count as print too, so the faces are already chosen by the print
// rules while the view is still moving.
bool isPrintMode(int mode)
{
    return mode == EditionModeStatePrint3D || mode == EditionModeStateTransition2DToPrint3D ||
           mode == EditionModeStateTransition3DToPrint3D;
}

bool finite(const math::Vector3<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

float triangleArea(const math::Vector3<float>& a, const math::Vector3<float>& b, const math::Vector3<float>& c)
{
    // Half the cross product's length: legs of 3 and 4 at a right angle give 12, so an area of 6.
    return 0.5f * (b - a).cross(c - a).length();
}

float meshArea(const engine3D::MeshData& mesh)
{
    // One or two indices left over at the end are ignored, and an empty mesh has area 0.
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        area += triangleArea(mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                             mesh.positions[mesh.indices[i + 2]]);
    return area;
}

// Every triangle's three vertices take the unit normal of its own plane: the mesh's vertices
// are not shared between triangles once cut, and a shared one keeps the last plane's.
void flatNormals(engine3D::MeshData& mesh)
{
    // One normal per position, starting at zero; a vertex that no triangle uses keeps the zero
    // normal.
    mesh.normals.assign(mesh.positions.size(), math::Vector3<float>(0, 0, 0));
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const math::Vector3<float> n =
            math::triangleNormal(mesh.positions[mesh.indices[i]], mesh.positions[mesh.indices[i + 1]],
                                 mesh.positions[mesh.indices[i + 2]]);
        for (int k = 0; k < 3; ++k)
            mesh.normals[mesh.indices[i + static_cast<std::size_t>(k)]] = n;
    }
}

// Which faces of the wall 3D shows: all but the bottom when `shown`, every face in print
// (`printed`), and outside print none of the ends a neighbour at least as thick and as high covers.
void shownFaces(const arch::Wall& wall, bool shown, bool print, bool printed, bool faces[WallEntity::FaceCount])
{
    // In print `shown` has no effect, and outside print `printed` has none.
    for (int face = 0; face < WallEntity::FaceCount; ++face)
        faces[face] = print ? printed : shown;
    if (!print)
        faces[WallEntity::FaceBottom] = false;
    if (print)
        return;
    const float thickness = wall.thickness();
    const float height = wall.getHeight();
    for (int end = 0; end < 2; ++end) {
        // A wall 0.2 thick and 2.5 high loses its end faces beside a neighbour 0.3 thick and 2.5
        // high, but keeps them beside one 0.1 thick. Two equal walls each drop the faces at their
        // shared end. A hidden neighbour covers nothing.
        const arch::Wall* neighbour = wall.neighbourWall(end, arch::Wall::LeftSide);
        if (neighbour && neighbour->isVisible() && neighbour->thickness() >= thickness &&
            neighbour->getHeight() >= height) {
            // End 0 owns the two front faces, end 1 the two back faces.
            faces[end == 0 ? WallEntity::FaceFrontRight : WallEntity::FaceBackRight] = false;
            faces[end == 0 ? WallEntity::FaceFrontLeft : WallEntity::FaceBackLeft] = false;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared look-ups

math::Vector3<float> WallEntity::planPoint(const math::Vector2f& p, float height) { return {p.y, height, p.x}; }

int WallEntity::editionMode() const { return getContext().getEditionModeState(); }

int WallEntity::capturingMode() const { return SceneQueries::capturingMode(services()); }

CameraManager* WallEntity::cameraManager() const { return getContext().getCameraManager(); }

// A null part is ignored, so callers can pass the result of a sub-entity look-up without testing
// it.
void WallEntity::setColour(SubEntity* part, const math::Vector4<float>& c)
{
    if (part)
        part->getMaterial()->setDiffuseColor(c.x, c.y, c.z, c.w);
}

// Null when no entity stands for the wall, or when the entity is of another kind.
WallEntity* WallEntity::wallEntityOf(const arch::Wall* wall)
{
    ElementEntity* entity = ElementEntity::of(wall);
    return entity ? entity->asWallEntity() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

WallEntity::WallEntity(arch::Wall* wall, StoreyNode* node) : StructureEntity(wall, node)
{
    setVisibilityMask(kWallRenderMask);
    if (wall) {
        wall->addListener(this);
        // Remembers where this entity registered itself, so forgetListenedWall() can undo exactly
        // that registration even after the element has changed.
        m_listenedWall = wall;
    }
    engine3D::MaterialManager& materials = engine3D::MaterialManager::instance();
    // The faces come first because the rest of the constructor, and the calls it makes, index
    // m_faces without a null test.
    for (int face = 0; face < FaceCount; ++face)
        m_faces[face] = createSubEntity(kFaceNames[face]);
    materials.loadMaterial(kTopBottomMaterial, *m_faces[FaceTop]->getMaterial());
    materials.loadMaterial(kTopBottomMaterial, *m_faces[FaceBottom]->getMaterial());

    m_stroke = createSubEntity("stroke");
    m_stroke->getMaterial()->setShader("DiffuseColor");
    m_thumbnailStroke = createSubEntity("thumbnailStroke");
    m_thumbnailStroke->getMaterial()->setShader("DiffuseColor");
    m_thumbnailStroke->getMaterial()->setDiffuseColor(0, 0, 0, 1);
    m_thumbnailStroke->getMaterial()->setLineWidth(1.0f);
    m_invisibleStroke = createSubEntity("invisibleStroke");
    m_invisibleStroke->getMaterial()->setShader("DiffuseColor");
    m_selectionBottomLine = createSubEntity("3DSelectionBottomLine");
    m_selectionTopLine = createSubEntity("3DSelectionTopLine");
    for (SubEntity* line : {m_selectionBottomLine, m_selectionTopLine}) {
        line->getMaterial()->setShader("DiffuseColor");
        line->getMaterial()->setLineWidth(4.0f);
    }
    // An empty mesh gives the dashes a renderable from the start;
    // invisibleStrokeEntityDirtyBinding() later refills the same one.
    fillRenderable(m_invisibleStroke, 0, "WallInvisibilityDash", engine3D::MeshData());
    m_fill = createSubEntity("fill");

    forEachFace([&](SubEntity* face) {
        face->setProperty(SubEntity::PropertyReserved, false);
        face->setProperty(SubEntity::PropertyModelSurface, true);
    });
    m_startPaintLine = createSubEntity("startPaintLine");
    m_endPaintLine = createSubEntity("endPaintLine");
    for (SubEntity* line : {m_startPaintLine, m_endPaintLine}) {
        line->getMaterial()->setShader("DiffuseColor");
        line->getMaterial()->setLineWidth(1.0f);
        line->setVisible(false);
    }

    // The labels' nodes look straight down from the dimension height.
    for (engine3D::SceneNode** label : {&m_leftDimensionNode, &m_rightDimensionNode}) {
        *label = new engine3D::SceneNode(std::string());
        (*label)->setPosition({0.0f, 11.0f, 0.0f});
        (*label)->setOrientation(math::Quaternion<float>(0.70710677f, -0.70710677f, 0.0f, 0.0f));
    }

    // Must follow the creation of the faces, fill and both strokes, all of which it changes.
    onStoreyActivityChanged(isStoreyNodeActive());
    // Storey activity doesn't touch this flag, so the dashes stay pickable on an inactive storey
    // as well.
    m_invisibleStroke->setPickable(true);
    // Registers with the wall's end points. Later changes come in pairs through
    // onControlPointsAboutToChange() and onControlPointsChanged().
    if (wall)
        onControlPointsChanged(wall->controlPoint(0), wall->controlPoint(1));
    forEachFace([](SubEntity* face) { face->setMeshPart(true); });
    forEachSubEntity([](SubEntity* part) { part->setProperty(SubEntity::PropertyCastsShadows, true); });
    applyStoreyOpacity();

    m_camera = cameraManager();
    if (m_camera)
        m_camera->addListener(this);
    ArchitectureSite* site = getArchitectureSite();
    engine3D::SceneNode* root = site ? site->getSceneNode() : nullptr;
    // The grip nodes hang under the site from construction on, unlike the label nodes, which get
    // their parent in onAddedToScene(). Without a site they stay unparented here.
    for (engine3D::SceneNode** grip : {&m_firstGripNode, &m_secondGripNode}) {
        *grip = new engine3D::SceneNode(std::string());
        if (root)
            (*grip)->setParent(root);
    }
    for (int face : {FaceLeft, FaceFrontLeft, FaceBackLeft, FaceRight, FaceFrontRight, FaceBackRight, FaceTop,
                     FaceBottom})
        getPrintableParts().push_back(m_faces[face]);
}

WallEntity::~WallEntity()
{
    // Order matters in this destructor. The renderables leave the screen effects while the parts
    // still exist, and the shared grips let go of this wall's nodes before those nodes are deleted
    // below.
    listShadedRenderables(false);
    attachGrips(false);
    for (TextEntity** label : {&m_leftDimensionLabel, &m_rightDimensionLabel}) {
        // A label may never have been created. One that exists is taken off its node first,
        // because the nodes are deleted in the next loop.
        if (*label) {
            (*label)->onRemovedFromScene();
            (*label)->setSceneNode(nullptr);
            delete *label;
            *label = nullptr;
        }
    }
    for (engine3D::SceneNode** node : {&m_leftDimensionNode, &m_rightDimensionNode, &m_firstGripNode,
                                       &m_secondGripNode}) {
        (*node)->setParent(nullptr);
        delete *node;
        *node = nullptr;
    }
    if (m_camera)
        m_camera->removeListener(this);
    forgetListenedWall();
}

// ---------------------------------------------------------------------------------------------
// Scene and element

void WallEntity::onAddedToScene()
{
    StructureEntity::onAddedToScene();
    ArchitectureSite* site = getArchitectureSite();
    if (engine3D::SceneNode* root = site ? site->getSceneNode() : nullptr) {
        m_leftDimensionNode->setParent(root);
        m_rightDimensionNode->setParent(root);
    }
    // The guard keeps a second call from registering with the settings twice.
    if (!m_settings) {
        m_settings = services().settings;
        if (m_settings)
            m_settings->addListener(this);
    }
    // Lists what was created before the wall entered the scene. Once m_inScene is set,
    // fillRenderable() and ensureLineRenderable() list each new renderable themselves.
    if (!m_inScene)
        listShadedRenderables(true);
    m_inScene = true;
}

void WallEntity::onRemovedFromScene()
{
    if (m_settings) {
        m_settings->removeListener(this);
        m_settings = nullptr;
    }
    // Tested so that renderables are unlisted only if onAddedToScene() listed them.
    if (m_inScene)
        listShadedRenderables(false);
    m_inScene = false;
    m_leftDimensionNode->setParent(nullptr);
    m_rightDimensionNode->setParent(nullptr);
    StructureEntity::onRemovedFromScene();
}

void WallEntity::forgetListenedWall()
{
    // A wall destroyed under its entity is let go without being touched.
    arch::Wall* alive = nullptr;
    {
        // Looking up the wall here must not make a running binding depend on it.
        utilities::ScopedCaptureOff off;
        alive = getWall();
    }
    // Only the addresses are compared until they are known to match. If the entity's wall is gone
    // or is another one, m_listenedWall is never dereferenced.
    if (m_listenedWall && m_listenedWall == alive) {
        registerWithControlPoints(m_listenedWall->controlPoint(0), m_listenedWall->controlPoint(1), false);
        m_listenedWall->removeListener(this);
    }
    m_listenedWall = nullptr;
}

void WallEntity::setElement(arch::Element* element)
{
    arch::Wall* wall = element ? element->asWall() : nullptr;
    // Has to run before the base class takes the new element. forgetListenedWall() compares the
    // old wall with getWall(); after the swap the two would differ, and this entity would stay
    // registered with the old wall and its points.
    if (m_listenedWall && m_listenedWall != wall)
        forgetListenedWall();
    StructureEntity::setElement(element);
    // Setting the same wall again skips this block, so no listener is added twice.
    if (wall && m_listenedWall != wall) {
        wall->addListener(this);
        m_listenedWall = wall;
        onControlPointsChanged(wall->controlPoint(0), wall->controlPoint(1));
    }
}

void WallEntity::setWall(arch::Wall* wall) { setStructure(wall); }

arch::Wall* WallEntity::getWall() const
{
    arch::Element* element = getElement();
    return element ? element->asWall() : nullptr;
}

// The argument is ignored. What shows follows from the wall, the mode and the selection, so a call
// just asks for that to be worked out again.
void WallEntity::setVisible(bool /*visible*/) { m_subEntitiesVisibleDirty.markDirty(); }

bool WallEntity::acceptsMaterialDragTarget(SubEntity*, const void*, engine3D::Material*, bool)
{
    return isVisible();
}

void WallEntity::update()
{
    StructureEntity::update();
    // Each read runs a binding if it is out of date; the values are dropped. The order is not the
    // only safeguard: bindings that need visibility read that property themselves.
    m_assignedLight.get();
    m_gripSceneNodeDirty.get();
    m_dimensionEntitiesDirty.get();
    m_dimensionsVisibleDirty.get();
    m_subEntitiesVisibleDirty.get();
    m_fillDirty.get();
    m_strokeDirty.get();
    m_invisibleStrokeDirty.get();
    m_thumbnailStrokeDirty.get();
    m_faceLeftMaterialName.get();
    m_faceRightMaterialName.get();
    m_wallFacesDirty.get();
    m_selectionLineDirty.get();
    m_renderingStateDirty.get();
    if (m_leftDimensionLabel)
        m_leftDimensionLabel->update();
    if (m_rightDimensionLabel)
        m_rightDimensionLabel->update();
}

void WallEntity::onWallCotationsDisplayedChanged(Settings*, bool) { m_dimensionsVisibleDirty.markDirty(); }

void WallEntity::registerWithControlPoints(arch::ControlPoint* start, arch::ControlPoint* end, bool add)
{
    for (arch::ControlPoint* point : {start, end}) {
        // Either end may be missing, and the other is still handled.
        if (!point)
            continue;
        if (add)
            point->addListener(this);
        else
            point->removeListener(this);
    }
}

void WallEntity::onControlPointsAboutToChange(arch::ControlPoint* start, arch::ControlPoint* end)
{
    // Leaves the old points before the wall swaps them. Without this the entity would go on
    // hearing from points that its wall no longer uses.
    registerWithControlPoints(start, end, false);
}

void WallEntity::onControlPointsChanged(arch::ControlPoint* start, arch::ControlPoint* end)
{
    registerWithControlPoints(start, end, true);
    // The side materials are read from the wall's node anchors, so new end points can bring other
    // materials.
    m_faceLeftMaterialName.markDirty();
    m_faceRightMaterialName.markDirty();
}

void WallEntity::onNodeAttached(arch::Wall*)
{
    m_faceLeftMaterialName.markDirty();
    m_faceRightMaterialName.markDirty();
}

// ---------------------------------------------------------------------------------------------
// Selection

void WallEntity::attachGrips(bool attach)
{
    // The two grips belong to the scene and are shared by all walls; selecting a wall moves them
    // onto its own nodes.
    SceneRegistry* scene = services().sceneRegistry;
    for (int side = 0; side < 2; ++side) {
        TranslateGripWall* grip = scene ? scene->getWallGrip(side) : nullptr;
        if (!grip)
            continue;
        engine3D::SceneNode* node = getGripNode(side);
        if (attach) {
            grip->setSceneNode(node);
            grip->setVisible(true);
            grip->setWallEntity(this);
        } else if (grip->getSceneNode() == node) {
            // Reached only if the grip still sits on this wall's node. If wall B is selected
            // before wall A is deselected, the grips are already on B's nodes and A leaves them
            // there.
            grip->setSceneNode(nullptr);
            if (grip->getWallEntity() == this)
                grip->setWallEntity(nullptr);
        }
    }
}

void WallEntity::markNeighboursDimensionsDirty()
{
    m_dimensionsVisibleDirty.markDirty();
    arch::Wall* wall = getWall();
    if (!wall)
        return;
    // Looks at both sides of both ends, so up to four neighbours are marked. The same wall may
    // turn up twice, which only marks it again.
    for (int end = 0; end < 2; ++end)
        for (int code : {arch::Wall::LeftSide, arch::Wall::RightSide})
            if (WallEntity* neighbour = wallEntityOf(wall->neighbourWall(end, code)))
                neighbour->markDimensionsDirty();
}

void WallEntity::onSelected()
{
    StructureEntity::onSelected();
    if (!getWall())
        return;
    attachGrips(true);
    markNeighboursDimensionsDirty();
}

void WallEntity::onDeselected()
{
    // Neighbours are marked only while there is a current site.
    ArchitectureSiteManager* sites = services().sites;
    if (getWall() && sites && sites->getCurrentArchitectureSite())
        markNeighboursDimensionsDirty();
    // Outside the test above, so the grips are released even when the entity has lost its wall.
    attachGrips(false);
}

bool WallEntity::isSelectedOrOpeningSelected(bool& openingSelected) const
{
    // The result is true for the wall or any of its openings, while the out parameter speaks for
    // openings alone. With just a door selected both are true; with just the wall selected the
    // result is true and openingSelected is false.
    openingSelected = false;
    arch::Wall* wall = getWall();
    if (wall) {
        std::vector<arch::Object*> openings;
        wall->attachedElements(openings);
        for (const arch::Object* opening : openings) {
            const ElementEntity* entity = ElementEntity::of(opening);
            if (entity && entity->isSelected())
                openingSelected = true;
        }
    }
    return isSelected() || openingSelected;
}

// ---------------------------------------------------------------------------------------------
// Renderables

bool WallEntity::isShadedPart(const SubEntity* part) const
{
    // Names the parts whose renderables take part in the screen effects: the eight faces and the
    // two selection lines. The plan parts are left out.
    return part && (part == m_selectionBottomLine || part == m_selectionTopLine ||
                    std::find(std::begin(m_faces), std::end(m_faces), part) != std::end(m_faces));
}

void WallEntity::listShadedRenderables(bool listed)
{
    for (SubEntity* part : m_faces)
        for (std::size_t i = 0; part && i < part->getRenderableCount(); ++i)
            listInScreenEffects(part->getRenderableEntity(i), listed);
    for (SubEntity* line : {m_selectionBottomLine, m_selectionTopLine})
        for (std::size_t i = 0; line && i < line->getRenderableCount(); ++i)
            listInScreenEffects(line->getRenderableEntity(i), listed);
}

void WallEntity::dropRenderables(SubEntity* part)
{
    // Unlisted before removal, or the screen effects would hold on to renderables the part has let
    // go.
    for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
        listInScreenEffects(part->getRenderableEntity(i), false);
    part->removeAllRenderables();
}

void WallEntity::fillRenderable(SubEntity* part, std::size_t index, const char* name,
                                const engine3D::MeshData& mesh)
{
    // Reuses the renderable at this index when there is one, so repeated rebuilds refill a buffer
    // instead of adding renderables.
    engine3D::RenderableEntity* renderable = part->getRenderableEntity(index);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity(name);
        renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::DynamicDraw));
        part->setRenderable(index, renderable);
        // Before the wall is in the scene nothing is listed here; onAddedToScene() does it for
        // everything at once.
        if (m_inScene && isShadedPart(part))
            listInScreenEffects(renderable, true);
    } else if (!renderable->fillFromMeshData(mesh)) {
        // A failed refill leaves the renderable as it was, including its enabled flag and bounding
        // box.
        return;
    }
    // rebuildWallFaces() disables renderables it doesn't need, so one that is filled again has to
    // be switched back on.
    renderable->setEnabled(true);
    if (renderable->getGeometry())
        renderable->updateBoundingBox();
    part->refreshRenderable(index);
}

void WallEntity::ensureLineRenderable(SubEntity* part, const char* name)
{
    // Calling this again is harmless: an existing renderable is kept, with whatever vertices it
    // has.
    if (part->getRenderableEntity(0))
        return;
    auto* renderable = new engine3D::RenderableEntity(name);
    renderable->setGeometry(std::make_unique<engine3D::GeometryBuffer>(
        engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), engine3D::EPrimitive::Lines,
        engine3D::EBufferUsage::DynamicDraw));
    part->setRenderable(0, renderable);
    if (m_inScene && isShadedPart(part))
        listInScreenEffects(renderable, true);
}

void WallEntity::setLines(SubEntity* part, const char* name, const std::vector<math::Vector3<float>>& points)
{
    // The buffer draws separate lines, so points are taken two by two: four points make two
    // segments, not a chain of three.
    ensureLineRenderable(part, name);
    engine3D::RenderableEntity* renderable = part->getRenderableEntity(0);
    if (renderable->setVertices(points.size(), points.data()))
        part->refreshRenderable(0);
}

void WallEntity::setPartVisible(SubEntity* part, bool visible)
{
    // Skips calls that change nothing, and accepts a null part.
    if (part && part->isVisible() != visible)
        part->setVisible(visible);
}

void WallEntity::setFaceVisible(int face, bool visible, bool print)
{
    SubEntity* part = m_faces[face];
    setPartVisible(part, visible);
    // In print a hidden face keeps its geometry. Elsewhere it is dropped, which is why changing to
    // the plan frees all the face meshes.
    if (!visible && !print) {
        // A hidden face costs nothing: its geometry goes.
        dropRenderables(part);
        m_faceAreas[static_cast<std::size_t>(face)] = 0.0f;
    } else if (visible && !part->getRenderableEntity(0)) {
        // An empty renderable holds the place until rebuildWallFaces() puts the mesh in.
        fillRenderable(part, 0, kFaceRenderableNames[face], engine3D::MeshData());
    }
}

// ---------------------------------------------------------------------------------------------
// Visibility

unsigned int WallEntity::subEntititesVisibleDirtyBinding()
{
    const unsigned int result = next(m_subEntitiesVisibleDirty, m_subEntitiesVisibleDirty.getStoredValue());
    arch::Wall* wall = getWall();
    if (!wall)
        return result;
    bool openingSelected = false;
    const bool selected = isSelectedOrOpeningSelected(openingSelected);
    const bool wallVisible = wall->isVisible();
    const int mode = editionMode();
    const bool visitor = getContext().isInVisitorMode();
    const int capture = capturingMode();
    const int camera = SceneQueries::perspectiveState(getContext());
    const bool capturing = capture == ThumbnailManager::CapturingThumbnail || capture == ThumbnailManager::CapturingPlan;
    const bool mode2D = mode == EditionModeStateEditionMode2D;
    const bool print = isPrintMode(mode);

    // The mode, camera, capture and selection are read above, where they are recorded as inputs.
    // From here on reads are not recorded, so changing the parts can't make this binding depend on
    // its own output.
    utilities::ScopedCaptureOff off;
    // The fill and outline belong to the plan and to a visible wall. During a plan or thumbnail
    // capture the thumbnail stroke takes their place.
    const bool fill = mode2D && wallVisible && !capturing;
    setPartVisible(m_fill, fill);
    setPartVisible(m_stroke, fill && !capturing);
    // Dashes mark a hidden wall for editing. They appear in the plan and in the ordinary 3D view,
    // but not for a visitor, in print, in first-person 3D editing, or while a plan or thumbnail is
    // captured.
    const bool dash = !wallVisible && !visitor && !print &&
                      !(camera == FPSCamera && mode == EditionModeStateEditionMode3D) && !capturing &&
                      (mode2D || capture == ThumbnailManager::CapturingNone);
    setPartVisible(m_invisibleStroke, dash);
    setPartVisible(m_thumbnailStroke, mode2D && capturing);

    // `selected` includes a selected opening, so picking a door shows both lines, while picking
    // the wall itself shows the bottom one alone.
    const bool bottomLine = !mode2D && capture == ThumbnailManager::CapturingNone && selected;
    const bool topLine = !mode2D && capture == ThumbnailManager::CapturingNone && openingSelected;
    struct Line {
        SubEntity* part;
        const char* name;
        bool visible;
    };
    for (const Line& line : {Line{m_selectionBottomLine, "3DSelectionBottomLine", bottomLine},
                             Line{m_selectionTopLine, "3DSelectionTopLine", topLine}}) {
        setPartVisible(line.part, line.visible);
        if (line.visible && !line.part->getRenderableEntity(0)) {
            ensureLineRenderable(line.part, line.name);
            // The group is set only when the renderable is new; hiding the line drops it, so the
            // next showing comes through here again.
            line.part->getRenderableEntity(0)->setRenderGroup(kOverlay3DGroup);
        } else if (!line.visible) {
            dropRenderables(line.part);
        }
    }

    bool faces[FaceCount];
    // Only the walls the print export writes for the selection shown.
    const bool printed = wallVisible && camera != TransitionToPrint3DPreview && print && PrintExportQueries::exported(this);
    // `shown` is false in the plan and in print. In the plan all eight faces therefore turn off;
    // in print the choice rests on `printed`.
    shownFaces(*wall, wallVisible && !mode2D && !print, print, printed, faces);
    if (print) {
        setPartVisible(m_fill, false);
        setPartVisible(m_stroke, false);
    }
    // Runs after shownFaces() has settled the whole array, and creates or drops each face's
    // geometry to match.
    for (int face = 0; face < FaceCount; ++face)
        setFaceVisible(face, faces[face], print);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Plan drawing

unsigned int WallEntity::fillEntityDirtyBinding()
{
    const unsigned int result = next(m_fillDirty, m_fillDirty.getStoredValue());
    arch::Wall* wall = getWall();
    // Outside the plan nothing is built, but the mode has been read, so entering the plan runs
    // this again.
    if (!wall || editionMode() != EditionModeStateEditionMode2D)
        return result;
    std::vector<std::vector<math::Vector3f>> polygons;
    wall->buildFaces(FaceBottom, polygons, 0);
    utilities::ScopedCaptureOff off;
    engine3D::MeshData mesh;
    for (std::vector<math::Vector3f>& ring : polygons) {
        // The polygons are those of the bottom face. Reversing each ring flips its winding, so the
        // fill faces the opposite way.
        std::reverse(ring.begin(), ring.end());
        for (math::Vector3f& p : ring)
            p.y += kFillLift;
        mesh.appendPolygon(ring);
    }
    mesh.computePlanarUVs({1.0f, 1.0f}, 0.0f);
    fillRenderable(m_fill, 0, "WallFill", mesh);
    return result;
}

unsigned int WallEntity::strokeEntityDirtyBinding()
{
    const unsigned int result = next(m_strokeDirty, m_strokeDirty.getStoredValue());
    arch::Wall* wall = getWall();
    // A hidden wall has no outline; invisibleStrokeEntityDirtyBinding() draws its dashes instead.
    if (!wall || editionMode() != EditionModeStateEditionMode2D || !wall->isVisible())
        return result;
    std::vector<math::Vector2f> segments;
    wall->outlineSegments(segments);
    // planPoint() swaps the plan axes: on a storey at altitude 0, plan point (3, 5) becomes (5,
    // 0.002, 3).
    const float height = wall->storeyAltitude() + kStrokeLift;
    std::vector<math::Vector3<float>> points;
    points.reserve(segments.size());
    for (const math::Vector2f& p : segments)
        points.push_back(planPoint(p, height));
    utilities::ScopedCaptureOff off;
    setLines(m_stroke, "WallStroke", points);
    return result;
}

void WallEntity::buildDashes(const math::Vector3<float>& start, const math::Vector3<float>& direction, float length,
                             float scale, engine3D::MeshData& mesh)
{
    const float dash = 0.004f * scale;
    const float halfWidth = 0.5f * 0.0015f * scale;
    const float period = 0.006f * scale;
    // A period at or under epsilon would never reach the end of the line.
    if (!(period > kEpsilon) || !(length > kEpsilon) || !std::isfinite(length) || !finite(start) ||
        !finite(direction))
        return;
    // Horizontal and at right angles to the line, as long as half a dash is wide.
    const math::Vector3<float> side = math::Vector3<float>(direction.z, 0.0f, -direction.x) * halfWidth;
    // Each dash takes four vertices. A line needing more dashes than the mesh has room for loses
    // its far end instead of overflowing the vertex limit.
    const std::size_t room = (engine3D::MeshData::kMaxVertices - 1 - mesh.vertexCount()) / 4;
    std::size_t count = 0;
    for (float t = 0.0f; t < length && count < room; t += period, ++count) {
        const math::Vector3<float> a = start + direction * t;
        // The last dash is cut at the end of the line: in the example above it stops at 0.15, not
        // 0.16.
        const math::Vector3<float> b = start + direction * std::min(t + dash, length);
        const math::Vector3<float> corners[4] = {a - side, b - side, b + side, a + side};
        mesh.appendQuad(corners);
    }
}

unsigned int WallEntity::invisibleStrokeEntityDirtyBinding()
{
    const unsigned int result = next(m_invisibleStrokeDirty, m_invisibleStrokeDirty.getStoredValue());
    arch::Wall* wall = getWall();
    // The opposite test to the outline's: only a hidden wall is dashed.
    if (!wall || wall->isVisible())
        return result;
    const math::Segment2f axis = wall->axisSegment();
    const float height = wall->storeyAltitude() + kStrokeLift;
    const math::Vector3<float> start = planPoint(axis.start, height);
    const math::Vector3<float> span = planPoint(axis.end, height) - start;
    const float length = span.length();
    // Coinciding end points give a zero direction instead of a division by zero. buildDashes()
    // then adds nothing, and the empty mesh clears any old dashes.
    const math::Vector3<float> direction = length > kEpsilon ? span * (1.0f / length) : math::Vector3<float>();
    // 3D uses a fixed scale. In the plan the scale follows the camera, so the dash pattern changes
    // with zoom; 10 is also the fallback without a camera.
    float scale = 10.0f;
    if (editionMode() == EditionModeStateEditionMode2D) {
        CameraManager* camera = cameraManager();
        scale = camera ? 6000.0f * camera->computeScreenScaleFactor({0.0f, -height, 0.0f}, 0.97f) : 10.0f;
    }
    utilities::ScopedCaptureOff off;
    engine3D::MeshData mesh;
    buildDashes(start, direction, length, scale, mesh);
    fillRenderable(m_invisibleStroke, 0, "WallInvisibilityDash", mesh);
    return result;
}

unsigned int WallEntity::thumbnailStrokeEntityDirtyBinding()
{
    const unsigned int result = next(m_thumbnailStrokeDirty, m_thumbnailStrokeDirty.getStoredValue());
    arch::Wall* wall = getWall();
    const int capture = capturingMode();
    // Built only for the two captures that show it; at other times the old mesh is kept.
    if (!wall || (capture != ThumbnailManager::CapturingThumbnail && capture != ThumbnailManager::CapturingPlan))
        return result;
    CameraManager* camera = cameraManager();
    // The stroke's width is a fixed share of the zoom. With the fallback zoom of 20 it is 0.03.
    const float width = (camera ? camera->getOrthoZoom() : 20.0f) * 0.0015f;
    const float height = wall->storeyAltitude() + kStrokeLift;
    engine3D::MeshData mesh;
    for (int edge = 0; edge < 6; ++edge) {
        std::vector<math::Vector2f> band;
        wall->edgeBand(edge, band, width);
        // A band that isn't a quad can't be appended as one, so that edge is left out.
        if (band.size() != 4)
            continue;
        std::reverse(band.begin(), band.end());
        const math::Polygon2f ring(band.begin(), band.end());
        // Written as a negated "less than" so that an area that is not a number is rejected along
        // with one that is too large.
        if (!(std::fabs(math::Polygon2f::getSignedArea(ring)) < 90000.0f))
            continue;
        const math::Vector3<float> corners[4] = {planPoint(band[0], height), planPoint(band[1], height),
                                                 planPoint(band[2], height), planPoint(band[3], height)};
        mesh.appendQuad(corners);
    }
    utilities::ScopedCaptureOff off;
    fillRenderable(m_thumbnailStroke, 0, "Thumbnail_WallStroke", mesh);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Grips and selection lines

unsigned int WallEntity::gripSceneNodeDirtyBinding()
{
    const unsigned int result = next(m_gripSceneNodeDirty, m_gripSceneNodeDirty.getStoredValue());
    arch::Wall* wall = getWall();
    // The grip nodes keep their last transform when an end point is missing.
    if (!wall || !wall->controlPoint(0) || !wall->controlPoint(1))
        return result;
    const math::Vector2f a = wall->controlPoint(0)->position();
    const math::Vector2f b = wall->controlPoint(1)->position();
    // Coinciding points give a zero vector, and atan2 of two zeros is 0, so the angle stays
    // defined.
    const math::Vector2f d = (b - a).normalizedOrZero(kEpsilon);
    // The angle is folded into the range from minus to plus a quarter turn, so the grips face the
    // same way whichever end the wall was drawn from. Direction (1, 0) gives 0; direction (-1, 0)
    // gives minus half a turn, which folds back to 0.
    float angle = -std::atan2(d.y, d.x);
    const float half = 1.5707964f;
    if (angle > half)
        angle -= 3.1415927f;
    else if (angle < -half)
        angle += 3.1415927f;
    const float theta = angle + half;
    math::Transform3<float> transform;
    transform.position = planPoint((a + b) * 0.5f, 0.0f);
    // A turn by minus theta about the vertical axis, with the scalar part first.
    transform.orientation = math::Quaternion<float>(std::cos(theta / 2), 0.0f, -std::sin(theta / 2), 0.0f);
    utilities::ScopedCaptureOff off;
    // Both nodes get the same transform, at the middle of the wall and at height 0.
    m_firstGripNode->setTransform(transform);
    m_secondGripNode->setTransform(transform);
    return result;
}

unsigned int WallEntity::selectionLineSubEntityDirtyBinding()
{
    const unsigned int result = next(m_selectionLineDirty, m_selectionLineDirty.getStoredValue());
    // Brings visibility up to date first, because the isVisible() tests below depend on what it
    // decides.
    m_subEntitiesVisibleDirty.get();
    arch::Wall* wall = getWall();
    if (!wall || !wall->controlPoint(0) || !wall->controlPoint(1))
        return result;
    const math::Vector2f a = wall->controlPoint(0)->position();
    const math::Vector2f b = wall->controlPoint(1)->position();
    // A hidden wall has no height to show, so its top line drops to height 0.
    const float top = wall->isVisible() ? wall->getHeight() : 0.0f;
    utilities::ScopedCaptureOff off;
    if (m_selectionBottomLine->isVisible())
        setLines(m_selectionBottomLine, "3DSelectionBottomLine", {planPoint(a, 0.0f), planPoint(b, 0.0f)});
    if (m_selectionTopLine->isVisible())
        setLines(m_selectionTopLine, "3DSelectionTopLine", {planPoint(a, top), planPoint(b, top)});
    return result;
}

void WallEntity::onStoreyActivityChanged(bool active)
{
    m_fill->setPickable(active);
    m_stroke->setPickable(active);
    forEachFace([active](SubEntity* face) { face->setPickable(active); });
    setSelectable(active);
    // The dashes are included here although their pickable flag isn't touched above.
    for (SubEntity* part : {m_fill, m_stroke, m_invisibleStroke})
        part->setMeshPart(active);
}

// ---------------------------------------------------------------------------------------------
// Colours and opacity

void WallEntity::applyStoreyOpacity()
{
    const float factor = storeyPlanOpacity();
    // A negative factor means there is no opacity to apply, and the parts keep the one they have.
    if (factor < 0.0f)
        return;
    m_fill->setOpacityFactor(factor);
    m_stroke->setOpacityFactor(factor);
}

unsigned int WallEntity::renderingStateDirtyBinding()
{
    const unsigned int result = next(m_renderingStateDirty, m_renderingStateDirty.getStoredValue());
    m_dimensionsVisibleDirty.get();
    const int capture = capturingMode();
    const StateFlags state = getState();
    const bool selected = state.test(StateSelected);
    const bool valid = isElementValid();
    const int mode = editionMode();
    // Read for its effect on this binding alone: a change of skin has to recolour the wall.
    getSkinDirty();
    SkinManager* skins = services().skins;
    // The 3D print mode forces hatching; elsewhere the skin decides.
    const bool hatching = mode == EditionModeStatePrint3D || (skins && skins->wallFillWithHatching.get());
    const math::Vector4<float> accent = SceneQueries::skinColour(services(), &SkinManager::accentuationColor);
    const math::Vector4<float> invalid = SceneQueries::skinColour(services(), &SkinManager::invalidColor, 0.5f);
    const math::Vector4<float> strokeColour = SceneQueries::skinColour(services(), &SkinManager::wallStrokeColor);
    const math::Vector4<float> fillColour = SceneQueries::skinColour(services(), &SkinManager::wallFillColor);
    const math::Vector4<float> fillInvalid = SceneQueries::skinColour(services(), &SkinManager::wallFillInvalidColor);
    const math::Vector4<float> paint = SceneQueries::skinColour(services(), &SkinManager::dimensionLineSelectedColor);
    // The first index picks normal or selected, the second line, frame or text.
    const math::Vector4<float> dimension[2][3] = {
        {SceneQueries::skinColour(services(), &SkinManager::dimensionLineColor), SceneQueries::skinColour(services(), &SkinManager::dimensionFrameColor),
         SceneQueries::skinColour(services(), &SkinManager::dimensionTextColor)},
        {paint, SceneQueries::skinColour(services(), &SkinManager::dimensionFrameSelectedColor),
         SceneQueries::skinColour(services(), &SkinManager::dimensionTextSelectedColor)}};
    const std::string hatchingPath = skinPicturePath("hatching.webp", "Common");
    // The active storey is read here, so switching storeys fades the walls again.
    applyStoreyOpacity();

    utilities::ScopedCaptureOff off;
    // Covers the six upright faces. The top shows selection by its own colour, set further down,
    // and gets no warning filter.
    for (int face = 0; face < FaceTop; ++face) {
        engine3D::Material* material = m_faces[face]->getMaterial();
        // An invalid wall is blended towards the warning colour; a valid one keeps its own look.
        material->setHighlightColor(invalid.x, invalid.y, invalid.z, invalid.w);
        material->setFilter(valid ? engine3D::FILTER_NONE : engine3D::FILTER_HIGHLIGHT);
    }
    // Selection is ignored during a capture, so it doesn't end up in the picture. The highlighted
    // state counts either way.
    const bool highlighted = state.test(StateHighlighted) || (selected && capture == ThumbnailManager::CapturingNone);
    engine3D::Material* top = m_faces[FaceTop]->getMaterial();
    if (highlighted) {
        top->setShader("DiffuseColor");
        top->setDiffuseColor(accent.x, accent.y, accent.z, accent.w);
    } else {
        // Undoes the accent colour: white and the ordinary 3D shader come back once the wall is no
        // longer highlighted.
        top->setShader("auto 3D");
        top->setDiffuseColor(1, 1, 1, 1);
    }
    setColour(m_selectionBottomLine, math::Vector4<float>(accent.x, accent.y, accent.z, 0.3f));
    setColour(m_selectionTopLine, accent);
    setColour(m_startPaintLine, paint);
    setColour(m_endPaintLine, paint);
    struct Side {
        const char* arrow;
        const char* line;
        const char* frame;
        TextEntity* label;
    };
    for (const Side& side : {Side{"leftArrow", "leftLine", "leftFrame", m_leftDimensionLabel},
                             Side{"rightArrow", "rightLine", "rightFrame", m_rightDimensionLabel}}) {
        SubEntity* frame = getSubEntity(side.frame);
        // A label that has a frame part takes the selected colours, one without takes the normal
        // ones. Missing parts are skipped by setColour().
        const math::Vector4<float>* colours = dimension[frame ? 1 : 0];
        setColour(getSubEntity(side.arrow), colours[0]);
        setColour(getSubEntity(side.line), colours[0]);
        setColour(frame, colours[1]);
        if (side.label)
            side.label->setColor(colours[2].x, colours[2].y, colours[2].z, colours[2].w);
    }
    m_stroke->getMaterial()->setLineWidth(selected && capture == ThumbnailManager::CapturingNone ? 3.0f : 2.0f);
    setColour(m_stroke, strokeColour);
    setColour(m_invisibleStroke, strokeColour);
    engine3D::Material* fill = m_fill->getMaterial();
    if (hatching) {
        fill->setShader("DiffuseColorTexture");
        fill->setTexture(hatchingPath, false, true);
        fill->setFilter(0);
        fill->setTextureTransform({0.0f, 0.0f}, math::Rotation2<float>(), {0.8f, 0.8f});
    } else {
        fill->setShader("DiffuseColor");
    }
    // Print replaces the skin's colours with fixed ones, so this has to come after the stroke
    // colour set above.
    if (mode == EditionModeStatePrint3D) {
        setColour(m_stroke, {0.2f, 0.2f, 0.2f, 1.0f});
        setColour(m_fill, {0.42745098f, 0.56078434f, 0.70588237f, 1.0f});
    } else {
        // Highlighting wins over the invalid colour: a selected, invalid wall has an
        // accent-coloured fill, while its upright faces still carry the warning.
        setColour(m_fill, highlighted ? accent : (!valid ? fillInvalid : fillColour));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Side materials

std::string WallEntity::sideMaterialName(int code, const std::string& current) const
{
    // Plan mode never loads a face material: the first entry into 3D does.
    arch::Wall* wall = getWall();
    if (editionMode() != EditionModeStateEditionMode2D && wall)
        if (arch::NodeAnchorSide* side = wall->nodeAnchorSide(0, code))
            return side->material();
    // Handing back the current name leaves the property's value unchanged, so plan mode and a
    // missing anchor keep the material already loaded.
    return current;
}

std::string WallEntity::faceLeftMaterialNameBinding()
{
    // Takes the stored value because get() here would call for the very binding that is running.
    return sideMaterialName(arch::Wall::LeftSide, m_faceLeftMaterialName.getStoredValue());
}

std::string WallEntity::faceRightMaterialNameBinding()
{
    return sideMaterialName(arch::Wall::RightSide, m_faceRightMaterialName.getStoredValue());
}

void WallEntity::applyFaceMaterial(const std::string& name, std::initializer_list<int> faces)
{
    utilities::ScopedCaptureOff off;
    // "oak" loads "oak.mat"; an empty name loads the default side material.
    const std::string file = name.empty() ? std::string(kDefaultSideMaterial) : name + ".mat";
    for (int face : faces)
        engine3D::MaterialManager::instance().loadMaterial(file, *m_faces[face]->getMaterial());
}

void WallEntity::onFaceLeftMaterialNameChanged()
{
    // A side is three faces, the long one and its two end pieces, and they share one material.
    applyFaceMaterial(m_faceLeftMaterialName.getStoredValue(), {FaceLeft, FaceFrontLeft, FaceBackLeft});
}

void WallEntity::onFaceRightMaterialNameChanged()
{
    applyFaceMaterial(m_faceRightMaterialName.getStoredValue(), {FaceRight, FaceFrontRight, FaceBackRight});
}

// ---------------------------------------------------------------------------------------------
// Lights

void WallEntity::lightFaces(std::initializer_list<int> faces, engine3D::Light* lamp, bool firstPerson)
{
    for (int face : faces) {
        SubEntity* part = m_faces[face];
        part->setAmbientRatio(0.3f);
        // Without a lamp on this side the sun lights and tints the faces instead.
        if (!lamp) {
            part->setSunLit(true);
            part->setTinted(true);
            part->setShadingParamA(1.0f);
            continue;
        }
        part->addPointLight(lamp);
        // Lamp shadows are added in first person only; in other views the lamp lights the faces
        // without casting any.
        if (firstPerson)
            part->addShadowLight(lamp);
        part->setShadingParamA(firstPerson ? 0.6666667f : 1.0f);
    }
}

WallEntity::AssignedLight WallEntity::assignedLightBinding()
{
    arch::Wall* wall = getWall();
    // Both end points are needed before the rooms beside the wall are looked for, and a hidden
    // wall gets no lights.
    const bool ready = wall && wall->controlPoint(0) && wall->controlPoint(1) && wall->isVisible();
    const int mode = editionMode();
    const int camera = SceneQueries::perspectiveState(getContext());
    const bool selected = isSelected();
    SceneRegistry* scene = services().sceneRegistry;
    AssignedLight lamps;
    const arch::Room* around = ready ? wall->getSideRoom() : nullptr;
    if (ready && mode != EditionModeStateEditionMode2D) {
        // When getSideRoom() gives a room it stands for both sides; otherwise each side is looked
        // up on its own.
        const arch::Room* left = around ? around : wall->findSideRoom(arch::Wall::LeftSide);
        const arch::Room* right = around ? around : wall->findSideRoom(arch::Wall::RightSide);
        lamps.left = RoomEntity::lampFacing(left, *wall, arch::Wall::LeftSide);
        lamps.right = RoomEntity::lampFacing(right, *wall, arch::Wall::RightSide);
    }
    utilities::ScopedCaptureOff off;
    // Starts each run from unlit faces. Lights are added one at a time below, so without this they
    // would pile up, and a lamp that has gone would go on lighting the wall.
    forEachFace([](SubEntity* face) {
        face->setSunLit(false);
        face->setTinted(false);
        face->clearLights();
    });
    // Comes after the clearing, so a wall that is hidden or seen in the plan ends up with no
    // lights at all.
    if (!ready || mode == EditionModeStateEditionMode2D)
        return AssignedLight();
    if (camera == Print3DPreview || camera == TransitionPrint3DPreviewToPrint3DPreview) {
        // The print preview is where the underside gets light and shadow from the sun; the other
        // views leave the bottom face unlit.
        m_faces[FaceBottom]->setSunLit(true);
        if (engine3D::Light* sun = scene ? scene->getActiveSunLight() : nullptr)
            m_faces[FaceBottom]->addShadowLight(sun);
        setSubEntitiesSunAmbientRatio(0.35f);
        m_faces[FaceLeft]->getMaterial()->setTransparent(false);
        m_faces[FaceRight]->getMaterial()->setTransparent(false);
    } else {
        // Restores what the preview branch turned off, so leaving the preview needs no step of its
        // own.
        m_faces[FaceLeft]->getMaterial()->setTransparent(true);
        m_faces[FaceRight]->getMaterial()->setTransparent(true);
        setSubEntitiesSunAmbientRatio(0.8f);
    }
    if (engine3D::Light* sun = scene ? scene->getSunLight() : nullptr)
        for (int face : {FaceLeft, FaceRight, FaceFrontLeft, FaceFrontRight, FaceBackLeft, FaceBackRight, FaceTop})
            m_faces[face]->addShadowLight(sun);
    const bool firstPerson = camera == FPSCamera;
    // Each lamp reaches only its own side's three faces, so light from one room doesn't fall on
    // the wall's other side.
    lightFaces({FaceLeft, FaceFrontLeft, FaceBackLeft}, lamps.left, firstPerson);
    lightFaces({FaceRight, FaceFrontRight, FaceBackRight}, lamps.right, firstPerson);
    m_faces[FaceTop]->setSunLit(true);
    m_faces[FaceTop]->setTinted(!selected);
    // Must stay last: lightFaces() and the line above may have just turned tinting on.
    if (isPrintMode(mode))
        forEachFace([](SubEntity* face) { face->setTinted(false); });
    return lamps;
}

// ---------------------------------------------------------------------------------------------
// 3D faces

unsigned int WallEntity::wallFacesDirtyBinding()
{
    const unsigned int result = next(m_wallFacesDirty, m_wallFacesDirty.getStoredValue());
    // In the plan the faces are left alone. The mode is read either way, so entering 3D triggers
    // the rebuild.
    if (editionMode() != EditionModeStateEditionMode2D)
        rebuildWallFaces();
    return result;
}

void WallEntity::appendReveal(const math::Vector3<float>& p0, const math::Vector3<float>& p3,
                              const math::Vector3<float>& normal, const math::Vector2<float>& start,
                              const math::Vector2<float>& direction, float length, float startDepth,
                              float endDepth, engine3D::MeshData& mesh)
{
    // A wall of no length has no place along it to measure a depth at.
    if (!(length > kEpsilon) || !std::isfinite(length))
        return;
    // Measures how deep the wall is at a point by going from startDepth to endDepth along its
    // length. On a wall 4 long with depths 0.1 and 0.2, a point 1 from the start gives 0.1 + 0.25
    // * 0.1 = 0.125.
    auto depth = [&](const math::Vector3<float>& p) {
        const math::Vector2<float> plan(p.z, p.x);
        const float s = (plan - start).dot(direction) / length;
        return startDepth + s * (endDepth - startDepth);
    };
    // The quad runs from the opening's edge on the face inwards, against the normal, to the depth
    // found at each of its two ends.
    const math::Vector3<float> corners[4] = {p0, p0 - normal * depth(p0), p3 - normal * depth(p3), p3};
    for (const math::Vector3<float>& c : corners)
        if (!finite(c))
            return;
    // Reached only if all four corners are finite; one bad corner drops the whole quad.
    mesh.appendQuad(corners);
}

std::uint64_t WallEntity::faceRebuilds() { return g_faceRebuilds; }

void WallEntity::readFaceFrame(const arch::Wall& wall, FaceFrame& frame) const
{
    frame.floor = wall.storeyAltitude();
    // Gathered once per run, because building any one face also needs the top polygons and the
    // wall's axis.
    for (int face = 0; face < FaceCount; ++face)
        wall.buildFaces(face, frame.polygons[face], 0);
    frame.segment = wall.segment();
    const math::Vector2f span = frame.segment.end - frame.segment.start;
    frame.length = span.length();
    frame.u = span.normalizedOrZero(kEpsilon);
    // At right angles to the axis once that is in 3D. An axis along plan x, u = (1, 0), gives n =
    // (-1, 0, 0), which is the outward normal of the right side.
    frame.n = math::Vector3<float>(-frame.u.x, 0.0f, frame.u.y);
    // With nothing attached the cutting is skipped for every face.
    frame.cut = wall.attachedElementCount() > 0;
}

template <typename Use>
void WallEntity::buildFaceMeshes(int face, const FaceFrame& frame, Use&& use)
{
    // Not tested for null: both callers return early when there is no wall.
    arch::Wall* wall = getWall();
    const std::vector<std::vector<math::Vector3f>>& top = frame.polygons[FaceTop];
    const math::Vector3<float>& n = frame.n;
    // Top and bottom polygons come two by two and each two share one mesh; any other face makes
    // one mesh per polygon.
    const bool pair = face == FaceTop || face == FaceBottom;
    // The four end faces are never cut, so the zero normal they keep below goes unused.
    const bool cutFace = frame.cut && (face == FaceRight || face == FaceLeft || pair);
    math::Vector3<float> outward;
    float startDepth = 0.2f;
    float endDepth = 0.2f;
    if (face == FaceRight) {
        outward = n;
        // The reveal of an opening reaches from this side to the wall's axis, and the half
        // thickness may differ between the two ends.
        startDepth = wall->sideHalfThickness(0, arch::Wall::RightSide);
        endDepth = wall->sideHalfThickness(1, arch::Wall::RightSide);
    } else if (face == FaceLeft) {
        outward = -n;
        startDepth = wall->sideHalfThickness(0, arch::Wall::LeftSide);
        endDepth = wall->sideHalfThickness(1, arch::Wall::LeftSide);
    }
    const math::Vector3<float> faceNormal = pair ? n : outward;
    // The face's extent along the wall in the cutter's frame, whose along axis turns with the normal.
    const math::Vector3<float> along(-faceNormal.z, 0.0f, faceNormal.x);
    // Starts with the limits reversed, so the first point of the top sets both.
    float lo = 3.4028235e38f;
    float hi = -3.4028235e38f;
    float g = frame.floor;
    if (top.size() >= 2) {
        g = top[0].empty() ? frame.floor : top[0][0].y;
        for (int k = 0; k < 2; ++k)
            for (const math::Vector3f& p : top[static_cast<std::size_t>(k)]) {
                lo = std::min(lo, p.dot(along));
                hi = std::max(hi, p.dot(along));
            }
    }
    // The wall's extent is widened by 0.001 at each end. Both corners share the height g, so the
    // box has no height.
    const math::AABB2<float> bounds({g, lo - 0.001f}, {g, hi + 0.001f});

    const std::vector<std::vector<math::Vector3f>>& polygons = frame.polygons[face];
    std::size_t index = 0;
    const std::size_t step = pair ? 2 : 1;
    // For the top, polygons 0 and 1 make mesh 0, and 2 and 3 make mesh 1. The inner loop's second
    // test copes with an odd polygon left at the end.
    for (std::size_t k = 0; k < polygons.size(); k += step, ++index) {
        engine3D::MeshData mesh;
        for (std::size_t j = k; j < k + step && j < polygons.size(); ++j) {
            const std::vector<math::Vector3f>& polygon = polygons[j];
            TriangleLists triangles;
            std::vector<MultiPolygon3> openings;
            std::vector<Segment3> edges;
            if (cutFace)
                cutFaceByBooleans(0, pair ? n : outward, polygon, triangles, openings, edges, bounds);
            // No triangles means the face wasn't cut, or the cutter returned none; the whole
            // polygon is used.
            if (triangles.empty()) {
                mesh.appendPolygon(polygon);
            } else {
                for (const std::vector<math::Vector3f>& list : triangles)
                    mesh.appendTriangles(list);
            }
            for (const Segment3& edge : edges) {
                // An opening standing on the floor has no sill to reveal.
                if (std::fabs(edge.first.y - frame.floor) <= 0.001f && std::fabs(edge.second.y - frame.floor) <= 0.001f)
                    continue;
                appendReveal(edge.first, edge.second, pair ? math::Vector3<float>(0, 1, 0) : outward,
                             frame.segment.start, frame.u, frame.length, startDepth, endDepth, mesh);
            }
        }
        // Called for an empty mesh too, so indices arrive without gaps, which rebuildWallFaces()
        // needs for its count.
        use(index, mesh);
    }
}

void WallEntity::rebuildWallFaces()
{
    // Visibility has to be settled first: it decides which faces are built below and gives newly
    // shown ones their renderable.
    m_subEntitiesVisibleDirty.get();
    arch::Wall* wall = getWall();
    if (!wall)
        return;
    ++g_faceRebuilds;
    FaceFrame frame;
    readFaceFrame(*wall, frame);

    utilities::ScopedCaptureOff off;
    for (int face = 0; face < FaceCount; ++face) {
        SubEntity* part = m_faces[face];
        // Hidden faces are skipped, keeping the area they last had; getFaceArea() reports 0 for
        // them anyway.
        if (!part->isVisible())
            continue;
        float area = 0.0f;
        std::size_t used = 0;
        buildFaceMeshes(face, frame, [&](std::size_t index, engine3D::MeshData& mesh) {
            // The vertex normals are replaced after the reveals are in, so those surfaces get the
            // normals of their own planes.
            flatNormals(mesh);
            mesh.computePlanarUVs({1.0f, 1.0f}, 0.0f);
            area += meshArea(mesh);
            fillRenderable(part, index, kFaceRenderableNames[face], mesh);
            used = index + 1;
        });
        // The total includes the reveals inside the openings, because they are part of the same
        // mesh.
        m_faceAreas[static_cast<std::size_t>(face)] = area;
        // Disables what an earlier, larger build left over. If a face had three meshes and now has
        // one, renderables 1 and 2 are switched off and kept for reuse.
        for (std::size_t k = used; k < part->getRenderableCount(); ++k)
            if (engine3D::RenderableEntity* renderable = part->getRenderableEntity(k))
                renderable->setEnabled(false);
    }
}

std::array<float, WallEntity::FaceCount> WallEntity::measureFaceAreas()
{
    // Faces that aren't shown stay at 0, and so does the whole array when there is no wall.
    std::array<float, FaceCount> areas{};
    arch::Wall* wall = getWall();
    if (!wall)
        return areas;
    bool shown[FaceCount];
    // Applies the ordinary 3D rules whatever the current mode is, and builds the meshes without
    // touching the parts. Areas can thus be measured in the plan, where the faces hold no
    // geometry. The bottom is left out.
    shownFaces(*wall, wall->isVisible(), false, false, shown);
    FaceFrame frame;
    readFaceFrame(*wall, frame);
    utilities::ScopedCaptureOff off;
    for (int face = 0; face < FaceCount; ++face)
        if (shown[face])
            buildFaceMeshes(face, frame, [&](std::size_t, const engine3D::MeshData& mesh) {
                areas[static_cast<std::size_t>(face)] += meshArea(mesh);
            });
    return areas;
}

void WallEntity::addOpeningVolumes(int booleanKey, FaceCutter& cutter)
{
    std::vector<ObjectEntity*> objects;
    collectAttachedObjectEntities(objects);
    for (ObjectEntity* object : objects) {
        const arch::Object* element = object ? object->getObject() : nullptr;
        // Attached objects of other kinds make no hole in the wall.
        if (!element || element->constraintKind() != kOpeningConstraint)
            continue;
        std::vector<Boolean3D>& volumes = object->getBooleanVolumes()[booleanKey];
        // The pointers lead into the object's own list, so that list must not grow or shrink while
        // the cutter still uses them.
        std::vector<Boolean3D*> pointers;
        pointers.reserve(volumes.size());
        for (Boolean3D& volume : volumes)
            pointers.push_back(&volume);
        cutter.addObjectVolumes(pointers, object->getTransform());
    }
}

// ---------------------------------------------------------------------------------------------
// Surface report

float WallEntity::getFaceArea(int face) const
{
    // A face out of range or not shown counts as 0; for the rest this is the area from the last
    // rebuild.
    if (face < 0 || face >= FaceCount || !m_faces[face]->isVisible())
        return 0.0f;
    return m_faceAreas[static_cast<std::size_t>(face)];
}

void WallEntity::getSideSegments(math::Segment2f& left, math::Segment2f& right) const
{
    // Both results are cleared first, so a wall with no usable outline gives two default segments.
    left = math::Segment2f();
    right = left;
    const arch::Wall* wall = getWall();
    if (!wall)
        return;
    const arch::PlanGeometry& geometry = wall->getGeometry();
    // The fixed indices below fit only an outline of six points, two long sides and two points at
    // the ends; any other shape is refused.
    if (geometry.contours.empty() || geometry.contours.front().size() != 6)
        return;
    const math::Polygon2f& ring = geometry.contours.front();
    left = math::Segment2f(ring[4], ring[5]);
    right = math::Segment2f(ring[1], ring[2]);
}

void WallEntity::getFaceMaterial(int face, std::string& name, math::Vector4<float>& colour) const
{
    // An index out of range leaves both outputs as the caller set them.
    if (face < 0 || face >= FaceCount)
        return;
    const engine3D::Material* material = m_faces[face]->getMaterial();
    name = material->getName();
    const float* c = material->getPass()->diffuseColor();
    colour = math::Vector4<float>(c[0], c[1], c[2], c[3]);
}

} // namespace core
