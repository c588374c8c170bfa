#pragma once

#include <memory>

#include "Architecture/Id.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/Tool.h"
#include "Math/Vector2.h"

namespace arch {
class NodeList;
class Storey;
} // namespace arch

namespace core {

class EditorContext;

class MergeSolver;

// Draws a free wall from the press point to the pointer: the wall appears once the drag is
// long enough, its moving end snaps and merges on every move, and the release closes rooms;
// the whole gesture is one undo step or, when it leaves an invalid element, nothing.
class WallTracer : public Tool {
public:
    enum EKind { KindFreeWall = 0 };
    // Shorter drags create no wall; the view-relative threshold is this share of the view width.
    static constexpr float kMinimumLength = 0.2f;
    static constexpr float kViewShare = 0.015f;

    explicit WallTracer(EditorContext& context, int kind = KindFreeWall);
    ~WallTracer() override;
    WallTracer(const WallTracer&) = delete;
    WallTracer& operator=(const WallTracer&) = delete;

    void cancel() override;
    bool onTap(const engine3D::GUIGestureState& gesture) override;
    bool onDragBegin(const engine3D::GUIGestureState& gesture) override;
    bool onDragMove(const engine3D::GUIGestureState& gesture) override;
    bool onDragEnd(const engine3D::GUIGestureState& gesture) override;

    int getKind() const { return m_kind; }
    bool isDrawing() const { return m_nodeListId.isValid(); }
    arch::Id getNodeListId() const { return m_nodeListId; }

private:
    void createWall(const math::Vector2f& end);
    void selectNewWalls(arch::NodeList* list);
    void runFrame(arch::NodeList* list, bool lastNode, const math::Vector2f* moveTo);

    EditorContext& m_context;
    int m_kind;
    arch::Storey* m_storey = nullptr;
    math::Vector2f m_start{0.0f, 0.0f};
    arch::Id m_nodeListId;
    std::unique_ptr<MergeSolver> m_solver;
    Transaction m_trace;
};

} // namespace core
