/*
 * Draws a dimension line for an object, either its own width or depth or the free distance to the
 * nearest obstacle on one side, and moves the object when a new distance is typed. init must run
 * first, then the entity needs an object and a place in the scene. Reading the dirty property runs
 * rebuild, which calls measure for a segment and label placement and hands them to buildMesh for
 * the line, arrows, frame and text. The measured length is kept, and onDragEnd, applyValue and the
 * hidden report work from it.
 */
#include "Core/Entities/CotationEntity.h"

#include <cmath>
#include <limits>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Matrix4.h"

namespace core {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kHalfPi = 1.5707964f;
// One above kLineHeight, so the label lies over its line.
constexpr float kLabelHeight = 12.0f;
constexpr float kLineHeight = 11.0f;
// buildMesh hides a line of this length or shorter.
constexpr float kMinimumLength = 0.01f;

math::Vector2f unitOrZero(const math::Vector2f& v) { return v.normalizedOrZero(kEpsilon); }

math::Vector3<float> unitOrZero(math::Vector3<float> v)
{
    v.normalize(kEpsilon);
    return v;
}

math::Vector2f mapped(const math::Matrix4<float>& m, float x, float y)
{
    const math::Vector3<float> p = math::Matrix4<float>::transformPoint(m, math::Vector3<float>(x, y, 0.0f));
    return {p.x, p.y};
}

// The extent of a box along an axis; NaN for an empty box.
float extent(const math::AABB3f& box, float lo, float hi)
{
    const bool empty = box.minimum.x > box.maximum.x || box.minimum.y > box.maximum.y ||
                       box.minimum.z > box.maximum.z;
    return empty ? std::numeric_limits<float>::quiet_NaN() : hi - lo;
}

// An opening's constraint holds the node before it; the wall is the one joining that node's
// control point to the next node's. Null when a node or a control point is missing.
arch::Wall* wallOf(const arch::Object& object)
{
    const arch::Node* node = object.getConstraint().previousNode;
    const arch::Node* next = node ? node->nextNode() : nullptr;
    if (!next || !node->controlPoint() || !next->controlPoint())
        return nullptr;
    return node->controlPoint()->getWallTo(next->controlPoint());
}

void colour(SubEntity* part, const math::Vector4<float>& c)
{
    if (part)
        part->getMaterial()->setDiffuseColor(c.x, c.y, c.z, c.w);
}

// Name, primitive mode and sort key count only when the renderable at this index is first made.
// Later calls replace the points alone, so an index must keep the same use for the life of the
// part.
void fillPoints(SubEntity* part, std::size_t index, const char* name, engine3D::EPrimitive mode,
                const std::vector<math::Vector3<float>>& points, float sortKey)
{
    engine3D::RenderableEntity* renderable = part->getRenderableEntity(index);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity(name);
        renderable->setGeometry(std::make_unique<engine3D::GeometryBuffer>(
            engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), mode, engine3D::EBufferUsage::DynamicDraw));
        renderable->setSortOrder(sortKey);
        part->setRenderable(index, renderable);
    }
    if (renderable->setVertices(points.size(), points.data()))
        part->refreshRenderable(index);
}

} // namespace

CotationEntity::CotationEntity(EditorContext& context) : Entity(KindCotation, &context), m_context(context) {}

// The label and its node are owned through raw pointers. The label is detached and deleted before
// the node it hangs on.
CotationEntity::~CotationEntity()
{
    if (m_label) {
        m_label->onRemovedFromScene();
        if (m_labelNode)
            m_labelNode->detachObject(m_label);
        delete m_label;
    }
    if (m_labelNode) {
        m_labelNode->setParent(nullptr);
        delete m_labelNode;
    }
}

// Call once, before the entity enters the scene: it makes the parts, the label and the label's
// node, which other methods skip while they are null.
void CotationEntity::init(int kind, int style)
{
    m_kindOfLine = kind;
    m_style = style;
    setVisibilityMask(kRenderMask);
    m_arrow = createSubEntity("arrow");
    m_line = createSubEntity("line");
    for (SubEntity* part : {m_arrow, m_line}) {
        part->getMaterial()->setShader("DiffuseColor");
        part->getMaterial()->setLineWidth(1.0f);
    }
    m_frame = createSubEntity("frame");
    m_frame->getMaterial()->setShader("DiffuseColor");
    m_frame->setPickable(true);
    m_label = new TextEntity(&m_context);
    m_label->setFont(m_context.getInterfaceFontFile(), 12.0f);
    m_label->setHorizontalAlignment(2);
    m_label->setVerticalAlignment(2);
    m_label->setRenderableScalar(-1001.0f);
    m_label->onAddedToScene();
    m_labelNode = new engine3D::SceneNode(std::string());
    m_labelNode->setHeight(kLabelHeight);
}

