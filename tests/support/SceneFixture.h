#pragma once

#include <string>

#include "Core/core.pb.h"

namespace arch {
class Architecture;
}

namespace dmvtest {

// A complete scene record shaped like a drawn house: every wall has its own two-node
// outline and control points, every room a closed contour over four nodes, every object
// a catalogue name, a placement, a constraint and a part material.
void fillScene(proto::core::SceneManager* scene, int walls, int rooms, int objects);

// The bytes of a whole scene of one site whose architecture holds these raw fields besides its
// own: records no message class would write whole (millions of storeys) are appended as bytes.
std::string sceneAround(const std::string& architectureFields);

// The scene file at the path with the architecture of its first site replaced by this one
// (its other records kept, but for the camera's place, which it forgets: the camera never
// looked at this house); false when the file cannot be read or written.
bool replaceArchitecture(const std::string& scenePath, const arch::Architecture& architecture);

} // namespace dmvtest
