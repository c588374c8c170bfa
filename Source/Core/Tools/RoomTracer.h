#pragma once

#include <array>
#include <memory>

#include "Architecture/Id.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/Tool.h"
#include "Math/Vector2.h"

namespace arch {
class ControlPoint;
class Room;
class Storey;
} // namespace arch

namespace core {

class EditorContext;

class MergeSolver;

// Draws a rectangular room or terrain from one corner to the opposite one: four nodes, four
// walls and the room, whose corners snap on every move while the outline stays square; the
// whole drag is one undo step or, when it leaves an invalid element, nothing.
class RoomTracer : public Tool {
public:
    enum EKind { KindRoom = 0, KindTerrain = 1 };
    // Both sides must be longer than this before anything is built.
    static constexpr float kMinimumSide = 0.5f;

    RoomTracer(EditorContext& context, int kind);
    // Leaves a gesture in progress to the tool manager's cancel.
    ~RoomTracer() override;
    RoomTracer(const RoomTracer&) = delete;
    RoomTracer& operator=(const RoomTracer&) = delete;

    void cancel() override;
    bool onTap(const engine3D::GUIGestureState& gesture) override;
    bool onDragBegin(const engine3D::GUIGestureState& gesture) override;
    bool onDragMove(const engine3D::GUIGestureState& gesture) override;
    bool onDragEnd(const engine3D::GUIGestureState& gesture) override;

    int getKind() const { return m_kind; }
    bool isTerrain() const { return m_kind == KindTerrain; }
    bool isDrawing() const { return m_roomId.isValid(); }
    arch::Id getRoomId() const { return m_roomId; }

private:
    // Corner 0 at the start, 1 at (start x, end y), 2 at the end, 3 at (end x, start y).
    void createRectangle(const math::Vector2f& end);
    void selectRoom(arch::Room* room);
    void placeCorners(const math::Vector2f& end);
    arch::ControlPoint* cornerPoint(int corner) const;

    EditorContext& m_context;
    int m_kind;
    arch::Storey* m_storey = nullptr;
    math::Vector2f m_start{0.0f, 0.0f};
    arch::Id m_roomId;
    std::array<arch::Id, 4> m_cornerIds;
    std::unique_ptr<MergeSolver> m_solver;
    Transaction m_trace;
};

} // namespace core
