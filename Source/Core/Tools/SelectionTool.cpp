/*
 * Turns taps, drags and two-finger turns into changes of the context's selection and of the
 * storey. A tap picks what lies under the pointer and remembers it in m_pickCycle for the next tap
 * nearby. A drag starts from the part stored in m_grabbed and goes either to the entity that owns
 * it or to an element tool built from the selection, both inside the m_gesture transaction.
 * Clearing the selection ends a running drag first, and the listener methods drop pointers to
 * entities that go away. Deletion runs in a transaction of its own and works from ids noted
 * beforehand.
 */
#include "Core/Tools/SelectionTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Core/Entities/EntityPicking.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Presentation/PickCandidate.h"
#include "Core/Entities/ObjectGrips.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Tools/AutomaticRoomCreator.h"
#include "Core/Tools/ElementTool.h"
#include "Core/Tools/ToolGestures.h"
#include "Engine3D/Scene/Camera.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace tg = toolGestures;

namespace {

bool hasKind(const Entity* entity, std::uint32_t bits) { return entity && (entity->getKind() & bits) != 0; }

// Gives null for a null entity or one that is no element, so callers can pass whatever the
// selection holds.
arch::Element* elementOf(Entity* entity)
{
    auto* element = hasKind(entity, Entity::KindElement) ? dynamic_cast<ElementEntity*>(entity) : nullptr;
    return element ? element->getElement() : nullptr;
}

void setPickMask(const EditorContext& context)
{
    if (CameraManager* camera = tg::cameraManager(context))
        if (engine3D::Camera* c = camera->getCamera())
            c->pickMask = SelectionTool::kPickMask;
}

// The highest set bit of a mask, -1 for none.
int highestBit(std::uint32_t mask)
{
    // Counting upwards without stopping leaves the highest bit: for 0x14 this becomes 2, then 4.
    int bit = -1;
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i))
            bit = i;
    return bit;
}

void appendOnce(std::vector<arch::Id>& ids, arch::Id id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

} // namespace

SelectionTool::SelectionTool(EditorContext& context) : m_context(context), m_model(context.getSelection())
{
    m_model.addListener(this);
}

SelectionTool::~SelectionTool()
{
    // The element tool was given a pointer to this tool, so it goes first, while this object is
    // still whole.
    m_elementTool.reset();
    m_model.removeListener(this);
}

// With starting set, the camera must also be in the 2D or the orbital state. A drag already under
// way is not held to that, so a change of camera state does not cut it off before its end is
// handled.
bool SelectionTool::acceptsGesture(const engine3D::GUIGestureState& gesture, bool starting) const
{
    if (!tg::isPrimary(gesture))
        return false;
    const EEditionModeState mode = m_context.getEditionModeState();
    if (mode != EditionModeStateEditionMode2D && mode != EditionModeStateEditionMode3D)
        return false;
    if (!starting)
        return true;
    CameraManager* camera = tg::cameraManager(m_context);
    if (!camera)
        return false;
    return camera->getCameraState() == CameraState2D || camera->getPerspectiveCameraState() == OrbitalCamera;
}

// Casts onto the horizontal plane at the height where the part was grabbed, so the point follows
// the pointer at that height. Only x and z are clamped to the site; y is the height.
math::Vector3<float> SelectionTool::dragPoint(const engine3D::GUIGestureState& gesture) const
{
    math::Vector3<float> p = tg::castOnPlane(m_context, tg::pixelOf(gesture.current), m_dragPlaneHeight);
    p.x = tg::clampToSite(p.x);
    p.z = tg::clampToSite(p.z);
    return p;
}

void SelectionTool::clearSelection()
{
    // What is dragged is dragged as selected: the drag goes with the selection.
    endDrag();
    m_model.clear(true);
    // The next tap starts again from the top of the stack.
    m_pickCycle.clear();
}

bool SelectionTool::onTouchPress(engine3D::GUITouchEvent&)
{
    m_context.abortDragAndDrop();
    return false;
}

