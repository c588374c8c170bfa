/*
 * Paints walls while a material is dragged over them. Entering opens a transaction in
 * m_materialDrag, each move paints in a step inside it, leaving cancels it and dropping ends it.
 * paintDraggedMaterial paints one side, or spreads the material when the pointer is near an end of
 * a long face. spreadMaterial then floods rooms, floods joined walls or walks along the outer
 * faces. These paths end in applySideMaterial, which writes the material to the anchors at the
 * wall's two ends.
 */
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/Frustum.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Camera.h"
#include "Math/Matrix4.h"
#include "Platform/Logger.h"

namespace core {

namespace {

constexpr int kVisitLimit = 10;
// The paint lines are moved this far towards the camera, clear of the face they mark.
constexpr float kPaintLineInset = 0.1f;

float skinScale(const SkinManager* skins)
{
    const float scale = skins ? static_cast<float>(skins->getScaleFactor()) : 1.0f;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// The distance between two points' projections in render-target pixels, in skin units; -1
// without a camera.
float screenDistance(CameraManager* manager, const SkinManager* skins, const math::Vector3<float>& a,
                     const math::Vector3<float>& b)
{
    engine3D::Camera* camera = manager ? manager->getCamera() : nullptr;
    // A view without area or a non-finite result also gives -1, so callers must test for negative
    // distances.
    if (!camera || manager->getViewWidth() <= 0 || manager->getViewHeight() <= 0)
        return -1.0f;
    const math::Matrix4<float> m = camera->getFrustum().getProjectionMatrix() * camera->getViewMatrix();
    const math::Vector3<float> pa = math::Matrix4<float>::transformPoint(m, a);
    const math::Vector3<float> pb = math::Matrix4<float>::transformPoint(m, b);
    // Projected coordinates run from -1 to 1, hence the half: a difference of 0.2 in a view 1000
    // wide is 100 pixels, or 50 units at a skin scale of 2.
    const float dx = (pb.x - pa.x) * 0.5f * static_cast<float>(manager->getViewWidth());
    const float dy = (pb.y - pa.y) * 0.5f * static_cast<float>(manager->getViewHeight());
    const float d = std::sqrt(dx * dx + dy * dy) / skinScale(skins);
    return std::isfinite(d) ? d : -1.0f;
}

// Faces 0 to 2 belong to the right side, 3 to 5 to the left; top and bottom to none.
int sideOfFace(int face)
{
    // The range tests depend on the order of the face enumerators. applySideMaterial and
    // spreadMaterial both refuse the 0 given for other faces.
    if (face >= WallEntity::FaceFrontRight && face <= WallEntity::FaceBackRight)
        return arch::Wall::RightSide;
    if (face >= WallEntity::FaceBackLeft && face <= WallEntity::FaceFrontLeft)
        return arch::Wall::LeftSide;
    return 0;
}

bool isShown(const arch::Wall* wall)
{
    const WallEntity* entity = WallEntity::wallEntityOf(wall);
    return entity && entity->isVisible() && wall->isVisible();
}

template <typename T>
bool holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
bool holds(const std::deque<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

void paint(arch::Wall* wall, int side, const std::string& material)
{
    WallEntity::applySideMaterial(WallEntity::wallEntityOf(wall), side, material);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The drag

bool WallEntity::onMaterialDragEnter(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    // With flag set the drag is accepted, but no transaction is opened and nothing is painted.
    if (flag)
        return true;
    if (isSelected())
        getContext().getSelection().deselect(this);
    if (!m_materialDrag.isOpen())
        m_materialDrag = getContext().getSession().begin("Wall material");
    m_dragTargetSubEntity = part;
    // Paints at the entry point at once. The transaction must already be open, or this call would
    // return without painting.
    onMaterialDragOver(part, hit, material, flag);
    return true;
}

void WallEntity::onMaterialDragOver(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    if (flag || !m_materialDrag.isOpen() || !material)
        return;
    // Only the last place under the pointer is ever painted.
    Transaction paint = getContext().getSession().beginStep("Paint wall");
    // A non-null hit must point to a Vector3<float>.
    const math::Vector3<float> point = hit ? *static_cast<const math::Vector3<float>*>(hit) : math::Vector3<float>();
    paintDraggedMaterial(part, point, material->getName());
    paint.end(true);
}

void WallEntity::onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool flag)
{
    hidePaintLines();
    if (flag)
        return;
    m_dragTargetSubEntity = nullptr;
    m_materialDrag.cancel();
}

void WallEntity::onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    if (!flag) {
        // The last drag-over step already holds the wall's paint, so ending the transaction is
        // enough to keep it.
        m_materialDrag.end(true);
        StructureEntity::onMaterialDrop(part, hit, material, flag);
    }
    m_dragTargetSubEntity = nullptr;
    hidePaintLines();
}

// ---------------------------------------------------------------------------------------------
// Painting

void WallEntity::applySideMaterial(WallEntity* entity, int side, const std::string& material)
{
    arch::Wall* wall = entity ? entity->getWall() : nullptr;
    if (!wall || (side != arch::Wall::LeftSide && side != arch::Wall::RightSide))
        return;
    // A side's material is kept at both ends, so both anchors are written; a missing one does not
    // stop the other.
    for (int end = 0; end < 2; ++end) {
        arch::NodeAnchorSide* anchor = wall->nodeAnchorSide(end, side);
        if (!anchor)
            continue;
        anchor->setMaterial(material);
        if (arch::Node* node = anchor->node())
            node->setFlags(1);
    }
}

void WallEntity::paintDraggedMaterial(SubEntity* target, const math::Vector3<float>& point,
                                      const std::string& material)
{
    // The position in m_faces is the face number. A null target is refused too, as it could match
    // an empty entry.
    const auto found = std::find(std::begin(m_faces), std::end(m_faces), target);
    arch::Wall* wall = getWall();
    if (!target || found == std::end(m_faces) || !wall)
        return;
    const int face = static_cast<int>(found - std::begin(m_faces));
    const int side = sideOfFace(face);
    const arch::PlanGeometry& geometry = wall->getGeometry();
    // With six points, face i lies on the edge from point i to i + 1, and face 5 runs from point 5
    // back to 0. Other outlines lack this match, so the whole side is painted without spreading.
    if (geometry.contours.empty() || geometry.contours.front().size() != 6) {
        applySideMaterial(this, side, material);
        return;
    }
    const math::Polygon2f& ring = geometry.contours.front();
    const math::Vector2f a = ring[static_cast<std::size_t>(face % 6)];
    const math::Vector2f b = ring[static_cast<std::size_t>((face + 1) % 6)];
    const float t = 40.0f / skinScale(services().skins);
    CameraManager* view = cameraManager();
    const float da = screenDistance(view, services().skins, point, planPoint(a, point.y));
    const float db = screenDistance(view, services().skins, point, planPoint(b, point.y));
    const float length = screenDistance(view, services().skins, planPoint(a, point.y), planPoint(b, point.y));
    // The face must have room for a strip at each end and one between: at scale 1, t is 40 and da
    // + db must exceed 120. Negative distances, as without a camera, also stop here, and the test
    // on length protects the division below.
    if (da < 0.0f || db < 0.0f || length <= 0.0f || da + db <= 3.0f * t) {
        hidePaintLines();
        applySideMaterial(this, side, material);
        return;
    }
    // The share of the face taken by one end strip: 40 of 400 gives 0.1, so the lines stand at 10
    // and 90 percent of the way from a to b.
    const float k = t / length;
    CameraManager* camera = cameraManager();
    const math::Vector3<float> eye = camera ? camera->getCameraPosition() : math::Vector3<float>();
    const math::Vector2f towards(eye.z, eye.x);
    const float height = wall->getHeight();
    for (int i = 0; i < 2; ++i) {
        math::Vector2f p = i == 0 ? a + (b - a) * k : b - (b - a) * k;
        // A line lying exactly in the face's plane could flicker against it in the depth test.
        p = p + (towards - p).normalizedOrZero(1.1920929e-7f) * kPaintLineInset;
        SubEntity* line = i == 0 ? m_startPaintLine : m_endPaintLine;
        rebuildLineEntity(planPoint(p, 0.0f), planPoint(p, height), line);
        setPartVisible(line, true);
    }
    // With t = 40, da = 30 on a long face spreads the material, while da = 60 and db = 200 paints
    // this side alone. The short faces do not spread.
    const bool longFace = face == FaceRight || face == FaceLeft;
    if (longFace && (da < t || db < t))
        spreadMaterial(face, material);
    else
        applySideMaterial(this, side, material);
}

void WallEntity::spreadMaterial(int face, const std::string& material)
{
    arch::Wall* wall = getWall();
    const int side = sideOfFace(face);
    if (!wall || !side)
        return;
    arch::Room* start = nullptr;
    // A wall without rooms starts from a room only if both its ends lie in that same room and the
    // room is connected to it. Otherwise start can stay null, as for the outer side of a room's
    // wall.
    if (wall->hasNoRooms()) {
        arch::Room* around = wall->getRoomAroundEnd(0);
        if (around && around == wall->getRoomAroundEnd(1) && around->isConnectedTo(wall))
            start = around;
    } else {
        start = wall->getRoomOnSide(side);
    }
    if (start)
        floodRoom(start, material);
    else if (wall->hasNoRooms() && wall->getRoomAroundEnd(0) && wall->getRoomAroundEnd(1))
        floodWalls(material);
    else
        walkRun(face == FaceLeft, material);
}

void WallEntity::floodRoom(arch::Room* start, const std::string& material)
{
    std::deque<arch::Room*> queue{start};
    std::vector<arch::Room*> done;
    while (!queue.empty()) {
        arch::Room* room = queue.front();
        queue.pop_front();
        auto* entity = ElementEntity::of(room);
        // This ends the flood for the rooms still queued as well, but the pass over free walls
        // below still runs.
        if (!entity || !dynamic_cast<RoomEntity*>(entity))
            break;
        std::vector<arch::Element*> bounding;
        room->collectSegmentElements(bounding);
        for (arch::Element* element : bounding) {
            arch::Wall* wall = element ? element->asWall() : nullptr;
            if (!wall || !holds(wall->rooms(), room))
                continue;
            const int facing = wall->getSideFacing(room);
            if (isShown(wall)) {
                paint(wall, facing, material);
                continue;
            }
            // An invisible wall lets the paint through to the room behind it.
            arch::Room* behind = wall->getRoomOnSide(facing == arch::Wall::LeftSide ? arch::Wall::RightSide
                                                                                     : arch::Wall::LeftSide);
            // Checking both lists keeps two rooms joined by an invisible wall from queueing each
            // other without end.
            if (behind && !holds(queue, behind) && !holds(done, behind))
                queue.push_back(behind);
        }
        done.push_back(room);
    }
    arch::Storey* storey = getWall() ? getWall()->storey() : nullptr;
    if (!storey)
        return;
    // Walls without rooms are not reached through rooms(), so they get their own pass. Both ends
    // must lie in finished rooms, and one finished room must be connected to the wall; then both
    // sides are painted.
    for (arch::Wall* free : storey->getWalls()) {
        if (!free || !free->hasNoRooms())
            continue;
        arch::Room* first = free->getRoomAroundEnd(0);
        arch::Room* second = free->getRoomAroundEnd(1);
        if (!holds(done, first) || !holds(done, second))
            continue;
        const bool connected = std::any_of(done.begin(), done.end(), [&](arch::Room* r) { return r->isConnectedTo(free); });
        if (connected) {
            paint(free, arch::Wall::LeftSide, material);
            paint(free, arch::Wall::RightSide, material);
        }
    }
}

void WallEntity::floodWalls(const std::string& material)
{
    // Spreads through shared control points, whatever rooms the walls have. The two lists let
    // walls joined in a ring be painted once each.
    std::deque<arch::Wall*> queue{getWall()};
    std::vector<arch::Wall*> done;
    while (!queue.empty()) {
        arch::Wall* wall = queue.front();
        queue.pop_front();
        paint(wall, arch::Wall::LeftSide, material);
        paint(wall, arch::Wall::RightSide, material);
        done.push_back(wall);
        for (int end = 0; end < 2; ++end) {
            const arch::ControlPoint* point = wall->controlPoint(end);
            for (arch::Wall* next : point ? point->walls() : std::vector<arch::Wall*>())
                if (next && next != wall && !holds(queue, next) && !holds(done, next))
                    queue.push_back(next);
        }
    }
}

void WallEntity::walkRun(bool leftFace, const std::string& material)
{
    arch::Wall* first = getWall();
    // The walk stops on the third return to the first wall if that wall is free, otherwise on the
    // second. A pass that finds no next wall while standing on the first counts as a return.
    const int limit = first->hasNoRooms() ? 2 : 1;
    int returns = 0;
    arch::Wall* current = first;
    int end = 1;
    std::map<const arch::Wall*, int> visits;
    for (;;) {
        // The outer faces: a free wall's room-free sides, a room wall's sides on no room or on
        // the terrain.
        for (int side : {arch::Wall::LeftSide, arch::Wall::RightSide}) {
            if (current->hasNoRooms()) {
                if (current->sideHasRoom(side) && isShown(current))
                    paint(current, side, material);
                continue;
            }
            const arch::Room* room = current->getRoomOnSide(side);
            if (!room || room->isTerrain())
                paint(current, side, material);
        }
        arch::ControlPoint* used = current->controlPoint(end);
        arch::Wall* next = findNextPaintWall(used, current, leftFace);
        // At a dead end the walk tries the wall's other end, and so turns back along the run.
        if (!next) {
            end ^= 1;
            used = current->controlPoint(end);
            next = findNextPaintWall(used, current, leftFace);
        }
        if (next) {
            // The walk must leave by the end it did not enter. With end at 1, a next wall joined
            // by its own end 1 switches to 0, while one joined by its end 0 keeps 1.
            if (next->controlPoint(end) == used)
                end ^= 1;
            current = next;
            if (++visits[current] == kVisitLimit)
                LOG_INFO("Wall %d treated 10 times, exiting loop", static_cast<int>(current->getId().value()));
        }
        if (current == first)
            ++returns;
        // Counting arrivals also cuts off a circuit that does not pass through the first wall.
        if (returns > limit || visits[current] >= kVisitLimit)
            break;
    }
}

arch::Wall* WallEntity::findNextPaintWall(arch::ControlPoint* point, arch::Wall* wall, bool leftFace)
{
    if (!point || !wall)
        return nullptr;
    arch::Wall* best = nullptr;
    float bestAngle = 0.0f;
    for (arch::Wall* candidate : point->walls()) {
        // Only shown walls with a room-free side carry the run on; if none is left the result is
        // null, which walkRun treats as a dead end.
        if (!candidate || candidate == wall || !candidate->hasRoomFreeSide() || !isShown(candidate))
            continue;
        // Angles are brought into 0 to 360 so that they compare as turns in one direction.
        // Candidates at -90 and 45 degrees become 270 and 45: the left face takes 270, the right
        // face 45. On a tie the first one found stays.
        float angle = wall->signedAngleTo(candidate) * 57.29578f;
        if (angle < 0.0f)
            angle += 360.0f;
        if (!best || (leftFace ? angle > bestAngle : angle < bestAngle)) {
            best = candidate;
            bestAngle = angle;
        }
    }
    return best;
}

} // namespace core
