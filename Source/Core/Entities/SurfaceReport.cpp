/*
 * Surveys the wall, floor and ceiling surfaces of a set of storeys, grouped either by room or by
 * material. Each pass builds a Scene per storey, which maps model elements to their entities and
 * caches measured wall faces, then walks the storey's rooms and walls and feeds sides and floors
 * into material lists. Wall sides that face no room collect in one extra room shared by the
 * storeys, so it can only be added to the answer after the last storey is done. A level lacking
 * its storey or its node is skipped.
 */
#include "Core/Entities/SurfaceReport.h"

#include <cmath>
#include <unordered_map>

#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Engine3D/Material.h"

namespace core {

// Name, colour and catalogue fields stay those of the first entry. Rolls arrive already rounded up
// per wall side, so a total can exceed what one rounding over the summed surface would give.
void SurfaceMaterial::add(const SurfaceMaterial& other)
{
    surface += other.surface;
    rolls += other.rolls;
    rollsJoined += other.rollsJoined;
}

void SurfaceMaterial::computeRolls(float surface, float width, float& rolls, float& joined)
{
    rolls = 0.0f;
    joined = 0.0f;
    // No width (or a broken outline) would divide by zero and carry NaN into every sum.
    if (!(width > 0.0f) || !std::isfinite(width) || !std::isfinite(surface))
        return;
    // For surface 8.75 and width 3.5, 3.5 / 0.53 rounds up to 7 strips of 2.5 + 0.1 = 2.6. That is
    // 18.2 of length, so 2 rolls; with the matching margin each strip is 2.9, in all 20.3, so 3
    // rolls.
    const float strips = std::ceil(width / kRollWidth);
    const float stripLength = surface / width + kCutMargin;
    rolls = std::ceil(strips / (kRollLength / stripLength));
    joined = std::ceil(strips / (kRollLength / (stripLength + kMatchMargin)));
}

SurfaceMaterial::Colour SurfaceMaterial::reportColour(const float* overlay)
{
    // Only the first component is tested for the "none" mark, and the comparison is exact.
    if (!overlay || overlay[0] == -1.0f)
        return {{255, 255, 255}};
    // Clamps before scaling, then truncates: 0.5 gives 127, and 1.7 gives 255. Overlays that
    // differ by less than one step can therefore end up equal and be merged as one material.
    auto channel = [](float v) { return static_cast<int>(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f); };
    return {{channel(overlay[0]), channel(overlay[1]), channel(overlay[2])}};
}

namespace {

using MaterialList = std::vector<SurfaceMaterial>;

// A missing part still yields an entry that carries the surface, with an empty name and white. The
// const pointer matters: it selects the getMaterial overload that only reads, while the other one
// would make a part that shares its material take its own copy. Rolls stay 0 here; only wall sides
// compute them.
SurfaceMaterial partMaterial(const SubEntity* part, float surface)
{
    SurfaceMaterial entry;
    if (part) {
        entry.name = part->getMaterial()->getName();
        entry.colour = SurfaceMaterial::reportColour(part->getMaterial()->overlayColor());
    }
    entry.surface = surface;
    return entry;
}

void visibleSegmentWalls(const arch::Structure& structure, std::vector<arch::Wall*>& out)
{
    std::vector<arch::Element*> elements;
    structure.collectSegmentElements(elements);
    out.clear();
    for (arch::Element* element : elements)
        if (arch::Wall* wall = element ? element->asWall() : nullptr)
            if (wall->isVisible())
                out.push_back(wall);
}

} // namespace

// The storey's entities, found once per report, and each wall's faces measured once.
class SurfaceReport::Scene {
public:
    Scene(const StoreyNode& node, const CatalogueLookup& lookup) : m_lookup(lookup)
    {
        for (ElementEntity* entity : node.getEntities()) {
            arch::Element* element = entity ? entity->getElement() : nullptr;
            if (!element)
                continue;
            // Elements are the keys, so walls and rooms of the model can be looked up directly.
            // Entities without an element are left out, which also means a null key is never
            // found.
            if (WallEntity* wall = entity->asWallEntity())
                m_walls[element] = wall;
            else if (RoomEntity* room = entity->asRoomEntity())
                m_rooms[element] = room;
        }
    }

    const RoomEntity* room(const arch::Room* r) const
    {
        auto it = m_rooms.find(r);
        return it == m_rooms.end() ? nullptr : it->second;
    }