bool SelectionTool::onTap(const engine3D::GUIGestureState& gesture)
{
    if (!acceptsGesture(gesture, true))
        return false;
    const math::Vector2<int> at = tg::pixelOf(gesture.current);
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    // A length in inches turned into pixels: at 160 dpi and a pixel ratio of 2 the limit is about
    // 63 pixels. Without a platform object it is 0, so any movement between taps clears the cycle.
    const double limit = platform ? platform->devicePixelRatio() * platform->getDpi() * kCycleInches : 0.0;
    // Subtracted as doubles because m_lastTap starts at INT_MAX, where an int difference could
    // overflow.
    const double dx = double(at.x) - double(m_lastTap.x), dy = double(at.y) - double(m_lastTap.y);
    if (std::sqrt(dx * dx + dy * dy) > limit)
        m_pickCycle.clear();
    // The distance is measured from the previous tap, not the first one, so a series of small
    // steps can stay in one cycle.
    m_lastTap = at;

    setPickMask(m_context);
    PickCandidateList hits;
    EntityPicking::pickEntities(m_context, float(at.x), float(at.y), m_pickCycle, hits);
    Entity* chosen = nullptr;
    for (const std::unique_ptr<PickCandidate>& hit : hits) {
        Entity* entity = static_cast<Entity*>(const_cast<void*>(hit->key));
        if (!entity)
            continue;
        // Entities already selected are passed over, which lets a tap reach what lies beneath
        // them. Grips and self-dragging entities are left to the drag.
        if (!entity->isSelected() && !hasKind(entity, kTranslateGripKinds) && entity->isSelectable()
            && !entity->isDraggable()) {
            chosen = entity;
            break;
        }
        if (!entity->isSelectable() && !hasKind(entity, kUnclickableKinds)) {
            // A handle: the tap clicks it.
            SubEntity* part = entity->getSubEntities().empty() ? nullptr : entity->getSubEntities().begin()->second;
            // The first sub-entity stands in for the part tapped, or null if there is none.
            // Returning here skips the code below, which would otherwise take the tap for one on
            // empty ground and clear the selection.
            entity->onDragEnd(part, tg::castOnPlane(m_context, at, 0.0f), false);
            return false;
        }
    }
    // Also reached when there were hits but each was passed over, for example because it was
    // already selected.
    if (!chosen) {
        clearSelection();
    } else {
        m_pickCycle.push_back(chosen);
        if (!chosen->isSelectable())
            clearSelection();
        else if (!m_model.contains(chosen))
            m_model.select(chosen, true);
        else
            m_model.deselect(chosen);
    }
    // An element tool is built from the selection at the start of a drag, so one made before this
    // tap no longer fits.
    m_elementTool.reset();
    m_activeElementTool = nullptr;
    return false;
}

// Looks for a part to grab and, if it is a grip or belongs to a self-dragging entity, opens the
// transaction and starts the drag. It refuses a second pointer and a session that already has a
// command group open.
bool SelectionTool::onDragBegin(const engine3D::GUIGestureState& gesture)
{
    EditSession& session = m_context.getSession();
    if (!acceptsGesture(gesture, true) || gesture.pointerCount > 1 || session.hasCommandGroup())
        return false;
    // Picks where the pointer went down, not where it is now, so the travel before the drag was
    // recognised does not miss a small grip.
    const math::Vector2<int> at = tg::pixelOf(gesture.gestureStart);
    setPickMask(m_context);
    PickCandidateList hits;
    EntityPicking::pickSubEntities(m_context, float(at.x), float(at.y), hits);
    m_grabbed = nullptr;
    m_dragPlaneHeight = 0.0f;
    for (const std::unique_ptr<PickCandidate>& hit : hits) {
        SubEntity* part = static_cast<SubEntity*>(const_cast<void*>(hit->key));
        Entity* entity = part ? part->getOwner() : nullptr;
        if (!entity)
            continue;
        // The first hit that passes is taken. A wire does not qualify by being selected; it has to
        // be draggable or a grip like anything else.
        if ((entity->isSelected() && !hasKind(entity, Entity::KindWire)) || hasKind(entity, kTranslateGripKinds)
            || entity->isDraggable()) {
            m_grabbed = part;
            m_grabPoint = hit->worldPoint;
            m_dragPlaneHeight = hit->worldPoint.y;
            break;
        }
    }
    Entity* entity = m_grabbed ? m_grabbed->getOwner() : nullptr;
    if (!entity)
        return false;
    // An entity that qualified only by being selected opens no transaction and starts no movement
    // here.
    if (entity->isDraggable() || hasKind(entity, kTranslateGripKinds)) {
        m_dragging = true;
        // Opened before the entity hears of the drag, so that any edit the entity begins lies
        // inside this one.
        m_gesture = session.begin("Drag");
        buildElementTool();
        if (entity->isDraggable()) {
            m_dragged = m_grabbed;
            entity->onDragBegin(m_grabbed, m_grabPoint, true);
        } else if (m_elementTool) {
            m_activeElementTool = m_elementTool.get();
            m_activeElementTool->begin(m_grabPoint);
        } else {
            // A grip for which no tool could be built: the transaction just opened ends without
            // effect, and the selection is cleared with it.
            cancel();
        }
    }
    return entity->isDraggable() || m_elementTool != nullptr;
}