void CotationEntity::setObjectEntity(ObjectEntity* entity)
{
    if (m_object.get() != entity)
        m_object.set(entity);
    // Marked even when the entity is unchanged, so calling this again with the same object forces
    // a new measurement.
    m_dirty.markDirty();
}

void CotationEntity::setFramePickable(bool pickable)
{
    if (m_frame)
        m_frame->setPickable(pickable);
}

// Solves a + e * u = o + r * along, with u the fraction along the edge. For the edge (2, -1) to
// (2, 1) and a ray from (0, 0) along (1, 0), f is 2, along is 2 and u is 0.5, so the hit is (2,
// 0). Parallel or zero-length edges fail, and out is written only on success.
bool CotationEntity::intersectRay(const math::Vector2f& a, const math::Vector2f& b, const math::Vector2f& o,
                                  const math::Vector2f& r, float eps, math::Vector2f* out)
{
    const math::Vector2f e = b - a;
    const float f = e.y * r.x - e.x * r.y;
    // The negated comparisons here and below also reject NaN, which a plain reversed test would
    // let through.
    if (!(std::fabs(f) > eps))
        return false;
    const math::Vector2f oa = o - a;
    const float along = (e.x * oa.y - e.y * oa.x) / f;
    const float u = (oa.y * r.x - oa.x * r.y) / f;
    if (!(along >= -eps) || !(u >= -eps) || !(u <= 1.0f + eps))
        return false;
    if (out)
        *out = a + e * u;
    return true;
}

// Looks at one coordinate only, which is enough because the ray runs along a plan axis. A point
// level with the origin counts as ahead.
bool CotationEntity::isAhead(int kind, const math::Vector2f& origin, const math::Vector2f& q)
{
    switch (kind) {
    case KindLeft: return q.x <= origin.x;
    case KindUp: return q.y >= origin.y;
    case KindRight: return q.x >= origin.x;
    default: return q.y <= origin.y;
    }
}

// Improves on the best hit handed in, so one search can run over many walls: found, best and
// bestDistance carry over from wall to wall. Best and bestDistance mean nothing until found is
// true.
bool CotationEntity::crossWallOutline(const arch::Wall& wall, int kind, const math::Vector2f& o, const math::Vector2f& r,
                                      bool found, math::Vector2f& best, float& bestDistance)
{
    if (!wall.isVisible())
        return found;
    const arch::PlanGeometry& outline = wall.getGeometry();
    if (outline.contours.empty())
        return found;
    const auto& ring = outline.contours.front();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // The ring is closed: index 0 pairs the last point with the first.
        const math::Segment2f edge(ring[i == 0 ? ring.size() - 1 : i - 1], ring[i]);
        math::Vector2f hit;
        // The crossing test works with a line, so isAhead drops the hits on the other side of the
        // origin.
        if (!edge.intersectLine(o, r, 0.001f, &hit) || !isAhead(kind, o, hit))
            continue;
        const float distance = (hit - o).length();
        if (!found || distance < bestDistance) {
            found = true;
            best = hit;
            bestDistance = distance;
        }
    }
    return found;
}

bool CotationEntity::nearestWallCrossing(arch::Storey& storey, int kind, const math::Vector2f& o,
                                         const math::Vector2f& r, math::Vector2f& best, float& bestDistance)
{
    // Only the walls whose nodes the storey's index finds along the ray.
    std::vector<arch::Node*> nodes;
    storey.findNodesAlongSegment(o, o + r * 100000.0f, nodes);
    bool found = false;
    for (const arch::Node* node : nodes)
        if (const arch::Wall* wall = node ? node->getNextWall() : nullptr)
            found = crossWallOutline(*wall, kind, o, r, found, best, bestDistance);
    return found;
}

