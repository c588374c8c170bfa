#pragma once

#include "Core/core.pb.h"

namespace dmvtest {

// A complete scene record shaped like a drawn house: every wall has its own two-node
// outline and control points, every room a closed contour over four nodes, every object
// a catalogue name, a placement, a constraint and a part material.
void fillScene(proto::core::SceneManager* scene, int walls, int rooms, int objects);

} // namespace dmvtest