bool SelectionTool::onDragMove(const engine3D::GUIGestureState& gesture)
{
    if (!acceptsGesture(gesture, false) || gesture.pointerCount > 1)
        return false;
    const math::Vector3<float> point = dragPoint(gesture);
    // At most one of the two receives the move; a self-dragging entity comes before the element
    // tool.
    if (m_dragged && m_dragged->getOwner()) {
        m_dragged->getOwner()->onDragMove(m_dragged, point, true);
    } else if (m_activeElementTool) {
        m_activeElementTool->move(point);
    }
    if (m_dragged || m_activeElementTool)
        tg::scrollAtBorder(m_context, gesture.current);
    // The move is claimed for as long as the drag lasts, even if the dragged entity was removed in
    // the meantime and m_dragged is null.
    if (m_dragging)
        return true;
    Entity* entity = m_grabbed ? m_grabbed->getOwner() : nullptr;
    if (!entity)
        return false;
    return entity->isDraggable() || m_elementTool != nullptr;
}

bool SelectionTool::onDragEnd(const engine3D::GUIGestureState& gesture)
{
    if (!acceptsGesture(gesture, false) || gesture.pointerCount > 1)
        return false;
    const math::Vector3<float> point = dragPoint(gesture);
    bool kept = false;
    CameraManager* camera = tg::cameraManager(m_context);
    if (m_dragged && m_dragged->getOwner()) {
        if (camera)
            camera->stopBorderScrolling(tg::pixelOf(gesture.current), false);
        kept = m_dragged->getOwner()->onDragEnd(m_dragged, point, true) != 0;
        m_dragged = nullptr;
    } else if (m_activeElementTool) {
        if (camera)
            camera->stopBorderScrolling(tg::pixelOf(gesture.current), false);
        kept = m_activeElementTool->end(point);
        m_activeElementTool = nullptr;
    }
    // If the dragged entity was removed on the way, neither branch above ran, kept is still false
    // and the transaction ends without effect.
    m_gesture.end(kept);
    m_grabbed = nullptr;
    m_elementTool.reset();
    m_dragging = false;
    return false;
}

namespace {

// One object anywhere in the selection is enough; other elements beside it do not matter.
bool hasSelectedObject(const SelectionModel& model)
{
    for (Entity* entity : model.getSelection())
        if (arch::Element* element = elementOf(entity))
            if (element->getType() == static_cast<std::int32_t>(arch::ElementType::Object))
                return true;
    return false;
}

ObjectGrips* objectGrips(const EditorContext& context)
{
    SceneManager* scene = context.getServices().scene;
    return scene ? scene->getObjectGrips() : nullptr;
}

} // namespace

bool SelectionTool::onRotateGesture(engine3D::GUIGestureRotateEvent& event)
{
    ObjectGrips* grips = objectGrips(m_context);
    if (!grips || !hasSelectedObject(m_model))
        return false;
    // There is no separate begin event, so the first turn event opens the transaction and later
    // ones find it open.
    if (!m_gesture.isOpen()) {
        m_gesture = m_context.getSession().begin("Rotate");
        grips->onRotateBegin(nullptr);
    }
    // The gesture turns the other way round from the plan's angles, in degrees.
    m_accumulatedRotation += -static_cast<float>(event.angle) * 0.017453292f;
    // The grips receive the whole angle since the turn began, in radians, not the last step:
    // events of 10 and then 5 degrees pass about -0.175 and then -0.262.
    grips->onRotate(nullptr, m_accumulatedRotation);
    return false;
}

bool SelectionTool::onRotateGestureEnd(engine3D::GUIGestureRotateEvent&)
{
    const bool found = hasSelectedObject(m_model);
    if (found)
        if (ObjectGrips* grips = objectGrips(m_context))
            grips->onRotateEnd(nullptr);
    // Reset whether or not an object was found, or the next turn would start from this one's
    // angle.
    m_accumulatedRotation = 0.0f;
    m_gesture.end(found);
    return false;
}

