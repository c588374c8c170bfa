#include "Architecture/ElementCommands.h"

#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Platform/Logger.h"

namespace arch {

namespace {

// The storey's lookup, with an ERROR when it finds nothing.
template <typename Kind>
Kind* lookUp(Storey* storey, Kind* (Storey::*lookup)(Id) const, Id id, const char* what, const char* command)
{
    Kind* found = storey ? (storey->*lookup)(id) : nullptr;
    if (!found)
        LOG_ERROR("%s: no %s with id %u, step skipped", command, what, id.value());
    return found;
}

} // namespace

// --- node registration ---------------------------------------------------------------------

RegisterNodeCommand::RegisterNodeCommand(Id controlPointId, Id nodeId, Storey* storey)
    : m_controlPointId(controlPointId), m_nodeId(nodeId), m_storey(storey)
{
}

void RegisterNodeCommand::redo()
{
    UndoCommandGroup::redo();
    ControlPoint* point = lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "RegisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "RegisterNode");
    if (point && node)
        point->addNodeWithoutCommand(node);
}

void RegisterNodeCommand::undo()
{
    ControlPoint* point = lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "RegisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "RegisterNode");
    if (point && node)
        point->removeNodeWithoutCommand(node);
    UndoCommandGroup::undo();
}

UnregisterNodeCommand::UnregisterNodeCommand(Id controlPointId, Id nodeId, Storey* storey)
    : m_controlPointId(controlPointId), m_nodeId(nodeId), m_storey(storey)
{
}

void UnregisterNodeCommand::redo()
{
    UndoCommandGroup::redo();
    ControlPoint* point =
        lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "UnregisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "UnregisterNode");
    if (point && node) {
        m_index = point->indexOfNode(node);
        point->removeNodeWithoutCommand(node);
    }
}

void UnregisterNodeCommand::undo()
{
    ControlPoint* point =
        lookUp(m_storey, &Storey::getControlPoint, m_controlPointId, "control point", "UnregisterNode");
    Node* node = lookUp(m_storey, &Storey::getNode, m_nodeId, "node", "UnregisterNode");
    if (point && node)
        point->addNodeWithoutCommand(node, m_index);
    UndoCommandGroup::undo();
}

// --- control points --------------------------------------------------------------------------

CreateControlPointCommand::CreateControlPointCommand(Storey* storey, const ShallowControlPoint& snapshot)
    : m_storey(storey), m_snapshot(snapshot)
{
    kind = 0;
}

void CreateControlPointCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createControlPointWithoutCommand(m_snapshot);
}

void CreateControlPointCommand::undo()
{
    if (ControlPoint* point =
            lookUp(m_storey, &Storey::getControlPoint, m_snapshot.id, "control point", "CreateControlPoint"))
        m_storey->destroyControlPointWithoutCommand(point);
    UndoCommandGroup::undo();
}

DestroyControlPointCommand::DestroyControlPointCommand(ControlPoint* point, Storey* storey)
    : utilities::UndoCommand(0), m_storey(storey), m_id(point->getId()), m_snapshot(*point)
{
}

void DestroyControlPointCommand::redo()
{
    if (ControlPoint* point = lookUp(m_storey, &Storey::getControlPoint, m_id, "control point", "DestroyControlPoint"))
        m_storey->destroyControlPointWithoutCommand(point);
}

void DestroyControlPointCommand::undo()
{
    if (m_storey)
        m_storey->createControlPointWithoutCommand(m_snapshot);
}

// --- wires ------------------------------------------------------------------------------------

CreateWireCommand::CreateWireCommand(const ShallowWire& snapshot, Storey* storey)
    : m_snapshot(snapshot), m_storey(storey)
{
    kind = 22;
}

void CreateWireCommand::redo()
{
    UndoCommandGroup::redo();
    if (m_storey)
        m_storey->createWireWithoutCommand(m_snapshot);
}

void CreateWireCommand::undo()
{
    if (Wire* wire = lookUp(m_storey, &Storey::getWire, m_snapshot.id, "wire", "CreateWire"))
        m_storey->destroyWireWithoutCommand(wire);
    UndoCommandGroup::undo();
}

DestroyWireCommand::DestroyWireCommand(Wire* wire, Storey* storey) : m_snapshot(*wire), m_storey(storey), m_wire(wire)
{
    kind = 23;
}

void DestroyWireCommand::redo()
{
    UndoCommandGroup::redo();
    Wire* wire = m_wire ? m_wire : lookUp(m_storey, &Storey::getWire, m_snapshot.id, "wire", "DestroyWire");
    m_wire = nullptr;
    if (wire && m_storey)
        m_storey->destroyWireWithoutCommand(wire);
}

void DestroyWireCommand::undo()
{
    UndoCommandGroup::undo();
    if (m_storey)
        m_storey->createWireWithoutCommand(m_snapshot);
}

// --- comments ---------------------------------------------------------------------------------

CreateCommentCommand::CreateCommentCommand(const ShallowComment& snapshot, Storey* storey)
    : m_snapshot(snapshot), m_storey(storey)
{
    kind = 24;
}

void CreateCommentCommand::redo()
{
    UndoCommandGroup::redo();
    m_created = m_storey ? m_storey->createCommentWithoutCommand(m_snapshot) : nullptr;
}

void CreateCommentCommand::undo()
{
    if (Comment* comment = lookUp(m_storey, &Storey::getComment, m_snapshot.id, "comment", "CreateComment"))
        m_storey->destroyCommentWithoutCommand(comment);
    m_created = nullptr;
    UndoCommandGroup::undo();
}

DestroyCommentCommand::DestroyCommentCommand(Comment* comment, Storey* storey)
    : m_snapshot(*comment), m_storey(storey), m_comment(comment)
{
    kind = 25;
}

void DestroyCommentCommand::redo()
{
    UndoCommandGroup::redo();
    Comment* comment =
        m_comment ? m_comment : lookUp(m_storey, &Storey::getComment, m_snapshot.id, "comment", "DestroyComment");
    m_comment = nullptr;
    if (comment && m_storey)
        m_storey->destroyCommentWithoutCommand(comment);
}

void DestroyCommentCommand::undo()
{
    UndoCommandGroup::undo();
    if (m_storey)
        m_storey->createCommentWithoutCommand(m_snapshot);
}

} // namespace arch
