/*
 * Converts an archi_pb project message into a scene message and writes it as project.proto in the
 * target project's backup folder, with the thumbnail beside it. convertProject drives the work:
 * ground material and furniture first, then a Conversion that handles control points, rooms and
 * finally the walls no room took. Those passes share one id counter and the same lookup tables, so
 * their order is fixed. The convert functions flip the y axis while reading, and whatever runs
 * after them works in flipped coordinates. The make functions return raw messages that a
 * set_allocated call has to take over.
 */
#include "Core/Projects/V2ProjectImporter.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <tuple>
#include <unordered_map>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <google/protobuf/io/zero_copy_stream_impl.h>

#include "Architecture/HouseLimits.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/ProjectManagerDelegate.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/ProtoFile.h"
#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"

namespace core {

namespace {

// Side in pixels of the square thumbnail; the source is fitted inside it and the remainder stays
// white.
constexpr int kThumbnailSide = 355;
// How far an opening is moved off the line between its wall's control points, in the same units as
// the positions.
constexpr float kOpeningOffset = 0.05f;

void setVector2(proto::math::Vector2f* target, const float value[2])
{
    target->set_x(value[0]);
    target->set_y(value[1]);
}

// Appends without looking for the key first, so adding the same key twice leaves two entries.
void addCustomString(proto::arch::MetaData* data, const std::string& key, const std::string& value)
{
    proto::arch::MetaDataKeyValue* entry = data->add_custom_data();
    entry->set_key(key);
    entry->set_value_string(value);
}

void addMaterials(proto::arch::MetaData* data, const std::vector<V2ProjectImporter::ImportedMaterial>& materials)
{
    for (const V2ProjectImporter::ImportedMaterial& material : materials)
        addCustomString(data, material.name, material.texture);
}

// Replaces whatever the records held. The suffix becomes part of the key that is stored:
// makeNodeAnchorSide compares with "sa.material" and "sb.material", so a source key "sa" is found
// only once it has been extended here.
template <typename Repeated>
void convertMaterials(const Repeated& materials, std::vector<V2ProjectImporter::ImportedMaterial>& records)
{
    records.clear();
    records.reserve(static_cast<std::size_t>(materials.size()));
    for (const archi_pb::Material& material : materials) {
        V2ProjectImporter::ImportedMaterial record;
        V2ProjectImporter::convertMaterial(material, record);
        record.name += ".material";
        records.push_back(std::move(record));
    }
}

void setId(proto::arch::Id* target, std::uint32_t value) { target->set_value(value); }

// Adds an object with its catalogue id, materials and a zero constraint. Position, turn and scale
// are not written here: the caller must still set the transform on the returned object, which
// stays owned by the storey.
proto::arch::Object* addObject(proto::arch::Storey& storey, const std::string& databaseId,
                               const std::vector<V2ProjectImporter::ImportedMaterial>& materials)
{
    proto::arch::Object* object = storey.add_objects();
    // No id: the storey loader hands out fresh ones.
    object->mutable_super()->mutable_super();
    object->set_type_name(databaseId);
    addMaterials(object->mutable_meta_data(), materials);
    proto::arch::ObjectConstraint* constraint = object->mutable_constraint();
    constraint->mutable_position_from_center()->set_x(0.0f);
    constraint->mutable_position_from_center()->set_y(0.0f);
    constraint->set_node_anchor_side(0);
    return object;
}

// Placed openings keyed by exact position and catalogue id; -0 and +0 are one position.
using PlacedKey = std::tuple<std::uint32_t, std::uint32_t, std::string>;

std::uint32_t floatKey(float value)
{
    // Adding +0 turns -0 into +0 and leaves other numbers as they are. Without it the two zeros
    // would give different bits, 0x80000000 and 0, and an opening on an axis could be placed
    // twice.
    value += 0.0f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The state of one conversion.
class Conversion {
public:
    // The storey is borrowed and written to directly, so it must outlive the conversion.
    explicit Conversion(proto::arch::Storey& storey) : m_storey(storey) {}

    // The four passes run once each, in this order. The points need the records, the rooms need
    // the ids given to the points, and the free walls are known only after the rooms have marked
    // theirs.
    void readRecords(const archi_pb::Project& project);
    void addControlPoints();
    void roomPass();
    void freeWallPass();

private:
    const V2ProjectImporter::ImportedControlPoint* findPoint(std::int32_t id) const;
    // Only for ids that pointsKnown or findPoint has accepted, and only after addControlPoints:
    // the lookup throws on an unknown id.
    proto::arch::ControlPoint* mappedPoint(std::int32_t id) const;
    bool pointsKnown(const V2ProjectImporter::ImportedWall& wall) const;
    // Returns false before anything is added to the storey, so a rejected room leaves no partial
    // walls or nodes behind.
    bool writeRoom(V2ProjectImporter::ImportedRoom& room);

    proto::arch::Storey& m_storey;
    std::vector<V2ProjectImporter::ImportedControlPoint> m_points;
    std::vector<V2ProjectImporter::ImportedWall> m_walls;
    std::vector<V2ProjectImporter::ImportedRoom> m_rooms;
    // Old id -> first record (node positions) and -> index of the last message (attachment).
    std::unordered_map<std::int32_t, std::size_t> m_firstPoint;
    std::unordered_map<std::int32_t, int> m_pointMessage;
    std::unordered_map<std::int32_t, std::size_t> m_firstWall;
    // Shared by all rooms of the conversion, because a wall between two rooms is written once for
    // each of them while its openings must appear once.
    std::set<PlacedKey> m_placed;
    // Next unused element id. 1 belongs to the environment and the control points start at 2.
    std::uint32_t m_nextId = 2;
};

void Conversion::readRecords(const archi_pb::Project& project)
{
    m_points.reserve(static_cast<std::size_t>(project.ctrl_points_size() + project.owned_ctrl_points_size()));
    // The order of the lists decides about duplicates. If both hold id 7, emplace keeps the first
    // record, so node positions come from ctrl_points, while addControlPoints later maps 7 to the
    // last message, the one made for owned_ctrl_points.
    for (const auto* list : {&project.ctrl_points(), &project.owned_ctrl_points()}) {
        for (const archi_pb::CtrlPoint& point : *list) {
            V2ProjectImporter::ImportedControlPoint record;
            V2ProjectImporter::convertControlPoint(point, record);
            m_firstPoint.emplace(record.id, m_points.size());
            m_points.push_back(record);
        }
    }
    m_walls.reserve(static_cast<std::size_t>(project.walls_size()));
    for (const archi_pb::Wall& wall : project.walls()) {
        V2ProjectImporter::ImportedWall record;
        V2ProjectImporter::convertWall(wall, record);
        // As with points, the first record of an id wins; emplace ignores later ones.
        m_firstWall.emplace(record.id, m_walls.size());
        m_walls.push_back(std::move(record));
    }
    m_rooms.reserve(static_cast<std::size_t>(project.rooms_size()));
    for (const archi_pb::Room& room : project.rooms()) {
        V2ProjectImporter::ImportedRoom record;
        V2ProjectImporter::convertRoom(room, record);
        m_rooms.push_back(std::move(record));
    }
}

void Conversion::addControlPoints()
{
    for (std::size_t k = 0; k < m_points.size(); ++k) {
        proto::arch::ControlPoint* point = m_storey.add_control_points();
        // Ids follow the index: three points get 2, 3 and 4, and the counter then goes on at 5.
        // The message carries no position; that is written to the nodes attached to it.
        point->set_allocated_super(V2ProjectImporter::makeElement(static_cast<std::uint32_t>(k + 2)));
        // Plain assignment, so with a repeated id the last message is the one walls and nodes
        // attach to.
        m_pointMessage[m_points[k].id] = static_cast<int>(k);
    }
    m_nextId = static_cast<std::uint32_t>(m_points.size() + 2);
}

// The pointer leads into m_points, which no longer grows once readRecords has returned. Null means
// that no record has this id.
const V2ProjectImporter::ImportedControlPoint* Conversion::findPoint(std::int32_t id) const
{
    const auto found = m_firstPoint.find(id);
    return found == m_firstPoint.end() ? nullptr : &m_points[found->second];
}

// Looks up by the old id, not the new one. The map holds message indexes, which stay valid because
// the later passes add no control points.
proto::arch::ControlPoint* Conversion::mappedPoint(std::int32_t id) const
{
    return m_storey.mutable_control_points(m_pointMessage.at(id));
}

bool Conversion::pointsKnown(const V2ProjectImporter::ImportedWall& wall) const
{
    return findPoint(wall.startPointId) && findPoint(wall.endPointId);
}

bool Conversion::writeRoom(V2ProjectImporter::ImportedRoom& room)
{
    // Sorting reads the walls by their first record, as the free-wall pass does.
    std::vector<V2ProjectImporter::ImportedWall> listed;
    listed.reserve(room.wallIds.size());
    // Ids without a record are left out here on purpose of the next step: sortRoomWalls misses
    // them in the list and rejects the room. Passing only the room's own walls also keeps its
    // linear search short.
    for (std::int32_t id : room.wallIds) {
        const auto found = m_firstWall.find(id);
        if (found != m_firstWall.end())
            listed.push_back(m_walls[found->second]);
    }
    if (!V2ProjectImporter::sortRoomWalls(room, listed))
        return false;
    // All walls are checked before the first write. Past this loop findPoint can be dereferenced
    // and mappedPoint cannot throw.
    for (const V2ProjectImporter::ImportedWall& wall : room.sortedWalls) {
        if (!pointsKnown(wall)) {
            LOG_INFO("Wall %d names an unknown control point: its room \"%s\" is skipped", wall.id,
                     room.caption.c_str());
            room.sortedWalls.clear();
            return false;
        }
    }

    // The room takes m_nextId and its outline the id after it. addRoom writes that second id as
    // the contour id by itself, so the two must stay consecutive. With four points the room gets 6
    // and the outline 7.
    V2ProjectImporter::addRoom(m_storey, room, m_nextId);
    proto::arch::NodeList* outline = m_storey.add_node_lists();
    outline->set_allocated_super(V2ProjectImporter::makeElement(m_nextId + 1));
    outline->set_closed(true);
    m_nextId += 2;

    const std::size_t count = room.sortedWalls.size();
    const int firstWall = m_storey.walls_size();
    for (std::size_t k = 0; k < count; ++k) {
        const V2ProjectImporter::ImportedWall& wall = room.sortedWalls[k];
        const V2ProjectImporter::ImportedControlPoint& start = *findPoint(wall.startPointId);
        proto::arch::ControlPoint* point = mappedPoint(start.id);
        // The new id of the point, as opposed to start.id, which is the id from the source file.
        const std::uint32_t pointId = point->super().super().id().value();

        proto::arch::Wall* written = m_storey.add_walls();
        // Each step of the loop uses two ids, the node first and then the wall. Continuing the
        // example, four walls give nodes 8, 10, 12, 14 and walls 9, 11, 13, 15, and the counter
        // ends at 16.
        written->mutable_super()->set_allocated_super(V2ProjectImporter::makeElement(m_nextId + 1));
        setId(written->mutable_start_control_point_id(), pointId);
        // A wall's end is filled in when its successor is reached, so neighbours share exactly the
        // same point id. The current wall has already been added, which puts the previous one at
        // size minus two.
        if (k > 0)
            setId(m_storey.mutable_walls(m_storey.walls_size() - 2)->mutable_end_control_point_id(), pointId);

        for (const V2ProjectImporter::ImportedJoinery& opening : wall.joineryWorks) {
            // Openings with a NaN coordinate have no position to compare, so they skip the
            // duplicate test and are written every time.
            const bool comparable = !std::isnan(opening.position[0]) && !std::isnan(opening.position[1]);
            if (comparable &&
                !m_placed.emplace(floatKey(opening.position[0]), floatKey(opening.position[1]), opening.databaseId)
                     .second)
                continue;
            // Gets the room's copy of the wall, whose ends may be swapped; the reversed flag lets
            // the function undo that.
            V2ProjectImporter::addOpeningObject(m_storey, opening, wall, start, *findPoint(wall.endPointId));
        }

        // The node at a wall's start joins it to the wall before it. For the first wall that is
        // the last one of the chain, since the outline is closed.
        const V2ProjectImporter::ImportedWall& previous = room.sortedWalls[k == 0 ? count - 1 : k - 1];
        V2ProjectImporter::addNode(m_storey, start, previous, wall, m_nextId);
        // The node id is recorded twice, in the outline, where the order of the ids is the order
        // around the room, and in the control point it sits on.
        setId(outline->add_node_ids(), m_nextId);
        setId(point->add_node_ids(), m_nextId);
        m_nextId += 2;
    }
    // The loop leaves the last wall without an end, because no successor set it. Taking the first
    // wall's start closes the ring.
    m_storey.mutable_walls(m_storey.walls_size() - 1)
        ->mutable_end_control_point_id()
        ->CopyFrom(m_storey.walls(firstWall).start_control_point_id());
    return true;
}

void Conversion::roomPass()
{
    for (V2ProjectImporter::ImportedRoom& room : m_rooms) {
        if (!writeRoom(room))
            continue; // its walls stay free walls unless another room takes them
        // The marks are set only after the whole room was written. at() finds every id here, as a
        // room naming an unknown wall has been rejected. Marked walls can still be taken by
        // further rooms; the mark only keeps them out of freeWallPass.
        for (std::int32_t id : room.wallIds)
            m_walls[m_firstWall.at(id)].inRoom = true;
    }
}

void Conversion::freeWallPass()
{
    for (const V2ProjectImporter::ImportedWall& wall : m_walls) {
        if (wall.inRoom)
            continue;
        if (!pointsKnown(wall)) {
            LOG_INFO("Wall %d names an unknown control point: skipped", wall.id);
            continue;
        }
        // One open outline with two nodes per wall. The ids are taken in blocks of four: with the
        // counter at 16 the outline is 16, the wall 17, the start node 18 and the end node 19.
        proto::arch::NodeList* outline = m_storey.add_node_lists();
        outline->set_allocated_super(V2ProjectImporter::makeElement(m_nextId));
        outline->set_closed(false);

        const V2ProjectImporter::ImportedControlPoint& start = *findPoint(wall.startPointId);
        const V2ProjectImporter::ImportedControlPoint& end = *findPoint(wall.endPointId);
        proto::arch::ControlPoint* startPoint = mappedPoint(start.id);
        proto::arch::ControlPoint* endPoint = mappedPoint(end.id);
        proto::arch::Wall* written = m_storey.add_walls();
        written->mutable_super()->set_allocated_super(V2ProjectImporter::makeElement(m_nextId + 1));
        setId(written->mutable_start_control_point_id(), startPoint->super().super().id().value());
        setId(written->mutable_end_control_point_id(), endPoint->super().super().id().value());

        // No duplicate test here: m_placed is neither read nor filled, so each opening listed on a
        // free wall is written.
        for (const V2ProjectImporter::ImportedJoinery& opening : wall.joineryWorks)
            V2ProjectImporter::addOpeningObject(m_storey, opening, wall, start, end);

        // A free wall has no neighbour, so it serves as both the previous and the next wall at
        // each of its ends.
        V2ProjectImporter::addNode(m_storey, start, wall, wall, m_nextId + 2);
        V2ProjectImporter::addNode(m_storey, end, wall, wall, m_nextId + 3);
        setId(outline->add_node_ids(), m_nextId + 2);
        setId(outline->add_node_ids(), m_nextId + 3);
        setId(startPoint->add_node_ids(), m_nextId + 2);
        setId(endPoint->add_node_ids(), m_nextId + 3);
        m_nextId += 4;
    }
}

bool writeScene(const proto::core::SceneManager& scene, const std::string& folder)
{
    // Through a temporary file, so a failed write leaves no half scene for the library to open.
    if (folder.empty() || !utilities::writeMessageFile(scene, folder + "/project.proto")) {
        LOG_INFO("Error serializing project %s", folder.c_str());
        return false;
    }
    return true;
}

} // namespace

// Sets only the fields the message has, so the caller passes a fresh record. The name is the bare
// key; the ".material" suffix is added by the callers that need it.
void V2ProjectImporter::convertMaterial(const archi_pb::Material& material, ImportedMaterial& record)
{
    if (material.has_key())
        record.name = material.key();
    if (material.has_diffuse_map()) {
        std::string texture = material.diffuse_map();
        // Removes the first ".jpg" and nothing else: "oak.jpg" becomes "oak", and a name with
        // another extension stays whole.
        const std::size_t found = texture.size() >= 4 ? texture.find(".jpg") : std::string::npos;
        if (found != std::string::npos)
            texture.erase(found, 4);
        record.texture = texture;
    }
    if (material.has_uv_scale())
        LOG_INFO("Material has uv_scale: %.2f x %.2f", static_cast<double>(material.uv_scale().x()),
                 static_cast<double>(material.uv_scale().y()));
}

// The caller owns the result and hands it to a set_allocated_super call, which passes ownership to
// the message. The id sits one level down, in the element's own super.
proto::arch::Element* V2ProjectImporter::makeElement(std::uint32_t id)
{
    auto* element = new proto::arch::Element();
    element->mutable_super()->mutable_id()->set_value(id);
    return element;
}

void V2ProjectImporter::convertControlPoint(const archi_pb::CtrlPoint& point, ImportedControlPoint& record)
{
    record.id = point.id();
    record.position[0] = point.point().x();
    // Furniture and openings flip y in the same way; changing only one of them would move objects
    // away from their walls.
    record.position[1] = -point.point().y();
}

void V2ProjectImporter::convertWall(const archi_pb::Wall& wall, ImportedWall& record)
{
    record.id = wall.id();
    record.startPointId = wall.start_point();
    record.endPointId = wall.end_point();
    record.joineryWorks.clear();
    for (const archi_pb::JoineryWork& joinery : wall.joinery_works()) {
        ImportedJoinery opening;
        convertJoineryWork(joinery, opening);
        record.joineryWorks.push_back(std::move(opening));
    }
    // Fields missing from the message get defaults: visible, 0.2 thick and 2.55 high.
    record.visible = wall.has_visibility() ? wall.visibility() : true;
    record.thickness = wall.has_thickness() ? wall.thickness() : 0.2f;
    convertMaterials(wall.materials(), record.materials);
    record.height = wall.has_height() ? wall.height() : 2.55f;
    // Both flags describe the conversion, not the source. inRoom is set by roomPass on the stored
    // wall, while reversed is set only on a room's copy, so the stored wall keeps its direction.
    record.inRoom = false;
    record.reversed = false;
}

void V2ProjectImporter::convertRoom(const archi_pb::Room& room, ImportedRoom& record)
{
    record.wallIds.assign(room.walls().begin(), room.walls().end());
    record.sortedWalls.clear();
    record.caption = room.has_caption() ? room.caption() : std::string();
    record.materials.clear();
    // Not done through convertMaterials because one key is renamed before the suffix goes on:
    // "ceiling_bottom" ends up as "ceiling.material", other keys only gain the suffix.
    for (const archi_pb::Material& material : room.materials()) {
        ImportedMaterial converted;
        convertMaterial(material, converted);
        if (material.has_key() && material.key() == "ceiling_bottom")
            converted.name = "ceiling";
        converted.name += ".material";
        record.materials.push_back(std::move(converted));
    }
}

void V2ProjectImporter::convertFurniture(const archi_pb::Furniture& furniture, ImportedFurniture& record)
{
    record.position[0] = furniture.position().x();
    record.position[1] = -furniture.position().y();
    // The turn changes sign along with the flipped y axis and is shifted by a quarter turn: a
    // rotation of 0 gives about -1.571, and one of 1.571 gives about -3.142.
    record.angle = -1.5707964f - furniture.rotation();
    record.databaseId = furniture.database_id();
    record.mirrored = furniture.has_is_mirrored() && furniture.is_mirrored();
    if (furniture.has_scale()) {
        // The x and y factors change places. Mirroring is already folded into the second one, so a
        // mirrored scale of (2, 3, 1) becomes (3, -2, 1) and addFurnitureObject need not look at
        // the flag.
        record.scale[0] = furniture.scale().y();
        record.scale[1] = record.mirrored ? -furniture.scale().x() : furniture.scale().x();
        record.scale[2] = furniture.scale().z();
    } else {
        // A missing scale is the model's own size, not a flattened object.
        record.scale[0] = record.scale[2] = 1.0f;
        record.scale[1] = record.mirrored ? -1.0f : 1.0f;
    }
    convertMaterials(furniture.materials(), record.materials);
}

void V2ProjectImporter::convertJoineryWork(const archi_pb::JoineryWork& joinery, ImportedJoinery& record)
{
    record.databaseId = joinery.database_id();
    record.position[0] = joinery.position().x();
    record.position[1] = -joinery.position().y();
    if (joinery.has_scale()) {
        // The same swap of x and y as for furniture, but mirroring stays a flag here, because
        // addOpeningObject combines it with the changed orientation.
        record.scale[0] = joinery.scale().y();
        record.scale[1] = joinery.scale().x();
        record.scale[2] = joinery.scale().z();
    } else {
        record.scale[0] = record.scale[1] = record.scale[2] = 1.0f;
    }
    convertMaterials(joinery.materials(), record.materials);
    record.mirrored = joinery.has_is_mirrored() && joinery.is_mirrored();
    record.orientationChanged = joinery.has_is_orientation_changed() && joinery.is_orientation_changed();
}

// Returns the first match and leaves the record untouched when there is none.
bool V2ProjectImporter::findControlPoint(const std::vector<ImportedControlPoint>& points, std::int32_t id,
                                         ImportedControlPoint& record)
{
    for (const ImportedControlPoint& point : points) {
        if (point.id == id) {
            record = point;
            return true;
        }
    }
    return false;
}

// Orders the room's walls into a chain in which each wall starts where the one before it ends,
// turning copies round where needed. On success sortedWalls holds every listed wall once; on
// failure it is empty. The walls passed in are not changed.
bool V2ProjectImporter::sortRoomWalls(ImportedRoom& room, const std::vector<ImportedWall>& walls)
{
    room.sortedWalls.clear();
    if (room.wallIds.empty()) {
        LOG_INFO("Room \"%s\" lists no wall: skipped", room.caption.c_str());
        return false;
    }
    std::set<std::int32_t> seen;
    std::vector<ImportedWall> pending;
    pending.reserve(room.wallIds.size());
    for (std::int32_t id : room.wallIds) {
        // A repeated id is refused, since the chain would otherwise contain the same wall twice.
        if (!seen.insert(id).second) {
            LOG_INFO("Room \"%s\" lists wall %d twice: skipped", room.caption.c_str(), id);
            return false;
        }
        const ImportedWall* found = nullptr;
        for (const ImportedWall& wall : walls) {
            if (wall.id == id) {
                found = &wall;
                break;
            }
        }
        if (!found) {
            LOG_INFO("Can't find all walls for room");
            return false;
        }
        pending.push_back(*found);
    }

    std::vector<ImportedWall> chain;
    chain.reserve(pending.size());
    // The first listed wall fixes the start and the direction of the chain. It also stays at the
    // front of pending, which is why both searches begin one past it.
    chain.push_back(pending[0]);
    while (chain.size() < room.wallIds.size()) {
        const std::int32_t end = chain.back().endPointId;
        auto next = pending.end();
        bool reverse = false;
        // Walls that already run the right way are preferred; a wall is turned only if none starts
        // at the current end. For 1-2, 3-2 and 3-1, the end 2 matches no start, so 3-2 is turned
        // into 2-3, after which 3-1 fits as it is.
        for (auto it = pending.begin() + 1; it != pending.end(); ++it) {
            if (it->startPointId == end) {
                next = it;
                break;
            }
        }
        if (next == pending.end()) {
            for (auto it = pending.begin() + 1; it != pending.end(); ++it) {
                if (it->endPointId == end) {
                    next = it;
                    reverse = true;
                    break;
                }
            }
        }
        if (next == pending.end()) {
            LOG_INFO("Can't sort all walls for room");
            return false;
        }
        // Copied before the erase, which invalidates the iterator. Each round removes one wall or
        // returns, so the loop ends.
        ImportedWall taken = *next;
        pending.erase(next);
        if (reverse) {
            std::swap(taken.startPointId, taken.endPointId);
            // Needed later, because swapping the ends also swaps what is left and right:
            // makeNodeAnchorSide and addOpeningObject both correct for it.
            taken.reversed = true;
        }
        chain.push_back(std::move(taken));
    }
    room.sortedWalls = std::move(chain);
    return true;
}

proto::arch::Room* V2ProjectImporter::addRoom(proto::arch::Storey& storey, const ImportedRoom& room, std::uint32_t id)
{
    proto::arch::Room* written = storey.add_rooms();
    written->mutable_super()->set_allocated_super(makeElement(id));
    written->set_floor_thickness(0.3f);
    proto::arch::MetaData* data = written->mutable_meta_data();
    addMaterials(data, room.materials);
    proto::arch::MetaDataKeyValue* terrain = data->add_custom_data();
    terrain->set_key("isTerrain");
    terrain->set_value_int(0);
    addCustomString(data, "name", room.caption);
    // Refers to the node list that writeRoom creates right after this call with the same id.
    written->mutable_contour_id()->set_value(id + 1);
    return written;
}

// Describes one face of a wall as seen along its running direction. The caller takes ownership.
proto::arch::NodeAnchorSide* V2ProjectImporter::makeNodeAnchorSide(const ImportedWall& wall, bool left)
{
    auto* side = new proto::arch::NodeAnchorSide();
    side->set_height(wall.height);
    // Each side carries half of the wall: 0.2 gives 0.1 to the left and 0.1 to the right.
    side->set_thickness(wall.thickness * 0.5f);
    side->set_visible(wall.visible);
    // The left face takes "sb" and the right one "sa" when the wall runs as stored. On a turned
    // copy the choice is exchanged, so each texture stays on the same physical face.
    const char* wanted = left != wall.reversed ? "sb.material" : "sa.material";
    proto::arch::MetaData* data = side->mutable_meta_data();
    for (const ImportedMaterial& material : wall.materials) {
        if (material.name == wanted)
            addCustomString(data, "material", material.texture);
    }
    return side;
}

// Joins two walls at a point: the previous anchor gets both faces of the wall that arrives, the
// next anchor both faces of the one that leaves.
proto::arch::Node* V2ProjectImporter::addNode(proto::arch::Storey& storey, const ImportedControlPoint& point,
                                              const ImportedWall& previous, const ImportedWall& next,
                                              std::uint32_t id)
{
    proto::arch::Node* node = storey.add_nodes();
    node->set_allocated_super(makeElement(id));
    setVector2(node->mutable_position(), point.position);
    node->mutable_prev_anchor()->set_allocated_left_side(makeNodeAnchorSide(previous, true));
    node->mutable_prev_anchor()->set_allocated_right_side(makeNodeAnchorSide(previous, false));
    node->mutable_next_anchor()->set_allocated_left_side(makeNodeAnchorSide(next, true));
    node->mutable_next_anchor()->set_allocated_right_side(makeNodeAnchorSide(next, false));
    node->set_flags(0);
    return node;
}

// The caller owns the result and passes it on with set_allocated_transform.
proto::math::Transform3f* V2ProjectImporter::makeTransform3f(const float position[3],
                                                             const math::Quaternionf& orientation,
                                                             const float scale[3])
{
    auto* transform = new proto::math::Transform3f();
    transform->mutable_position()->set_x(position[0]);
    transform->mutable_position()->set_y(position[1]);
    transform->mutable_position()->set_z(position[2]);
    transform->mutable_orientation()->set_x(orientation.x);
    transform->mutable_orientation()->set_y(orientation.y);
    transform->mutable_orientation()->set_z(orientation.z);
    transform->mutable_orientation()->set_w(orientation.w);
    transform->mutable_scale()->set_x(scale[0]);
    transform->mutable_scale()->set_y(scale[1]);
    transform->mutable_scale()->set_z(scale[2]);
    return transform;
}

void V2ProjectImporter::addFurnitureObject(proto::arch::Storey& storey, const ImportedFurniture& furniture)
{
    const math::Quaternionf orientation =
        math::Quaternionf::fromEuler(math::Vector3f(0.0f, furniture.angle, 0.0f));
    const float position[3] = {furniture.position[0], furniture.position[1], 0.0f};
    proto::arch::Object* object = addObject(storey, furniture.databaseId, furniture.materials);
    object->set_allocated_transform(makeTransform3f(position, orientation, furniture.scale));
}

void V2ProjectImporter::addOpeningObject(proto::arch::Storey& storey, const ImportedJoinery& opening,
                                         const ImportedWall& wall, const ImportedControlPoint& start,
                                         const ImportedControlPoint& end)
{
    const float dx = end.position[0] - start.position[0];
    const float dy = end.position[1] - start.position[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    float normal[2] = {0.0f, 0.0f};
    // A wall whose ends coincide has no direction. The normal then stays zero and the opening
    // keeps its position, with no division by zero.
    if (length > 1.1920929e-7f) {
        // For a wall from (0, 0) to (4, 0) the normal is (0, -0.05), so an opening at (2, 0) moves
        // to (2, -0.05). With a changed orientation it moves to (2, 0.05) instead.
        normal[0] = dy * (1.0f / length) * kOpeningOffset;
        normal[1] = -dx * (1.0f / length) * kOpeningOffset;
    }
    // Always from the stored direction, whichever way a room's copy runs.
    if (wall.reversed) {
        normal[0] = -normal[0];
        normal[1] = -normal[1];
    }
    const float sign = opening.orientationChanged ? -1.0f : 1.0f;
    const float position[3] = {opening.position[0] + sign * normal[0], opening.position[1] + sign * normal[1], 0.0f};
    float scale[3] = {opening.scale[0], opening.scale[1], opening.scale[2]};
    // The two flags each flip the same axis, so an opening that is both mirrored and changed in
    // orientation keeps its positive scale.
    if (opening.mirrored)
        scale[1] = -scale[1];
    if (opening.orientationChanged)
        scale[1] = -scale[1];
    proto::arch::Object* object = addObject(storey, opening.databaseId, opening.materials);
    object->set_allocated_transform(makeTransform3f(position, math::Quaternionf(), scale));
}

void V2ProjectImporter::thumbnailPlacement(int width, int height, QSize& size, QPoint& offset)
{
    // The longer side fills the square and the shorter one is centred. A source of 1000 by 500
    // gives a fitted height of 177, after truncating 177.5, and a vertical offset of 89. Square
    // pictures take the other branch with no offset.
    if (height < width) {
        const int fitted = static_cast<int>(static_cast<float>(height) * kThumbnailSide / static_cast<float>(width));
        size = QSize(kThumbnailSide, fitted);
        offset = QPoint(0, static_cast<int>(static_cast<float>(kThumbnailSide - fitted) * 0.5f));
    } else {
        const int fitted = static_cast<int>(static_cast<float>(width) * kThumbnailSide / static_cast<float>(height));
        size = QSize(fitted, kThumbnailSide);
        offset = QPoint(static_cast<int>(static_cast<float>(kThumbnailSide - fitted) * 0.5f), 0);
    }
}

bool V2ProjectImporter::saveThumbnail(const std::string& imageBytes, const std::string& path)
{
    QImage source;
    // The header first: a few bytes may declare a picture of gigabytes.
    if (!platform::FileHelper::checkImageDataSize(imageBytes, path))
        return false;
    if (!source.loadFromData(reinterpret_cast<const uchar*>(imageBytes.data()), static_cast<int>(imageBytes.size())))
        return false;
    QImage picture(kThumbnailSide, kThumbnailSide, QImage::Format_RGB888);
    // White shows in the margins and through transparent parts of the source, as the target format
    // has no alpha channel.
    picture.fill(Qt::white);
    QPainter painter;
    if (!painter.begin(&picture))
        return false;
    QSize size;
    QPoint offset;
    thumbnailPlacement(source.width(), source.height(), size, offset);
    painter.drawImage(offset, source.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
    // The painter must be finished before the image it draws on is saved.
    painter.end();
    // No format is given, so Qt picks it from the extension of the path.
    return picture.save(QString::fromStdString(path));
}

// True means the project could be read, not that it has a picture: without one the caller's string
// is left as it was.
bool V2ProjectImporter::extractThumbnail(const QByteArray& bytes, const QString& fileName, std::string& thumbnail)
{
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    const std::string folder = platform ? platform->getTempPath() : std::string();
    // The name comes from the remote listing: only its last component, never a path out of
    // the temporary folder.
    const QString name = QFileInfo(fileName).fileName();
    if (folder.empty() || name.isEmpty() || name == "." || name == "..")
        return false;
    const std::string path = folder + "/" + name.toStdString();
    {
        // The block closes the file before it is read back; until then part of the data might
        // still sit in the buffer.
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
    }
    archi_pb::Project project;
    bool hasMessage = false;
    const bool parsed = readProjectFile(path, project, hasMessage);
    // The copy was only there to be read.
    QFile::remove(QString::fromStdString(path));
    if (!parsed) {
        LOG_INFO("Unable ro parse data");
        return false;
    }
    // A file that reads without error but holds no message also counts as a failure.
    if (!hasMessage)
        return false;
    if (project.has_thumbnail())
        thumbnail = project.thumbnail();
    LOG_INFO("Size of thumbnail bytes: %d", static_cast<int>(thumbnail.size()));
    return true;
}

// Checks the element counts on the raw stream before the message is parsed, so a file beyond the
// limits is refused without building its objects in memory.
bool V2ProjectImporter::readProjectFile(const std::string& path, archi_pb::Project& project, bool& hasMessage)
{
    using arch::HouseLimits;
    static const std::vector<arch::CountLimit> limits{
        {"archi_pb.Project.walls", HouseLimits::kWalls},
        {"archi_pb.Project.rooms", HouseLimits::kRooms},
        {"archi_pb.Project.ctrl_points", HouseLimits::kControlPoints},
        {"archi_pb.Project.owned_ctrl_points", HouseLimits::kControlPoints},
        {"archi_pb.Project.furnitures", HouseLimits::kObjects},
        {"archi_pb.Project.joinery_works", HouseLimits::kObjects},
        {"archi_pb.Wall.joinery_works", HouseLimits::kObjects},
        {"archi_pb.Project.fences", HouseLimits::kWalls},
        {"archi_pb.Project.lines", HouseLimits::kWalls},
    };
    // Reset first, so that a refusal does not leave the caller with an old value.
    hasMessage = false;
    std::ifstream file(path, std::ios::binary);
    unsigned char head[4] = {0, 0, 0, 0};
    // A file shorter than four bytes skips the check and is left to the reader below.
    if (file.read(reinterpret_cast<char*>(head), 4)) {
        // The prefix is little-endian: the bytes 10 27 00 00 in hex give 0x2710, or 10000. The
        // casts come before the shifts because a high byte of 128 or more would overflow a signed
        // int.
        const std::uint32_t length = static_cast<std::uint32_t>(head[0]) | (static_cast<std::uint32_t>(head[1]) << 8)
                                     | (static_cast<std::uint32_t>(head[2]) << 16)
                                     | (static_cast<std::uint32_t>(head[3]) << 24);
        google::protobuf::io::IstreamInputStream stream(&file);
        // The file now stands just behind the prefix, and the limit keeps the check from reading
        // beyond the declared length.
        google::protobuf::io::LimitingInputStream message(&stream, static_cast<std::int64_t>(length));
        std::string why;
        if (arch::checkSavedCounts(message, *archi_pb::Project::descriptor(), limits, &why)
            == arch::ECountCheck::Beyond) {
            LOG_ERROR("\"%s\" refused: it holds %s", path.c_str(), why.c_str());
            return false;
        }
    }
    // What else is wrong with the file its reader tells.
    return utilities::readLengthPrefixedFile(path, &project, &hasMessage);
}

bool V2ProjectImporter::convertProject(const archi_pb::Project& project, Project* target)
{
    DMV_CHECK(target, false, "Older project conversion without a project to write into");
    proto::core::SceneManager scene;
    scene.set_protoversion(2);
    proto::core::CameraManager* camera = scene.mutable_camera_manager();
    ProjectManager* library = target->getLibrary();
    // Both the library and its delegate may be absent; the camera state is then 0.
    ProjectManagerDelegate* delegate = library ? library->getDelegate() : nullptr;
    camera->set_perspective_camera_state(delegate ? delegate->getPerspectiveCameraState() : 0);
    camera->set_ortho_zoom(project.has_camera_2d() ? project.camera_2d().zoom() : 0.0f);
    camera->set_perspective_yaw(0.0f);
    camera->set_orbit_pitch(0.0f);
    camera->set_orbit_distance(0.0f);
    camera->set_fps_pitch(0.0f);

    proto::core::ArchitectureSiteManager* sites = scene.mutable_architecture_site_manager();
    sites->set_active_architecture_site_index(0);
    proto::core::ArchitectureSite* site = sites->add_architecture_sites();
    site->set_active_storey_node_altitude(0.0f);
    proto::arch::Architecture* architecture = site->mutable_architecture();
    architecture->set_default_height(2.7f);
    architecture->set_default_wall_thickness(0.2f);
    architecture->set_v2project(true);
    proto::arch::Environment* environment = architecture->mutable_environment();
    // Takes id 1, which is why the numbering in Conversion begins at 2.
    environment->mutable_super()->mutable_id()->set_value(1);
    ImportedMaterial ground;
    // Without a ground material the entry is still written, with an empty texture.
    if (project.has_ground_material())
        convertMaterial(project.ground_material(), ground);
    addCustomString(environment->mutable_meta_data(), "material", ground.texture);

    proto::arch::Storey* storey = architecture->add_storeys();
    storey->set_altitude(0.0f);
    // Furniture needs neither ids nor control points, so it is written before the conversion
    // starts and comes ahead of the openings in the storey's object list.
    for (const archi_pb::Furniture& furniture : project.furnitures()) {
        ImportedFurniture record;
        convertFurniture(furniture, record);
        addFurnitureObject(*storey, record);
    }

    Conversion conversion(*storey);
    conversion.readRecords(project);
    conversion.addControlPoints();
    conversion.roomPass();
    conversion.freeWallPass();

    const std::string folder = target->getBackupLocation();
    const bool written = writeScene(scene, folder);
    // The picture does not affect the result: if it cannot be saved, the conversion still counts
    // as done.
    if (project.has_thumbnail() && !folder.empty())
        saveThumbnail(project.thumbnail(), folder + "/project.proto.bmp");
    // Renaming and the library update happen even when the scene could not be written; only the
    // return value tells the caller about that.
    target->rename(project.has_name() ? project.name() : std::string());
    if (library)
        library->forceUpdate();
    return written;
}

} // namespace core
