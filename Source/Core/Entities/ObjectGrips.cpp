/*
 * Surrounds the first selected object or plan with handles for turning, moving and scaling it, a
 * contour band on its base and, for objects in the 2D mode, dimension lines. enterScene() builds
 * the nodes and handles, and exitScene() takes them down; the placement code relies on them
 * existing in between. update() evaluates two bindings: one reads the selection and either places
 * or hides everything, the other colours the contour. The grips report drags back through the
 * listener callbacks, which write a new transform to the model element. Rotation and scaling work
 * from the transform saved when the drag began, so rounding does not build up, while moving is
 * handed on to the selected entity.
 */
#include "Core/Entities/ObjectGrips.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Wire.h"
#include "Core/Entities/CotationEntity.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/GripPicture.h"
#include "Core/Entities/Grid.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGripWall.h"
#include "Core/Entities/WireEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Quaternion.h"

namespace core {

namespace {

using V3 = math::Vector3<float>;
using Q = math::Quaternion<float>;

constexpr float kPi = 3.14159265f;
// Fifteen degrees in radians.
constexpr float kSnapStep = kPi / 12.0f;
// The three lifts stack the layers above the element's base: fill at 0.01, stroke at 0.011,
// handles at 0.012. Equal values would put them in one plane, where they would fight for the same
// depth.
constexpr float kGripLift = 0.012f;
constexpr float kFillLift = 0.01f;
constexpr float kStrokeLift = 0.011f;
// The side, corner and rotate offsets are multiplied by the screen scale computed in place(), so
// they are not scene lengths. kShortSide further down is compared with scene lengths directly.
constexpr float kSideGripOffset = 40.0f;
constexpr float kCornerGripOffset = 20.0f;
constexpr float kRotateGripOffset = 5.0f;
constexpr float kRotateGripScalingOffset = 130.0f;
constexpr float kShortSide = 0.3f;
constexpr int kOverlayGroup = 5;
// Indexed by the enum below, as are kContourRenderables and m_contour, so the order of all of them
// must stay the same.
constexpr const char* kContourNames[4] = {"selectionContourFill", "selectionContourStroke",
                                          "selectionContourFillOverlay", "selectionContourStrokeOverlay"};
constexpr const char* kContourRenderables[4] = {"SelectionContourFill", "SelectionContourStroke",
                                                "SelectionContourFillOverlay", "SelectionContourStrokeOverlay"};
enum { Fill = 0, Stroke = 1, FillOverlay = 2, StrokeOverlay = 3 };

bool finite(const V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Zero counts as positive, so the result can be used as a factor without wiping out a value.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

float& at(V3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
float at(const V3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Openings are left out even when they have a previousNode, so the code that takes objects off
// walls does not touch them.
bool hangsOnWall(const arch::Object* object)
{
    return object && object->constraintKind() != arch::Object::Opening && object->getConstraint().previousNode;
}

// The turn about the vertical that takes +z to the horizontal direction `d`.
Q headingTowards(const V3& d) { return Q::fromEuler({std::atan2(d.x, d.z), 0.0f, 0.0f}); }

// A scene box from a model (z-up) box.
math::AABB3<float> toSceneBox(const math::AABB3f& box)
{
    // The axes are only cycled, model (x, y, z) to scene (y, z, x), with no sign change, so each
    // minimum stays a minimum. A model maximum of (1, 2, 3) becomes (2, 3, 1).
    return math::AABB3<float>({box.minimum.y, box.minimum.z, box.minimum.x},
                              {box.maximum.y, box.maximum.z, box.maximum.x});
}

// Each pair of points is one separate segment. The renderable in slot 0 is made on the first call
// and refilled afterwards, so `name` and `overlay` have an effect only that first time.
void fillLines(SubEntity* part, const char* name, const std::vector<V3>& points, bool overlay)
{
    engine3D::RenderableEntity* renderable = part->getRenderableEntity(0);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity(name);
        renderable->setGeometry(std::make_unique<engine3D::GeometryBuffer>(
            engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), engine3D::EPrimitive::Lines,
            engine3D::EBufferUsage::DynamicDraw));
        if (overlay)
            renderable->setRenderGroup(kOverlayGroup);
        part->setRenderable(0, renderable);
    }
    if (renderable->setVertices(points.size(), points.data()))
        part->refreshRenderable(0);
}

} // namespace

// Before C++17 a constexpr static member needs this definition as soon as it is odr-used, which
// indexing the array does.
constexpr std::array<int, ObjectGrips::kScaleGripCount> ObjectGrips::kScaleGripKinds;

// ---------------------------------------------------------------------------------------------
// Object grips: the rules

float ObjectGrips::rotatedHeading(float startHeading, float angle, bool snap)
{
    if (!std::isfinite(angle) || !std::isfinite(startHeading))
        return startHeading;
    // The resulting heading is snapped, not the drag angle: a start of 20 degrees dragged by 5
    // gives 25, which snaps to 30. An element that began off the grid therefore lands on it.
    const float heading = startHeading + angle;
    // Halves go up: 7.5 degrees lands on 15.
    return snap ? std::floor(heading / kSnapStep + 0.5f) * kSnapStep : heading;
}

// Kinds 0 to 3 are sides, 4 to 7 corners, 8 the top and 17 the bottom. Corner directions have
// length √2, so callers normalise where distance matters. An unknown kind gives the zero vector,
// which scaledTransform() takes as "change nothing".
V3 ObjectGrips::gripDirection(int kind)
{
    // Scene x is the model's y, scene z the model's x.
    switch (kind) {
    case 0: return {-1, 0, 0};
    case 1: return {1, 0, 0};
    case 2: return {0, 0, -1};
    case 3: return {0, 0, 1};
    case 4: return {-1, 0, -1};
    case 5: return {-1, 0, 1};
    case 6: return {1, 0, -1};
    case 7: return {1, 0, 1};
    case 8: return {0, 1, 0};
    case 17: return {0, -1, 0};
    default: return {0, 0, 0};
    }
}

// Works out the new scale first, then shifts the position so that the side opposite the grip does
// not move. `box` is the unscaled local box and `localDrag` the whole drag since the start, in the
// element's rotated frame. Input that cannot be used returns `start` unchanged.
math::Transform3<float> ObjectGrips::scaledTransform(const math::Transform3<float>& start,
                                                                   const math::AABB3<float>& box, int kind,
                                                                   const V3& localDrag, bool planView)
{
    const V3 dir = gripDirection(kind);
    const V3& s0 = start.scale;
    V3 s1 = s0;
    if (!finite(localDrag) || !box.isValid() || dir.length() == 0.0f)
        return start;
    const V3 size = box.size();
    const bool corner = dir.x != 0.0f && dir.z != 0.0f;
    if (corner) {
        // Corners scale evenly, measured against the diagonal of the box at its start scale. With
        // a diagonal of 4, dragging 0.5 outwards gives 1 + 8 * 0.5 / 4 = 2; dragging 1 inwards
        // gives -1, which mirrors the element.
        const float diagonal = size.cwiseProduct(s0).length();
        const float along = localDrag.dot(dir.normalizedOrZero(math::kEpsilon));
        const float f = diagonal > 0.0f ? 1.0f + 8.0f * along / diagonal : 1.0f;
        if (std::isfinite(f))
            s1 = s0 * f;
        // The horizontal axis with the smaller factor reaches the limit first, so it alone decides
        // whether to clamp.
        const bool xSmaller = std::fabs(s1.x) < std::fabs(s1.z);
        const float small = xSmaller ? s1.x : s1.z;
        if (std::fabs(small) < kMinimumFactor) {
            const float startSmall = xSmaller ? s0.x : s0.z;
            // Scales the start factors so that the smaller one meets the limit and the proportions
            // survive: from (1, 1, 2) with x the smaller, the result is one, one and two times
            // kMinimumFactor.
            const float k = startSmall != 0.0f ? kMinimumFactor / std::fabs(startSmall) : 1.0f;
            const float sign = signOf(small);
            // The mirrored sign the drag reached is kept on all three.
            s1 = V3(std::fabs(s0.x), std::fabs(s0.y), std::fabs(s0.z)) * (k * sign);
            (xSmaller ? s1.x : s1.z) = kMinimumFactor * sign;
        }
        // Mirroring never turns the element upside down, because the height factor is made
        // positive. In plan view the corner drag leaves the height at its starting size.
        s1.y = planView ? std::fabs(s0.y) : std::fabs(s1.y);
    } else {
        // Sides, top and bottom change one axis. With factor 1, extent 2 and a drag of 0.5
        // outwards, the factor becomes 1 + 0.5 / 2 = 1.25 and the extent 2.5. The sign of the
        // start factor makes an outward drag enlarge a mirrored element too: -1 becomes -1.25.
        for (int axis = 0; axis < 3; ++axis) {
            // The extent is the divisor below, so a flat axis is skipped and keeps its factor. The
            // negated test also catches NaN.
            if (at(dir, axis) == 0.0f || !(at(size, axis) > 0.0f))
                continue;
            // The dragged face follows the pointer: the box's extent changes by the drag.
            const float factor = at(s0, axis) + signOf(at(s0, axis)) * at(dir, axis) * at(localDrag, axis) / at(size, axis);
            float& out = at(s1, axis);
            // An overflowing, NaN or subnormal factor falls back to the start value.
            out = std::isfinite(factor) && std::fpclassify(factor) != FP_SUBNORMAL ? factor : at(s0, axis);
            // Height stops at the positive minimum. The horizontal axes may cross zero and mirror,
            // but they jump over the gap between -kMinimumFactor and kMinimumFactor, so a
            // horizontal extent never collapses to nothing.
            if (axis == 1)
                out = std::max(out, kMinimumFactor);
            else if (out >= 0.0f && out < kMinimumFactor)
                out = kMinimumFactor;
            else if (out < 0.0f && out > -kMinimumFactor)
                out = -kMinimumFactor;
        }
    }
    // The face (or corner) opposite the grip stays where it was; a corner keeps the bottom.
    V3 anchor = box.center();
    for (int axis = 0; axis < 3; ++axis) {
        float side = -at(dir, axis);
        if (corner && axis == 1)
            side = -1.0f;
        // An axis the grip does not scale has equal old and new factors, so its anchor coordinate
        // cancels out of the position formula below and may stay at the centre.
        if (side == 0.0f)
            continue;
        // The unscaled face coordinate that lies on `side` once scaled by the start factor.
        const float outward = side * signOf(at(s0, axis));
        // With a start factor of -1, a box from -1 to 1 and the +x grip, the side to hold is -1.
        // The unscaled face that lies there is the maximum, since 1 * -1 = -1.
        at(anchor, axis) = outward > 0.0f ? at(box.maximum, axis) : at(box.minimum, axis);
    }
    // A local point p lies at position + rotation * (scale * p), so the position must make up for
    // the change of scale at the anchor. For a box from -1 to 1 scaled from 1 to 1.25 by the +x
    // grip, the shift is (1 - 1.25) * -1 = 0.25: the left face stays at 0.25 - 1.25 = -1 and the
    // right one goes to 1.5.
    math::Transform3<float> result = start;
    result.scale = s1;
    result.position = start.position + Q::rotatePoint(start.orientation, (s0 - s1).cwiseProduct(anchor));
    if (!finite(result.position) || !finite(result.scale))
        return start;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Object grips: life

ObjectGrips::ObjectGrips(EditorContext& context) : Entity(KindElement, &context), m_context(context)
{
    setVisibilityMask(GripPicture::kRenderMask);
}

ObjectGrips::~ObjectGrips() { exitScene(); }

// Gives null for an index out of range and also outside the scene, where the grips do not exist.
// The grip stays owned here and is destroyed by exitScene(), so the pointer must not be kept
// beyond that.
ScaleGrip* ObjectGrips::getScaleGrip(int index) const
{
    return index >= 0 && index < kScaleGripCount ? m_scaleGrips[index].get() : nullptr;
}

CotationEntity* ObjectGrips::getCotation(int index) const
{
    return index >= 0 && index < kCotationCount ? m_cotations[index].get() : nullptr;
}

// Does nothing when already in the scene or without a root. The handles and helper nodes hang
// below one new node, which exitScene() later deletes.
void ObjectGrips::enterScene(engine3D::SceneNode* root)
{
    if (m_inScene || !root)
        return;
    m_inScene = true;
    auto* node = new engine3D::SceneNode();
    node->setParent(root);
    node->attachObject(this);
    onAddedToScene();

    m_rotateNode = new engine3D::SceneNode();
    m_rotateNode->setParent(node);
    m_rotateGrip = std::make_unique<RotateGrip>(m_context);
    m_rotateGrip->setListener(this);
    m_rotateGrip->attachTo(m_rotateNode);

    // The move grip is told of the scene here but not yet attached to its node. place() attaches
    // it when something is selected and hideAll() detaches it again, with m_moveAttached keeping
    // track.
    m_moveNode = new engine3D::SceneNode();
    m_moveNode->setParent(node);
    m_moveGrip = std::make_unique<TranslateGrip>(TranslateGrip::DirectionAll, "controlPoint.webp", kMoveGripSize, m_context);
    m_moveGrip->setListener(this);
    m_moveGrip->onAddedToScene();

    for (int i = 0; i < kScaleGripCount; ++i) {
        m_scaleGrips[i] = std::make_unique<ScaleGrip>(kScaleGripKinds[i], m_context);
        m_scaleGrips[i]->setListener(this);
        m_scaleGrips[i]->attachTo(node);
    }

    for (int i = 0; i < 4; ++i) {
        SubEntity* part = createSubEntity(kContourNames[i]);
        engine3D::Material* material = part->getMaterial();
        material->setShader("DiffuseColor");
        // Strokes have a fixed black colour. The fills get theirs from
        // renderingStateDirtyBinding(), since it follows the skin.
        if (i == Stroke)
            material->setDiffuseColor(0, 0, 0, 1);
        if (i == StrokeOverlay)
            material->setDiffuseColor(0, 0, 0, 0.2f);
        if (i == Stroke || i == StrokeOverlay)
            material->setLineWidth(1.0f);
        part->setPickable(false);
        part->setVisible(false);
        m_contour[i] = part;
    }

    static const int kCotationSetups[kCotationCount][2] = {{0, 3}, {1, 3}, {3, 5}, {4, 5}, {5, 5}, {6, 5}};
    for (int n = 0; n < 2; ++n) {
        m_dimensionNodes[n] = new engine3D::SceneNode();
        m_dimensionNodes[n]->setParent(node);
    }
    for (int i = 0; i < kCotationCount; ++i) {
        auto line = std::make_unique<CotationEntity>(m_context);
        line->init(kCotationSetups[i][0], kCotationSetups[i][1]);
        if (i < 2)
            line->setFramePickable(false);
        m_dimensionNodes[i < 2 ? 0 : 1]->attachObject(line.get());
        line->onAddedToScene();
        line->setVisible(false);
        m_cotations[i] = std::move(line);
    }
    // Left with right, up with down: a typed distance is limited by both.
    m_cotations[2]->setOppositeLine(m_cotations[4].get());
    m_cotations[4]->setOppositeLine(m_cotations[2].get());
    m_cotations[3]->setOppositeLine(m_cotations[5].get());
    m_cotations[5]->setOppositeLine(m_cotations[3].get());
}

// A second call returns at once, which lets the destructor call it whether or not the scene was
// left before.
void ObjectGrips::exitScene()
{
    if (!m_inScene)
        return;
    // Cleared before anything is destroyed: both bindings test it and return before they touch a
    // handle.
    m_inScene = false;
    // Owners detach the rotation grip before its node goes.
    if (m_rotateGrip)
        m_rotateGrip->detachFrom(m_rotateNode);
    m_rotateGrip.reset();
    if (m_moveGrip) {
        if (m_moveAttached)
            m_moveGrip->detachFrom(m_moveNode);
        m_moveAttached = false;
        m_moveGrip->onRemovedFromScene();
    }
    m_moveGrip.reset();
    for (std::unique_ptr<ScaleGrip>& grip : m_scaleGrips)
        grip.reset();
    // Each line leaves its node before it is destroyed, so the node is not left holding a pointer
    // to a dead entity.
    for (int i = 0; i < kCotationCount; ++i) {
        if (!m_cotations[i])
            continue;
        m_cotations[i]->onRemovedFromScene();
        m_dimensionNodes[i < 2 ? 0 : 1]->detachObject(m_cotations[i].get());
        m_cotations[i].reset();
    }
    // Fetched before this entity is detached, because the node is still needed afterwards for its
    // own deletion.
    engine3D::SceneNode* node = getSceneNode();
    onRemovedFromScene();
    if (node)
        node->detachObject(this);
    // The child nodes go before their parent, and their pointers are cleared so that nothing
    // refers to them until enterScene() makes new ones.
    for (engine3D::SceneNode** child : {&m_rotateNode, &m_moveNode, &m_dimensionNodes[0], &m_dimensionNodes[1]}) {
        if (!*child)
            continue;
        (*child)->setParent(nullptr);
        delete *child;
        *child = nullptr;
    }
    if (node) {
        node->setParent(nullptr);
        delete node;
    }
}

void ObjectGrips::update(EEditionModeState, float, float)
{
    if (!m_inScene)
        return;
    Entity::update();
    // Scaling mode is a plain flag of the entity: its change is looked for here.
    const Selected selected = firstSelected();
    const bool scaling = selected.entity && selected.entity->asObjectEntity()
                         && selected.entity->asObjectEntity()->isScaling();
    // A run of dirtyBinding() outside the scene returns before it reads the selection, and so
    // would not notice later changes of it. Until one run inside the scene has set
    // m_selectionRead, the binding is marked dirty here on each update.
    if (!m_selectionRead || scaling != m_lastScaling)
        m_dirty.markDirty();
    m_lastScaling = scaling;
    // The values are ignored; get() is called for the work the bindings do. Both come before the
    // updates of the handles below, which then see the new placement.
    m_dirty.get();
    m_renderingStateDirty.get();
    m_rotateGrip->update();
    for (std::unique_ptr<ScaleGrip>& grip : m_scaleGrips)
        grip->update();
    m_moveGrip->update();
    for (std::unique_ptr<CotationEntity>& line : m_cotations)
        line->update();
}

// ---------------------------------------------------------------------------------------------
// Object grips: placement

ObjectGrips::Selected ObjectGrips::firstSelected() const
{
    // `entity` is set only when there is a model element behind it, so it is the field to test.
    // `plan` can be true while `entity` is null, and the helpers that take a Selected with `plan`
    // set go through `entity` unchecked.
    Selected selected;
    const SelectionModel& model = m_context.getSelection();
    if (model.getSelection().empty())
        return selected;
    auto* entity = dynamic_cast<ElementEntity*>(model.getSelection().front());
    if (!entity)
        return selected;
    if (ObjectEntity* object = entity->asObjectEntity()) {
        selected.object = object->getObject();
        selected.element = selected.object;
    } else if (PlanEntity* plan = entity->asPlanEntity()) {
        selected.element = plan->getPlan();
        selected.plan = true;
    }
    if (selected.element)
        selected.entity = entity;
    return selected;
}

// Read from the model, not from the scene node, so a drag starts from the value that
// applyTransform() will write back. Without an object or plan the result is the identity.
math::Transform3<float> ObjectGrips::elementTransform(const Selected& selected) const
{
    if (selected.object)
        return PlanEntity::toEngine(selected.object->getTransform());
    if (selected.plan)
        if (const arch::Plan* plan = selected.entity->asPlanEntity()->getPlan())
            return PlanEntity::toEngine(plan->transform());
    return math::Transform3<float>();
}

// The result is in local scene axes without the element's scale, which is what scaledTransform()
// and place() expect.
math::AABB3<float> ObjectGrips::elementBox(const Selected& selected) const
{
    math::AABB3<float> box;
    if (selected.object)
        box = toSceneBox(selected.object->bounds());
    else if (const arch::Plan* plan = selected.plan ? selected.entity->asPlanEntity()->getPlan() : nullptr)
        box = toSceneBox(plan->bounds());
    if (box.isValid() || !selected.entity)
        return box;
    // An element made without bounds (a plan picture, an object the catalogue gave none) is
    // outlined by what it draws; a model draws in its file's axes.
    const math::AABB3<float>& drawn = selected.entity->getLocalAABB();
    if (!drawn.isValid() || !selected.object)
        return drawn;
    // Both corners are included as points, so minimum and maximum end up in order whichever way
    // toSceneAxes() turns them.
    math::AABB3<float> turned;
    turned.include(ObjectEntity::toSceneAxes(drawn.minimum));
    turned.include(ObjectEntity::toSceneAxes(drawn.maximum));
    return turned;
}

// Keeps the handles alive for the next selection. They must exist, as they are used here without a
// test.
void ObjectGrips::hideAll()
{
    m_rotateGrip->setVisible(false);
    if (m_moveAttached) {
        m_moveGrip->setVisible(false);
        m_moveGrip->detachFrom(m_moveNode);
        m_moveAttached = false;
    }
    for (std::unique_ptr<ScaleGrip>& grip : m_scaleGrips)
        grip->setVisible(false);
    for (SubEntity* part : m_contour)
        part->setVisible(false);
    for (std::unique_ptr<CotationEntity>& line : m_cotations) {
        // Clearing the object keeps the lines from referring to one that is no longer selected.
        line->setObjectEntity(nullptr);
        line->setVisible(false);
    }
}

unsigned int ObjectGrips::dirtyBinding()
{
    const unsigned int count = GripPicture::nextCount(m_dirty);
    if (!m_inScene)
        return count;
    m_selectionRead = true;
    const Selected selected = firstSelected();
    if (!selected.entity) {
        utilities::ScopedCaptureOff off;
        hideAll();
    } else {
        // Called with capture still on, because place() does its tracked reads first and switches
        // capture off itself.
        place(selected);
    }
    utilities::ScopedCaptureOff off;
    m_context.requestRedraw();
    return count;
}

// Lays out everything in one pass: the scaled box gives the footprint corners, and the contour and
// handles are set out from those.
void ObjectGrips::place(const Selected& selected)
{
    // What the handles are placed from is read tracked: any change of it re-runs the binding.
    engine3D::SceneNode* shown = selected.entity->getSceneNode();
    // The node's world transform wins over the model's, so the handles sit around what is being
    // displayed.
    const math::Transform3<float> frame = shown ? shown->getWorldTransform() : elementTransform(selected);
    const math::AABB3<float> box = elementBox(selected);
    ObjectEntity* objectEntity = selected.entity->asObjectEntity();
    const bool scaling = objectEntity && objectEntity->isScaling();
    const int kind = selected.object ? selected.object->constraintKind() : 0;
    CameraManager* camera = services().camera;
    const bool cameraDragged = camera && camera->isInteracting();
    const bool rotating = m_rotateGrip->isDragging();
    const bool moving = m_moveGrip->isDragging();
    const EEditionModeState mode = m_context.getEditionModeState();
    const bool capture = SceneQueries::capturingMode(services()) != ThumbnailManager::CapturingNone;

    // The scaled box in the element's rotated frame.
    V3 lo, hi;
    // A negative factor swaps the ends of an axis: a range of 0 to 1 scaled by -2 gives 0 and -2,
    // which must be stored as -2 to 0.
    for (int axis = 0; axis < 3; ++axis) {
        const float a = at(frame.scale, axis) * at(box.minimum, axis), b = at(frame.scale, axis) * at(box.maximum, axis);
        at(lo, axis) = std::min(a, b);
        at(hi, axis) = std::max(a, b);
    }
    // The factors are already in `lo` and `hi`; leaving them in this transform would apply them
    // twice.
    math::Transform3<float> rotated = frame;
    rotated.scale = {1, 1, 1};
    const V3 mid = (lo + hi) * 0.5f;
    const V3 centre = rotated.transformPoint({mid.x, lo.y, mid.z});
    float s = GripPicture::screenScale(services(), centre);
    if (!std::isfinite(s) || !(s > 0.0f))
        s = 1.0f;

    // Inputs whose change must place the handles again have to be read above this line.
    utilities::ScopedCaptureOff off;
    // Handles never crowd on a small object.
    for (int axis : {0, 2})
        if (at(hi, axis) - at(lo, axis) < kMinimumSide * s) {
            // Widens the side evenly about its middle, so `mid` and `centre` stay valid. This
            // concerns the handles alone; the element's own box is unchanged.
            at(lo, axis) = at(mid, axis) - kMinimumSide * s * 0.5f;
            at(hi, axis) = at(mid, axis) + kMinimumSide * s * 0.5f;
        }
    // The corners run round the footprint, so neighbouring indices share a side. buildContour()
    // and the choice of the move corner rely on that, and the rotation handle uses index 3 as the
    // (+x, -z) corner.
    const V3 cornerSigns[4] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    V3 local[4], inner[4], outer[4];
    for (int k = 0; k < 4; ++k) {
        const V3& d = cornerSigns[k];
        local[k] = V3(d.x < 0 ? lo.x : hi.x, lo.y, d.z < 0 ? lo.z : hi.z);
        m_footprint[k] = rotated.transformPoint(local[k]);
        // The signs are deliberately applied without normalising: each axis moves by the full
        // inset, so the band keeps the same distance and width along every side.
        inner[k] = rotated.transformPoint(local[k] + d * (kBandInset * s));
        outer[k] = rotated.transformPoint(local[k] + d * ((kBandInset + 2.0f * kBandWidth * 0.5f) * s));
    }
    buildContour(inner, outer, m_footprint[0].y);
    m_contour[Fill]->setVisible(false);
    m_contour[Stroke]->setVisible(false);
    m_contour[FillOverlay]->setVisible(!capture);
    m_contour[StrokeOverlay]->setVisible(!capture);

    // Rotation handle: beyond the corner of the model's minimum x and maximum y (scene +x, -z).
    const bool turnable = kind == 0 || kind == 1 || kind == 3 || kind == 4 || kind == 6;
    m_rotateGrip->setVisible(!cameraDragged && !moving && turnable);
    // The node stands at the pivot and the grip is given an offset from it, hence the subtraction
    // of `centre` below.
    m_rotateNode->setPosition(centre + V3(0, kGripLift, 0));
    float reach = kBandInset * s + kRotateGripOffset * s;
    // While scaling, the grip moves further out, past the scale handle at the same corner.
    if (scaling)
        reach += kRotateGripScalingOffset * m_scaleGrips[0]->getScale().x;
    m_rotateGrip->setPosition(rotated.transformPoint(local[3] + cornerSigns[3] * reach) - centre);

    // Move handle: the corner furthest along the screen's diagonal (1, -1), right and down.
    int best = 0;
    if (SceneRegistry* scene = services().sceneRegistry) {
        // A score may be negative, so the first corner that projects is taken whatever its score.
        // Of pixels (100, 50) and (80, 90) the second wins, 170 against 150. If no corner
        // projects, corner 0 stays.
        bool found = false;
        int bestScore = 0;
        for (int k = 0; k < 4; ++k) {
            math::Vector2<int> pixel;
            if (scene->worldToPixel(m_footprint[k], pixel) && (!found || pixel.x + pixel.y > bestScore)) {
                found = true;
                bestScore = pixel.x + pixel.y;
                best = k;
            }
        }
    }
    // The sides tested here are those after the widening above. A short one sends the handle to
    // the next corner round.
    if (hi.x - lo.x < kShortSide || hi.z - lo.z < kShortSide)
        best = (best + 1) % 4;
    m_moveNode->setPosition(m_footprint[best] + V3(0, kGripLift, 0));
    if (!m_moveAttached) {
        m_moveGrip->attachTo(m_moveNode);
        m_moveAttached = true;
    }
    // Its own drag is not tested, so the handle stays visible while it is being used.
    m_moveGrip->setVisible(!cameraDragged && !scaling && !rotating);

    // Scale handles, each turned to face outwards.
    const bool in3D = mode == EditionModeStateEditionMode3D;
    for (int i = 0; i < kScaleGripCount; ++i) {
        ScaleGrip* handle = m_scaleGrips[i].get();
        const int gripKind = kScaleGripKinds[i];
        const V3 dir = gripDirection(gripKind);
        // Hides the helper function at() inside this loop, so axes cannot be accessed through it
        // here.
        V3 at;
        Q turn;
        bool visible = scaling;
        if (gripKind == 8 || gripKind == 17) {
            const bool top = gripKind == 8;
            at = rotated.transformPoint({mid.x, top ? hi.y : lo.y, mid.z}) +
                 V3(0, (top ? 1.0f : -1.0f) * (kBandInset * s + 0.01f), 0);
            turn = Q::multiply(rotated.orientation, Q::fromEuler({0.0f, 0.0f, top ? -kPi / 2 : kPi / 2}));
            // The vertical handles need the 3D mode as well, and the constraint kind picks at most
            // one of them: the bottom for kind 3, the top for 0, 1, 2, 4 and 6. A plan counts as
            // kind 0.
            visible = scaling && in3D &&
                      (top ? (kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 6) : kind == 3);
        } else {
            const bool corner = dir.x != 0.0f && dir.z != 0.0f;
            // A zero component selects the middle of the side, so one expression serves both sides
            // and corners. The handles stand at the base of the box.
            V3 base(dir.x < 0 ? lo.x : (dir.x > 0 ? hi.x : mid.x), lo.y, dir.z < 0 ? lo.z : (dir.z > 0 ? hi.z : mid.z));
            // Normalised here so that the offset is the true distance along a diagonal too.
            const V3 unit = dir.normalizedOrZero(math::kEpsilon);
            base += unit * ((corner ? kCornerGripOffset : kSideGripOffset) * s);
            at = rotated.transformPoint(base);
            turn = Q::multiply(rotated.orientation, headingTowards(unit));
        }
        handle->getSceneNode()->setPosition(at + V3(0, kGripLift, 0));
        handle->getSceneNode()->setOrientation(turn);
        handle->setVisible(visible);
    }

    // Dimension lines: an object's in the plan view only.
    const bool dimensions = selected.object && mode == EditionModeStateEditionMode2D && !capture;
    if (selected.object) {
        m_dimensionNodes[0]->setPosition(frame.position);
        m_dimensionNodes[0]->setOrientation(frame.orientation);
        // The second node takes the position but not the turn, so its four lines stay along the
        // scene's axes while the first two lines rotate with the object.
        m_dimensionNodes[1]->setPosition(frame.position);
        m_dimensionNodes[1]->setOrientation(Q());
    }
    for (std::unique_ptr<CotationEntity>& line : m_cotations) {
        line->setObjectEntity(selected.object ? objectEntity : nullptr);
        line->setVisible(dimensions);
    }
}

// Makes one quad for each side between the two rings, the last joining corner 3 back to corner 0.
// Every point is moved to a fixed height above the base, so the band lies level. The strokes trace
// both rings, eight segments in all.
void ObjectGrips::buildContour(const V3 inner[4], const V3 outer[4], float height)
{
    engine3D::MeshData fill;
    std::vector<V3> stroke;
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        V3 quad[4] = {inner[k], outer[k], outer[n], inner[n]};
        for (V3& p : quad)
            p.y = height + kFillLift;
        fill.appendQuad(quad);
        for (const V3* ring : {inner, outer}) {
            V3 a = ring[k], b = ring[n];
            a.y = b.y = height + kStrokeLift;
            stroke.push_back(a);
            stroke.push_back(b);
        }
    }
    fill.computePlanarUVs(math::Vector2<float>(1.0f, 1.0f), 0.0f);
    for (int i : {Fill, FillOverlay}) {
        // Must be asked before fillRenderable(), which supplies the renderable; the overlay group
        // is then set once, on creation.
        const bool created = m_contour[i]->getRenderableEntity(0) == nullptr;
        m_contour[i]->fillRenderable(0, kContourRenderables[i], fill, 0.0f);
        if (created && i == FillOverlay)
            if (engine3D::RenderableEntity* renderable = m_contour[i]->getRenderableEntity(0))
                renderable->setRenderGroup(kOverlayGroup);
    }
    fillLines(m_contour[Stroke], kContourRenderables[Stroke], stroke, false);
    fillLines(m_contour[StrokeOverlay], kContourRenderables[StrokeOverlay], stroke, true);
}

unsigned int ObjectGrips::renderingStateDirtyBinding()
{
    const unsigned int count = GripPicture::nextCount(m_renderingStateDirty);
    if (!m_inScene)
        return count;
    SkinManager* skins = services().skins;
    // Read before capture is turned off, so a change of the skin's colour runs this binding again.
    // Without a skin manager the fill is white.
    const math::Vector4<float> c = skins ? skins->accentuationColor.get() : math::Vector4<float>(1, 1, 1, 1);
    utilities::ScopedCaptureOff off;
    m_contour[Fill]->getMaterial()->setDiffuseColor(c.x, c.y, c.z, c.w);
    // The overlay takes only the hue from the skin; its opacity is fixed.
    m_contour[FillOverlay]->getMaterial()->setDiffuseColor(c.x, c.y, c.z, 0.2f);
    return count;
}

// ---------------------------------------------------------------------------------------------
// Object grips: rotation, scaling and moving

void ObjectGrips::applyTransform(const Selected& selected, const math::Transform3<float>& transform)
{
    // Last guard before the model: a NaN or infinite position or scale is dropped and the element
    // keeps its old transform.
    if (!finite(transform.position) || !finite(transform.scale))
        return;
    if (selected.object)
        selected.object->setTransform(PlanEntity::toModel(transform));
    else if (selected.plan)
        if (arch::Plan* plan = selected.entity->asPlanEntity()->getPlan())
            plan->setTransform(PlanEntity::toModel(transform));
}

// Swaps a wall constraint for a floor one, so that the wall no longer decides where the object
// stands. Plans, openings and free objects are left alone.
void ObjectGrips::detachFromWall(const Selected& selected)
{
    if (hangsOnWall(selected.object))
        selected.object->setConstraint(selected.object->computeFloorConstraint());
}

void ObjectGrips::onRotateBegin(RotateGrip*)
{
    const Selected selected = firstSelected();
    if (selected.entity)
        m_rotationStart = elementTransform(selected);
}

void ObjectGrips::onRotate(RotateGrip*, float angle)
{
    const Selected selected = firstSelected();
    if (!selected.entity || !std::isfinite(angle))
        return;
    // Each turn counts from where the grip was taken.
    Transaction turn = m_context.getSession().beginStep("Rotate");
    // Comes before the new transform is written, while the object still stands where the wall put
    // it.
    detachFromWall(selected);
    const float start = Q::toEulerAngles(m_rotationStart.orientation).x;
    const float heading = rotatedHeading(start, angle, Grid::isSnapEnabled(services().settings));
    math::Transform3<float> turned = m_rotationStart;
    // Rebuilt from the heading alone, so any tilt in the start orientation is dropped. Position
    // and scale stay as saved.
    turned.orientation = Q::fromEuler({heading, 0.0f, 0.0f});
    applyTransform(selected, turned);
    turn.end(true);
}

void ObjectGrips::onRotateEnd(RotateGrip*) {}

void ObjectGrips::onScaleBegin(ScaleGrip*)
{
    const Selected selected = firstSelected();
    if (selected.entity)
        m_scaleStart = elementTransform(selected);
}

void ObjectGrips::onScaleUpdate(ScaleGrip* grip, const V3& displacement)
{
    const Selected selected = firstSelected();
    if (!grip || !selected.entity || !finite(displacement))
        return;
    Transaction scale = m_context.getSession().beginStep("Scale");
    const int kind = grip->getKind();
    // These are positions in kScaleGripKinds, not kinds, so reordering that array changes which
    // handles take an object off its wall.
    if (kind == kScaleGripKinds[0] || kind == kScaleGripKinds[4] || kind == kScaleGripKinds[6])
        detachFromWall(selected);
    // Undoes the element's turn, since scaledTransform() works along its own axes. For an element
    // turned by 90 degrees, a drag along scene +x becomes one along local +z.
    const V3 localDrag = Q::rotatePoint(Q::inverse(m_scaleStart.orientation), displacement);
    const math::Transform3<float> scaled = scaledTransform(m_scaleStart, elementBox(selected), kind, localDrag,
                                                           m_context.getEditionModeState() == EditionModeStateEditionMode2D);
    applyTransform(selected, scaled);
    // The constraint places the object: it follows the corrected position, or that position
    // is lost (a floor constraint keeps the object's offset from its room's centre).
    if (hangsOnWall(selected.object)) {
        // May find no wall, shown by a null nodeList; the present constraint is then kept.
        const arch::ObjectConstraint constraint = selected.object->computeWallConstraint(true);
        if (constraint.nodeList)
            selected.object->setConstraint(constraint);
    } else if (selected.object && selected.object->getConstraint().nodeList) {
        // Also reached by an object that was taken off its wall above, so its floor constraint is
        // computed again from the scaled position.
        selected.object->setConstraint(selected.object->computeFloorConstraint());
    }
    scale.end(true);
}

void ObjectGrips::onScaleEnd(ScaleGrip*) {}

// Moving saves no start transform here. The entity's own drag methods do the work, and this class
// passes on the begin, the displacement and the end.
void ObjectGrips::onTranslateBegin(TranslateGrip*)
{
    const Selected selected = firstSelected();
    if (selected.entity)
        selected.entity->onDragBegin(nullptr, V3(0, 0, 0), false);
}

void ObjectGrips::onTranslate(TranslateGrip*, const V3& displacement)
{
    const Selected selected = firstSelected();
    if (selected.entity && finite(displacement))
        selected.entity->onDragMove(nullptr, displacement, false);
}

void ObjectGrips::onTranslateEnd(TranslateGrip*)
{
    const Selected selected = firstSelected();
    if (selected.entity)
        selected.entity->onDragEnd(nullptr, V3(0, 0, 0), false);
}

} // namespace core
