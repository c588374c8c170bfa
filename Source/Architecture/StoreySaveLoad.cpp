/*
 * Turns a storey's elements into message records and rebuilds the storey from them. Loading goes
 * kind by kind, with walls after the control points they name, and skips a record whose identifier
 * is already in use. Accepted elements are filed in the storey's lists and announced to the
 * listeners. After one update, the repairs run over the finished lists: short node lists, bare
 * walls, stale anchors and, for V2 projects, the import fixes and merges. Repairs made of undoable
 * commands run inside a RepairGroup. The dump methods only read the storey and write it to the
 * log.
 */
#include "Architecture/Storey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Structure.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "Math/GeometryAlgo.h"
#include "Platform/Logger.h"
#include "Utilities/UndoStack.h"

// Saving a storey and loading it back, with the repairs a damaged or converted file needs.

namespace arch {

// Walks the common element list rather than the per-kind lists, so the records of one kind keep
// the order in which their elements stand there. That order matters on loading, where the first of
// two clashing records wins. An element that answers to none of the kinds writes nothing.
void Storey::saveToProto(proto::arch::Storey* message) const
{
    message->set_altitude(m_altitude.getStoredValue());
    for (Element* element : m_elements.getStoredValue()) {
        if (Node* node = element->asNode()) {
            node->saveToProto(message->add_nodes());
        } else if (NodeList* list = element->asNodeList()) {
            list->saveToProto(message->add_node_lists());
        } else if (Wall* wall = element->asWall()) {
            // A wall that lost an end writes no half record (it logs why).
            proto::arch::Wall record;
            // Filled in a local record first, because add_walls() appends an entry at once:
            // calling it before the result is known would leave an empty wall in the message.
            if (wall->saveToProto(&record))
                message->add_walls()->Swap(&record);
        } else if (ControlPoint* point = element->asControlPoint())
            point->saveToProto(message->add_control_points());
        else if (Wire* wire = element->asWire())
            wire->saveToProto(message->add_wires());
        else if (Comment* comment = element->asComment())
            comment->saveToProto(message->add_comments());
        else if (Room* room = element->asRoom())
            room->saveToProto(message->add_rooms());
        else if (Object* object = element->asObject())
            object->saveToProto(message->add_objects());
        else if (Plan* plan = element->asPlan())
            plan->saveToProto(message->add_plans());
    }
    // Unresolved objects have no Object among the elements, so the loop above cannot write them;
    // they follow the live objects. The partial parse also accepts a record that lacks required
    // fields.
    for (const std::string& entry : m_unresolvedObjects)
        message->add_objects()->ParsePartialFromString(entry);
}

namespace {

// The identifier a kind's record carries in its element part (walls and rooms one level
// deeper, under their structure part).
Id savedIdOfElement(const proto::arch::Element& element)
{
    return idFromProto(element.super());
}

// Serves the kinds whose record holds the element part directly. For walls and rooms the overloads
// below match just as well and win as non-templates, so generic code can call savedId on any
// record.
template <typename Message>
Id savedId(const Message& entry)
{
    return savedIdOfElement(entry.super());
}

Id savedId(const proto::arch::Wall& entry)
{
    return savedIdOfElement(entry.super().super());
}

Id savedId(const proto::arch::Room& entry)
{
    return savedIdOfElement(entry.super().super());
}

// A loaded element refused before it joined the storey.
template <typename Kind>
void discardLoaded(Kind* element)
{
    delete element;
}

// Chosen over the template for control points, which may already have nodes attached when they are
// refused. Index 0 exists as long as the count is above zero, so the loop needs no assumption
// about how a removal reorders the rest.
void discardLoaded(ControlPoint* point)
{
    while (point->nodeCount() > 0)
        point->removeNodeWithoutCommand(point->node(0));
    delete point;
}

} // namespace

// Must run after the element has read its record, since it judges the identifier the element now
// holds, and before addElement. On false the element is in no list yet, and the caller has to
// delete it.
bool Storey::acceptLoadedId(Element* element, const char* kind)
{
    if (element->getId().isValid())
        return true;
    const Id fresh = m_architecture->allocateId();
    DMV_CHECK(fresh.isValid(), false, "Loaded %s dropped: no identifier left", kind);
    LOG_WARNING("Loaded %s had the invalid identifier; it gets %u", kind, fresh.value());
    element->setId(fresh);
    return true;
}

// Has to run before anything is loaded from the message. Example: if the first node has no
// identifier and a later wall holds 12, reserving 12 up front keeps allocateId from giving 12 to
// the node, which would get the wall dropped as a duplicate.
void Storey::reserveSavedIds(const proto::arch::Storey& message, Architecture& architecture)
{
    auto reserveAll = [&architecture](const auto& entries) {
        for (const auto& entry : entries)
            architecture.reserveId(savedId(entry));
    };
    reserveAll(message.nodes());
    reserveAll(message.node_lists());
    reserveAll(message.control_points());
    reserveAll(message.walls());
    reserveAll(message.wires());
    reserveAll(message.comments());
    reserveAll(message.rooms());
    reserveAll(message.objects());
    reserveAll(message.plans());
}

void Storey::loadFromProto(const proto::arch::Storey& message)
{
    // Another element already holds the identifier: the first one wins.
    auto taken = [this](Id id, const char* kind) {
        // The invalid identifier is never a clash: such records pass here and get a fresh
        // identifier later, so several of them can be loaded side by side.
        if (!id.isValid() || !m_architecture->findElement(id))
            return false;
        LOG_ERROR("Loaded %s dropped: id %u is already used", kind, id.value());
        return true;
    };

    // One loop for the kinds that load alike: `make` builds the element from its record (null
    // when the record is refused, with its warning), `keep` files what was accepted.
    auto loadEach = [&](const auto& entries, const char* kind, auto make, auto keep) {
        for (const auto& entry : entries) {
            // Checked on the raw record, so a duplicate costs no construction and has nothing to
            // undo.
            if (taken(savedId(entry), kind))
                continue;
            auto* element = make(entry);
            if (!element)
                continue;
            if (!acceptLoadedId(element, kind)) {
                discardLoaded(element);
                continue;
            }
            // Joins the common list before `keep` runs, so that a listener called from there meets
            // an element the storey already knows.
            addElement(element);
            keep(element);
        }
    };

    loadEach(
        message.nodes(), "node",
        [this](const proto::arch::Node& entry) {
            Node* node = new Node(this, Id(), math::Vector2f(0.0f, 0.0f));
            node->loadFromProto(entry);
            return node;
        },
        [this](Node* node) {
            m_nodes.push_back(node);
            m_nodeIndex.markDirty(node);
            broadcastLive([node](StoreyListener* l) { l->onNodeCreated(node); });
        });
    loadEach(
        message.node_lists(), "node list",
        [this](const proto::arch::NodeList& entry) {
            NodeList* list = new NodeList(this, Id());
            list->loadFromProto(entry);
            return list;
        },
        [this](NodeList* list) {
            m_nodeLists.push_back(list);
            m_nodeListIndex.markDirty(list);
            broadcastLive([list](StoreyListener* l) { l->onNodeListCreated(list); });
        });
    loadEach(
        message.control_points(), "control point",
        [this](const proto::arch::ControlPoint& entry) {
            ControlPoint* point = new ControlPoint(this, Id());
            point->loadFromProto(entry);
            return point;
        },
        [this](ControlPoint* point) {
            m_controlPoints.insert(point->getId(), point);
            updateControlPointInIndex(point);
            broadcastLive([point](StoreyListener* l) { l->onControlPointCreated(point); });
        });
    // A wall needs two distinct control points, and one pair carries one wall: the first.
    std::set<std::pair<std::uint32_t, std::uint32_t>> wallEnds;
    // Walls come after the control points because both ends must already exist to be found; loaded
    // earlier, every wall would fail the check on its ends.
    loadEach(
        message.walls(), "wall",
        [this, &wallEnds](const proto::arch::Wall& entry) -> Wall* {
            Wall* wall = new Wall(this);
            wall->loadFromProto(entry);
            ControlPoint* start = wall->controlPoint(0);
            ControlPoint* end = wall->controlPoint(1);
            if (!start || !end || start == end) {
                LOG_WARNING("Loaded wall %u dropped: its ends name no two distinct control points",
                            wall->getId().value());
                delete wall;
                return nullptr;
            }
            const std::uint32_t a = start->getId().value(), b = end->getId().value();
            // The smaller identifier goes first, so direction does not matter: a wall from 7 to 4
            // and one from 4 to 7 both give the pair (4, 7), and the second insert reports false.
            // A refused wall is simply deleted, as no storey list holds it yet.
            if (!wallEnds.insert({std::min(a, b), std::max(a, b)}).second) {
                LOG_WARNING("Loaded wall %u dropped: control points %u and %u already carry a wall",
                            wall->getId().value(), a, b);
                delete wall;
                return nullptr;
            }
            return wall;
        },
        [this](Wall* wall) {
            m_walls.append(wall);
            broadcastLive([wall](StoreyListener* l) { l->onWallCreated(wall); });
        });
    loadEach(
        message.wires(), "wire",
        [this](const proto::arch::Wire& entry) {
            Wire* wire = new Wire(this);
            wire->loadFromProto(entry);
            return wire;
        },
        [this](Wire* wire) {
            m_wires.append(wire);
            broadcastLive([wire](StoreyListener* l) { l->onWireCreated(wire); });
        });
    loadEach(
        message.comments(), "comment",
        [this](const proto::arch::Comment& entry) {
            Comment* comment = new Comment(this);
            comment->loadFromProto(entry);
            return comment;
        },
        [this](Comment* comment) {
            m_comments.append(comment);
            broadcastLive([comment](StoreyListener* l) { l->onCommentCreated(comment); });
        });
    loadEach(
        message.rooms(), "room",
        [this](const proto::arch::Room& entry) -> Room* {
            // A room may refuse its own record. It has not been added to the storey at that point,
            // so deleting it is enough.
            Room* room = new Room(this);
            if (room->loadFromProto(entry))
                return room;
            delete room;
            return nullptr;
        },
        [this](Room* room) {
            m_rooms.append(room);
            broadcastLive([room](StoreyListener* l) { l->onRoomCreated(room); });
        });
    for (const proto::arch::Object& entry : message.objects()) {
        const Id id = savedId(entry);
        if (taken(id, "object"))
            continue;
        const std::string& typeName = entry.type_name();
        const ModelCatalogue& catalogue = m_architecture->getModelCatalogue();
        if (!catalogue.hasModel(typeName)) {
            // Kept as read, so the next save does not lose the user's furniture.
            LOG_WARNING("Object %u: no model for type \"%s\"; kept unchanged", id.value(), typeName.c_str());
            m_unresolvedObjects.push_back(entry.SerializeAsString());
            continue;
        }
        // Objects do not go through loadEach: the constructor takes the identifier and itself
        // joins the object to the storey, so a valid identifier must be settled and reserved
        // beforehand.
        const Id own = id.isValid() ? id : m_architecture->allocateId();
        if (!own.isValid())
            continue;
        m_architecture->reserveId(own);
        Object* object = new Object(math::Transform3f(), catalogue.modelBounds(typeName), catalogue.placementKind(typeName),
                                    this, own, typeName);
        object->loadFromProto(entry);
        m_objectIndex.markDirty(object);
    }
    // A storey has one plan: further entries are left out.
    for (const proto::arch::Plan& entry : message.plans()) {
        // Tests the plan actually held, not the position in the message: if the first entry is
        // dropped for a used identifier, the second can still become the plan. The loop stops at
        // the first surplus entry, so only that one is logged.
        if (m_plan) {
            LOG_WARNING("Storey: a further plan %u is left out", savedId(entry).value());
            break;
        }
        if (taken(savedId(entry), "plan"))
            continue;
        Plan* plan = new Plan(this);
        plan->loadFromProto(entry);
        if (!acceptLoadedId(plan, "plan")) {
            delete plan;
            continue;
        }
        // Explicit here, since this plan was built without an identifier and joins only once it
        // has a usable one.
        addPlan(plan);
    }
    m_architecture->raiseStoreysChanged();
    m_flags |= Modified;
    update();
    // The order matters. Removing a short list can leave a wall with no list along it, so walls
    // are examined after lists; anchors are checked last, against the nodes and lists that remain.
    repairLoadedNodeLists();
    repairLoadedWalls();
    repairLoadedAnchoring();
    if (m_architecture->isV2Project())
        importV2();
}

namespace {

// Undoable edits made while loading: they run in a live group of their own whose commands are
// dropped afterwards, so the repairs stay and leave no undo history.
class RepairGroup {
public:
    // The current group is read into m_previous before the new one replaces it, so groups can nest
    // as long as they end in reverse order, which scoped objects do.
    explicit RepairGroup(Architecture* architecture)
        : m_architecture(architecture), m_previous(architecture ? architecture->getCurrentCommandGroup() : nullptr)
    {
        auto* group = new utilities::UndoCommandGroup;
        m_stack.push(group);
        if (m_architecture)
            m_architecture->setCurrentCommandGroup(group);
    }
    // Members are destroyed after this body, so the architecture already points back at the
    // previous group when m_stack and the repair commands go.
    ~RepairGroup()
    {
        if (m_architecture)
            m_architecture->setCurrentCommandGroup(m_previous);
    }
    // A copy would put the previous group back a second time, possibly while another repair is
    // still running.
    RepairGroup(const RepairGroup&) = delete;
    RepairGroup& operator=(const RepairGroup&) = delete;

private:
    Architecture* m_architecture;
    utilities::UndoCommandGroup* m_previous;
    utilities::UndoStack m_stack;
};

// Six decimals per coordinate: (1.5, -2) becomes Point[{1.500000,-2.000000}].
std::string pointText(const math::Vector2f& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "Point[{%f,%f}]", p.x, p.y);
    return text;
}

// "Execute[{", the entries joined by ",", "}]", one log line each.
void dumpCommands(const char* header, const std::vector<std::string>& entries)
{
    LOG_DUMP("%s", header);
    LOG_DUMP("Execute[{");
    for (std::size_t i = 0; i < entries.size(); ++i)
        LOG_DUMP("%s%s", i == 0 ? "" : ",", entries[i].c_str());
    LOG_DUMP("}]");
}

// A negative `b` means the format has one placeholder, otherwise it must have two. Example:
// "Node%d__NL%d" with 7 and 3 gives "Node7__NL3 = ..." with the quotes included in the result.
std::string quoted(const char* format, int a, int b, const std::string& text)
{
    char head[64];
    if (b < 0)
        std::snprintf(head, sizeof head, format, a);
    else
        std::snprintf(head, sizeof head, format, a, b);
    return "\"" + std::string(head) + " = " + text + "\"";
}

// Null gives 0, so a node outside any list is dumped with the suffix __NL0.
int idOf(const Element* element)
{
    return element ? static_cast<int>(element->getId().value()) : 0;
}

} // namespace