// Works out which points a grip drag moves and which elements that reshapes. A corner's own grip
// moves a single point, while the two other grip kinds move the anchors of the whole selection. On
// every early return m_elementTool stays null, which onDragBegin takes as a refusal.
void SelectionTool::buildElementTool()
{
    m_elementTool.reset();
    m_activeElementTool = nullptr;
    const SelectionModel::EntityList& selection = m_model.getSelection();
    Entity* grabbedEntity = m_grabbed ? m_grabbed->getOwner() : nullptr;
    arch::Storey* storey = tg::activeStorey(m_context);
    if (selection.empty() || !grabbedEntity || !storey)
        return;
    // Starts with all bits set so that each mask can only take some away: 0x0C and 0x14 leave
    // 0x04, whose highest bit is 2.
    std::uint32_t common = ~0u;
    std::vector<arch::Element*> selected;
    for (Entity* entity : selection) {
        arch::Element* element = elementOf(entity);
        // One selected entity that is no element rules out the whole move, rather than being left
        // behind by it.
        if (!element)
            return;
        common &= element->getKindMask();
        selected.push_back(element);
    }
    const int top = highestBit(common);
    // A selection with no kind in common gives -1 and is turned away by the same test.
    if (top < 2 || top > 4)
        return;
    const std::uint32_t kind = grabbedEntity->getKind();
    if (kind & Entity::KindControlPoint) {
        // A corner's grip moves that one point; the walls and rooms meeting there are what it
        // reshapes.
        auto* point = dynamic_cast<arch::ControlPoint*>(elementOf(grabbedEntity));
        if (!point)
            return;
        std::vector<arch::Id> ids;
        for (const arch::Wall* wall : point->walls())
            if (wall)
                appendOnce(ids, wall->getId());
        std::vector<arch::NodeList*> lists;
        point->appendNodeListsTo(lists);
        // A room may be reached through more than one list at the same point, hence appendOnce.
        // Lists without a room add nothing.
        for (const arch::NodeList* list : lists)
            if (const arch::Room* room = list ? list->getRoom() : nullptr)
                appendOnce(ids, room->getId());
        m_elementTool = std::make_unique<TranslateStructureTool>(this, std::vector<arch::Id>{point->getId()}, ids);
        return;
    }
    if ((kind & Entity::KindWallGrip) == 0 && (kind & Entity::KindControlPointGrip) == 0)
        return;
    std::vector<arch::Element*> elements = selected;
    std::vector<arch::Id> pointIds;
    std::vector<arch::Id> elementIds;
    // Neighbouring elements share anchors, as two walls do at their common corner; each point is
    // listed once however many elements name it. Elements that are no Structure add no points.
    auto addAnchors = [&](const arch::Element* element) {
        const auto* structure = dynamic_cast<const arch::Structure*>(element);
        if (!structure)
            return;
        std::vector<arch::Element*> anchors;
        structure->collectAnchorElements(anchors);
        for (arch::Element* anchor : anchors)
            if (anchor)
                appendOnce(pointIds, anchor->getId());
    };
    if (kind & Entity::KindControlPointGrip) {
        // A room moves with what its contour carries: the lists hung on it, the rooms they
        // bound or else the walls joining their nodes.
        std::vector<arch::Element*> extra;
        // Walks the selected elements only. What is found goes into extra and joins elements after
        // the loop, without repeating those already there.
        for (arch::Element* element : selected) {
            auto* room = dynamic_cast<arch::Room*>(element);
            if (!room || !room->contour())
                continue;
            std::vector<arch::NodeList*> lists;
            room->contour()->collectConstrainedNodeListsRecursive(lists);
            for (arch::NodeList* list : lists) {
                std::vector<arch::Node*> nodes;
                list->getNodes(nodes);
                for (arch::Node* node : nodes)
                    if (node && node->controlPoint())
                        appendOnce(pointIds, node->controlPoint()->getId());
                if (arch::Room* bounded = list->getRoom()) {
                    extra.push_back(bounded);
                } else {
                    std::vector<arch::Wall*> walls;
                    list->getSegmentElements(walls);
                    extra.insert(extra.end(), walls.begin(), walls.end());
                }
            }
        }
        for (arch::Element* element : extra)
            if (element && std::find(elements.begin(), elements.end(), element) == elements.end())
                elements.push_back(element);
    }
    // All anchors are gathered before the next loop, because it compares face nodes with pointIds
    // and a node may belong to a point that only a later element brings in.
    for (arch::Element* element : elements)
        addAnchors(element);
    for (arch::Element* element : elements) {
        elementIds.push_back(element->getId());
        auto* wall = dynamic_cast<arch::Wall*>(element);
        if (!wall)
            continue;
        // The nodes of the moved points that lie on the wall's faces follow it as a block.
        for (arch::NodeList* face : {wall->leftNodeList(), wall->rightNodeList()}) {
            if (!face)
                continue;
            std::vector<arch::Node*> nodes;
            face->getNodes(nodes);
            for (arch::Node* node : nodes)
                if (node && node->controlPoint()
                    && std::find(pointIds.begin(), pointIds.end(), node->controlPoint()->getId()) != pointIds.end())
                    node->setFlags(1);
        }
    }
    m_elementTool = std::make_unique<TranslateStructureTool>(this, pointIds, elementIds);
}

