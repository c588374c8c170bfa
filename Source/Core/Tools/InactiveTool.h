#pragma once

#include "Core/Tools/Tool.h"

namespace core {

// The tool of the "no tool" state: it takes no input, so every drag goes to the camera.
class InactiveTool : public Tool {
public:
    void cancel() override {}
};

} // namespace core