void Storey::dumpWalls() const
{
    // A wall without a footprint leaves an empty line, and still counts as the first.
    LOG_DUMP("WALLS ------------------------------");
    LOG_DUMP("Execute[{");
    bool first = true;
    for (const Wall* wall : getWalls()) {
        const PlanGeometry& footprint = wall->getGeometry();
        std::string line;
        // Only the first contour is written. If the first wall has none and the second is wall 8,
        // the second line still starts with a comma: ,"Wall8 = ...".
        if (!footprint.contours.empty() && !footprint.contours.front().empty())
            line = (first ? "" : ",") + quoted("Wall%d", idOf(wall), -1, footprint.contours.front().toString());
        first = false;
        LOG_DUMP("%s", line.c_str());
    }
    LOG_DUMP("}]");
}

void Storey::dumpNodeLists() const
{
    std::vector<std::string> entries;
    for (const NodeList* list : m_nodeLists)
        entries.push_back(quoted("NodeList%d", idOf(list), -1, list->toGeometryScript()));
    dumpCommands("NODELIST ------------------------------", entries);
}

void Storey::dumpNodes() const
{
    std::vector<std::string> entries;
    for (const Node* node : m_nodes)
        entries.push_back(quoted("Node%d__NL%d", idOf(node), idOf(node->nodeList()), pointText(node->position())));
    dumpCommands("NODES ------------------------------", entries);
}

