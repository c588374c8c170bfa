#pragma once

#include "Core/Tools/Tool.h"

namespace core {

class EditorContext;
class SelectionActions;

// Places a comment where the user taps, then hands over to the selection tool.
class CommentTracer : public Tool {
public:
    explicit CommentTracer(EditorContext& context, SelectionActions* selection = nullptr)
        : m_context(context), m_selection(selection)
    {
    }

    void cancel() override {}
    bool onTap(const engine3D::GUIGestureState& gesture) override;

private:
    EditorContext& m_context;
    SelectionActions* m_selection;
};

} // namespace core
