/*
 * Takes a MeshData in memory to a GeometryBuffer, which needs a GL context. The tests pack a small
 * quad into a new buffer, refill an existing one, then do both through RenderableEntity. The
 * format mask tells which attributes were packed: 2 position, 4 normal, 8 tangent, 16 texture
 * coordinates. The engine's debug flags are shared state, saved before each test and put back
 * after it.
 */
#include "Engine3D/GLFixture.h"

#include <cstring>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "support/TestSupport.h"

using namespace engine3D;
using V3 = math::Vector3<float>;
using V2 = math::Vector2<float>;

namespace {

class MeshDataGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // The engine is a singleton, so a flag changed by one test would carry over into the next
        // unless TearDown restores this copy.
        flags = RenderEngine::instance()->flags();
    }
    void TearDown() override { RenderEngine::instance()->setDebugFlags(flags); }

    static MeshData texturedQuad()
    {
        MeshData m;
        const V3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const V2 st[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        m.appendTexturedQuad(corners, st);
        return m;
    }
    std::uint32_t flags = 0;
};

} // namespace

TEST_F(MeshDataGLTest, BuiltBuffersPackWhatTheMeshHas)
{
    RenderEngine* engine = RenderEngine::instance();
    struct Case {
        bool normals, askTangents, normalMaps;
        std::uint32_t mask;
        std::uint16_t stride;
    };
    // Strides add up from 12 bytes of position, 4 each for a packed normal and tangent, and 8 for
    // texture coordinates: 12 + 4 + 4 + 8 = 28 for mask 30. Tangents appear only in the last row,
    // where they are asked for and the normal map flag is on.
    const Case cases[] = {
        {false, false, false, 18, 20}, {true, false, true, 22, 24}, {true, true, false, 22, 24}, {true, true, true, 30, 28},
    };
    for (const Case& c : cases) {
        engine->setDebugFlags(c.normalMaps ? flags | RenderEngine::FLAG_NORMAL_MAPS : flags & ~RenderEngine::FLAG_NORMAL_MAPS);
        MeshData mesh = texturedQuad();
        if (c.normals)
            mesh.setAllNormals({0, 0, 1});
        std::unique_ptr<GeometryBuffer> buffer = buildGeometryBuffer(mesh, c.askTangents, EBufferUsage::StaticDraw);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->format()->mask(), c.mask) << "normals " << c.normals << " tangents " << c.askTangents;
        EXPECT_EQ(buffer->format()->stride(), c.stride);
        EXPECT_EQ(buffer->mode(), static_cast<std::uint32_t>(GL_TRIANGLES));
        EXPECT_EQ(buffer->vertexCount(), 4u);
        EXPECT_EQ(buffer->indexCount(), 6u);
        EXPECT_EQ(std::memcmp(buffer->indices(), mesh.indices.data(), 12), 0);
        // Texture coordinates are the last 8 bytes of a vertex: with stride 20, the second u is at
        // 20 + 20 - 8 = 32.
        float u = -1;
        std::memcpy(&u, buffer->vertices() + c.stride + c.stride - 8, 4); // u of the second corner
        EXPECT_EQ(u, 1.0f);
    }
}

TEST_F(MeshDataGLTest, RefillsKeepModeAndUsageAndFollowTheTangentsOfTheBuffer)
{
    MeshData mesh = texturedQuad();
    mesh.setAllNormals({0, 0, 1});
    // Mask 2 | 8 gives the buffer tangents before it holds any data. The refill takes that as the
    // request for them, while normals and texture coordinates come from the mesh.
    GeometryBuffer lines(VertexFormat::get(2 | 8), GL_LINES, GL_DYNAMIC_DRAW);
    ASSERT_TRUE(fillGeometryBuffer(mesh, lines));
    EXPECT_EQ(lines.mode(), static_cast<std::uint32_t>(GL_LINES));
    EXPECT_EQ(lines.usage(), static_cast<std::uint32_t>(GL_DYNAMIC_DRAW));
    EXPECT_EQ(lines.format()->mask(), 30u) << "the buffer had tangents, so it keeps them";
    // Tangents can't be computed without texture coordinates, so both bits drop out: 30 - 16 - 8 =
    // 6.
    mesh.uvs.clear();
    ASSERT_TRUE(fillGeometryBuffer(mesh, lines));
    EXPECT_EQ(lines.format()->mask(), 6u);

    // Too large: refused, the buffer keeps its format and data.
    MeshData huge;
    huge.positions.resize(65537);
    dmvtest::LogCapture log;
    EXPECT_FALSE(fillGeometryBuffer(huge, lines));
    EXPECT_EQ(buildGeometryBuffer(huge, false, EBufferUsage::StaticDraw), nullptr);
    EXPECT_TRUE(log.contains(Logger::ERROR, "65537 vertices refused"));
    EXPECT_EQ(lines.format()->mask(), 6u);
    EXPECT_EQ(lines.vertexCount(), 4u);
}

TEST_F(MeshDataGLTest, EntitiesTakeVerticesAndMeshData)
{
    RenderableEntity entity("line");
    const V3 points[3] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}};
    ASSERT_TRUE(entity.setVertices(3, points));
    ASSERT_NE(entity.getGeometry(), nullptr);
    EXPECT_TRUE(entity.getRenderable()->getOwnsGeometry());
    EXPECT_EQ(entity.getGeometry()->indexCount(), 3u);
    EXPECT_FLOAT_EQ(entity.getLocalAABB().maximum.y, 3.0f);
    GeometryBuffer* same = entity.getGeometry();
    const V3 more[4] = {{0, 0, 0}, {5, 0, 0}, {5, 1, 0}, {0, 0, 0}};
    ASSERT_TRUE(entity.setVertices(4, more));
    EXPECT_EQ(entity.getGeometry(), same) << "the buffer is refilled, not replaced";
    EXPECT_FLOAT_EQ(entity.getLocalAABB().maximum.x, 5.0f);

    RenderableEntity text("text");
    MeshData mesh = texturedQuad();
    ASSERT_TRUE(text.fillFromMeshData(mesh));
    EXPECT_EQ(text.getGeometry()->format()->mask(), 18u);
    // Moving one corner and filling again shows that a refill recomputes the box too.
    mesh.positions[2] = {4, 4, 0};
    ASSERT_TRUE(text.fillFromMeshData(mesh));
    EXPECT_FLOAT_EQ(text.getLocalAABB().maximum.x, 4.0f);
    EXPECT_EQ(text.getPickGroupId(), 1);
    text.setPickGroupId(7);
    EXPECT_EQ(text.getPickable()->getPickGroupId(), 7);
}