void Storey::dumpControlPoints() const
{
    std::vector<std::string> entries;
    for (const auto& entry : getControlPoints())
        entries.push_back(quoted("ControlPoint%d", idOf(entry.second), -1, pointText(entry.second->position())));
    dumpCommands("CONTROL POINT ------------------------------\n", entries);
}

// A list needs at least two nodes. The destroying calls used here are the undoable ones, hence the
// RepairGroup around the whole pass.
void Storey::repairLoadedNodeLists()
{
    RepairGroup group(m_architecture);
    // A copy, because destroying a list changes m_nodeLists and may take inner lists with it. Each
    // pointer is looked up in the live vector before it is dereferenced; one that is gone is only
    // compared as an address.
    const std::vector<NodeList*> lists = m_nodeLists;
    for (NodeList* list : lists) {
        if (std::find(m_nodeLists.begin(), m_nodeLists.end(), list) == m_nodeLists.end() || list->nodeCount() >= 2)
            continue;
        const std::vector<Object*> objects = list->getObjects();
        // Objects anchored to a node are released before that node and its list go, so that no
        // constraint keeps naming a destroyed node.
        for (Object* object : objects)
            if (object->getConstraint().previousNode)
                object->setConstraint(ObjectConstraint{});
        if (list->nodeCount() == 1) {
            std::vector<Node*> nodes;
            list->getNodes(nodes);
            if (!nodes.empty()) {
                Node* node = nodes.front();
                ControlPoint* point = node->controlPoint();
                // destroyNode leaves the control point standing even when it has no nodes left, so
                // a point used by this node alone is removed here. A point shared with other nodes
                // stays.
                if (point && point->nodeCount() == 1)
                    destroyControlPoint(point);
                if (m_architecture->findElement(node->getId()) == node)
                    destroyNode(node);
            }
        }
        // Looked up again, since removing the last node or its control point may already have
        // taken the list away.
        if (std::find(m_nodeLists.begin(), m_nodeLists.end(), list) != m_nodeLists.end())
            destroyNodeListRecursive(list);
    }
}

