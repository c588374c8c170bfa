/*
 * Builds an indexed triangle box from two opposite corners for tests that need flat-shaded faces.
 * Corners are not shared between faces, since each needs its own normal, which gives 6 * 4 = 24
 * vertices and 36 indices.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Math/Vector3.h"

namespace dmvtest {

// A box with a normal per face, as walls and slabs are drawn.
inline std::unique_ptr<engine3D::GeometryBuffer> slab(const math::Vector3<float>& low, const math::Vector3<float>& high)
{
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    // The members must follow the order of the vertex format requested below: position, normal,
    // texture coordinate. The fourth normal byte pads it to 4 bytes.
    struct Vertex {
        float x, y, z;
        signed char n[4];
        float u, v;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const float sign = side ? 1.0f : -1.0f;
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const auto base = static_cast<std::uint16_t>(vertices.size());
            for (int k = 0; k < 4; ++k) {
                float p[3];
                p[axis] = side ? hi[axis] : lo[axis];
                // k walks the corners (0,0), (1,0), (1,1), (0,1). On the low side the two axes
                // swap roles, which reverses the winding so that this face too points outwards.
                const bool ua = k == 1 || k == 2, ub = k >= 2;
                // Counter-clockwise seen from outside.
                p[a] = (side ? ua : ub) ? hi[a] : lo[a];
                p[b] = (side ? ub : ua) ? hi[b] : lo[b];
                signed char n[4] = {0, 0, 0, 0};
                n[axis] = static_cast<signed char>(127 * sign);
                vertices.push_back({p[0], p[1], p[2], {n[0], n[1], n[2], 0}, ua ? 1.0f : 0.0f, ub ? 1.0f : 0.0f});
            }
            // Two triangles that share the diagonal from corner 0 to corner 2.
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(base + k));
        }
    auto g = std::make_unique<engine3D::GeometryBuffer>(
        engine3D::VertexFormat::get(engine3D::VAM_POSITION3D | engine3D::VAM_NORMAL | engine3D::VAM_TEXCOORD0),
        engine3D::EPrimitive::Triangles, engine3D::EBufferUsage::StaticDraw);
    g->setData(vertices.size(), vertices.data(), indices.size(), indices.data());
    return g;
}

} // namespace dmvtest
