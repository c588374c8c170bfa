#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Engine3D/GL/RingTessellation.h"

// A stored coordinate that is not a number once crashed the tessellator inside GLU; the ring
// is refused instead, and a sound one still gives its triangles.
TEST(RingTessellation, ARingWithACoordinateThatIsNotANumberIsRefused)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::vector<math::Vector3f> positions = {{0, 0, 0}, {bad, 0, 0}, {4, 0, 4}, {0, 0, 4}};
        std::vector<math::Vector3f> normals(4, {0, 1, 0});
        std::vector<math::Vector2f> uvs(4, {0, 0});
        std::vector<Tessellator3D::Vertex> corners;
        EXPECT_FALSE(engine3D::tessellateRing(positions, normals, uvs, 4, corners));
        EXPECT_TRUE(corners.empty());
    }
    std::vector<math::Vector3f> positions = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    std::vector<math::Vector3f> normals(4, {0, 1, 0});
    std::vector<math::Vector2f> uvs(4, {0, 0});
    std::vector<Tessellator3D::Vertex> corners;
    EXPECT_TRUE(engine3D::tessellateRing(positions, normals, uvs, 4, corners));
    EXPECT_EQ(corners.size(), 6u);
}
