#pragma once

#include <string>

namespace engine3D {

// Where the engine finds its run-time data (shaders, textures). The application sets the root
// at start-up; the engine joins root, "/" and the relative path without normalising it.
namespace ResourceLocation {

void setRoot(const std::string& root);
const std::string& root();
std::string getResourcePath(const std::string& relative);
// The whole file byte for byte; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

} // namespace ResourceLocation
} // namespace engine3D