    // Adds side `side` (1 right, 4 left) of the wall to the list and its surface to the sum.
    void countSide(arch::Wall* wall, int side, MaterialList& list, float& sum)
    {
        // A wall without an entity in this storey, or a side value that is neither left nor right,
        // adds nothing to the list or the sum. Callers rely on this and pass on the model's answer
        // unchecked.
        auto it = m_walls.find(wall);
        if (it == m_walls.end() || (side != arch::Wall::RightSide && side != arch::Wall::LeftSide))
            return;
        SurfaceMaterial entry = sideMaterial(*it->second, side);
        sum += entry.surface;
        merge(list, std::move(entry));
    }

    void countBothSides(arch::Wall* wall, MaterialList& list, float& sum)
    {
        countSide(wall, arch::Wall::LeftSide, list, sum);
        countSide(wall, arch::Wall::RightSide, list, sum);
    }

    // Summed into its twin, or listed with its catalogue record.
    void merge(MaterialList& list, SurfaceMaterial entry) const
    {
        // A linear search by name and colour. The catalogue is asked only when no twin exists, so
        // once per listed entry.
        for (SurfaceMaterial& same : list)
            if (same.isSameMaterial(entry.name, entry.colour)) {
                same.add(entry);
                return;
            }
        append(list, std::move(entry));
    }

    // Lists the entry even if the same material is already there. An empty lookup is legal and
    // must be tested, since calling an empty std::function throws.
    void append(MaterialList& list, SurfaceMaterial entry) const
    {
        if (m_lookup)
            m_lookup(entry.name, entry.category, entry.fileName, entry.title);
        list.push_back(std::move(entry));
    }

private:
    // One side of a wall: its three faces, its outline edge and the material of its middle face.
    SurfaceMaterial sideMaterial(WallEntity& wall, int side)
    {
        // The surface covers the side's three faces, but the material comes from the middle one
        // alone, and the width from the side's own outline segment.
        const std::array<float, WallEntity::FaceCount>& area = faceAreas(wall);
        const bool right = side == arch::Wall::RightSide;
        const float surface = right ? area[WallEntity::FaceRight] + area[WallEntity::FaceBackRight] +
                                          area[WallEntity::FaceFrontRight]
                                    : area[WallEntity::FaceLeft] + area[WallEntity::FaceBackLeft] +
                                          area[WallEntity::FaceFrontLeft];
        math::Segment2f left, rightEdge;
        wall.getSideSegments(left, rightEdge);
        const math::Segment2f& edge = right ? rightEdge : left;
        const float width = (edge.end - edge.start).length();
        SurfaceMaterial entry = partMaterial(wall.getFace(right ? WallEntity::FaceRight : WallEntity::FaceLeft), surface);
        SurfaceMaterial::computeRolls(surface, width, entry.rolls, entry.rollsJoined);
        return entry;
    }

    const std::array<float, WallEntity::FaceCount>& faceAreas(WallEntity& wall)
    {
        // Walls are asked for repeatedly, once per side and from several rooms, so the measurement
        // is kept as long as the Scene lives. The returned reference survives later insertions, as
        // unordered_map does not move its elements.
        auto it = m_areas.find(&wall);
        if (it == m_areas.end())
            it = m_areas.emplace(&wall, wall.measureFaceAreas()).first;
        return it->second;
    }

