/*
 * Checks GeometryBuffer from its CPU copies through upload and drawing to conversion and saving.
 * Data set on a buffer stays in CPU memory until the first draw, or until freeCpuCopy(), creates
 * the GL objects. Drawing is judged by whether the centre pixel of a small target turns green; the
 * other tests compare bytes, counts and bounds. The mask given to VertexFormat::get picks the
 * attributes: 2 is the position, 4 the normal and 16 the texture coordinate, together 22.
 */
#include "Engine3D/GLFixture.h"

#include <cstring>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/engine3D.pb.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// Vertices of mask 22: position, packed normal, texture coordinate.
struct V22 {
    float p[3];
    signed char n[4];
    float uv[2];
};
// 12 + 4 + 8 bytes. The vertices are handed over as raw memory, so padding would shift every
// attribute after it.
static_assert(sizeof(V22) == 24, "layout of mask 22");

// x runs from 0 to 6 and z from 0 to -2, which fixes the bounds expected later. The second texture
// coordinate is the vertex's own number, so a copied vertex can be recognised.
std::vector<V22> grid(int count)
{
    std::vector<V22> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<size_t>(i)] = {{float(i % 7), float(i / 7), -float(i % 3)}, {0, 127, 0, 0}, {0.5f, float(i)}};
    return v;
}

class GeometryBufferGLTest : public dmvtest::GLFixture {
protected:
    // Draws into a small framebuffer and tells whether the centre pixel was covered.
    bool drawCoversCentre(GeometryBuffer& buffer)
    {
        dmvtest::SmallTarget target;
        target.fill(0, 0, 0);
        ShaderProgram program("attribute vec3 in_position3D;void main(){gl_Position=vec4(in_position3D,1.0);}",
                              "void main(){gl_FragColor=vec4(0.0,1.0,0.0,1.0);}", false, "flat");
        // draw() doesn't choose a program, so one has to be in use before it.
        program.use();
        buffer.draw();
        return target.green() == 255;
    }
};

// Reaches past the clip square on two sides, so this one triangle covers the whole target.
const float kTriangle[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};

} // namespace

