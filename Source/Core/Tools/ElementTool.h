#pragma once

#include <memory>
#include <vector>

#include "Architecture/Id.h"
#include "Core/Session/EditSession.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace core {

class EditorContext;
class ElementEntity;
class MergeSolver;
class SelectionTool;

// One structure drag of the selection tool, built at its begin and deleted at its end.
class ElementTool {
public:
    explicit ElementTool(SelectionTool* selectionTool) : m_selectionTool(selectionTool) {}
    virtual ~ElementTool() = default;
    ElementTool(const ElementTool&) = delete;
    ElementTool& operator=(const ElementTool&) = delete;

    virtual void cancel();
    virtual bool begin(const math::Vector3<float>&) { return false; }
    virtual bool move(const math::Vector3<float>&) { return false; }
    virtual bool end(const math::Vector3<float>&) { return false; }
    virtual void onElementEntityAdded(ElementEntity*) {}
    virtual void onElementEntityRemoved(ElementEntity*) {}

protected:
    // The selection tool's editor and its session.
    EditorContext& context() const;
    EditSession& session() const;

    SelectionTool* m_selectionTool;
};

// Moves a fixed set of control points by the pointer's displacement from the grab point,
// snapping and merging on every move; rooms close at the end, and a move that leaves an
// invalid element leaves nothing.
class TranslateStructureTool : public ElementTool {
public:
    TranslateStructureTool(SelectionTool* selectionTool, const std::vector<arch::Id>& controlPointIds,
                           const std::vector<arch::Id>& elementIds);
    ~TranslateStructureTool() override;

    void cancel() override;
    bool begin(const math::Vector3<float>& grabPoint) override;
    bool move(const math::Vector3<float>& point) override;
    bool end(const math::Vector3<float>& point) override;

private:
    std::vector<arch::Id> m_controlPointIds;
    std::vector<arch::Id> m_elementIds;
    std::unique_ptr<MergeSolver> m_solver;
    Transaction m_move;
    math::Vector2f m_grab{0.0f, 0.0f};
};

} // namespace core
