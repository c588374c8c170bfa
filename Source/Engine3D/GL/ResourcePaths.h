#pragma once

#include <string>

namespace engine3D {

// The engine's way to the resources folder: through the resources manager when there is one,
// else relative to the working folder (the manager's own default root).
std::string resourcePath(const std::string& relative);
// The whole file byte for byte; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

} // namespace engine3D
