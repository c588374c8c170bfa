#pragma once

#include <vector>

#include "Math/Tessellator3D.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

// Triangulates the first `ringSize` positions as one ring with GLU's odd winding rule; the
// corners come out three per triangle. Crossing points are appended to the three arrays.
// False (logged by the tessellator) on a GLU error.
bool tessellateRing(std::vector<math::Vector3f>& positions, std::vector<math::Vector3f>& normals,
                    std::vector<math::Vector2f>& uvs, std::size_t ringSize, std::vector<Tessellator3D::Vertex>& corners);

} // namespace engine3D