void Storey::repairLoadedWalls()
{
    // A wall takes its faces from the lists that run along it: one that none runs along has
    // nothing to draw, and no command that takes it away could bring it back whole.
    const std::vector<Wall*> walls = m_walls.get();
    // Iterates over a copy, as destroying a wall removes it from m_walls.
    for (Wall* wall : walls) {
        std::vector<Node*> forward, backward;
        wall->collectSideNodes(forward);
        wall->collectBackwardSideNodes(backward);
        // Both sides are required: a wall with nodes along one side and none along the other is
        // dropped too.
        if (!forward.empty() && !backward.empty())
            continue;
        LOG_WARNING("Loaded wall %u dropped: no node list runs along it", wall->getId().value());
        destroyWallWithoutCommand(wall);
    }
}

void Storey::repairLoadedAnchoring()
{
    const std::vector<Object*> objects = m_objects.get();
    for (Object* object : objects) {
        ObjectConstraint constraint = object->getConstraint();
        // An anchor node is valid only together with the list it belongs to. A node with no list
        // named, or one that now sits in another list, clears both fields; a constraint that names
        // a list but no node is left as it is.
        if (constraint.previousNode && (!constraint.nodeList || constraint.previousNode->nodeList() != constraint.nodeList)) {
            constraint.previousNode = nullptr;
            constraint.nodeList = nullptr;
        }
        // Written back to every object, changed or not. As no command is pushed, this pass needs
        // no RepairGroup.
        object->setConstraintWithoutCommand(constraint);
    }
}

