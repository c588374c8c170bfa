// The context menu's actions, editing modes and value modifications.

#include <algorithm>
#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/Settings.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Core/Entities/MergeSolver.h"

namespace core {

namespace {

using L = ContextualMenuInterfaceListener;

bool groupOpen(const EditorContext& context) { return context.getSession().hasCommandGroup(); }

void redraw(EditorContext& context) { context.requestRedraw(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Groups and guards

bool ContextualMenuInterface::guard()
{
    // Asked for before the checks, so a refused action still gets a redraw.
    redraw(m_context);
    // Nothing while another edit (a wall being drawn, a drag) holds a group.
    if (!hasSelection() || groupOpen(m_context))
        return false;
    // Scaling mode ends before the caller opens its transaction. Callers therefore run guard
    // first, and do so even when they later find no suitable element.
    stopEditingModes();
    return true;
}

Transaction ContextualMenuInterface::beginAction(const char* name) { return m_context.getSession().begin(name); }

namespace {

// An action's step ends as it was made; an empty one leaves no step.
void finish(Transaction& action)
{
    if (!action.commit())
        action.cancel();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One-shot actions

bool ContextualMenuInterface::switchMirror()
{
    if (!guard())
        return false;
    arch::Object* object = selectedObject();
    if (!object)
        return false;
    // The transaction opens only after the element has been found, so the early returns above
    // leave nothing to close.
    Transaction action = beginAction("Mirror");
    math::Transform3f t = object->getTransform();
    // Flipping the sign keeps the size and undoes itself on a second call: 1.5 becomes -1.5, then
    // 1.5 again. isMirroredBinding reads this same sign.
    t.scale.y = -t.scale.y;
    object->setTransform(t);
    finish(action);
    broadcast(&L::onIsMirroredChanged);
    return true;
}

bool ContextualMenuInterface::switchVisible()
{
    if (!guard())
        return false;
    arch::Wall* wall = selectedWall();
    if (!wall)
        return false;
    Transaction action = beginAction("Wall visibility");
    // Decided once, before any anchor changes, so that both node lists and both sides receive the
    // same value.
    const bool visible = !wall->isVisible();
    for (arch::NodeList* list : {wall->leftNodeList(), wall->rightNodeList()}) {
        if (!list)
            continue;
        std::vector<arch::Node*> nodes;
        list->getNodes(nodes);
        for (arch::Node* node : nodes) {
            arch::Node* next = node ? node->nextNode() : nullptr;
            // The lists also run along other walls, so only a pair of neighbouring nodes that this
            // wall connects is changed. A node without a successor has no segment to change.
            if (!next || !wall->connects(node->controlPoint(), next->controlPoint()))
                continue;
            for (int side = 0; side < 2; ++side) {
                // A segment is described from both its ends: by anchor 1 of the node it leaves and
                // anchor 0 of the node it reaches, each with two sides. All four are set together
                // so the ends agree.
                node->anchorSide(1, side)->setVisible(visible);
                next->anchorSide(0, side)->setVisible(visible);
            }
            node->setFlags(1);
            next->setFlags(1);
        }
    }
    finish(action);
    return true;
}

bool ContextualMenuInterface::switchCeilingVisible()
{
    if (!guard())
        return false;
    arch::Room* room = selectedRoom();
    if (!room)
        return false;
    Transaction action = beginAction("Ceiling visibility");
    room->setCeilingVisible(!room->isCeilingVisible());
    finish(action);
    return true;
}

void ContextualMenuInterface::resetDimensions()
{
    if (!guard() || !selectedElementEntity() || !selectedElementEntity()->getElement())
        return;
    arch::Element* element = selectedElementEntity()->getElement();
    arch::Architecture* architecture = element->getArchitecture();
    Transaction action = beginAction("Reset dimensions");
    // The type of the first selected element picks the branch. Without an architecture there are
    // no default sizes, so walls and rooms keep theirs.
    if (arch::Wall* wall = selectedWall()) {
        if (architecture)
            wall->setThickness(architecture->getDefaultWallThickness());
    } else if (arch::Room* room = selectedRoom()) {
        // A room's thickness is that of the walls along its contour, so each of them is reset; the
        // height is set on the room itself.
        std::vector<arch::Wall*> walls;
        if (room->contour())
            room->contour()->getSegmentElements(walls);
        for (arch::Wall* w : walls)
            if (w && architecture)
                w->setThickness(architecture->getDefaultWallThickness());
        if (architecture)
            room->setHeight(architecture->getDefaultWallHeight());
    } else if (arch::Object* object = selectedObject()) {
        math::Transform3f t = object->getTransform();
        // The size returns to 1 but a mirrored object stays mirrored: a scale of (2, -1.5, 1)
        // becomes (1, -1, 1).
        t.scale = {1.0f, isMirrored.get() ? -1.0f : 1.0f, 1.0f};
        // The object keeps its place in the plan unless it lies beyond 50 on an axis; an x of 63
        // becomes 50.
        t.position.x = std::clamp(t.position.x, -50.0f, 50.0f);
        t.position.y = std::clamp(t.position.y, -50.0f, 50.0f);
        t.position.z = 0.0f;
        // The altitude is held both in the constraint and in the transform's z, so both are zeroed
        // to keep them in agreement.
        arch::ObjectConstraint constraint = object->getConstraint();
        constraint.altitude = 0.0f;
        object->setConstraint(constraint);
        object->setTransform(t);
    } else if (PlanEntity* plan = selectedElementEntity()->asPlanEntity()) {
        plan->resetTransform();
    }
    finish(action);
}

void ContextualMenuInterface::resetMaterials()
{
    if (!guard() || !selectedElementEntity())
        return;
    Transaction action = beginAction("Reset materials");
    // Only objects have materials to reset here. For other elements the action stays empty and
    // finish cancels it.
    if (arch::Object* object = selectedObject())
        object->resetMaterials();
    finish(action);
}

void ContextualMenuInterface::addControlPoint()
{
    redraw(m_context);
    // Makes its own checks instead of calling guard. Category 3 must hold for the whole selection,
    // though the wall that gets split is the first selected one.
    arch::Wall* wall = hasSelection() && !groupOpen(m_context) && getCommonObjectCategory() == 3 ? selectedWall() : nullptr;
    if (!wall || !isAddControlPointEnabled.get())
        return;
    arch::ControlPoint* c0 = wall->controlPoint(0);
    arch::ControlPoint* c1 = wall->controlPoint(1);
    arch::Storey* storey = wall->storey();
    // Fetched now because the entity is reached through the selection, which is cleared below.
    StoreyNode* storeyNode = selectedElementEntity()->getStoreyNode();
    if (!c0 || !c1 || !storey)
        return;
    // The average of the ends: (0, 0) and (4, 2) give (2, 1).
    const math::Vector2f middle = (c0->position() + c1->position()) * 0.5f;
    // The selection is dropped before the wall it refers to is destroyed.
    if (m_selectionActions)
        m_selectionActions->clearSelection();
    Transaction action = beginAction("Split wall");
    std::vector<arch::Node*> nodes;
    // Starts from every node at the first end, because several node chains may run along the wall.
    // Each chain that goes directly between the two ends, in either direction, gets its own node
    // at the middle.
    c0->appendNodesTo(nodes);
    std::vector<arch::Id> pointIds;
    arch::Id remembered;
    bool rememberedAny = false;
    for (arch::Node* n : nodes) {
        arch::Node* k = nullptr;
        arch::Node* next = n->nextNode();
        arch::Node* previous = n->previousNode();
        if (next && next->controlPoint() == c1) {
            // In both branches the remembered node is the one that comes just before the new node
            // in its chain, so its next wall is later one of the halves.
            remembered = n->getId();
            rememberedAny = true;
            k = storey->createNodeAt(middle, arch::Node::KeepFlag);
            for (int side = 0; side < 2 && k; ++side) {
                k->anchorSide(0, side)->copyFrom(*n->anchorSide(1, side));
                k->anchorSide(1, side)->copyFrom(*next->anchorSide(0, side));
            }
            if (k && n->nodeList())
                n->nodeList()->addNodeAfter(k, n);
        } else if (previous && previous->controlPoint() == c1) {
            remembered = previous->getId();
            rememberedAny = true;
            k = storey->createNodeAt(middle, arch::Node::KeepFlag);
            for (int side = 0; side < 2 && k; ++side) {
                k->anchorSide(0, side)->copyFrom(*n->anchorSide(0, side));
                k->anchorSide(1, side)->copyFrom(*previous->anchorSide(1, side));
            }
            if (k && previous->nodeList())
                previous->nodeList()->addNodeAfter(k, previous);
        }
        // The node sits on neither direction of this wall, or no new node could be made.
        if (!k)
            continue;
        // The doors and windows of the split segment go to the half that holds them.
        k->redistributeObjectsAfterInsert();
        if (k->controlPoint())
            pointIds.push_back(k->controlPoint()->getId());
    }
    // The solver is given both ends as well as the new middle points, so the halves can be joined
    // to them.
    pointIds.push_back(c0->getId());
    pointIds.push_back(c1->getId());
    // The id is copied out while the wall still exists; the next step destroys it.
    const std::vector<arch::Id> wallIds{wall->getId()};
    storey->destroyWall(wall);
    // No axis snap, each point on its own: a split must not move the wall it splits.
    MergeSolver::solveOnce(false, pointIds, wallIds, true, storey);
    finish(action);
    // Looked up again by id, since the solver has run since the node was last seen. From here on
    // the split is finished, and returning early only means that no half gets selected.
    arch::Node* node = rememberedAny ? storey->getNode(remembered) : nullptr;
    arch::Wall* half = node ? node->getNextWall() : nullptr;
    if (!half || !m_selectionActions || !storeyNode)
        return;
    for (ElementEntity* entity : storeyNode->getEntities())
        if (entity && entity->isBoundTo(half)) {
            m_selectionActions->select(entity);
            return;
        }
}

void ContextualMenuInterface::deleteSelection()
{
    redraw(m_context);
    // No transaction is opened here; the deletion is handed entirely to the selection actions.
    if (!hasSelection() || groupOpen(m_context))
        return;
    if (m_selectionActions)
        m_selectionActions->deleteSelection();
}

void ContextualMenuInterface::removeSelection()
{
    if (groupOpen(m_context))
        return;
    if (m_selectionActions)
        m_selectionActions->clearSelection();
}

void ContextualMenuInterface::copyObject()
{
    // Copying changes nothing in the model, so it opens no transaction and is allowed while a
    // command group is open.
    arch::Object* object = hasSelection() ? selectedObject() : nullptr;
    if (!object)
        return;
    const DatabaseManager* database = m_context.getServices().catalogue;
    const DatabaseManager::ObjectInformation* record = database ? database->findObject(object->typeName()) : nullptr;
    // Constraint kind 2 is only the fallback. When the catalogue knows the object its category
    // decides, so an object of kind 2 in some other category goes to m_objectCopy.
    bool opening = object->constraintKind() == 2;
    if (record) {
        const std::string& c = record->category;
        opening = c == "Fenetres" || c == "Portes" || c == "Ouvertures" || c == "Escaliers";
    }
    // The snapshot carries the object's part materials with its transform, bounds and kind.
    arch::ShallowObject copy(*object);
    // What is placed from it is a new object.
    copy.id = arch::Id();
    (opening ? m_openingCopy : m_objectCopy) = copy;
    // Only the slot that was filled is announced; the other keeps its earlier copy.
    broadcast(opening ? &L::onCopyOpeningReadyChanged : &L::onCopyObjectReadyChanged);
}

// ---------------------------------------------------------------------------------------------
// Editing modes

bool ContextualMenuInterface::setIsScaling(bool on)
{
    redraw(m_context);
    // Returns false when the mode already has the requested value, so a repeated call broadcasts
    // nothing.
    if (!hasSelection() || !selectedObject() || isScaling() == on)
        return false;
    // Set before the broadcast, because isScaling reads this cache and listeners may ask for it.
    m_isScalingCache = on;
    // The entity's own flag is what the selection grips show their scale handles by.
    if (ObjectEntity* entity = selectedElementEntity() ? selectedElementEntity()->asObjectEntity() : nullptr)
        entity->setScaling(on);
    broadcast(&L::onIsScalingChanged);
    return true;
}

void ContextualMenuInterface::setIsAddingControlPoint(bool on)
{
    if (!hasSelection() || m_addingControlPoint == on)
        return;
    m_addingControlPoint = on;
    broadcast(&L::onIsAddingControlPointChanged);
}

void ContextualMenuInterface::stopEditingModes() { setIsScaling(false); }

} // namespace core
