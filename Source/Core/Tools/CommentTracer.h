#pragma once

#include "Core/Tools/Tool.h"

namespace core {

class SelectionActions;

// Places a comment where the user taps, then hands over to the selection tool.
class CommentTracer : public Tool {
public:
    explicit CommentTracer(SelectionActions* selection = nullptr) : m_selection(selection) {}

    void cancel() override {}
    bool onTap(const engine3D::GUIGestureState& gesture) override;

private:
    SelectionActions* m_selection;
};

} // namespace core