// The passes build on each other: removing duplicate nodes can empty a control point, and removing
// empty control points takes walls and rooms along. Merging comes after that, on what is left, and
// openings are refreshed last because a merge may replace their walls.
void Storey::importV2()
{
    // Duplicate nodes of one list, until a full pass finds none.
    for (bool changed = true; changed;) {
        changed = false;
        for (NodeList* list : m_nodeLists) {
            std::vector<Node*> nodes;
            list->getNodes(nodes);
            for (std::size_t i = 0; i < nodes.size() && !changed; ++i)
                for (std::size_t j = i + 1; j < nodes.size() && !changed; ++j) {
                    const math::Vector2f a = nodes[i]->position();
                    const math::Vector2f b = nodes[j]->position();
                    // Compared per axis, not by distance: (1, 2) and (1.008, 1.993) count as one
                    // position, (1, 2) and (1.02, 2) do not. The earlier node survives. Three
                    // nodes at x = 0, 0.008 and 0.016 lose only the middle one, as the next pass
                    // compares 0 with 0.016.
                    if (std::fabs(b.x - a.x) <= 0.01f && std::fabs(b.y - a.y) <= 0.01f) {
                        LOG_INFO("Error import v2 : different nodes ( %d and %d ) from same nodelist ( %d ) at same "
                                 "position ( %s )",
                                 static_cast<int>(nodes[i]->getId().value()), static_cast<int>(nodes[j]->getId().value()),
                                 static_cast<int>(list->getId().value()), pointText(a).c_str());
                        destroyNodeWithoutCommand(nodes[j]);
                        // Ends both inner loops, and the check below leaves the loop over the
                        // lists: `nodes` still holds the destroyed pointer, so the search restarts
                        // with freshly collected nodes.
                        changed = true;
                    }
                }
            if (changed)
                break;
        }
    }
    // Control points without nodes, with their walls and the walls' rooms.
    auto destroyWallAndRooms = [this](Wall* wall) {
        // The rooms are read from the wall, so they must be copied and destroyed while it still
        // exists.
        const std::vector<Room*> rooms = wall->rooms();
        for (Room* room : rooms)
            if (m_architecture->findElement(room->getId()) == room)
                destroyRoomWithoutCommand(room);
        destroyWallWithoutCommand(wall);
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& entry : m_controlPoints.get()) {
            ControlPoint* point = entry.second;
            if (point->nodeCount() > 0)
                continue;
            LOG_INFO("Error import v2 : control point ( %d ) without a node", static_cast<int>(point->getId().value()));
            // Copied because each destroyed wall leaves the point. The walls go before the point,
            // so that none is left without an end.
            const std::vector<Wall*> walls = point->walls();
            for (Wall* wall : walls) {
                LOG_INFO("  -> Destroying wall : %d", static_cast<int>(wall->getId().value()));
                destroyWallAndRooms(wall);
            }
            destroyControlPointWithoutCommand(point);
            changed = true;
            // The destroyed point has left the map being iterated, so the loop is abandoned and
            // started again from the beginning.
            break;
        }
    }
    // Walls that no node list runs along.
    for (bool changed = true; changed;) {
        changed = false;
        for (Wall* wall : m_walls.get()) {
            std::vector<Node*> forward, backward;
            wall->collectSideNodes(forward);
            wall->collectBackwardSideNodes(backward);
            if (!forward.empty() && !backward.empty())
                continue;
            // The identifier is saved first because the message is logged after the wall is gone.
            const int id = static_cast<int>(wall->getId().value());
            destroyWallAndRooms(wall);
            LOG_INFO(" Error import v2 : Destroying wall without nodes : %d", id);
            changed = true;
            break;
        }
    }
    mergeImportedStructures();
    // Openings find their wall again among the repaired ones, hidden walls included.
    RepairGroup group(m_architecture);
    const std::vector<Object*> objects = m_objects.get();
    for (Object* object : objects)
        if (object->constraintKind() == Object::Opening)
            object->updateConstraint(true, true);
}