TEST_F(GeometryBufferGLTest, ThreeVerticesDrawOneTriangleWithAndWithoutVAO)
{
    for (bool vaos : {true, false}) {
        RenderDriver::setVAOsEnabled(vaos);
        GeometryBuffer buffer(VertexFormat::get(2), GL_TRIANGLES, GL_STATIC_DRAW);
        ASSERT_TRUE(buffer.setVertices(3, kTriangle));
        // setVertices numbers the vertices in order, so no index list is passed in.
        EXPECT_EQ(buffer.pickIndices(), (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_TRUE(drawCoversCentre(buffer)) << "vaos " << vaos;
        EXPECT_EQ(buffer.vao() != 0, vaos);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The switch is global and would otherwise stay off for later tests.
    RenderDriver::setVAOsEnabled(true);
    EXPECT_TRUE(RenderDriver::areVAOsSupported());

    // No indices: nothing uploaded, nothing drawn.
    GeometryBuffer empty(VertexFormat::get(2), GL_TRIANGLES, GL_STATIC_DRAW);
    ASSERT_TRUE(empty.setData(3, kTriangle, 0, nullptr));
    EXPECT_FALSE(drawCoversCentre(empty));
}

TEST_F(GeometryBufferGLTest, GLObjectsWaitForTheFirstDrawAndEachRefillReachesTheNext)
{
    GeometryBuffer buffer(VertexFormat::get(2), GL_TRIANGLES, GL_DYNAMIC_DRAW);
    ASSERT_TRUE(buffer.setVertices(3, kTriangle));
    EXPECT_EQ(buffer.vbo(), 0u);
    EXPECT_EQ(buffer.vao(), 0u);
    // Bounds come from the CPU copy and need no GL object.
    EXPECT_TRUE(buffer.getBounds().isValid());
    EXPECT_TRUE(drawCoversCentre(buffer));
    EXPECT_NE(buffer.vbo(), 0u);

    // Moved off the centre, then back: each draw shows the last data set.
    const float away[] = {0.5f, 0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 0};
    ASSERT_TRUE(buffer.setVertices(3, away));
    EXPECT_FALSE(drawCoversCentre(buffer));
    ASSERT_TRUE(buffer.setVertices(3, kTriangle));
    EXPECT_TRUE(drawCoversCentre(buffer));

    // Freeing the copies before any draw sends the data first, so it is not lost.
    GeometryBuffer freed(VertexFormat::get(2), GL_TRIANGLES, GL_STATIC_DRAW);
    ASSERT_TRUE(freed.setVertices(3, kTriangle));
    freed.freeCpuCopy();
    EXPECT_EQ(freed.vertices(), nullptr);
    EXPECT_TRUE(drawCoversCentre(freed));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GeometryBufferGLTest, CopiesGrowButNeverShrink)
{
    GeometryBuffer buffer(VertexFormat::get(22), GL_POINTS, GL_DYNAMIC_DRAW);
    const auto many = grid(100);
    ASSERT_TRUE(buffer.setVertices(100, many.data()));
    const std::size_t capacity = buffer.vertexCapacity();
    const unsigned char* storage = buffer.vertices();
    ASSERT_TRUE(buffer.setVertices(10, many.data()));
    EXPECT_EQ(buffer.vertexCapacity(), capacity);
    // The same address shows that the smaller fill reused the block rather than allocating a new
    // one.
    EXPECT_EQ(buffer.vertices(), storage);
    EXPECT_EQ(buffer.vertexCount(), 10u);
    const auto more = grid(500);
    ASSERT_TRUE(buffer.setVertices(500, more.data()));
    // Capacity counts bytes, 24 for each vertex.
    EXPECT_GE(buffer.vertexCapacity(), 500u * 24u);
    EXPECT_EQ(buffer.getBounds().maximum.x, 6.0f);
    EXPECT_EQ(buffer.getBounds().minimum.z, -2.0f);
}

TEST_F(GeometryBufferGLTest, BoundsOfABufferWithoutDataAreEmpty)
{
    GeometryBuffer buffer(VertexFormat::get(2), GL_TRIANGLES, GL_STATIC_DRAW);
    EXPECT_FALSE(buffer.getBounds().isValid());
    // An empty box is inside out, with the largest float as minimum and the lowest as maximum, so
    // the first point added would set both.
    EXPECT_EQ(buffer.getBounds().minimum.x, 3.4028235e38f);
    EXPECT_EQ(buffer.getBounds().maximum.y, -3.4028235e38f);
}

TEST_F(GeometryBufferGLTest, ConvertedCopiesAreCachedIncludingRefusals)
{
    GeometryBuffer buffer(VertexFormat::get(22), GL_TRIANGLES, GL_STATIC_DRAW);
    const auto v = grid(9);
    const std::uint16_t idx[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(buffer.setData(9, v.data(), 9, idx));
    // Asking for the buffer's own mask gives the buffer itself, not a copy.
    EXPECT_EQ(buffer.getConverted(22), &buffer);
    GeometryBuffer* positions = buffer.getPositionOnly();
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->format()->stride(), 12);
    EXPECT_EQ(positions->getConverted(2), positions);
    EXPECT_EQ(buffer.getConverted(2), positions);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::memcmp(positions->vertices() + 12 * i, &v[static_cast<size_t>(i)].p, 12), 0);
    GeometryBuffer* uvs = buffer.getConverted(2 | 16);
    ASSERT_NE(uvs, nullptr);
    float uv[2];
    // Without the normal a vertex takes 12 + 8 = 20 bytes, so vertex 4 starts at byte 80 and its
    // texture coordinate at 92. Its second value is the vertex number, 4.
    std::memcpy(uv, uvs->vertices() + 20 * 4 + 12, 8);
    EXPECT_EQ(uv[1], 4.0f);
    // Bit 8 is not part of 22, so the source has nothing to fill that attribute from. The repeat
    // must give the same refusal.
    EXPECT_EQ(buffer.getConverted(2 | 8), nullptr);
    EXPECT_EQ(buffer.getConverted(2 | 8), nullptr);
}

TEST_F(GeometryBufferGLTest, SaveThenLoadGivesTheSameBuffer)
{
    GeometryBuffer original(VertexFormat::get(22), GL_TRIANGLES, GL_STATIC_DRAW);
    const auto v = grid(12);
    const std::uint16_t idx[] = {0, 1, 2, 2, 3, 4, 11, 10, 9};
    ASSERT_TRUE(original.setData(12, v.data(), 9, idx));
    original.setAutoUniformFlags(0x5);
    proto::engine3D::VertexData message;
    original.save(message);
    ASSERT_TRUE(message.IsInitialized());
    std::string bytes;
    ASSERT_TRUE(message.SerializeToString(&bytes));
    proto::engine3D::VertexData parsed;
    // Goes through real bytes, so anything lost in serialising would show in the comparisons
    // below.
    ASSERT_TRUE(parsed.ParseFromString(bytes));

    GeometryBuffer loaded;
    ASSERT_TRUE(loaded.load(parsed));
    // Compared by pointer: equal masks share one format object.
    EXPECT_EQ(loaded.format(), original.format());
    EXPECT_EQ(loaded.vertexCount(), 12u);
    EXPECT_EQ(loaded.indexCount(), 9u);
    EXPECT_EQ(loaded.mode(), static_cast<std::uint32_t>(GL_TRIANGLES));
    EXPECT_EQ(loaded.autoUniformFlags(), 0x5u);
    EXPECT_FALSE(loaded.shared());
    EXPECT_EQ(std::memcmp(loaded.vertices(), original.vertices(), 12 * 24), 0);
    EXPECT_EQ(std::memcmp(loaded.indices(), original.indices(), 9 * 2), 0);
    EXPECT_TRUE(loaded.getBounds() == original.getBounds());
    proto::engine3D::VertexData again;
    loaded.save(again);
    // Saving the loaded buffer must give identical bytes, which also covers fields not compared
    // one by one.
    EXPECT_EQ(again.SerializeAsString(), bytes);
    EXPECT_EQ(loaded.pickPositions().size(), 12u);
}

TEST_F(GeometryBufferGLTest, DamagedSubMeshesAreRefused)
{
    GeometryBuffer source(VertexFormat::get(22), GL_TRIANGLES, GL_STATIC_DRAW);
    const auto v = grid(4);
    const std::uint16_t idx[] = {0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(source.setData(4, v.data(), 6, idx));
    proto::engine3D::VertexData good;
    source.save(good);

    auto indexPast = good;
    std::string ib = indexPast.indice_buffer();
    // Indices take two bytes, low byte first, so byte 10 is the low half of index 5. It was 3, the
    // last of the four vertices.
    ib[10] = 4;  // index 5 := 4, one past the last vertex
    indexPast.set_indice_buffer(ib);
    auto noStride = good;
    // Without attributes the stride is zero, and no vertex count can be derived from the byte
    // length.
    noStride.set_layout_attributes_mask(0);
    auto unknownBit = good;
    unknownBit.set_layout_attributes_mask(22 | (1 << 20));
    auto tooMany = good;
    tooMany.set_layout_attributes_mask(2);
    // At 12 bytes each this makes 70000 vertices, more than the 65536 that 16-bit indices can
    // reach.
    tooMany.set_vertex_buffer(std::string(12u * 70000u, '\0'));
    tooMany.set_indice_buffer(std::string());

    for (const auto* bad : {&indexPast, &noStride, &unknownBit, &tooMany}) {
        dmvtest::LogCapture log;
        GeometryBuffer target;
        EXPECT_FALSE(target.load(*bad));
        EXPECT_EQ(log.count(Logger::ERROR), 1);
        // A refused load leaves the target as empty as it was built, with no format set.
        EXPECT_EQ(target.vertexCount(), 0u);
        EXPECT_EQ(target.format(), nullptr);
    }
    // The unchanged message loads, so each refusal above is due to the one thing altered.
    GeometryBuffer fine;
    EXPECT_TRUE(fine.load(good));
}

TEST_F(GeometryBufferGLTest, BuildersRefuseWhat16BitIndicesCannotAddress)
{
    GeometryBuffer buffer(VertexFormat::get(2), GL_TRIANGLES, GL_STATIC_DRAW);
    std::vector<float> big(3u * 65537u, 0.0f);
    dmvtest::LogCapture log;
    // The last vertex would need index 65536, one more than 16 bits hold. With 65536 vertices the
    // highest index is 65535, which still fits.
    EXPECT_FALSE(buffer.setVertices(65537, big.data()));
    EXPECT_TRUE(log.contains(Logger::ERROR, "65537 vertices refused"));
    EXPECT_EQ(buffer.vertexCount(), 0u);
    EXPECT_TRUE(buffer.setVertices(65536, big.data()));
    EXPECT_EQ(buffer.pickIndices().back(), 65535);
    const std::uint16_t past[] = {0, 1, 3};
    EXPECT_FALSE(buffer.setData(3, big.data(), 3, past));
    // The refused call names vertex 3 of only three, and the earlier contents survive it.
    EXPECT_EQ(buffer.vertexCount(), 65536u);
}

TEST_F(GeometryBufferGLTest, BoxesAndTriangleSoup)
{
    const math::AABB3f box({0, 0, 0}, {1, 2, 3});
    auto outline = GeometryBuffer::createBoxOutline(box);
    EXPECT_EQ(outline->vertexCount(), 8u);
    // Twelve edges with two ends each; the solid box has six faces of two triangles, so 36.
    EXPECT_EQ(outline->indexCount(), 24u);
    EXPECT_EQ(outline->mode(), static_cast<std::uint32_t>(GL_LINES));
    const auto corners = outline->pickPositions();
    EXPECT_EQ(corners[7], (math::Vector3<float>{1, 2, 3}));
    EXPECT_EQ(corners[5], (math::Vector3<float>{1, 0, 3}));
    auto solid = GeometryBuffer::createSolidBox(box);
    EXPECT_EQ(solid->indexCount(), 36u);
    EXPECT_EQ(solid->pickIndices().front(), 3);
    solid->freeCpuCopy();
    EXPECT_EQ(solid->indices(), nullptr);
    std::vector<math::Vector3<float>> soup;
    // The CPU copy is gone by now, yet the triangles and the bounds must still be available.
    solid->trianglePositions(soup);
    ASSERT_EQ(soup.size(), 36u);
    EXPECT_EQ(soup[0], (math::Vector3<float>{0, 0, 3}));
    EXPECT_TRUE(solid->getBounds() == box);
    // Conversion does need the CPU copy, so after freeCpuCopy() callers have to expect null.
    EXPECT_EQ(solid->convertTo(VertexFormat::get(2)), nullptr);
}