void SelectionTool::cancel() { clearSelection(); }

void SelectionTool::endDrag()
{
    // The view scrolled at its border for the drag, and would scroll on without it.
    if (m_dragging)
        if (CameraManager* camera = tg::cameraManager(m_context))
            camera->stopBorderScrolling({0, 0}, false);
    if (m_elementTool) {
        // Cancelled while m_gesture is still open, so what the tool takes back stays within that
        // transaction.
        m_elementTool->cancel();
        m_elementTool.reset();
    }
    m_activeElementTool = nullptr;
    // A dragged entity's edit lies inside ours, so it ends first; and before the selection
    // goes, since a handle ends its drag on what is selected.
    if (m_dragged) {
        if (Entity* owner = m_dragged->getOwner())
            owner->onDragEnd(m_dragged, {0, 0, 0}, false);
        m_dragged = nullptr;
    }
    // Ending with false drops the gesture, including whatever the entity did with the zero point
    // passed above. This also runs when no drag is in progress, since each clearing of the
    // selection comes through here.
    m_gesture.end(false);
    m_grabbed = nullptr;
    m_dragging = false;
}

void SelectionTool::onElementEntityAdded(ElementEntity* entity)
{
    if (m_activeElementTool)
        m_activeElementTool->onElementEntityAdded(entity);
}

// Drops each pointer this tool holds to the entity: in the pick cycle, the selection, the grabbed
// part and the dragged part. One left behind would be followed by a later tap or drag after the
// entity is gone.
void SelectionTool::onElementEntityRemoved(ElementEntity* entity)
{
    if (m_activeElementTool)
        m_activeElementTool->onElementEntityRemoved(entity);
    if (!entity)
        return;
    m_pickCycle.erase(std::remove(m_pickCycle.begin(), m_pickCycle.end(), entity), m_pickCycle.end());
    if (m_model.contains(entity))
        m_model.deselect(entity);
    if (m_grabbed && m_grabbed->getOwner() == entity)
        m_grabbed = nullptr;
    if (m_dragged && m_dragged->getOwner() == entity) {
        // The entity is going away, so its drag is called off instead of finished at a point.
        // m_dragging stays set, so the gesture is still claimed until onDragEnd closes the
        // transaction without keeping it.
        entity->cancelDrag(m_dragged);
        m_dragged = nullptr;
    }
}