void Storey::mergeImportedStructures()
{
    const Architecture::StructureMerge& merge = m_architecture->getStructureMerge();
    // The merge is a callable supplied through the architecture. When none is set, imported walls
    // stay as they were converted.
    if (!merge)
        return;
    // Converted walls were laid side by side, never joined: the editor's merge joins them as it
    // would drawn ones. Free walls first, then rooms, each found again by identifier since an
    // earlier merge may have taken it.
    std::vector<Id> walls, rooms;
    for (const Wall* wall : m_walls.get())
        if (wall->isFree())
            walls.push_back(wall->getId());
    for (const Room* room : m_rooms.get())
        rooms.push_back(room->getId());
    // Passes identifiers instead of pointers, without null points or repeats and in order of first
    // appearance: points 5, 9, null, 5 give 5, 9. Each merge gets its own RepairGroup, dropped
    // before the next one starts.
    auto run = [&](const std::vector<ControlPoint*>& points, Id structure) {
        std::vector<Id> ids;
        for (const ControlPoint* point : points)
            if (point && std::find(ids.begin(), ids.end(), point->getId()) == ids.end())
                ids.push_back(point->getId());
        RepairGroup group(m_architecture);
        merge(*this, ids, structure);
    };
    for (const Id& id : walls)
        if (const Wall* wall = getWall(id))
            run({wall->controlPoint(0), wall->controlPoint(1)}, id);
    // The rooms' points are collected only now, after the wall merges, so they reflect what those
    // merges changed. Points shared by several of the room's lists are reduced to one in `run`.
    for (const Id& id : rooms)
        if (const Room* room = getRoom(id)) {
            std::vector<NodeList*> lists;
            room->collectNodeLists(lists);
            std::vector<ControlPoint*> points;
            for (const NodeList* list : lists) {
                std::vector<Node*> nodes;
                list->getNodes(nodes);
                for (const Node* node : nodes)
                    points.push_back(node->controlPoint());
            }
            run(points, id);
        }
}

} // namespace arch