    // Refers to the report's own lookup, so a Scene must not outlive the report.
    const CatalogueLookup& m_lookup;
    std::unordered_map<const arch::Element*, WallEntity*> m_walls;
    std::unordered_map<const arch::Element*, RoomEntity*> m_rooms;
    std::unordered_map<const WallEntity*, std::array<float, WallEntity::FaceCount>> m_areas;
};

// Only the addresses are stored: storey and node must stay alive for as long as the report is
// used.
SurfaceReport::SurfaceReport(arch::Storey& storey, const StoreyNode& node, CatalogueLookup lookup)
    : SurfaceReport(std::vector<Level>{Level{&storey, &node}}, std::move(lookup))
{
}

SurfaceReport::SurfaceReport(std::vector<Level> levels, CatalogueLookup lookup)
    : m_levels(std::move(levels)), m_lookup(std::move(lookup))
{
}

std::vector<SurfaceRoom> SurfaceReport::rooms(const std::string& outsideName) const
{
    SurfaceRoom outside;
    outside.name = outsideName;
    std::vector<SurfaceRoom> answer;
    // The index is the position in the level list, skipped levels included: with the second of
    // three levels empty, rooms of the third still get storey 2.
    for (std::size_t i = 0; i < m_levels.size(); ++i)
        if (m_levels[i].storey && m_levels[i].node)
            roomsOf(m_levels[i], static_cast<int>(i), outside, answer);
    if (outside.surface > 0.0f || outside.wallSurface > 0.0f)
        answer.push_back(std::move(outside));
    return answer;
}

void SurfaceReport::roomsOf(const Level& level, int index, SurfaceRoom& outside, std::vector<SurfaceRoom>& answer) const
{
    Scene scene(*level.node, m_lookup);
    std::vector<arch::Wall*> walls;
    std::vector<arch::NodeList*> lists;
    for (arch::Room* room : level.storey->getRooms()) {
        if (!room)
            continue;
        SurfaceRoom report;
        report.name = room->name();
        report.storey = index;
        report.surface = room->getIndoorAreaExcludingBooleans();
        float wallSum = 0.0f;
        const RoomEntity* roomEntity = scene.room(room);
        // Without an entity the areas still count, but no floor or ceiling material is listed.
        // Floor and ceiling are appended rather than merged, so they stay two entries even in the
        // same material; wall sides merge into the first match.
        if (roomEntity)
            scene.append(report.materials, partMaterial(roomEntity->getSubEntity("floor"), report.surface));
        if (room->isCeilingVisible()) {
            report.ceilingSurface = room->getIndoorCeilingAreaExcludingBooleans();
            if (roomEntity)
                scene.append(report.materials, partMaterial(roomEntity->getSubEntity("ceiling"), report.ceilingSurface));
        }
        visibleSegmentWalls(*room, walls);
        // The model's getSideFacing names the side turned towards the room.
        for (arch::Wall* wall : walls) {
            scene.countSide(wall, wall->getSideFacing(room), report.materials, wallSum);
            const int other = wall->getSideAway(room);
            std::vector<arch::Room*> bordered;
            wall->copyRooms(bordered);
            // The far side goes outside only if no room lies on it and the wall borders at most
            // this one room.
            if (!wall->sideHasRoom(other) && bordered.size() <= 1)
                scene.countSide(wall, other, outside.materials, outside.wallSurface);
        }
        room->collectNodeLists(lists);
        for (arch::NodeList* list : lists) {
            if (!list)
                continue;
            for (arch::NodeList* inner : list->getConstrainedNodeLists()) {
                if (!inner)
                    continue;
                arch::Room* innerRoom = inner->getRoom();
                // A different room enclosed by this one: the sides of its walls that turn away
                // from it face the current room, so they count here.
                if (innerRoom && innerRoom != room) {
                    std::vector<arch::Wall*> innerWalls;
                    visibleSegmentWalls(*innerRoom, innerWalls);
                    for (arch::Wall* wall : innerWalls)
                        scene.countSide(wall, wall->getSideAway(innerRoom), report.materials, wallSum);
                }
                std::vector<arch::Wall*> segment;
                inner->getSegmentElements(segment);
                for (arch::Wall* wall : segment) {
                    if (!wall || !wall->isVisible() || !wall->isFree())
                        continue;
                    scene.countBothSides(wall, report.materials, wallSum);
                }
            }
        }
        report.wallSurface = wallSum;
        // Sides already added to the outside room remain there even when this room is dropped.
        if (report.surface > 0.0f || report.wallSurface > 0.0f)
            answer.push_back(std::move(report));
    }

    // Free walls that no room claims as a side room count with both sides as outside.
    for (arch::Wall* wall : level.storey->getWalls()) {
        if (!wall || !wall->isFree() || !wall->isVisible() || wall->getSideRoom())
            continue;
        scene.countBothSides(wall, outside.materials, outside.wallSurface);
    }
}

std::vector<SurfaceMaterial> SurfaceReport::materials() const
{
    MaterialList materials;
    for (const Level& level : m_levels)
        if (level.storey && level.node)
            materialsOf(level, materials);
    return materials;
}

void SurfaceReport::materialsOf(const Level& level, std::vector<SurfaceMaterial>& materials) const
{
    Scene scene(*level.node, m_lookup);
    // countBothSides needs a sum to add to; this survey has no use for it.
    float unused = 0.0f;
    for (arch::Wall* wall : level.storey->getWalls()) {
        if (!wall || !wall->isVisible())
            continue;
        scene.countBothSides(wall, materials, unused);
    }
    for (arch::Room* room : level.storey->getRooms()) {
        const RoomEntity* entity = room ? scene.room(room) : nullptr;
        if (!entity)
            continue;
        // Merging can put a floor into an entry begun by a wall: the surface grows, while the
        // rolls stay as the walls left them.
        scene.merge(materials, partMaterial(entity->getSubEntity("floor"), room->getIndoorAreaExcludingBooleans()));
        if (room->isCeilingVisible())
            scene.merge(materials,
                        partMaterial(entity->getSubEntity("ceiling"), room->getIndoorCeilingAreaExcludingBooleans()));
    }
}

} // namespace core