// Gives a segment in plan axes, relative to the object's position, and the label's place in scene
// axes. False means the line can't be measured and rebuild hides it. True with nothing found ahead
// leaves the segment as constructed, and buildMesh then decides by its length.
bool CotationEntity::measure(math::Segment2f& segment, math::Vector3<float>& labelPosition,
                             math::Vector3<float>& labelUp) const
{
    const ObjectEntity* entity = m_object.get();
    const arch::Object* object = entity ? entity->getObject() : nullptr;
    const int kind = m_kindOfLine;
    if (!object || kind == 2 || kind < 0 || kind > KindDown)
        return false;
    const math::Transform3f transform = object->getTransform();
    math::Transform3f scaleOnly;
    scaleOnly.scale = transform.scale;
    // Only the scale is applied, so w and d are sizes along the object's own axes however it is
    // turned.
    const math::AABB3f box = object->bounds().transformedByTransform3(scaleOnly);
    float w = extent(box, box.minimum.x, box.maximum.x);
    const float d = extent(box, box.minimum.y, box.maximum.y);
    segment = math::Segment2f();
    const arch::Wall* wall = object->constraintKind() == arch::Object::Opening ? wallOf(*object) : nullptr;
    if (object->constraintKind() == arch::Object::Opening) {
        // An opening without a wall can still show its own width and depth, but has no side
        // distances.
        if (!wall && kind >= KindLeft)
            return false;
        // For side distances the wall's thickness replaces the opening's own x size, so that
        // points at w / 2 fall on the wall's faces. The y size, d, runs along the wall.
        if (wall)
            w = wall->thickness();
    }
    if (kind == KindWidth || kind == KindDepth) {
        const math::Vector3<float> h = math::Quaternion<float>::toEulerAngles(
            ObjectEntity::toSceneTransform(transform).orientation);
        // Turns the label's up direction round according to the object's rotation. For the width
        // the switch comes past a quarter turn either way, for the depth when the angle goes below
        // zero.
        const float sign = kind == KindWidth ? (std::fabs(h.x) <= kHalfPi ? 1.0f : -1.0f) : (h.x >= 0.0f ? 1.0f : -1.0f);
        const_cast<CotationEntity*>(this)->m_labelSign = sign;
        if (kind == KindWidth) {
            // A box 2 by 1 gives (-1, -0.5) to (1, -0.5), so a length of 2, with the label at
            // scene x -0.5 in the middle of that side.
            segment = math::Segment2f({-w / 2, -d / 2}, {w / 2, -d / 2});
            labelUp = {sign, 0.0f, 0.0f};
            labelPosition = {-d / 2, kLabelHeight, 0.0f};
        } else {
            segment = math::Segment2f({-w / 2, d / 2}, {-w / 2, -d / 2});
            labelUp = {0.0f, 0.0f, sign};
            labelPosition = {0.0f, kLabelHeight, -w / 2};
        }
        return true;
    }
    // Scale is left out because w and d already include it.
    const math::Matrix4<float> m =
        math::composeTransformMatrix(transform.position, transform.orientation, math::Vector3<float>(1, 1, 1));
    const math::Vector2f p(transform.position.x, transform.position.y);
    if (wall) {
        const float t = w;
        const float sx = kind == KindLeft || kind == KindDown ? -1.0f : 1.0f;
        const float sy = kind == KindLeft || kind == KindUp ? 1.0f : -1.0f;
        // a is where the drawn line starts, set off from the wall, b is the opening's corner on
        // the wall face, and c is the middle of the opening on that face. With thickness 0.2, d
        // 0.9 and KindRight they are (0.16, -0.45), (0.1, -0.45) and (0.1, 0) before mapping.
        const math::Vector2f a = mapped(m, sx * 0.8f * t, sy * d / 2);
        const math::Vector2f b = mapped(m, sx * t / 2, sy * d / 2);
        const math::Vector2f c = mapped(m, sx * t / 2, 0.0f);
        const arch::PlanGeometry& outline = wall->getGeometry();
        // Outline points 1, 2, 4 and 5 are read below, so a ring with fewer than six points can't
        // be measured.
        if (outline.contours.empty() || outline.contours.front().size() < 6)
            return false;
        const auto& ring = outline.contours.front();
        const math::Segment2f axis = wall->segment();
        const math::Vector2f dw = unitOrZero(axis.end - axis.start);
        const math::Vector2f e = unitOrZero(b - c);
        // Whether the way from the opening's middle to the measured corner runs with the wall's
        // axis; this picks which end of the outline to measure to.
        const bool along = dw.dot(e) >= 0.0f;
        math::Vector2f end, other;
        if (kind == KindLeft || kind == KindRight) {
            end = along ? ring[4] : ring[1];
            other = along ? ring[5] : ring[2];
        } else {
            end = along ? ring[2] : ring[5];
            other = along ? ring[1] : ring[4];
        }
        // Measured on the wall face, from the opening's corner to the wall's end, then drawn from
        // a so that the line stands clear of the wall.
        const float length = (end - b).length();
        const math::Vector2f u = unitOrZero(end - other);
        const math::Vector2f from = a - p;
        const math::Vector2f to = from + u * length;
        // The order of the ends matters: buildMesh puts the label and frame on a side derived from
        // the direction start to end, so swapping them moves the text to the other side.
        segment = kind == KindLeft || kind == KindRight ? math::Segment2f(from, to) : math::Segment2f(to, from);
        const float angle = math::Vector2f::signedAngle(dw, math::Vector2f(1.0f, 0.0f));
        // Keeps the text from turning upside down. A wall along (1, 0) has angle 0 and one along
        // (-1, 0) half a turn, yet with the sign both get the up direction (1, 0, 0).
        const float sigma = std::fabs(angle) <= kHalfPi ? 1.0f : -1.0f;
        labelUp = math::Vector3<float>(std::cos(angle), 0.0f, std::sin(angle)) * sigma;
        const math::Vector2f middle = (segment.start + segment.end) * 0.5f;
        labelPosition = {middle.y, kLabelHeight, middle.x};
        return true;
    }
    static const math::Vector2f kDirections[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    const math::Vector2f r = kDirections[kind - KindLeft];
    // fmax and the NaN test give an empty or flat box a size of 0.01, so the half sizes are at
    // least 0.005 and the edges below never collapse to points.
    const float c = std::fmax(std::isnan(w) ? 0.01f : w, 0.01f) / 2;
    const float h = std::fmax(std::isnan(d) ? 0.01f : d, 0.01f) / 2;
    math::Vector2f o = p;
    const math::Vector2f corners[4][2] = {{{-c, -h}, {-c, h}}, {{-c, h}, {c, h}}, {{c, -h}, {c, h}}, {{-c, -h}, {c, -h}}};
    // Moves the start of the ray from the object's centre to its own outline, so the distance is
    // free space and not measured from the middle. From inside, a ray leaves a rectangle at one
    // point, so the first hit will do. With no hit the centre stays the start.
    for (const auto& edge : corners) {
        math::Vector2f hit;
        if (intersectRay(mapped(m, edge[0].x, edge[0].y), mapped(m, edge[1].x, edge[1].y), p, r, 0.001f, &hit)) {
            o = hit;
            break;
        }
    }
    bool found = false;
    math::Vector2f best;
    float bestDistance = 0.0f;
    arch::Storey* storey = object->storey();
    if (storey) {
        found = nearestWallCrossing(*storey, kind, o, r, best, bestDistance);
        // Ceiling fixtures are measured against other ceiling fixtures only; the rest ignore both
        // ceiling and floor fixtures. Walls count for both.
        const bool hung = object->constraintKind() == arch::Object::CeilingFixture;
        for (const arch::Object* other : storey->getObjects()) {
            if (!other || other == object)
                continue;
            const int otherKind = other->constraintKind();
            if (hung ? otherKind != arch::Object::CeilingFixture
                     : (otherKind == arch::Object::CeilingFixture || otherKind == arch::Object::FloorFixture))
                continue;
            const math::AABB3f& bounds = other->bounds();
            const float hw = extent(bounds, bounds.minimum.x, bounds.maximum.x) / 2;
            const float hd = extent(bounds, bounds.minimum.y, bounds.maximum.y) / 2;
            if (std::isnan(hw) || std::isnan(hd))
                continue;
            const math::Transform3f& t = other->getTransform();
            // Here the scale goes into the matrix, because the other object's bounds are taken
            // unscaled.
            const math::Matrix4<float> full = math::composeTransformMatrix(t.position, t.orientation, t.scale);
            const math::Vector2f edges[4][2] = {
                {{hw, -hd}, {hw, hd}}, {{-hw, -hd}, {hw, -hd}}, {{-hw, -hd}, {-hw, hd}}, {{-hw, hd}, {hw, hd}}};
            for (const auto& edge : edges) {
                math::Vector2f hit;
                if (!intersectRay(mapped(full, edge[0].x, edge[0].y), mapped(full, edge[1].x, edge[1].y), o, r,
                                  0.001f, &hit))
                    continue;
                const float distance = (hit - p).length();
                // Distances are compared from the centre p, not from o. Both lie on the same ray
                // with o further along, so the nearest hit is the same.
                if (!found || distance < (best - p).length()) {
                    found = true;
                    best = hit;
                    bestDistance = (hit - o).length();
                }
            }
        }
    }
    if (!found)
        return true;
    // Runs from the obstacle to the object's outline. For KindLeft with the object at (3, 0), half
    // width 0.5 and a wall face at x 0, it goes from (-3, 0) to (-0.5, 0): length 2.5, label at
    // scene z -1.75.
    segment = math::Segment2f(best - p, o - p);
    if (kind == KindLeft || kind == KindRight) {
        labelUp = {1.0f, 0.0f, 0.0f};
        labelPosition = {0.0f, kLabelHeight, (segment.start.x + segment.end.x) / 2};
    } else {
        labelUp = {0.0f, 0.0f, 1.0f};
        labelPosition = {(segment.start.y + segment.end.y) / 2, kLabelHeight, 0.0f};
    }
    return true;
}

// The value is a counter, 0 at first and one more each time, so each evaluation gives a new value.
// The real work is the call to rebuild.
unsigned int CotationEntity::dirtyBinding()
{
    const unsigned int result = m_dirty.isNeverEvaluated() ? 0u : m_dirty.getStoredValue() + 1u;
    rebuild();
    return result;
}

void CotationEntity::rebuild()
{
    ObjectEntity* entity = m_object.get();
    // The label must already hang on a node, so nothing is built before onAddedToScene. A hidden
    // line isn't measured either, and rebuild itself never shows one again: that is left to
    // callers of setVisible.
    if (!entity || !m_label || !m_label->getSceneNode() || !isVisible())
        return;
    // The reads that make this line follow its object.
    if (const arch::Object* object = entity->getObject()) {
        object->getTransform();
        object->getConstraint();
    }
    math::Segment2f segment;
    math::Vector3<float> labelPosition(0.0f, kLabelHeight, 0.0f);
    math::Vector3<float> labelUp(1.0f, 0.0f, 0.0f);
    // From here on property reads are not captured. Measuring visits walls and other objects, and
    // without this each of them would become a dependency of the line.
    utilities::ScopedCaptureOff off;
    if (!measure(segment, labelPosition, labelUp)) {
        setVisible(false);
        return;
    }
    buildMesh(segment, labelPosition, labelUp);
}

void CotationEntity::buildMesh(const math::Segment2f& segment, const math::Vector3<float>& labelPosition,
                               const math::Vector3<float>& labelUp)
{
    const float length = (segment.end - segment.start).length();
    // Stored before the length check, because hiding the line reports the measured value.
    m_measured = length;
    if (length <= kMinimumLength) {
        setVisible(false);
        return;
    }
    Localizer* localizer = services().localizer;
    m_label->setText(localizer ? localizer->localizeLength(localizer->isInMeters(), length) : std::string());
    const float lw = m_label->getTextWidth();
    const float lh = m_label->getTextHeight();
    CameraManager* camera = services().camera;
    // The factor applied to the text, arrow and gap sizes below, with 0.01 standing in when there
    // is no camera.
    const float s = camera ? camera->projectLength(0.0f).x : 0.01f;
    const math::Vector3<float> p0(segment.start.y, kLineHeight, segment.start.x);
    const math::Vector3<float> p1(segment.end.y, kLineHeight, segment.end.x);
    const math::Vector3<float> d = unitOrZero(p1 - p0);
    // Perpendicular to the line in the plan: a line along scene z, d = (0, 0, 1), gives n = (1, 0,
    // 0). Label and frame go to this side.
    const math::Vector3<float> n(d.z, 0.0f, -d.x);
    // Where each half of the line stops to leave room for the text. With length 4, text width 35
    // and s 0.01 the gap is 0.4 and hl is 1.8, so the halves run from 0.08 to 1.8 from each end.
    const float hl = length / 2 - (lw + 5.0f) * s / 2;
    const math::Vector3<float> k = n * (0.01f * s);
    // Half the frame's depth. The frame reaches 2 * g from the line and the label is centred at g,
    // so with text height 15 and s 0.01 they are 0.2 and 0.1.
    const float g = (lh + 5.0f) * s / 2;
    fillPoints(m_line, 0, "WallArrowLine", engine3D::EPrimitive::Lines,
               {p0 + d * (8 * s) + k, p0 + d * hl + k, p1 - d * (8 * s) + k, p1 - d * hl + k}, -1000.0f);
    const math::Vector3<float> frame[4] = {p1 - d * hl + k + n * (2 * g), p1 - d * hl + k, p0 + d * hl + k,
                                           p0 + d * hl + k + n * (2 * g)};
    engine3D::MeshData quad;
    quad.appendQuad(frame);
    quad.computePlanarUVs(math::Vector2<float>(1.0f, 1.0f), 0.0f);
    m_frame->fillRenderable(0, "WallBorder", quad, -1000.0f);
    fillPoints(m_frame, 1, "WallBorderLine", engine3D::EPrimitive::LineLoop,
               {frame[0], frame[1], frame[2], frame[3]}, -1000.0f);
    // Two triangles for each arrow, sharing the edge from the tip to the notch at 8 * s. The barbs
    // reach back to 12 * s, and the line starts at the notch so that it doesn't show over the tip.
    fillPoints(m_arrow, 0, "WallArrows", engine3D::EPrimitive::Triangles,
               {p0, p0 + d * (12 * s) - n * (4 * s), p0 + d * (8 * s), p0 + d * (12 * s) + n * (4 * s), p0,
                p0 + d * (8 * s), p1, p1 - d * (12 * s) + n * (4 * s), p1 - d * (8 * s),
                p1 - d * (12 * s) - n * (4 * s), p1, p1 - d * (8 * s)},
               -1001.0f);
    m_label->lookAt(math::Vector3<float>(0, 1, 0), math::Vector3<float>(0, -1, 0), labelUp);
    const math::Vector3<float> at = labelPosition + n * g;
    m_labelNode->setPosition(at);
}

// The skin colours are read before capture is switched off, so a change of skin colour evaluates
// this again, while the calls that store the colours add no dependencies.
unsigned int CotationEntity::renderingStateDirtyBinding()
{
    const unsigned int result =
        m_renderingStateDirty.isNeverEvaluated() ? 0u : m_renderingStateDirty.getStoredValue() + 1u;
    const bool own = m_style == StyleDimension;
    const math::Vector4<float> line = SceneQueries::skinColour(
        services(), own ? &SkinManager::dimensionLineSelectedColor : &SkinManager::distanceLineColor);
    const math::Vector4<float> text = SceneQueries::skinColour(
        services(), own ? &SkinManager::dimensionTextSelectedColor : &SkinManager::distanceTextColor);
    const math::Vector4<float> frame = SceneQueries::skinColour(
        services(), own ? &SkinManager::dimensionFrameSelectedColor : &SkinManager::distanceFrameColor);
    utilities::ScopedCaptureOff off;
    colour(m_arrow, line);
    colour(m_line, line);
    colour(m_frame, frame);
    if (m_label)
        m_label->setColor(text.x, text.y, text.z, text.w);
    return result;
}

void CotationEntity::onAddedToScene()
{
    m_inScene = true;
    if (m_labelNode && getSceneNode())
        m_labelNode->setParent(getSceneNode());
    if (m_labelNode && m_label && !m_label->getSceneNode()) {
        m_labelNode->attachObject(m_label);
        // Read from above until the first build turns it along its line.
        m_label->lookAt(math::Vector3<float>(0, 1, 0), math::Vector3<float>(0, -1, 0), math::Vector3<float>(1, 0, 0));
        m_labelNode->setHeight(kLabelHeight);
    }
    // Has to come after the label is attached, since rebuild returns early without the label's
    // node. Reading the property at once builds the line without waiting for the next update.
    m_dirty.markDirty();
    m_dirty.get();
}

// Detaching the label also stops rebuild from doing anything until the entity is added to a scene
// again.
void CotationEntity::onRemovedFromScene()
{
    m_inScene = false;
    if (m_labelNode && m_label && m_label->getSceneNode() == m_labelNode)
        m_labelNode->detachObject(m_label);
    if (m_labelNode)
        m_labelNode->setParent(nullptr);
}

void CotationEntity::reportHidden()
{
    m_context.showCotation(this, math::Vector3<float>(0, 0, 0), false, m_measured, 0.0f);
}

void CotationEntity::setVisible(bool visible)
{
    // Returning on no change means hiding is reported once, not on each rebuild that finds nothing
    // to show.
    if (visible == isVisible())
        return;
    Entity::setVisible(visible);
    // The label is a separate entity and not a part, so it has to be switched by hand.
    if (m_label)
        m_label->setVisible(visible);
    if (!visible)
        reportHidden();
}

int CotationEntity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool)
{
    m_context.showCotation(nullptr, math::Vector3<float>(0, 0, 0), false, 0.0f, 0.0f);
    float limit = m_measured;
    // For a side distance the limit is the whole free span. With 1.2 on this side and 0.8 on the
    // opposite one it is 2.0, the value at which the object would touch the far obstacle.
    if (m_kindOfLine >= KindLeft && m_opposite)
        limit += m_opposite->getMeasuredValue();
    const math::Vector3<float> at =
        m_labelNode ? m_labelNode->getWorldTransform().position : math::Vector3<float>(0, 0, 0);
    m_context.showCotation(this, at, true, m_measured, limit);
    return 1;
}

