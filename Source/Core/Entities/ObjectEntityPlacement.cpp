/*
 * Keeps a catalogue object's scene parts in step with its model: placement in scene axes, plan
 * pictures, lights, visibility, selection colours and dragging. The bindings evaluate the
 * properties declared by the class: they read the object, the edition mode and the camera, then
 * write to the scene node and the sub-entities. The choice of a lamp for an opening rests on the
 * wall side seen from the camera, which in turn rests on the wall found through the object's
 * constraint. A drag runs begin, move, end: a move writes the model's transform and updates its
 * constraint, and the listener methods bring such changes back to the scene node and the
 * highlighted wall.
 */
#include "Core/Entities/ObjectEntity.h"

#include <cmath>
#include <limits>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Environment.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/Material.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/PassData.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/FileUtils.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"

namespace core {

namespace {

// Lengths up to this count as zero in wallSideSeen, which then does not divide by them.
constexpr float kEpsilon = 1.1920929e-7f;
// Above the floor's own surface, so that a standing object is not drawn into it.
constexpr float kAltitudeFloor = 0.02f;

// The value of a property evaluated for its side effects: 0 the first time, then one more than the
// stored value, so a new evaluation gives a different number. The number itself means nothing, and
// wrapping round at the top of the unsigned range does no harm.
unsigned int nextCount(const utilities::PropertyDirty& property, unsigned int stored)
{
    return property.isNeverEvaluated() ? 0u : stored + 1u;
}

// The model's extent along an object axis; NaN for empty bounds.
float extentOf(const math::AABB3f& box, int axis)
{
    // One inverted axis is enough to make the box empty. A flat box, minimum equal to maximum, is
    // not empty and gives an extent of 0.
    const bool empty = box.minimum.x > box.maximum.x || box.minimum.y > box.maximum.y ||
                       box.minimum.z > box.maximum.z;
    if (empty)
        return std::numeric_limits<float>::quiet_NaN();
    return axis == 0 ? box.maximum.x - box.minimum.x
                     : (axis == 1 ? box.maximum.y - box.minimum.y : box.maximum.z - box.minimum.z);
}

// Takes exactly four corners, one quad; a single NaN or infinite coordinate refuses the whole
// quad.
bool finite(const math::Vector3<float> (&corners)[4])
{
    for (const math::Vector3<float>& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
            return false;
    return true;
}

// The resource's picture, null when it is missing or does not decode.
engine3D::Texture* planPicture(const std::string& relative)
{
    // Without a resources manager the relative name is tried as it stands, against the working
    // directory.
    platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    const std::string path = resources ? resources->getResourcePath(relative) : relative;
    if (!utilities::fileExists(path))
        return nullptr;
    return engine3D::TextureManager::instance().get(path, engine3D::FILTER_LINEAR, engine3D::FILTER_LINEAR,
                                                    engine3D::WRAP_CLAMP_TO_EDGE);
}

// Null too when the wall's entity is of another kind, so callers test the result before asking for
// its light.
const WallEntity* wallEntityOf(const arch::Wall* wall)
{
    const auto* entity = ElementEntity::of(wall);
    return entity ? entity->asWallEntity() : nullptr;
}

// Matched by index to the corners of the top view and of the bay quad, so reordering either list
// turns or mirrors the picture.
const math::Vector2<float> kQuadUVs[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

} // namespace

// Makes up to three parts. "bayView" is made here without a mesh, which
// bayViewSubEntityDirtyBinding fills in for an opening in 2D; "topView" and "bayTopView" get their
// quads here, and only if their pictures load. Code that looks these two up by name must therefore
// expect null.
void ObjectEntity::buildPlanPictures(const arch::Object& object)
{
    // Just over the model's top: an object 0.75 high at altitude 0 gives 0.8. The bay quad uses
    // the same sum with 0.01, which keeps it 0.04 below the pictures.
    const float h = object.getTransform().position.z + arch::computeAABBHeight(object) + 0.05f;
    SubEntity* bay = createSubEntity("bayView");
    bay->getMaterial()->setShader("DiffuseColor");
    bay->getMaterial()->setDiffuseColor(1, 1, 1, 1);
    bay->setPickable(true);
    const math::AABB3f& box = object.bounds();
    // Empty bounds or a picture that does not decode give no part: nothing to draw it on.
    if (engine3D::Texture* top = std::isfinite(extentOf(box, 0))
            ? planPicture("Database/Topview/" + object.typeName() + "_top.webp") : nullptr) {
        const math::Vector2f plan[4] = {{box.minimum.x, box.minimum.y}, {box.maximum.x, box.minimum.y},
                                        {box.maximum.x, box.maximum.y}, {box.minimum.x, box.maximum.y}};
        // Object (x, y) becomes scene (z, x), and the corners are taken backwards so that this
        // quad winds the same way as the two bay quads. With bounds x -0.3..0.3 and y -0.5..0.5,
        // corner 0 comes from plan[3] = (-0.3, 0.5) and lands at (0.5, h, -0.3); corner 1 comes
        // from plan[2] and lands at (0.5, h, 0.3).
        math::Vector3<float> corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = math::Vector3<float>(plan[3 - i].y, h, plan[3 - i].x);
        engine3D::MeshData mesh;
        mesh.appendTexturedQuad(corners, kQuadUVs);
        SubEntity* part = createSubEntity("topView");
        // Coloured white, so that the picture fades with the part's opacity (a storey below).
        part->getMaterial()->setShader("DiffuseColorTexture");
        part->getMaterial()->setDiffuseColor(1, 1, 1, 1);
        part->getMaterial()->getPass()->setTexture(0, top);
        part->fillRenderable(0, "TopView", mesh, 0.0f);
    }
    // The extent along y is the width along the wall.
    const float width = extentOf(box, 1);
    engine3D::Texture* bayTop = std::isfinite(width)
        ? planPicture("Database/Baystopview/" + object.typeName() + "_bay.webp") : nullptr;
    // Both sizes must be positive, since the depth below is a division by their ratio.
    if (bayTop && bayTop->width() > 0 && bayTop->height() > 0) {
        // Keeps the picture's proportions: a 600 by 300 picture on a 0.9 wide opening is 0.9 / 2 =
        // 0.45 deep.
        const float depth = width / (static_cast<float>(bayTop->width()) / static_cast<float>(bayTop->height()));
        // The quad starts at z = 0 and reaches out along z; transformBinding then shifts it by
        // half the model's depth, so a 0.45 deep picture on a 0.2 deep model covers 0.1 to 0.55.
        const math::Vector3<float> corners[4] = {
            {width / 2, h, 0}, {width / 2, h, depth}, {-width / 2, h, depth}, {-width / 2, h, 0}};
        // Here u grows with scene x. On these corners kQuadUVs would run it the other way and show
        // the picture mirrored.
        const math::Vector2<float> uvs[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        engine3D::MeshData mesh;
        mesh.appendTexturedQuad(corners, uvs);
        SubEntity* part = createSubEntity("bayTopView");
        part->getMaterial()->getPass()->setTexture(0, bayTop);
        part->fillRenderable(0, "BayTopView", mesh, 0.0f);
    }
    // Comes after the parts are made, since it acts on them. Only the object's visibility and the
    // 2D mode count here; refreshVisibility also takes the edited storey into account.
    showPlanParts(object.isVisible() && getContext().getEditionModeState() == EditionModeStateEditionMode2D);
}

// Refills the "bayView" quad, the opening's width by the wall's thickness. Outside 2D, or for an
// object that is no opening, the part keeps its last mesh and only the count moves on.
unsigned int ObjectEntity::bayViewSubEntityDirtyBinding()
{
    const unsigned int result = nextCount(m_bayViewDirty, m_bayViewDirty.getStoredValue());
    const arch::Object* object = getObject();
    SubEntity* bay = getSubEntity("bayView");
    if (getContext().getEditionModeState() != EditionModeStateEditionMode2D || !bay || !object ||
        object->constraintKind() != arch::Object::Opening)
        return result;
    // Half the width, NaN for empty bounds; the finite() test further down catches that.
    const float w = extentOf(object->bounds(), 1) / 2;
    const float h = object->getTransform().position.z + arch::computeAABBHeight(*object) + 0.01f;
    const arch::Wall* wall = attachedWall();
    const arch::Architecture* architecture = object->getArchitecture();
    // Half a thickness in each case: the wall's value is already a half, while the defaults are
    // whole thicknesses and are halved here. A default of 0.2 gives a quad from z = -0.1 to 0.1.
    // An attached wall's left half is used on both sides of the axis.
    const float t = wall ? wall->sideHalfThickness(0, arch::Wall::LeftSide)
                         : (architecture ? architecture->getDefaultWallThickness()
                                         : arch::Architecture::DefaultWallThickness) / 2;
    const math::Vector3<float> corners[4] = {{-w, h, t}, {-w, h, -t}, {w, h, -t}, {w, h, t}};
    utilities::ScopedCaptureOff off;
    // Empty bounds would give a quad of NaN: none is built.
    if (!finite(corners))
        return result;
    engine3D::MeshData mesh;
    mesh.appendTexturedQuad(corners, kQuadUVs);
    bay->fillRenderable(0, "BayView", mesh, 0.0f);
    bay->setPickable(true);
    return result;
}

// This and the three methods below reach the parts listed at the time of the call: one that joins
// m_materialParts later gets nothing from it, and the volume parts are left out.
void ObjectEntity::addShadowLight(engine3D::Light* light)
{
    for (SubEntity* part : m_materialParts)
        part->addShadowLight(light);
}

void ObjectEntity::removeShadowLight(engine3D::Light* light)
{
    for (SubEntity* part : m_materialParts)
        part->removeShadowLight(light);
}

void ObjectEntity::addPointLight(engine3D::Light* light)
{
    for (SubEntity* part : m_materialParts)
        part->addPointLight(light);
}

void ObjectEntity::removePointLight(engine3D::Light* light)
{
    for (SubEntity* part : m_materialParts)
        part->removePointLight(light);
}

// Chooses the lamp that lights the object and rebuilds the lighting of its parts around it. The
// result is that lamp, or null when the sun alone lights the object, when it is hidden and in the
// 3D print preview.
engine3D::Light* ObjectEntity::assignedLightBinding()
{
    const arch::Object* object = getObject();
    const int mode = getContext().getEditionModeState();
    CameraManager* camera = services().camera;
    const int perspective = camera ? camera->getPerspectiveCameraState() : FreeCamera;
    SceneRegistry* scene = services().sceneRegistry;
    // Only an opening counts as set into a wall. Another object may still stand against one, found
    // below as the wall that follows its constraint's previous node.
    const arch::Wall* wall = object && object->constraintKind() == arch::Object::Opening ? attachedWall() : nullptr;
    const arch::ObjectConstraint constraint = object ? object->getConstraint() : arch::ObjectConstraint();
    // The 4 is a filler: the side is looked at only when there is a wall.
    const int sideSeen = wall ? m_attachedWallSideSeen.get() : 4;
    const arch::Wall* nextWall = !wall && constraint.previousNode ? constraint.previousNode->getNextWall() : nullptr;
    const bool visible = object && object->isVisible();

    utilities::ScopedCaptureOff off;
    // Sun and lights are wiped first, so nothing is left from an earlier evaluation and the early
    // returns below leave the model's parts unlit.
    for (SubEntity* part : m_materialParts)
        part->setSunLit(false);
    clearLights();
    engine3D::Light* sun = scene ? scene->getActiveSunLight() : nullptr;
    // The preview shows the printable parts, so they take the sun and the drawn parts get nothing.
    // While the view is going from 3D to 2D the usual lighting applies instead.
    if (perspective == Print3DPreview && mode != EditionModeStateTransition3DTo2D) {
        for (SubEntity* part : getPrintableParts()) {
            part->setSunLit(true);
            if (sun)
                part->addShadowLight(sun);
            part->setTinted(false);
        }
        setSubEntitiesShadowCasting(true);
        return nullptr;
    }
    if (!visible)
        return nullptr;
    engine3D::Light* light = nullptr;
    if (mode != EditionModeStateEditionMode2D) {
        const WallEntity* wallEntity = nullptr;
        bool left = true;
        if (wall) {
            wallEntity = wallEntityOf(wall);
            left = sideSeen == arch::Wall::LeftSide;
        } else if (nextWall) {
            wallEntity = wallEntityOf(nextWall);
            // Constraint sides are relative to the direction in which the node list runs, wall
            // sides to the wall's own. If the node sits at the wall's control point 0, side 0
            // means left; if it sits at the other end the two directions differ, and side 0 means
            // right.
            const bool notStart = constraint.previousNode->controlPoint() != nextWall->controlPoint(0);
            left = notStart == (constraint.side != 0);
        }
        // A wall's entity already holds a lamp for its two faces. The search in the room is for
        // objects tied to a node list but to no node; one with a node whose wall has no entity
        // gets no lamp.
        if (wallEntity)
            light = left ? wallEntity->getAssignedLight().left : wallEntity->getAssignedLight().right;
        else if (!constraint.previousNode && constraint.nodeList)
            light = RoomEntity::lampNear(constraint.nodeList->getRoom(),
                                         {object->getTransform().position.x, object->getTransform().position.y});
    }
    // Under a lamp the parts stay without the sunlit flag set off above, and the lamp casts
    // shadows only for the first-person camera. In 2D no lamp is looked for, so the sunlit branch
    // applies.
    if (light) {
        addPointLight(light);
        if (perspective == FPSCamera)
            addShadowLight(light);
        setSubEntitiesShadingParamA(0.6666667f);
        setSubEntitiesAmbientRatio(0.3f);
    } else {
        setSubEntitiesShadingParamA(1.0f);
        setSubEntitiesAmbientRatio(0.3f);
        for (SubEntity* part : m_materialParts)
            part->setSunLit(true);
    }
    // Added beside a lamp as well, not just in its place.
    if (mode != EditionModeStateEditionMode2D && sun)
        addShadowLight(sun);
    return light;
}

// Scene y is the object's altitude. A piece standing at altitude 0, or sunk to -1, is put at 0.02,
// while an opening, a ceiling fixture or a wall opening keeps its altitude, even below the floor.
// Only the scene copy is raised, not the model's transform.
math::Transform3<float> ObjectEntity::placedSceneTransform(const math::Transform3f& model, int constraintKind)
{
    math::Transform3<float> scene = toSceneTransform(model);
    const bool keepsAltitude = constraintKind == arch::Object::Opening ||
                               constraintKind == arch::Object::CeilingFixture ||
                               constraintKind == arch::Object::WallOpening;
    // A NaN altitude stays NaN: the comparison is false.
    if (!keepsAltitude && scene.position.y < kAltitudeFloor)
        scene.position.y = kAltitudeFloor;
    return scene;
}

// Writes the placement to the scene node and corrects the parts under it. Without an object the
// node is left as it is and a default transform is returned.
math::Transform3<float> ObjectEntity::transformBinding()
{
    const arch::Object* object = getObject();
    if (!object)
        return math::Transform3<float>();
    const math::Transform3<float> scene = placedSceneTransform(object->getTransform(), object->constraintKind());
    utilities::ScopedCaptureOff off;
    if (engine3D::SceneNode* node = getSceneNode())
        node->setTransform(scene);
    // Depends on the object's scale, so it is worked out again at each evaluation. Plan parts are
    // skipped below because their meshes are already in scene axes and would be turned a second
    // time.
    const math::Transform3<float> modelPart = modelPartTransform(scene.scale);
    forEachSubEntity([&](SubEntity* part) {
        if (!isPlanPart(part->getName()))
            part->setTransform(modelPart);
    });
    // The bay's picture stands out of the wall by half the model's depth.
    if (SubEntity* bayTop = getSubEntity("bayTopView")) {
        math::Transform3<float> t = bayTop->getTransform();
        t.position.z = extentOf(object->bounds(), 0) / 2;
        // Only the size: the node already mirrors the picture, and a mirror here too would
        // turn it face down under the floor.
        t.scale.y = std::fabs(scene.scale.x);
        bayTop->setTransform(t);
    }
    return scene;
}

void ObjectEntity::onTransformChanged(arch::Object* object, const math::Transform3f&)
{
    if (!object)
        return;
    // Told from inside the object's own transform evaluation, which this entity's binding may
    // have started: that binding then reads the new transform itself.
    if (!m_transform.isEvaluating()) {
        // Evaluated at once rather than at the next read, so the scene node has moved by the time
        // the listener returns.
        m_transform.markDirty();
        m_transform.get();
    }
    // A floor cut follows the object through the terrain.
    auto floors = m_booleanVolumes.find(Boolean3D::KindFloors);
    if (floors != m_booleanVolumes.end() && !floors->second.empty())
        if (arch::Architecture* architecture = object->getArchitecture())
            if (arch::Environment* environment = architecture->getEnvironment())
                environment->markDirty();
}

// Takes the sign of the dot product of the wall's left normal and the view direction in plan. For
// a wall from (0, 0) to (4, 0) the normal is about (0, 1); a camera at object (2, 3) looking at an
// object at (2, 0) looks along (0, -1), the product is -1 and the result 4. From (2, -3) it is 1.
// A zero-length wall, or a camera at or right above the object, gives 0 and so 1.
int ObjectEntity::wallSideSeen(const math::Segment2f& wall, const math::Vector3<float>& camera,
                               const math::Vector3<float>& entity)
{
    math::Vector2f d = wall.end - wall.start;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    d = length > kEpsilon ? math::Vector2f(d.x / length, d.y / length) : math::Vector2f(0.0f, 0.0f);
    // The float cosine of a quarter turn is not quite 0; kept so that sides on the line agree.
    const float c = -4.371139e-8f;
    // The wall's direction turned a quarter turn to the left, with c as the cosine and 1 as the
    // sine.
    const math::Vector2f n(c * d.x - d.y, d.x + c * d.y);
    math::Vector3<float> look = entity - camera;
    const float distance = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    look = distance > kEpsilon ? math::Vector3<float>(look.x / distance, look.y / distance, look.z / distance)
                               : math::Vector3<float>(0.0f, 0.0f, 0.0f);
    // Scene (x, z) are object (y, x).
    math::Vector2f l(look.z, look.x);
    const float planLength = std::sqrt(l.x * l.x + l.y * l.y);
    if (planLength > kEpsilon)
        l = math::Vector2f(l.x / planLength, l.y / planLength);
    return n.x * l.x + n.y * l.y < 0.0f ? 4 : 1;
}

// The wall runs between the control points of the constraint's previous node and of the node after
// it. Null when a link of that chain is absent, as for a free-standing object.
arch::Wall* ObjectEntity::attachedWall() const
{
    const arch::Object* object = getObject();
    if (!object)
        return nullptr;
    const arch::ObjectConstraint& constraint = object->getConstraint();
    const arch::Node* node = constraint.previousNode;
    const arch::Node* next = node ? node->nextNode() : nullptr;
    if (!next || !node->controlPoint() || !next->controlPoint())
        return nullptr;
    return node->controlPoint()->getWallTo(next->controlPoint());
}

int ObjectEntity::attachedWallSideSeenBinding()
{
    // Returned when the side cannot be told, so a missing wall, camera or node does not flip the
    // side; 4 stands in before the first evaluation.
    const int last = m_attachedWallSideSeen.isNeverEvaluated() ? 4 : m_attachedWallSideSeen.getStoredValue();
    const arch::Object* object = getObject();
    if (!object || object->constraintKind() != arch::Object::Opening)
        return last;
    const arch::Wall* wall = attachedWall();
    CameraManager* camera = services().camera;
    engine3D::SceneNode* node = getSceneNode();
    if (!wall || !camera || !node)
        return last;
    return wallSideSeen(wall->segment(), camera->getCameraPosition(), node->getWorldTransform().position);
}

// Clears the old wall before marking the new one, so passing the same wall twice leaves it
// highlighted. A wall that has left the storey is no longer found by its id and is passed over.
void ObjectEntity::setHighlightedWall(arch::Wall* wall)
{
    const arch::Object* object = getObject();
    arch::Storey* storey = object ? object->storey() : nullptr;
    if (m_highlightedWall != arch::InvalidId && storey)
        if (arch::Element* previous = storey->getElement(m_highlightedWall))
            if (auto* entity = ElementEntity::of(previous))
                entity->setHighlighted(false);
    m_highlightedWall = wall ? wall->getId() : arch::InvalidId;
    if (wall)
        if (auto* entity = ElementEntity::of(wall))
            entity->setHighlighted(true);
}

// Losing the node list or the node clears the highlight at any time, but a wall is marked only
// during a drag. It is looked up from the constraint passed in, not from the object's current one
// as in attachedWall.
void ObjectEntity::onConstraintChanged(arch::Object*, const arch::ObjectConstraint& constraint)
{
    if (!constraint.nodeList || !constraint.previousNode) {
        setHighlightedWall(nullptr);
        return;
    }
    const arch::Node* next = constraint.previousNode->nextNode();
    arch::ControlPoint* from = constraint.previousNode->controlPoint();
    arch::Wall* wall = next && from && next->controlPoint() ? from->getWallTo(next->controlPoint()) : nullptr;
    if (wall && isDragging())
        setHighlightedWall(wall);
}

// In 3D only the model shows. In 2D an opening shows its plan parts alone, other objects show
// both, and an object above the edited storey shows neither.
void ObjectEntity::refreshVisibility()
{
    const arch::Object* object = getObject();
    const bool visible = object && object->isVisible();
    const int mode = getContext().getEditionModeState();
    const bool plan = mode == EditionModeStateEditionMode2D;
    const bool above = plan && isAboveEditedStorey();
    showPlanParts(visible && plan && !above);
    // `visible` has to stay first: it is false for a null object, which keeps the constraint test
    // from being reached.
    showModel(visible && !above && !(plan && object->constraintKind() == arch::Object::Opening));
    onStoreyActivityChanged(isStoreyNodeActive());
}

void ObjectEntity::onStoreyActivityChanged(bool active)
{
    setSelectable(active);
    // "topView" and "bayTopView" exist only if their pictures loaded, hence the test.
    for (const char* name : kPlanPartNames)
        if (SubEntity* part = getSubEntity(name))
            part->setProperty(SubEntity::PropertyMeshPart, active);
}

unsigned int ObjectEntity::renderingStateDirtyBinding()
{
    const unsigned int result = nextCount(m_renderingStateDirty, m_renderingStateDirty.getStoredValue());
    const int capture = SceneQueries::capturingMode(services());
    // A selected object is drawn without its highlight while a picture is being captured; an
    // invalid one keeps its colour even then.
    const bool highlighted = capture == ThumbnailManager::CapturingNone && getState().test(StateSelected);
    const bool valid = isElementValid();
    // Validity decides the colour, so an object both selected and invalid shows the invalid one.
    const math::Vector4<float> c =
        SceneQueries::skinColour(services(), valid ? &SkinManager::accentuationColor : &SkinManager::invalidColor, 0.5f);
    const math::Vector4<float> invalid = SceneQueries::skinColour(services(), &SkinManager::invalidColor, 1.0f);
    utilities::ScopedCaptureOff off;
    const int filter = highlighted || !valid ? engine3D::FILTER_HIGHLIGHT : engine3D::FILTER_NONE;
    for (SubEntity* part : m_materialParts) {
        engine3D::Material* material = part->getMaterial();
        material->setFilter(filter);
        material->setHighlightColor(c.x, c.y, c.z, c.w);
    }
    for (SubEntity* part : m_volumeParts) {
        engine3D::Material* material = part->getMaterial();
        // At rest the cut volumes have zero alpha; when the object is selected or invalid they
        // appear half transparent under the highlight.
        if (!highlighted && valid) {
            material->setDiffuseColor(1, 1, 1, 0);
            material->setFilter(engine3D::FILTER_NONE);
            continue;
        }
        material->setShader("auto 3D");
        material->setDiffuseColor(1, 1, 1, 0.5f);
        material->setFilter(filter);
        material->setHighlightColor(c.x, c.y, c.z, c.w);
    }
    // The bay quad reacts to validity only: selecting a valid opening leaves it white.
    if (SubEntity* bay = getSubEntity("bayView")) {
        const math::Vector4<float> white(1, 1, 1, 1);
        const math::Vector4<float>& colour = valid ? white : invalid;
        bay->getMaterial()->setDiffuseColor(colour.x, colour.y, colour.z, colour.w);
    }
    return result;
}

// The base class goes first here and last in onDeselected, so the two undo each other in reverse
// order. The transform is evaluated anew before the object can be dragged.
void ObjectEntity::onSelected()
{
    ElementEntity::onSelected();
    m_transform.markDirty();
    m_transform.get();
    setDraggable(true);
    for (SubEntity* part : m_materialParts)
        part->setProperty(SubEntity::PropertySelected, true);
    for (SubEntity* part : m_volumeParts)
        part->setProperty(SubEntity::PropertySelected, true);
}

void ObjectEntity::onDeselected()
{
    setDraggable(false);
    for (SubEntity* part : m_materialParts)
        part->setProperty(SubEntity::PropertySelected, false);
    for (SubEntity* part : m_volumeParts)
        part->setProperty(SubEntity::PropertySelected, false);
    ElementEntity::onDeselected();
    // Deselecting ends scaling mode.
    m_scaling = false;
}

SubEntity* ObjectEntity::placeDroppedObject(const math::Vector3<float>& point)
{
    const arch::Object* object = getObject();
    SubEntity* grip = m_materialParts.empty() ? nullptr : m_materialParts.front();
    DMV_CHECK(object && grip, nullptr, "Object: \"%s\" doesn't have any sub-entity.",
        object ? object->typeName().c_str() : "");
    // Until the scene has grips for objects, the object is its own: it moves under the point
    // and the moves go to it.
    setSelected(true);
    onDragBegin(grip, getTransform().position, false);
    onDragMove(grip, point, false);
    return grip;
}

void ObjectEntity::onDragBegin(SubEntity*, const math::Vector3<float>& point, bool)
{
    m_dragStartTransform = getTransform();
    // Keeps the grabbed spot under the pointer: an object at x = 3 grabbed at 3.4 has an offset of
    // -0.4, and a move to 5 puts it at 4.6.
    m_grabOffset = m_dragStartTransform.position - point;
    // Setting this is what makes isDragging() true.
    m_dragStartPosition = m_dragStartTransform.position;
    if (isSelected())
        m_move = getContext().getSession().begin("Move object");
}

int ObjectEntity::onDragMove(SubEntity*, const math::Vector3<float>& point, bool)
{
    arch::Object* object = getObject();
    if (!object || !isDragging())
        return 1;
    const math::Vector3<float> moved = m_grabOffset + point;
    const math::Transform3<float>& start = m_dragStartTransform;
    // Built from the drag's start rather than from the current transform, so changes of scale,
    // turn or altitude do not pile up from one move to the next.
    math::Transform3f model;
    // Scene (x, y, z) are object (y, z, x); the altitude stays the drag start's.
    model.position = math::Vector3<float>(moved.z, moved.x, start.position.y);
    // The scale and the orientation are reordered by the exact inverse of toSceneTransform; the
    // two mappings have to change together.
    model.scale = math::Vector3<float>(start.scale.z, start.scale.x, start.scale.y);
    model.orientation = math::Quaternion<float>(start.orientation.w, start.orientation.z, start.orientation.x,
                                                start.orientation.y);
    object->setTransform(model);
    // Snapping counts as on when there are no settings. The constraint is updated after
    // setTransform because it has to follow the new position.
    Settings* settings = services().settings;
    object->updateConstraint(settings ? settings->isSnapEnabled() : true, false);
    getContext().hideCotation();
    return 1;
}

// Closes the move as kept only if the object still exists and is valid, and returns 1 in that
// case. A drag that opened no transaction returns 0.
int ObjectEntity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    bool kept = false;
    if (m_move.isOpen()) {
        const arch::Object* object = getObject();
        kept = object && object->isValid();
        m_move.end(kept);
    }
    setHighlightedWall(nullptr);
    // Back to the marker value, which makes isDragging() false, so a late onDragMove changes
    // nothing.
    m_grabOffset = math::Vector3<float>(kNoDrag, kNoDrag, kNoDrag);
    m_dragStartPosition = m_grabOffset;
    return kept ? 1 : 0;
}

} // namespace core