// Deletes the selected elements and then lets rooms form again from the walls around the gaps, all
// in one transaction. The selection is emptied even if there is no active storey and nothing gets
// deleted.
void SelectionTool::deleteSelection()
{
    // What to delete is noted as (id, type) first: destroying a wall also destroys its door,
    // whose entity would otherwise be read after it went.
    std::vector<std::pair<arch::Id, std::int32_t>> targets;
    for (Entity* entity : m_model.getSelection())
        if (arch::Element* element = elementOf(entity))
            targets.emplace_back(element->getId(), element->getType());
        else if (entity)
            LOG_ERROR("Can't destroy Entity of type %i", static_cast<int>(entity->getKind()));
    // Ends any drag and clears the selection before the first element is destroyed; targets is
    // filled above because the selection is empty from here on.
    cancel();
    arch::Storey* storey = tg::activeStorey(m_context);
    if (!storey)
        return;
    EditSession& session = m_context.getSession();
    Transaction removal = session.begin("Delete");
    bool allowed = true, terrain = false, ceilingVisible = true;
    std::string floorMaterial, ceilingMaterial;
    std::vector<arch::Id> pointIds, wallIds;
    using T = arch::ElementType;
    // Each id is looked up again when its turn comes. An element that went together with an
    // earlier target is no longer found and is skipped.
    for (const auto& target : targets) {
        const arch::Id id = target.first;
        switch (static_cast<T>(target.second)) {
        case T::ControlPoint:
            if (arch::ControlPoint* point = storey->getControlPoint(id))
                storey->destroyControlPoint(point);
            break;
        case T::Wall: {
            arch::Wall* wall = storey->getWall(id);
            if (!wall)
                break;
            arch::Room* a = wall->findSideRoom(arch::Wall::LeftSide);
            arch::Room* b = wall->findSideRoom(arch::Wall::RightSide);
            // Only a wall with a room on both sides has properties to pass on to the room that may
            // replace the two.
            if (a && b) {
                if (a->isTerrain() == b->isTerrain()) {
                    if (!a->isCeilingVisible() && !b->isCeilingVisible())
                        ceilingVisible = false;
                    // A material is taken over only when both sides agree, so oak beside oak gives
                    // oak, while oak beside tile leaves the value as it was. With several walls
                    // the last agreeing pair decides.
                    if (a->floorMaterial() == b->floorMaterial())
                        floorMaterial = a->floorMaterial();
                    if (a->ceilingMaterial() == b->ceilingMaterial())
                        ceilingMaterial = a->ceilingMaterial();
                    terrain = a->isTerrain();
                } else {
                    // A room next to a terrain cannot be joined with it. One such wall turns off
                    // automatic rooms for the whole deletion, though the walls themselves are
                    // still destroyed.
                    allowed = false;
                }
            }
            // The wall's id and those of its end points and side nodes are all noted before
            // destroyWall, since the wall must not be read afterwards.
            wallIds.push_back(id);
            if (wall->controlPoint(0))
                pointIds.push_back(wall->controlPoint(0)->getId());
            if (wall->controlPoint(1))
                pointIds.push_back(wall->controlPoint(1)->getId());
            std::vector<arch::Node*> faceNodes;
            wall->collectSideNodes(faceNodes);
            std::vector<arch::Id> nodeIds;
            for (const arch::Node* node : faceNodes)
                if (node)
                    nodeIds.push_back(node->getId());
            storey->destroyWall(wall);
            std::vector<arch::Node*> remaining;
            // Some side nodes may have gone with the wall; only those still found in the storey
            // are passed to the clean-up.
            for (const arch::Id& nodeId : nodeIds)
                if (arch::Node* node = storey->getNode(nodeId))
                    remaining.push_back(node);
            if (!remaining.empty())
                storey->cleanUpNodeLists(remaining);
            break;
        }
        case T::Room:
            if (arch::Room* room = storey->getRoom(id)) {
                // A room is deleted through its contour and hole lists. Their ids are collected
                // first and looked up one by one, because destroying one list recursively may take
                // another with it.
                const std::vector<arch::NodeList*> holes = room->holes();
                std::vector<arch::Id> listIds;
                if (room->contour())
                    listIds.push_back(room->contour()->getId());
                for (const arch::NodeList* hole : holes)
                    if (hole)
                        listIds.push_back(hole->getId());
                for (const arch::Id& listId : listIds)
                    if (arch::NodeList* list = storey->getNodeList(listId))
                        storey->destroyNodeListRecursive(list);
            }
            break;
        case T::Object:
            if (arch::Object* object = storey->getObject(id))
                storey->destroyObject(object);
            break;
        case T::Plan:
            // The storey is asked for its plan without an id, so the id is compared to avoid
            // destroying a different plan.
            if (arch::Plan* plan = storey->getPlan(); plan && plan->getId() == id)
                storey->destroyPlan(plan);
            break;
        case T::Wire:
            if (arch::Wire* wire = storey->getWire(id))
                storey->destroyWire(wire);
            break;
        case T::Comment:
            if (arch::Comment* comment = storey->getComment(id))
                storey->destroyComment(comment);
            break;
        default:
            LOG_ERROR("Can't destroy Entity of type %i", static_cast<int>(target.second));
            break;
        }
    }
    // Brings the storey up to date after the removals, before rooms are searched for along the
    // remaining walls.
    storey->updateDirtyElements();
    // Both lists are filled only by the wall case, so deleting just objects, wires or comments
    // creates no rooms.
    if (allowed && (!wallIds.empty() || !pointIds.empty()))
        AutomaticRoomCreator(storey, m_context.getServices().localizer)
            .createRoomsFromWalls(pointIds, floorMaterial, ceilingMaterial, terrain, ceilingVisible);
    // Closed after the automatic rooms are made, so that undoing the deletion takes them away as
    // well.
    removal.end(true);
}

} // namespace core
