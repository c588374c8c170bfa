#pragma once

#include "Core/Session/EditSession.h"
#include "Core/Tools/Tool.h"
#include "Math/Vector3.h"

namespace arch {
class Element;
class Storey;
class Wire;
} // namespace arch

namespace core {

class ElementEntity;
class EditorContext;
class SelectionActions;

// Draws an electric wire on the ground by dragging; the whole drag is one undo step.
class WireTracer : public Tool {
public:
    static constexpr float kMinLength = 0.2f;
    static constexpr float kLimit = 50.0f;

    explicit WireTracer(EditorContext& context, SelectionActions* selection = nullptr)
        : m_context(context), m_selection(selection)
    {
    }

    void cancel() override;
    bool onTap(const engine3D::GUIGestureState& gesture) override;
    bool onDragBegin(const engine3D::GUIGestureState& gesture) override;
    bool onDragMove(const engine3D::GUIGestureState& gesture) override;
    bool onDragEnd(const engine3D::GUIGestureState& gesture) override;

    arch::Wire* getWire() const { return m_wire; }

private:
    EditorContext& m_context;
    SelectionActions* m_selection;
    arch::Storey* m_storey = nullptr;
    math::Vector3<float> m_start{0.0f, 0.0f, 0.0f};
    arch::Wire* m_wire = nullptr;
    Transaction m_trace;
};

// Whether a tool takes this gesture: one pointer, and the primary button when any.
bool acceptsGesture(const engine3D::GUIGestureState& gesture);
// The pixel cast onto the ground plane y = 0, x and z clamped to the site.
bool groundPoint(const EditorContext& context, const engine3D::GUIPixel& pixel, math::Vector3<float>& out);
// The entity the active storey node holds for `element`; null before it is made.
ElementEntity* entityOfElement(const EditorContext& context, const arch::Element* element);

} // namespace core
