/*
 * Groups the rooms of a storey into connected sets, measures them against the printer's build
 * volume at two scales and cuts what is too big. buildRoomSets comes first; then either
 * measureAll, which cuts nothing, or cutToThePrinter, whose returned count goes to
 * arrangeForPreview. Sets hold records with ids, looked up again in m_storey when the model is
 * needed. A room has lists of what it prints and lists of what it shares with a room that prints
 * it, and excluding or including a room moves records between them. touch() raises the revision
 * that the questions near the end read.
 */
#include "Core/Print/PrintRoomSets.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Architecture/Architecture.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Platform/Logger.h"

namespace core {

namespace {

using Exporter = engine3D::PrintableObjExporter;
constexpr std::uint32_t kNone = Exporter::kNoElement;
// An opening whose bottom is this close to its floor is a door: it goes through the slab.
constexpr float kDoorSill = 0.04f;

std::uint32_t idOf(const arch::Element* element) { return element ? element->getId().value() : kNone; }

ElementEntity* entityOf(const arch::Element* element)
{
    return ElementEntity::of(element);
}

bool hasRoomEntity(const arch::Room* room)
{
    ElementEntity* entity = entityOf(room);
    return entity && entity->asRoomEntity();
}

bool hasWallEntity(const arch::Wall* wall)
{
    ElementEntity* entity = entityOf(wall);
    return entity && entity->asWallEntity();
}

// The walls joining consecutive nodes of the room's contour and inner node lists.
std::vector<arch::Wall*> adjacentWalls(const arch::Room& room)
{
    std::vector<arch::Element*> segments;
    room.collectSegmentElements(segments);
    std::vector<arch::Wall*> walls;
    for (arch::Element* element : segments)
        if (arch::Wall* wall = element ? element->asWall() : nullptr)
            if (hasWallEntity(wall))
                walls.push_back(wall);
    return walls;
}

// A wall counts when this room is on one side and no room on the other. A room of 5 by 4 sharing
// one wall of length 4 with a neighbour gives 5 + 5 + 4 = 14; a wall with the room on both sides
// adds nothing.
float exteriorWallLength(const arch::Room& room)
{
    float length = 0.0f;
    for (arch::Wall* wall : adjacentWalls(room)) {
        const arch::Room* left = wall->findSideRoom(arch::Wall::LeftSide);
        const arch::Room* right = wall->findSideRoom(arch::Wall::RightSide);
        if ((left == &room && !right) || (right == &room && !left)) {
            const math::Segment2f segment = wall->segment();
            length += (segment.end - segment.start).length();
        }
    }
    return length;
}

// How high the object's bottom stands above its floor.
float bottomAboveFloor(const arch::Object& object) { return object.getBoundsMinZ() + object.getTransform().position.z; }

// What a room keeps of its walls' objects: above the sill any opening or free object, below it
// only the openings of kind 2.
bool passesObjectFilter(const arch::Object& object)
{
    const int kind = object.constraintKind();
    if (bottomAboveFloor(object) > kDoorSill)
        return kind == 0 || kind == arch::Object::Opening || kind == arch::Object::WallOpening;
    return kind == arch::Object::Opening;
}

// The stricter filter for the walls of a set's first room: objects of kind 0 are refused even
// above the sill, where passesObjectFilter takes them.
bool passesSeedFilter(const arch::Object& object)
{
    const int kind = object.constraintKind();
    return (bottomAboveFloor(object) > kDoorSill && kind == arch::Object::WallOpening) ||
           kind == arch::Object::Opening;
}

bool hasObjectEntity(const arch::Object* object)
{
    ElementEntity* entity = entityOf(object);
    return entity && entity->asObjectEntity();
}

Exporter::PrintWall makeWall(const arch::Wall& wall)
{
    Exporter::PrintWall record;
    record.wallId = idOf(&wall);
    record.name = wall.arch::Element::name();
    return record;
}

Exporter::PrintObject makeObject(const arch::Object& object)
{
    Exporter::PrintObject record;
    record.objectId = idOf(&object);
    record.typeName = object.typeName();
    record.constraintKind = object.constraintKind();
    // The room comes from the node list the object is tied to; without one the record says kNone,
    // and no room counts as the one it stands in.
    const arch::NodeList* list = object.getConstraint().nodeList;
    record.standsInRoomId = list && list->getRoom() ? idOf(list->getRoom()) : kNone;
    const math::Vector3f& scale = object.getTransform().scale;
    record.mirrored = scale.x < 0.0f || scale.y < 0.0f;
    return record;
}

Exporter::PrintRoom makeRoom(const arch::Room& room)
{
    Exporter::PrintRoom record;
    record.roomId = idOf(&room);
    record.name = room.name();
    return record;
}

// The objects standing in the room (its contour's objects that hang on no wall).
void appendRoomObjects(const arch::Room& room, std::vector<Exporter::PrintObject>& out)
{
    std::vector<arch::Object*> objects;
    room.collectRoomObjects(objects);
    for (arch::Object* object : objects)
        if (hasObjectEntity(object))
            out.push_back(makeObject(*object));
}

// Moves the first record whose id field matches to the end of the other list and keeps the order
// of the rest; false when none matches. The member pointer lets walls and objects share the code.
// Returning right after the erase matters, because the erase invalidates the iterator.
template <typename Record>
bool moveFirst(std::vector<Record>& from, std::vector<Record>& to, std::uint32_t id,
               std::uint32_t Record::*field)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        if ((*it).*field == id) {
            to.push_back(*it);
            from.erase(it);
            return true;
        }
    return false;
}

template <typename Record>
bool holds(const std::vector<Record>& list, std::uint32_t id, std::uint32_t Record::*field)
{
    return std::any_of(list.begin(), list.end(), [&](const Record& r) { return r.*field == id; });
}

bool isMember(const Exporter::PrintRoomSet& set, std::uint32_t id)
{
    return std::any_of(set.rooms.begin(), set.rooms.end(), [&](const Exporter::PrintRoom& r) { return r.roomId == id; });
}

float extentOf(const math::AABB2f& box, int axis)
{
    return axis == 0 ? std::fabs(box.maximum.x - box.minimum.x) : std::fabs(box.maximum.y - box.minimum.y);
}

// Looks at all contours, not just the first one that roomBounds measures. A NaN could slip through
// the comparisons behind a box or radius unnoticed, since comparing with NaN gives false.
bool finiteOutline(const arch::Room& room)
{
    const math::Vector2f centre = room.getCentre();
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
        return false;
    for (const math::Polygon2f& outline : room.getOutdoorGeometry().contours)
        for (const math::Vector2f& p : outline)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
    return true;
}

void extendBy(math::AABB2f& box, const math::AABB2f& other)
{
    if (!other.isValid())
        return;
    box.extend(other.minimum);
    box.extend(other.maximum);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lookups

arch::Room* PrintRoomSets::room(std::uint32_t id) const
{
    // The records keep ids, so the model is looked up at each use; null comes back for kNone and
    // while no storey is set, and callers test for it.
    return m_storey && id != kNone ? m_storey->getRoom(arch::Id(id)) : nullptr;
}

arch::Wall* PrintRoomSets::wall(std::uint32_t id) const
{
    return m_storey && id != kNone ? m_storey->getWall(arch::Id(id)) : nullptr;
}

arch::Object* PrintRoomSets::object(std::uint32_t id) const
{
    return m_storey && id != kNone ? m_storey->getObject(arch::Id(id)) : nullptr;
}

RoomEntity* PrintRoomSets::roomEntity(std::uint32_t id) const
{
    ElementEntity* entity = entityOf(room(id));
    return entity ? entity->asRoomEntity() : nullptr;
}

WallEntity* PrintRoomSets::wallEntity(std::uint32_t id) const
{
    ElementEntity* entity = entityOf(wall(id));
    return entity ? entity->asWallEntity() : nullptr;
}

ObjectEntity* PrintRoomSets::objectEntity(std::uint32_t id) const
{
    ElementEntity* entity = entityOf(object(id));
    return entity ? entity->asObjectEntity() : nullptr;
}

// Raises the revision by one to announce a change; the questions further down read revision()
// before they answer.
void PrintRoomSets::touch() { m_revision.set(m_revision.getStoredValue() + 1); }

// The scale index and the whole-house flag survive this; buildRoomSets sets the flag again, while
// the scale stays as chosen.
void PrintRoomSets::clear()
{
    m_sets.clear();
    m_unprintableNames[0].clear();
    m_unprintableNames[1].clear();
    m_modelWasCut[0] = m_modelWasCut[1] = false;
    m_totalRoomCount = 0;
    m_storey = nullptr;
    m_currentRoomSet = 0;
    m_extents = Extents();
    touch();
}

void PrintRoomSets::setScaleIndex(int scaleIndex)
{
    // An unknown index is ignored without raising the revision. After arrangeForPreview the sets
    // for both scales lie side by side in m_sets, so a change of scale needs no new cut.
    if (scaleIndex != Exporter::Scale100 && scaleIndex != Exporter::Scale50)
        return;
    m_scaleIndex = scaleIndex;
    touch();
}

// ---------------------------------------------------------------------------------------------
// Room-set analysis

void PrintRoomSets::buildRoomSets(StoreyNode* node, float from, float to, const Progress& progress)
{
    // Grows one set at a time: a seed room is taken from the candidates, then the rooms linked to
    // it by nesting or by a common wall follow, until no candidate is left. A room leaves the
    // candidates when it joins, so it ends in exactly one set.
    m_sets.clear();
    // A new analysis shows the whole house first, whatever the last visit showed.
    m_wholeHouse = true;
    m_currentRoomSet = 0;
    m_totalRoomCount = 0;
    m_unprintableNames[0].clear();
    m_unprintableNames[1].clear();
    m_modelWasCut[0] = m_modelWasCut[1] = false;
    m_storey = node ? node->getStorey() : nullptr;
    std::vector<arch::Room*> candidates;
    if (m_storey)
        for (arch::Room* room : m_storey->getRooms())
            if (hasRoomEntity(room))
                candidates.push_back(room);
    // An empty or missing storey still raises the revision, since the old sets are gone; returning
    // here also keeps the division below from a zero count.
    if (candidates.empty()) {
        touch();
        return;
    }
    // Each room adds one step, as a seed or when it joins a set. Four rooms between 0 and 1 report
    // 0.25 after the first seed and reach 1 with the last room.
    const float step = (to - from) / static_cast<float>(candidates.size());
    float done = from;
    const auto isCandidate = [&](const arch::Room* room) {
        return std::find(candidates.begin(), candidates.end(), room) != candidates.end();
    };
    const auto dropCandidate = [&](const arch::Room* room) {
        candidates.erase(std::remove(candidates.begin(), candidates.end(), room), candidates.end());
    };

    while (!candidates.empty()) {
        // The seed: the room with the longest exterior walls.
        std::stable_sort(candidates.begin(), candidates.end(), [](const arch::Room* a, const arch::Room* b) {
            return exteriorWallLength(*a) < exteriorWallLength(*b);
        });
        // The sort is ascending, so the longest is last; among equals the one that came last in
        // the storey's order wins, because the sort is stable.
        arch::Room* seed = candidates.back();
        candidates.pop_back();
        PrintRoomSet set;
        // Ids already given to a room of this set. The first room to list a wall or object prints
        // it, later ones keep it as shared.
        std::set<std::uint32_t> seenWalls, seenObjects;
        const std::vector<arch::Wall*> seedWalls = adjacentWalls(*seed);
        for (arch::Wall* wall : seedWalls)
            seenWalls.insert(idOf(wall));
        done += step;
        if (progress)
            progress(done);

        PrintRoom first = makeRoom(*seed);
        for (arch::Wall* wall : seedWalls) {
            first.walls.push_back(makeWall(*wall));
            std::vector<arch::Object*> attached;
            wall->attachedElements(attached);
            for (arch::Object* object : attached)
                if (hasObjectEntity(object) && passesSeedFilter(*object))
                    first.objects.push_back(makeObject(*object));
        }
        appendRoomObjects(*seed, first.objects);
        set.rooms.push_back(std::move(first));

        // Rooms appended below are visited too.
        for (std::size_t i = 0; i < set.rooms.size(); ++i) {
            // The loop goes by index because set.rooms grows while it runs; a push_back can move
            // the records, so no reference to one may be held across it.
            arch::Room* current = room(set.rooms[i].roomId);
            if (!current)
                continue;
            std::vector<arch::Room*> linked;
            // Positions in linked at which the link goes to an inner room; those rooms get this
            // one as their parent when they join.
            std::set<std::size_t> nested;
            std::vector<arch::NodeList*> lists;
            current->collectNodeLists(lists);
            for (arch::NodeList* list : lists) {
                // The way outwards: the list this one is constrained to may belong to the room
                // around it.
                arch::NodeList* parent = list ? list->constraint().parent : nullptr;
                if (parent && parent->getRoom())
                    linked.push_back(parent->getRoom());
            }
            for (arch::NodeList* list : lists) {
                if (!list)
                    continue;
                for (arch::NodeList* inner : list->getConstrainedNodeLists()) {
                    if (!inner)
                        continue;
                    if (arch::Room* innerRoom = inner->getRoom()) {
                        linked.push_back(innerRoom);
                        // Set even if the inner room joined earlier; cutRoomSets looks for this
                        // flag when it brings a nested room back to its parent.
                        set.rooms[i].isParent = true;
                        nested.insert(linked.size() - 1);
                        continue;
                    }
                    // Walls drawn inside the room.
                    std::vector<arch::Wall*> walls;
                    inner->getSegmentElements(walls);
                    for (arch::Wall* wall : walls) {
                        if (!hasWallEntity(wall))
                            continue;
                        // The insert fails for a wall the set already has: then the wall and the
                        // objects on it are recorded as shared, otherwise this room prints both.
                        // The sill filters are not applied to walls drawn inside a room.
                        const bool seen = !seenWalls.insert(idOf(wall)).second;
                        PrintRoom& item = set.rooms[i];
                        (seen ? item.sharedWalls : item.walls).push_back(makeWall(*wall));
                        std::vector<arch::Object*> attached;
                        wall->attachedElements(attached);
                        for (arch::Object* object : attached)
                            if (hasObjectEntity(object))
                                (seen ? item.sharedObjects : item.objects).push_back(makeObject(*object));
                    }
                }
            }
            const std::uint32_t currentId = set.rooms[i].roomId;
            // A room may be linked twice; isMember stops the second time. It must still be a
            // candidate too, so a room of an earlier set never joins again.
            for (std::size_t j = 0; j < linked.size(); ++j) {
                arch::Room* other = linked[j];
                if (!hasRoomEntity(other) || isMember(set, idOf(other)) || !isCandidate(other))
                    continue;
                PrintRoom item = makeRoom(*other);
                if (nested.count(j))
                    item.parentRoomId = currentId;
                for (arch::Wall* wall : adjacentWalls(*other))
                    item.walls.push_back(makeWall(*wall));
                appendRoomObjects(*other, item.objects);
                dropCandidate(other);
                done += step;
                std::vector<PrintWall> walls;
                for (PrintWall& wall : item.walls)
                    (seenWalls.insert(wall.wallId).second ? walls : item.sharedWalls).push_back(wall);
                item.walls.swap(walls);
                set.rooms.push_back(std::move(item));
            }
            // Rooms behind the walls this room prints.
            const std::vector<PrintWall> ownWalls = set.rooms[i].walls;
            for (const PrintWall& record : ownWalls) {
                arch::Wall* shared = wall(record.wallId);
                if (!shared)
                    continue;
                const std::vector<arch::Room*> beside = shared->rooms();
                for (arch::Room* other : beside) {
                    if (!hasRoomEntity(other) || isMember(set, idOf(other)) || !isCandidate(other))
                        continue;
                    PrintRoom item = makeRoom(*other);
                    const std::vector<arch::Wall*> otherWalls = adjacentWalls(*other);
                    for (arch::Wall* w : otherWalls)
                        item.walls.push_back(makeWall(*w));
                    appendRoomObjects(*other, item.objects);
                    dropCandidate(other);
                    done += step;
                    std::vector<PrintWall> walls;
                    for (PrintWall& w : item.walls) {
                        // The objects of a wall follow the wall. On a new wall they are added; on
                        // a wall already taken, the ones this room lists itself move to its shared
                        // list, and moveFirst leaves the others alone.
                        arch::Wall* model = wall(w.wallId);
                        std::vector<arch::Object*> attached;
                        if (model)
                            model->attachedElements(attached);
                        if (!seenWalls.insert(w.wallId).second) {
                            item.sharedWalls.push_back(w);
                            for (arch::Object* object : attached)
                                if (hasObjectEntity(object) && passesObjectFilter(*object))
                                    moveFirst(item.objects, item.sharedObjects, idOf(object), &PrintObject::objectId);
                        } else {
                            walls.push_back(w);
                            for (arch::Object* object : attached)
                                if (hasObjectEntity(object) && passesObjectFilter(*object))
                                    item.objects.push_back(makeObject(*object));
                        }
                    }
                    item.walls.swap(walls);
                    set.rooms.push_back(std::move(item));
                }
            }
            if (progress)
                progress(done);
            // An object goes with the first room of the set that lists it.
            PrintRoom& item = set.rooms[i];
            // Done at the end of the room's visit, when its list is complete. If rooms 0 and 2
            // both list object 7, room 0 keeps it and room 2 gets it in sharedObjects.
            std::vector<PrintObject> objects;
            for (PrintObject& object : item.objects)
                (seenObjects.insert(object.objectId).second ? objects : item.sharedObjects).push_back(object);
            item.objects.swap(objects);
        }
        set.toggledRooms.insert(Exporter::kNeverPriced);
        m_totalRoomCount += set.rooms.size();
        m_sets.push_back(std::move(set));
    }
    touch();
}

// The measuring without cuts. Centroids come before the set's centre, which is their mean, and
// updateIncludedBounds comes after updateRoomSetPrintability, which writes the same width, depth
// and box centre from all rooms of the set.
void PrintRoomSets::measureAll()
{
    removeTerrainAndOpenRooms();
    splitDisconnectedRoomSets();
    m_totalRoomCount = 0;
    for (PrintRoomSet& set : m_sets) {
        for (PrintRoom& item : set.rooms)
            updateRoomCentroid(item);
        updateRoomSetCentre(set);
        updateRoomSetPrintability(set);
        updateIncludedBounds(set);
        m_totalRoomCount += set.rooms.size();
    }
    selectFirstPrintable();
    updateExtents();
    touch();
}

// A key for what would be printed: the scale index, then for each printable set a bar and one
// digit per room. Two printable sets of three and two rooms, with the second room of the first
// left out, give the index followed by |101|11. Sets that are not printable leave no trace in it.
std::string PrintRoomSets::printedSelection() const
{
    std::string text = std::to_string(m_scaleIndex);
    for (const PrintRoomSet& set : m_sets) {
        if (!printable(set))
            continue;
        text += '|';
        for (const PrintRoom& item : set.rooms)
            text += item.isExcluded ? '0' : '1';
    }
    return text;
}

void PrintRoomSets::recountRooms()
{
    m_totalRoomCount = 0;
    for (const PrintRoomSet& set : m_sets)
        m_totalRoomCount += set.rooms.size();
}

// Returns the number of sets before the cuts. Cuts add sets and remove none, so addScaleCopies can
// tell from an unchanged number that nothing was added.
std::size_t PrintRoomSets::cutToThePrinter()
{
    removeTerrainAndOpenRooms();
    splitDisconnectedRoomSets();
    const std::size_t count = m_sets.size();
    // cutRoomSets reads the fit and the printable-alone flags measured here, so this has to come
    // first.
    updatePrintabilityAndNames();
    cutForBothScales();
    return count;
}

void PrintRoomSets::arrangeForPreview(std::size_t countBeforeCuts)
{
    for (PrintRoomSet& set : m_sets) {
        for (PrintRoom& item : set.rooms)
            updateRoomCentroid(item);
        updateRoomSetCentre(set);
        updateIncludedBounds(set);
    }
    // The cuts may have parted a nested room from its parent, so links are settled on the final
    // sets, and before addScaleCopies, so that the copies carry the same links.
    linkNestedRooms();
    addScaleCopies(countBeforeCuts);
    // The cuts were inserted in front and shift the indices, so the selection starts again from
    // the sets as they are now.
    selectFirstPrintable();
    recountRooms();
    updateExtents();
    touch();
}

void PrintRoomSets::removeTerrainAndOpenRooms()
{
    // Terrain and rooms open to the sky print as nothing of a house.
    for (PrintRoomSet& set : m_sets) {
        std::vector<std::uint32_t> leaving;
        for (const PrintRoom& item : set.rooms) {
            const arch::Room* model = room(item.roomId);
            if (!model || model->isTerrain() || !model->isCeilingVisible())
                leaving.push_back(item.roomId);
        }
        // Excluding first hands walls and objects of the room to rooms that share them; erasing it
        // outright would lose them. A receiver that leaves too can pass them on at its own turn.
        for (std::uint32_t id : leaving)
            excludeRoom(set, id);
        set.rooms.erase(std::remove_if(set.rooms.begin(), set.rooms.end(),
                                       [&](const PrintRoom& r) {
                                           return std::find(leaving.begin(), leaving.end(), r.roomId) != leaving.end();
                                       }),
                        set.rooms.end());
    }
    m_sets.erase(std::remove_if(m_sets.begin(), m_sets.end(), [](const PrintRoomSet& s) { return s.rooms.empty(); }),
                 m_sets.end());
}

void PrintRoomSets::updatePrintabilityAndNames()
{
    for (PrintRoomSet& set : m_sets) {
        updateRoomSetPrintability(set);
        for (const PrintRoom& item : set.rooms) {
            const arch::Room* model = room(item.roomId);
            const std::string name = model ? model->name() : item.name;
            if (!item.printableAloneAt100)
                m_unprintableNames[0].insert(name);
            if (!item.printableAloneAt50)
                m_unprintableNames[1].insert(name);
        }
    }
}

void PrintRoomSets::cutForBothScales()
{
    // Both cuts start from the same uncut sets, so neither result is inserted before both are
    // made. A set that fits at 100 but not at 50 stays for the first scale, and pieces of it are
    // added for the second.
    std::vector<PrintRoomSet> at100 = cutRoomSets(Exporter::Scale100);
    m_modelWasCut[0] = !at100.empty();
    std::vector<PrintRoomSet> at50 = cutRoomSets(Exporter::Scale50);
    splitDisconnectedRoomSets(at50);
    // Has to follow the split, because measuring the new pieces sets printableAt100 again wherever
    // they fit.
    for (PrintRoomSet& set : at50)
        set.printableAt100 = false;
    m_modelWasCut[1] = !at50.empty();
    m_sets.insert(m_sets.begin(), at100.begin(), at100.end());
    m_sets.insert(m_sets.begin(), at50.begin(), at50.end());
}

bool PrintRoomSets::anyFits() const
{
    return std::any_of(m_sets.begin(), m_sets.end(), [](const PrintRoomSet& s) { return s.fitsAt100 || s.fitsAt50; });
}

// A nested room beside its parent cannot be toggled while the parent is printed; excluding the
// parent frees it. One cut off from its parent forgets the link and no longer depends on it.
void PrintRoomSets::linkNestedRooms()
{
    for (PrintRoomSet& set : m_sets)
        for (PrintRoom& item : set.rooms) {
            if (item.parentRoomId == kNone)
                continue;
            if (isMember(set, item.parentRoomId))
                item.isTogglable = false;
            else
                item.parentRoomId = kNone;
        }
}

// When nothing was cut, each set becomes two, one per scale, so rooms left out at one scale stay
// in at the other. Sets 0 and 1 keep scale 100, and their copies 2 and 3 serve scale 50.
void PrintRoomSets::addScaleCopies(std::size_t countAfterSplit)
{
    if (m_sets.size() != countAfterSplit || m_sets.empty())
        return;
    const std::size_t count = m_sets.size();
    for (std::size_t i = 0; i < count; ++i) {
        PrintRoomSet copy = m_sets[i];
        copy.printableAt100 = false;
        m_sets[i].printableAt50 = false;
        m_sets.push_back(std::move(copy));
    }
}

void PrintRoomSets::selectFirstPrintable()
{
    // The size of the vector stands for no selection; the readers compare against it before they
    // index.
    m_currentRoomSet = m_sets.size();
    for (std::size_t i = 0; i < m_sets.size(); ++i)
        if (printable(m_sets[i])) {
            m_currentRoomSet = i;
            break;
        }
}

bool PrintRoomSets::hasThinWall() const
{
    if (!m_storey)
        return false;
    for (const arch::Wall* w : m_storey->getWalls())
        if (w && w->thickness() < kThinWall)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Measures

void PrintRoomSets::updateRoomCentroid(PrintRoom& item) const
{
    const arch::Room* model = room(item.roomId);
    // A room without a model keeps its old centroid and radius. The radius reaches to the furthest
    // outline point; squared lengths are compared and one root is taken at the end.
    if (!model)
        return;
    item.centroid = model->getCentre();
    float largest = 0.0f;
    for (const math::Polygon2f& outline : model->getOutdoorGeometry().contours)
        for (const math::Vector2f& p : outline)
            largest = std::max(largest, (p - item.centroid).squaredLength());
    item.radius = std::sqrt(largest);
}

// The centre is the plain mean of the room centroids, whatever their areas: (0,0), (4,0) and (5,3)
// give (3,1). It needs updateRoomCentroid to have run for the rooms. The radius reaches the
// furthest outline point of the set, seen from that centre.
void PrintRoomSets::updateRoomSetCentre(PrintRoomSet& set) const
{
    if (set.rooms.empty()) {
        set.centre = {0.0f, 0.0f};
        set.radius = 0.0f;
        return;
    }
    math::Vector2f sum{0.0f, 0.0f};
    for (const PrintRoom& item : set.rooms)
        sum = sum + item.centroid;
    set.centre = sum / static_cast<float>(set.rooms.size());
    float largest = 0.0f;
    for (const PrintRoom& item : set.rooms)
        if (const arch::Room* model = room(item.roomId))
            for (const math::Polygon2f& outline : model->getOutdoorGeometry().contours)
                for (const math::Vector2f& p : outline)
                    largest = std::max(largest, (p - set.centre).squaredLength());
    set.radius = std::sqrt(largest);
}

// The box may lie either way round on the build area and must be strictly smaller than it. A plan
// of 12 by 8 measures 120 by 80 at scale 100 and 240 by 160 at scale 50. at50 is set in each case
// and cannot be true when the result is false.
bool PrintRoomSets::fitsBuildArea(const math::AABB2f& box, bool& at50)
{
    const float w = extentOf(box, 0), d = extentOf(box, 1);
    const auto fits = [&](float factor) {
        const float fw = factor * w, fd = factor * d;
        return (fw < kBuildLength && fd < kBuildWidth) || (fw < kBuildWidth && fd < kBuildLength);
    };
    const bool at100 = fits(10.0f);
    at50 = at100 && fits(20.0f);
    return at100;
}

// Widens box by the room's outline and its printed objects. With refreshFlags it also judges
// whether the room would fit the printer on its own; updateIncludedBounds passes false, so leaving
// rooms out does not alter those flags.
void PrintRoomSets::roomBounds(PrintRoom& item, math::AABB2f& box, bool refreshFlags) const
{
    const arch::Room* model = room(item.roomId);
    if (!model)
        return;
    // Seeded at the room's own centroid, measured now: the stored one may not be yet.
    const math::Vector2f centre = model->getCentre();
    math::AABB2f own(centre, centre);
    const arch::PlanGeometry& geometry = model->getOutdoorGeometry();
    if (!geometry.contours.empty())
        for (const math::Vector2f& p : geometry.contours.front())
            own.extend(p);
    for (const PrintObject& record : item.objects)
        if (const arch::Object* furniture = object(record.objectId)) {
            // An object without known bounds has an empty box: it adds no footprint.
            const math::AABB3f footprint = furniture->getAABB();
            const bool known = footprint.minimum.x <= footprint.maximum.x && footprint.minimum.y <= footprint.maximum.y &&
                               std::isfinite(footprint.minimum.x) && std::isfinite(footprint.minimum.y) &&
                               std::isfinite(footprint.maximum.x) && std::isfinite(footprint.maximum.y);
            if (known) {
                own.extend({footprint.minimum.x, footprint.minimum.y});
                own.extend({footprint.maximum.x, footprint.maximum.y});
            }
        }
    if (refreshFlags) {
        bool at50 = false;
        // A coordinate that is not a number measures nothing: such a room is not printed.
        item.printableAloneAt100 = finiteOutline(*model) && fitsBuildArea(own, at50);
        item.printableAloneAt50 = at50;
        if (item.printableAloneAt100) {
            // The height is tested after the plan, as it can only take a fit away. With h = 2.8
            // the model is 28 high at scale 100 and 20 * 2.7 = 54 at scale 50, 0.1 being taken off
            // before the larger factor.
            const float h = roomHeight(item);
            item.printableAloneAt100 = 10.0f * h < kBuildHeight;
            if (!item.printableAloneAt100)
                item.printableAloneAt50 = false;
            else if (item.printableAloneAt50)
                item.printableAloneAt50 = 20.0f * (h - 0.1f) < kBuildHeight;
        } else {
            item.printableAloneAt50 = false;
        }
    }
    extendBy(box, own);
}

// Excluded rooms count here too. The box is widened, not reset, so updateExtents can gather
// several sets in one, and the printable-alone flags of the rooms are measured again on the way.
void PrintRoomSets::roomSetBounds(PrintRoomSet& set, math::AABB2f& box) const
{
    if (set.rooms.empty())
        return;
    if (const arch::Room* first = room(set.rooms.front().roomId))
        box.extend(first->getCentre());
    for (PrintRoom& item : set.rooms)
        roomBounds(item, box, true);
}

// Measures what is left after exclusions. With no room left the width and depth are 0, while the
// fit flags of the set stay as they were.
void PrintRoomSets::updateIncludedBounds(PrintRoomSet& set) const
{
    math::AABB2f box;
    bool seeded = false;
    for (PrintRoom& item : set.rooms) {
        if (item.isExcluded)
            continue;
        if (!seeded) {
            if (const arch::Room* first = room(item.roomId))
                box.extend(first->getCentre());
            seeded = true;
        }
        roomBounds(item, box, false);
    }
    if (!box.isValid()) {
        set.width = set.depth = 0.0f;
        set.boxCentre = {0.0f, 0.0f};
        return;
    }
    set.width = extentOf(box, 0);
    set.depth = extentOf(box, 1);
    set.boxCentre = {box.minimum.x + set.width / 2.0f, box.minimum.y + set.depth / 2.0f};
}

// Takes the higher of the tallest printed wall and the highest object top, plus the slab. Walls of
// 2.5 and an object at z 1 with height 0.5 and scale 2 give max(2.5, 2.0) plus the slab. Shared
// walls and objects are not measured, and a top that is not finite is passed over.
float PrintRoomSets::roomHeight(const PrintRoom& item) const
{
    float walls = 0.0f;
    for (const PrintWall& record : item.walls)
        if (const arch::Wall* model = wall(record.wallId))
            walls = std::max(walls, model->getHeight());
    float objects = 0.0f;
    for (const PrintObject& record : item.objects)
        if (const arch::Object* model = object(record.objectId)) {
            const math::Transform3f& t = model->getTransform();
            const float top = t.position.z + t.scale.z * model->getBoundsHeight();
            if (std::isfinite(top))
                objects = std::max(objects, top);
        }
    return std::max(walls, objects) + kSlabThickness;
}

float PrintRoomSets::roomSetHeightOf(const PrintRoomSet& set) const
{
    float height = 0.0f;
    for (const PrintRoom& item : set.rooms)
        if (!item.isExcluded)
            height = std::max(height, roomHeight(item));
    return height;
}

// Answering 0 for a set that is not printed at this scale keeps it from raising the maximum in
// modelHeight.
float PrintRoomSets::roomSetHeight(const PrintRoomSet& set) const
{
    if (!printable(set) || !set.fitsAt(m_scaleIndex))
        return 0.0f;
    return roomSetHeightOf(set);
}

// Measures the set as a whole and rewrites its fit and printable flags. A set without rooms gets
// no valid box and so fits nowhere, which cutRoomSets relies on when it has emptied one. The
// width, depth and box centre are then left as they were.
void PrintRoomSets::updateRoomSetPrintability(PrintRoomSet& set) const
{
    math::AABB2f box;
    roomSetBounds(set, box);
    if (box.isValid()) {
        set.width = extentOf(box, 0);
        set.depth = extentOf(box, 1);
        set.boxCentre = {box.minimum.x + set.width / 2.0f, box.minimum.y + set.depth / 2.0f};
    }
    bool at50 = false;
    const bool finite = std::all_of(set.rooms.begin(), set.rooms.end(), [&](const PrintRoom& item) {
        const arch::Room* model = room(item.roomId);
        return !model || finiteOutline(*model);
    });
    if (!finite)
        LOG_WARNING("A room to print has a coordinate that is not a number: its set is not printed");
    set.fitsAt100 = finite && box.isValid() && fitsBuildArea(box, at50);
    set.fitsAt50 = set.fitsAt100 && at50;
    if (set.fitsAt100) {
        // The height counts from the first measure on, not only once the set is printable.
        const float h = roomSetHeightOf(set);
        set.fitsAt100 = 10.0f * h < kBuildHeight;
        set.fitsAt50 = set.fitsAt100 && set.fitsAt50 && 20.0f * (h - 0.1f) < kBuildHeight;
    } else {
        set.fitsAt50 = false;
    }
    // This undoes any limit to one scale: a caller that wants a set for a single scale has to
    // clear the other flag after its last measure, as finish in cutRoomSets does.
    set.printableAt100 = set.fitsAt100;
    set.printableAt50 = set.fitsAt50;
}

float PrintRoomSets::modelHeight() const
{
    float height = 0.0f;
    for (const PrintRoomSet& set : m_sets)
        height = std::max(height, roomSetHeight(set));
    // Twice the height less 0.2 is the same as 2 * (h - 0.1), in line with the height test for
    // scale 50 in updateRoomSetPrintability: 2.8 becomes 5.4.
    return m_scaleIndex == Exporter::Scale50 ? 2.0f * height - 0.2f : height;
}

// ---------------------------------------------------------------------------------------------
// Splitting and cutting

void PrintRoomSets::splitDisconnectedRoomSets(std::vector<PrintRoomSet>& sets) const
{
    // Removing terrain or cutting can leave rooms with no way to each other. A pass collects the
    // rooms reachable from the first and puts the others in a second set. With rooms 0 and 1
    // linked, 2 alone, and 3 and 4 linked, the first split gives 0, 1 and 2, 3, 4; the latter is
    // split again when the loop reaches it at the end.
    for (std::size_t s = 0; s < sets.size();) {
        PrintRoomSet& set = sets[s];
        if (set.rooms.empty()) {
            ++s;
            continue;
        }
        std::vector<bool> taken(set.rooms.size(), false);
        taken[0] = true;
        std::vector<std::size_t> queue{0};
        const auto take = [&](const arch::Room* other) {
            if (!other)
                return;
            for (std::size_t k = 0; k < set.rooms.size(); ++k)
                if (!taken[k] && set.rooms[k].roomId == idOf(other)) {
                    taken[k] = true;
                    queue.push_back(k);
                }
        };
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const arch::Room* model = room(set.rooms[queue[q]].roomId);
            if (!model)
                continue;
            std::vector<arch::NodeList*> lists;
            model->collectNodeLists(lists);
            for (arch::NodeList* list : lists) {
                if (!list)
                    continue;
                // The same links as in buildRoomSets: the room around, the rooms beyond the walls,
                // the rooms inside.
                if (arch::NodeList* parent = list->constraint().parent)
                    take(parent->getRoom());
                std::vector<arch::Wall*> walls;
                list->getSegmentElements(walls);
                for (arch::Wall* w : walls)
                    for (arch::Room* other : w->rooms())
                        take(other);
                for (arch::NodeList* inner : list->getConstrainedNodeLists())
                    if (inner)
                        take(inner->getRoom());
            }
        }
        if (std::all_of(taken.begin(), taken.end(), [](bool t) { return t; })) {
            ++s;
            continue;
        }
        // The pieces take over the room records alone. Their size and flags are measured here, but
        // centre and radius are not, so updateRoomSetCentre has to run afterwards, as measureAll
        // and arrangeForPreview make sure.
        PrintRoomSet part, rest;
        for (std::size_t k = 0; k < set.rooms.size(); ++k)
            (taken[k] ? part : rest).rooms.push_back(set.rooms[k]);
        for (PrintRoomSet* piece : {&part, &rest}) {
            piece->toggledRooms.insert(Exporter::kNeverPriced);
            updateRoomSetPrintability(*piece);
            updateIncludedBounds(*piece);
        }
        // The old set goes; the next one takes its place, the two pieces join at the end.
        sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(s));
        sets.push_back(std::move(part));
        sets.push_back(std::move(rest));
    }
}

std::vector<PrintRoomSets::PrintRoomSet> PrintRoomSets::cutRoomSets(int scaleIndex) const
{
    // A greedy cut for one scale. Rooms are taken off the front until the rest fits, then each is
    // tried again in the rest, and what still does not fit fills new sets. With four rooms A to D
    // of which any two fit together but no three, A and B come off, C and D stay, and A and B form
    // the second set.
    std::vector<PrintRoomSet> result;
    const auto alone = [&](const PrintRoom& r) {
        return scaleIndex == Exporter::Scale50 ? r.printableAloneAt50 : r.printableAloneAt100;
    };
    const auto finish = [&](PrintRoomSet& piece) {
        (scaleIndex == Exporter::Scale100 ? piece.printableAt50 : piece.printableAt100) = false;
        piece.toggledRooms.insert(Exporter::kNeverPriced);
    };
    for (const PrintRoomSet& source : m_sets) {
        if (source.fitsAt(scaleIndex))
            continue;
        PrintRoomSet w = source;
        std::vector<PrintRoom> removed;
        while (!w.rooms.empty()) {
            PrintRoom taken = w.rooms.front();
            w.rooms.erase(w.rooms.begin());
            // A room too big by itself cannot be placed in a set of its own later, so it is
            // dropped here.
            if (alone(taken))
                removed.push_back(taken);
            updateRoomSetPrintability(w);
            if (w.fitsAt(scaleIndex))
                break;
        }
        for (auto it = removed.begin(); it != removed.end();) {
            w.rooms.push_back(*it);
            updateRoomSetPrintability(w);
            if (w.fitsAt(scaleIndex)) {
                it = removed.erase(it);
                continue;
            }
            w.rooms.pop_back();
            updateRoomSetPrintability(w);
            ++it;
        }
        finish(w);
        if (!w.rooms.empty())
            result.push_back(w);
        // Each round places at least one of the waiting rooms or stops, so the loop ends.
        while (!removed.empty()) {
            PrintRoomSet n;
            for (auto it = removed.begin(); it != removed.end();) {
                n.rooms.push_back(*it);
                updateRoomSetPrintability(n);
                if (n.fitsAt(scaleIndex)) {
                    it = removed.erase(it);
                    continue;
                }
                n.rooms.pop_back();
                updateRoomSetPrintability(n);
                ++it;
            }
            if (n.rooms.empty()) {
                // Unreachable for rooms printable alone; never loop on a room that is not.
                LOG_WARNING("A room printable alone fits no set of its own: left out of the print");
                break;
            }
            finish(n);
            result.push_back(n);
        }
    }
    // A linked room joins its parent's set.
    for (std::size_t s = 0; s < result.size(); ++s) {
        for (std::size_t r = 0; r < result[s].rooms.size();) {
            const std::uint32_t parent = result[s].rooms[r].parentRoomId;
            // result.size() means that no other set holds the parent; a room already beside its
            // parent, or without one, stays where it is.
            std::size_t home = result.size();
            for (std::size_t other = 0; other < result.size() && parent != kNone; ++other)
                if (other != s)
                    for (const PrintRoom& candidate : result[other].rooms)
                        if (candidate.roomId == parent && candidate.isParent)
                            home = other;
            if (home == result.size()) {
                ++r;
                continue;
            }
            result[home].rooms.push_back(result[s].rooms[r]);
            result[s].rooms.erase(result[s].rooms.begin() + static_cast<std::ptrdiff_t>(r));
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Exclusion and inclusion

bool PrintRoomSets::excludeRoom(PrintRoomSet& set, std::uint32_t roomId) const
{
    // Takes a room out of the print without removing its record, so includeRoom can bring it back.
    // Walls and openings a neighbour shares go over to the neighbour, and what stands in the room
    // leaves with it.
    auto found = std::find_if(set.rooms.begin(), set.rooms.end(), [&](const PrintRoom& r) { return r.roomId == roomId; });
    if (found == set.rooms.end() || !found->isTogglable)
        return false;
    const int index = static_cast<int>(found - set.rooms.begin());
    PrintRoom& excluded = *found;
    excluded.isExcluded = true;
    // The mark flips: taking a room out and putting it back leaves toggledRooms as before.
    if (!set.toggledRooms.erase(index))
        set.toggledRooms.insert(index);
    // Nested rooms and their parent go in order: the parent leaves first, which frees the nested
    // ones; once one of those is out, the parent cannot come back until includeRoom has brought
    // them all in again.
    for (PrintRoom& other : set.rooms) {
        if (excluded.isParent && other.parentRoomId == excluded.roomId)
            other.isTogglable = true;
        if (excluded.parentRoomId != kNone && other.roomId == excluded.parentRoomId)
            other.isTogglable = false;
    }
    const auto takerOf = [&](auto holdsIt) -> PrintRoom* {
        for (PrintRoom& other : set.rooms)
            if (&other != &excluded && !other.isExcluded && holdsIt(other))
                return &other;
        return nullptr;
    };
    // Walls it prints go to a room that shares them.
    for (auto it = excluded.walls.begin(); it != excluded.walls.end();) {
        const std::uint32_t id = it->wallId;
        PrintRoom* taker = takerOf([&](PrintRoom& r) { return holds(r.sharedWalls, id, &PrintWall::wallId); });
        // With no taker the wall stays in this room's list and is not printed, since the questions
        // pass over excluded rooms.
        if (!taker) {
            ++it;
            continue;
        }
        moveFirst(taker->sharedWalls, taker->walls, id, &PrintWall::wallId);
        excluded.sharedWalls.push_back(*it);
        it = excluded.walls.erase(it);
    }
    // Objects it prints that do not stand in it, or that are openings.
    for (auto it = excluded.objects.begin(); it != excluded.objects.end();) {
        const std::uint32_t id = it->objectId;
        // An opening goes with its wall to the other side; a piece of furniture standing in this
        // room does not.
        const bool movable = it->standsInRoomId != excluded.roomId || it->constraintKind == arch::Object::Opening;
        PrintRoom* taker =
            movable ? takerOf([&](PrintRoom& r) { return holds(r.sharedObjects, id, &PrintObject::objectId); }) : nullptr;
        if (!taker) {
            ++it;
            continue;
        }
        moveFirst(taker->sharedObjects, taker->objects, id, &PrintObject::objectId);
        excluded.sharedObjects.push_back(*it);
        it = excluded.objects.erase(it);
    }
    // Objects standing in it that another room prints come back to it, and go with it.
    for (auto it = excluded.sharedObjects.begin(); it != excluded.sharedObjects.end();) {
        const std::uint32_t id = it->objectId;
        // The exact opposite of movable above, so what was just put in sharedObjects is not
        // brought back.
        const bool own = it->standsInRoomId == excluded.roomId && it->constraintKind != arch::Object::Opening;
        PrintRoom* printer =
            own ? takerOf([&](PrintRoom& r) { return holds(r.objects, id, &PrintObject::objectId); }) : nullptr;
        if (!printer) {
            ++it;
            continue;
        }
        moveFirst(printer->objects, printer->sharedObjects, id, &PrintObject::objectId);
        excluded.objects.push_back(*it);
        it = excluded.sharedObjects.erase(it);
    }
    updateIncludedBounds(set);
    return true;
}

bool PrintRoomSets::includeRoom(PrintRoomSet& set, std::uint32_t roomId) const
{
    // The way back from excludeRoom. Take a wall printed by A and shared by B: excluding A gives
    // it to B, excluding B finds no taker and leaves it there, and including A takes it from the
    // excluded B.
    auto found = std::find_if(set.rooms.begin(), set.rooms.end(), [&](const PrintRoom& r) { return r.roomId == roomId; });
    if (found == set.rooms.end() || !found->isTogglable)
        return false;
    const int index = static_cast<int>(found - set.rooms.begin());
    PrintRoom& included = *found;
    included.isExcluded = false;
    if (!set.toggledRooms.erase(index))
        set.toggledRooms.insert(index);
    if (included.isParent)
        for (PrintRoom& other : set.rooms)
            if (other.parentRoomId == included.roomId)
                other.isTogglable = false;
    if (included.parentRoomId != kNone) {
        // The room itself is no longer marked excluded, so this asks about the other rooms nested
        // in the same parent.
        const bool anyExcluded = std::any_of(set.rooms.begin(), set.rooms.end(), [&](const PrintRoom& r) {
            return r.parentRoomId == included.parentRoomId && r.isExcluded;
        });
        if (!anyExcluded)
            for (PrintRoom& other : set.rooms)
                if (other.roomId == included.parentRoomId)
                    other.isTogglable = true;
    }
    const auto excludedHolding = [&](auto holdsIt) -> PrintRoom* {
        for (PrintRoom& other : set.rooms)
            if (&other != &included && other.isExcluded && holdsIt(other))
                return &other;
        return nullptr;
    };
    for (auto it = included.sharedWalls.begin(); it != included.sharedWalls.end();) {
        const std::uint32_t id = it->wallId;
        PrintRoom* holder = excludedHolding([&](PrintRoom& r) { return holds(r.walls, id, &PrintWall::wallId); });
        if (!holder) {
            ++it;
            continue;
        }
        moveFirst(holder->walls, holder->sharedWalls, id, &PrintWall::wallId);
        included.walls.push_back(*it);
        it = included.sharedWalls.erase(it);
    }
    for (auto it = included.objects.begin(); it != included.objects.end();) {
        const std::uint32_t id = it->objectId;
        // Openings count as this room's own here, unlike in excludeRoom. Anything else from
        // another room that this one prints goes back to an excluded room sharing it, and is then
        // printed no more.
        const bool own = it->standsInRoomId == included.roomId || it->constraintKind == arch::Object::Opening;
        PrintRoom* holder =
            own ? nullptr : excludedHolding([&](PrintRoom& r) { return holds(r.sharedObjects, id, &PrintObject::objectId); });
        if (!holder) {
            ++it;
            continue;
        }
        moveFirst(holder->sharedObjects, holder->objects, id, &PrintObject::objectId);
        included.sharedObjects.push_back(*it);
        it = included.objects.erase(it);
    }
    // Its own objects and the openings are fetched back from an excluded room that holds them, so
    // they are printed again.
    for (auto it = included.sharedObjects.begin(); it != included.sharedObjects.end();) {
        const std::uint32_t id = it->objectId;
        const bool own = it->standsInRoomId == included.roomId || it->constraintKind == arch::Object::Opening;
        PrintRoom* holder =
            own ? excludedHolding([&](PrintRoom& r) { return holds(r.objects, id, &PrintObject::objectId); }) : nullptr;
        if (!holder) {
            ++it;
            continue;
        }
        moveFirst(holder->objects, holder->sharedObjects, id, &PrintObject::objectId);
        included.objects.push_back(*it);
        it = included.sharedObjects.erase(it);
    }
    updateIncludedBounds(set);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection and view

bool PrintRoomSets::setRoomSelection(long index, CameraManager* camera, const arch::Architecture* architecture)
{
    // -1 asks for the whole house, which needs at least two printable sets; with one, that set is
    // selected instead, and with none the selection stays.
    if (index == -1) {
        if (countPrintableRoomSets() > 1) {
            m_wholeHouse = true;
            if (camera)
                camera->setPerspectiveCameraState(TransitionPrint3DPreviewToPrint3DPreview);
            framePreviewCamera(camera, architecture);
            touch();
            return true;
        }
        const std::vector<std::size_t> printableSets = collectIncludedRooms();
        if (printableSets.empty())
            return false;
        index = static_cast<long>(printableSets.front());
    }
    // The index counts all of m_sets, printable or not, unlike the flat room index.
    if (index < 0 || static_cast<std::size_t>(index) >= m_sets.size() || !printable(m_sets[index]))
        return false;
    // Choosing the current set again succeeds without moving the camera or raising the revision.
    if (static_cast<std::uint64_t>(index) == m_currentRoomSet && !m_wholeHouse)
        return true;
    // The flag and the index are stored before the camera is framed, because aimPreviewCamera
    // reads both.
    m_wholeHouse = false;
    m_currentRoomSet = static_cast<std::uint64_t>(index);
    if (camera)
        camera->setPerspectiveCameraState(TransitionPrint3DPreviewToPrint3DPreview);
    framePreviewCamera(camera, architecture);
    touch();
    return true;
}

// Measures the printable sets together, with their excluded rooms, so the extents do not shrink as
// rooms are left out. Without a printable set they are reset.
void PrintRoomSets::updateExtents()
{
    math::AABB2f box;
    if (!m_sets.empty() && !m_sets.front().rooms.empty())
        if (const arch::Room* first = room(m_sets.front().rooms.front().roomId))
            box.extend(first->getCentre());
    bool any = false;
    for (PrintRoomSet& set : m_sets)
        if (printable(set)) {
            roomSetBounds(set, box);
            any = true;
        }
    if (!any || !box.isValid()) {
        m_extents = Extents();
        return;
    }
    m_extents.width = extentOf(box, 0);
    m_extents.depth = extentOf(box, 1);
    m_extents.centre = {box.maximum.x - m_extents.width / 2.0f, box.maximum.y - m_extents.depth / 2.0f};
}

void PrintRoomSets::framePreviewCamera(CameraManager* camera, const arch::Architecture* architecture) const
{
    if (!camera)
        return;
    aimPreviewCamera(camera, architecture);
    camera->enterPrint3DPreview();
}

void PrintRoomSets::aimPreviewCamera(CameraManager* camera, const arch::Architecture* architecture) const
{
    if (!camera)
        return;
    // Half the diagonal of the house, at least 3. A box of 12 by 4 by 3 has a diagonal of 13: h is
    // 6.5, the maximum distance 19.5, and the whole house is seen from 13.
    float h = 3.0f;
    if (architecture) {
        const math::AABB3f box = architecture->getBoundingBox();
        if (box.minimum.x <= box.maximum.x)
            h = std::max(h, (box.maximum - box.minimum).length() / 2.0f);
    }
    float radius = h;
    // Plan y becomes scene x and plan x becomes scene z; the height stays 0.
    math::Vector3f target{m_extents.centre.y, 0.0f, m_extents.centre.x};
    if (!m_wholeHouse && m_currentRoomSet < m_sets.size()) {
        const PrintRoomSet& set = m_sets[m_currentRoomSet];
        radius = set.radius * 1.4142135f;
        target = {set.centre.y, 0.0f, set.centre.x};
    }
    camera->setOrbitTarget(target);
    camera->setMaxPrint3DPreviewDistance(3.0f * h);
    camera->setPrint3DPreviewDistance(2.0f * radius);
    camera->previewPanRadius = radius;
    camera->previewCentre = target;
}

// ---------------------------------------------------------------------------------------------
// Flat room index

bool PrintRoomSets::locateRoom(unsigned long flatIndex, std::size_t& setIndex, std::size_t& roomIndex) const
{
    // The flat index runs over the rooms of printable sets, excluded ones too. With sets of 3, 2
    // and 4 rooms, the middle one not printable, index 4 gives 4 - 3 = 1: the second room of the
    // last set. The outputs are untouched when the result is false.
    unsigned long r = flatIndex;
    for (std::size_t s = 0; s < m_sets.size(); ++s) {
        if (!printable(m_sets[s]))
            continue;
        if (r < m_sets[s].rooms.size()) {
            setIndex = s;
            roomIndex = r;
            return true;
        }
        r -= static_cast<unsigned long>(m_sets[s].rooms.size());
    }
    return false;
}

bool PrintRoomSets::excludeRoomAt(unsigned long flatIndex)
{
    std::size_t s = 0, r = 0;
    if (!locateRoom(flatIndex, s, r))
        return false;
    // The last included room cannot be left out: with one room in and that one asked for, 1 + 0
    // equals 1 and the call refuses.
    int included = 0;
    for (const PrintRoomSet& set : m_sets)
        if (printable(set))
            for (const PrintRoom& item : set.rooms)
                included += item.isExcluded ? 0 : 1;
    if (included + (m_sets[s].rooms[r].isExcluded ? 1 : 0) == 1)
        return false;
    if (!excludeRoom(m_sets[s], m_sets[s].rooms[r].roomId))
        return false;
    touch();
    return true;
}

bool PrintRoomSets::excludeRoomSetAt(unsigned long flatIndex)
{
    std::size_t s = 0, r = 0;
    if (!locateRoom(flatIndex, s, r))
        return false;
    // Counts the included rooms of the other printable sets: with none, leaving this set out would
    // empty the print, so it is refused.
    int others = 0;
    for (std::size_t k = 0; k < m_sets.size(); ++k)
        if (k != s && printable(m_sets[k]))
            for (const PrintRoom& item : m_sets[k].rooms)
                others += item.isExcluded ? 0 : 1;
    if (others == 0)
        return false;
    std::vector<std::uint32_t> ids;
    for (const PrintRoom& item : m_sets[s].rooms)
        ids.push_back(item.roomId);
    for (std::uint32_t id : ids)
        excludeRoom(m_sets[s], id);
    touch();
    return true;
}

// Needs no count like the one in excludeRoomAt, as putting a room back cannot empty the print.
void PrintRoomSets::includeRoomAt(unsigned long flatIndex)
{
    std::size_t s = 0, r = 0;
    if (!locateRoom(flatIndex, s, r))
        return;
    includeRoom(m_sets[s], m_sets[s].rooms[r].roomId);
    touch();
}

void PrintRoomSets::includeRoomSetAt(unsigned long flatIndex)
{
    std::size_t s = 0, r = 0;
    if (!locateRoom(flatIndex, s, r))
        return;
    std::vector<std::uint32_t> ids;
    for (const PrintRoom& item : m_sets[s].rooms)
        ids.push_back(item.roomId);
    for (std::uint32_t id : ids)
        includeRoom(m_sets[s], id);
    touch();
}

// Counts in the current set alone, also while the whole house is shown.
int PrintRoomSets::includedRoomCount() const
{
    if (m_currentRoomSet >= m_sets.size())
        return 0;
    int count = 0;
    for (const PrintRoom& item : m_sets[m_currentRoomSet].rooms)
        count += item.isExcluded ? 0 : 1;
    return count;
}

bool PrintRoomSets::isRoomTogglable(unsigned long flatIndex) const
{
    std::size_t s = 0, r = 0;
    return locateRoom(flatIndex, s, r) && m_sets[s].rooms[r].isTogglable;
}

std::pair<float, float> PrintRoomSets::selectionExtent() const
{
    // The extents of the whole house count excluded rooms; the width and depth of a set do not.
    if (m_wholeHouse || m_currentRoomSet >= m_sets.size())
        return {m_extents.width, m_extents.depth};
    return {m_sets[m_currentRoomSet].width, m_sets[m_currentRoomSet].depth};
}

math::Vector2f PrintRoomSets::selectionCentre() const
{
    if (m_wholeHouse || m_currentRoomSet >= m_sets.size())
        return m_extents.centre;
    // The middle of the box and not set.centre, the mean of the centroids, which the camera looks
    // at.
    return m_sets[m_currentRoomSet].boxCentre;
}

// ---------------------------------------------------------------------------------------------
// Questions

template <typename Match>
bool PrintRoomSets::anyIncludedRoom(bool wholeHouse, Match match) const
{
    // Read first, so that a false answer has read the revision too.
    revision();
    const auto search = [&](const PrintRoomSet& set) {
        return std::any_of(set.rooms.begin(), set.rooms.end(),
                           [&](const PrintRoom& item) { return !item.isExcluded && match(item); });
    };
    if (!wholeHouse)
        return m_currentRoomSet < m_sets.size() && search(m_sets[m_currentRoomSet]);
    for (const PrintRoomSet& set : m_sets)
        if (printable(set) && search(set))
            return true;
    return false;
}

// The list of printed walls is asked, not sharedWalls: a wall between two rooms counts as long as
// the room that prints it is included.
bool PrintRoomSets::isWallExported(std::uint32_t id) const
{
    return anyIncludedRoom(m_wholeHouse, [&](const PrintRoom& r) { return holds(r.walls, id, &PrintWall::wallId); });
}

bool PrintRoomSets::isWallExportedInAnyRoomSet(std::uint32_t id) const
{
    return anyIncludedRoom(true, [&](const PrintRoom& r) { return holds(r.walls, id, &PrintWall::wallId); });
}

bool PrintRoomSets::isFurnitureExported(std::uint32_t id) const
{
    return anyIncludedRoom(m_wholeHouse,
                           [&](const PrintRoom& r) { return holds(r.objects, id, &PrintObject::objectId); });
}

bool PrintRoomSets::isFurnitureExportedInAnyRoomSet(std::uint32_t id) const
{
    return anyIncludedRoom(true, [&](const PrintRoom& r) { return holds(r.objects, id, &PrintObject::objectId); });
}

bool PrintRoomSets::isRoomExported(std::uint32_t id) const
{
    return anyIncludedRoom(m_wholeHouse, [&](const PrintRoom& r) { return r.roomId == id; });
}

bool PrintRoomSets::isRoomExportedInAnyRoomSet(std::uint32_t id) const
{
    return anyIncludedRoom(true, [&](const PrintRoom& r) { return r.roomId == id; });
}

bool PrintRoomSets::isEntityExported(const ElementEntity* entity) const
{
    const arch::Element* element = entity ? entity->getElement() : nullptr;
    // The records are compared by id alone, so an element of another storey is refused before its
    // id could match. revision() is called on this way out as well.
    if (!element || element->storey() != m_storey) {
        revision();
        return false;
    }
    if (entity->asRoomEntity())
        return isRoomExported(idOf(element));
    if (entity->asWallEntity())
        return isWallExported(idOf(element));
    if (entity->asObjectEntity())
        return isFurnitureExported(idOf(element));
    revision();
    return false;
}

bool PrintRoomSets::isEntityInAnyRoomSet(const ElementEntity* entity) const
{
    const arch::Element* element = entity ? entity->getElement() : nullptr;
    if (!element || element->storey() != m_storey) {
        revision();
        return false;
    }
    if (entity->asRoomEntity())
        return isRoomExportedInAnyRoomSet(idOf(element));
    if (entity->asWallEntity())
        return isWallExportedInAnyRoomSet(idOf(element));
    if (entity->asObjectEntity())
        return isFurnitureExportedInAnyRoomSet(idOf(element));
    revision();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Counts

int PrintRoomSets::countPrintableRoomSets() const
{
    return static_cast<int>(std::count_if(m_sets.begin(), m_sets.end(), [&](const PrintRoomSet& s) { return printable(s); }));
}

std::vector<std::size_t> PrintRoomSets::collectIncludedRooms() const
{
    // Positions of the printable sets in m_sets, in order; setRoomSelection takes the first of
    // them when there is no whole house to show.
    std::vector<std::size_t> indices;
    for (std::size_t s = 0; s < m_sets.size(); ++s)
        if (printable(m_sets[s]))
            indices.push_back(s);
    return indices;
}

// Excluded rooms count, so the valid flat indices for locateRoom run from 0 to this number less
// one.
int PrintRoomSets::countPrintableRooms() const
{
    int count = 0;
    for (const PrintRoomSet& set : m_sets)
        if (printable(set))
            count += static_cast<int>(set.rooms.size());
    return count;
}

} // namespace core