// Changes a distance by moving the object, not by resizing it. A measured 1.5 and a typed 2.0 on
// KindLeft move a free-standing object 0.5 along +x, away from the obstacle on its left.
void CotationEntity::applyValue(float value)
{
    ObjectEntity* entity = m_object.get();
    arch::Object* object = entity ? entity->getObject() : nullptr;
    // A typed value that is not a number would carry the object off the plan.
    if (!object || !std::isfinite(value))
        return;
    const float diff = value - m_measured;
    math::Transform3f transform = object->getTransform();
    math::Vector3<float>& position = transform.position;
    const int kind = m_kindOfLine;
    if (object->constraintKind() == arch::Object::Opening) {
        const math::Matrix4<float> m =
            math::composeTransformMatrix(transform.position, transform.orientation, math::Vector3<float>(1, 1, 1));
        const math::AABB3f& bounds = object->bounds();
        const float depth = extent(bounds, bounds.minimum.y, bounds.maximum.y);
        // The opening's own y axis, mapped to the plan, is the direction along the wall in which
        // it may slide.
        const math::Vector2f along = unitOrZero(mapped(m, 0.0f, depth / 2) - mapped(m, 0.0f, -depth / 2));
        const float a = math::Vector2f::signedAngle(along, math::Vector2f(1.0f, 0.0f));
        // Left and up measure towards the opening's +y side, so a longer distance pushes it the
        // other way; right and down are the reverse. Width and depth get 0 and don't move it.
        const float sign = kind == KindLeft || kind == KindUp ? -1.0f : (kind >= KindRight ? 1.0f : 0.0f);
        position.x += sign * diff * std::cos(a);
        position.y -= sign * diff * std::sin(a);
    } else {
        switch (kind) {
        case KindLeft: position.x += diff; break;
        case KindUp: position.y -= diff; break;
        case KindRight: position.x -= diff; break;
        case KindDown: position.y += diff; break;
        default: break;
        }
    }
    // An empty box gives a NaN depth, and a huge value can overflow. Stopping here leaves the
    // object untouched and no transaction opened.
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    EditSession& session = m_context.getSession();
    // The move and the constraint update it brings about share one transaction, so they are kept
    // together. Snapping counts as on when there are no settings.
    Transaction resize = session.begin("Resize by dimension");
    object->setTransform(transform);
    Settings* settings = services().settings;
    object->updateConstraint(settings ? settings->isSnapEnabled() : true, false);
    resize.end(true);
    m_context.showCotation(this, math::Vector3<float>(0, 0, 0), false, 0.0f, 0.0f);
}

void CotationEntity::update()
{
    Entity::update();
    // Read for its side effect: a line marked dirty is measured and built here, before its colours
    // and label are updated.
    m_dirty.get();
    m_renderingStateDirty.get();
    if (m_label)
        m_label->update();
}

} // namespace core
