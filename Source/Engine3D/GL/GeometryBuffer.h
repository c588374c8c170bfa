#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine3D/GL/RenderEnums.h"
#include "Math/AABB3.h"
#include "Math/Vector3.h"

namespace proto {
namespace engine3D {
class VertexData;
}
} // namespace proto

namespace engine3D {

class Renderable;
class VertexFormat;

// An indexed vertex buffer: interleaved vertices in one VBO, 16-bit indices in one IBO, the
// attribute bindings recorded once in a vertex array object when there are any, CPU copies
// of both and a bounding box. The GL objects are made and filled on the first draw after
// the data changed, so a buffer never drawn costs the driver nothing. Picking reads the CPU
// copies; once they are freed, a compact copy (the indices and the positions alone) stays.
class GeometryBuffer {
public:
    static constexpr std::uint64_t kMaxVertices = 65536;

    GeometryBuffer(const VertexFormat* format, std::uint32_t mode, std::uint32_t usage);
    GeometryBuffer(const VertexFormat* format, EPrimitive mode, EBufferUsage usage)
        : GeometryBuffer(format, rawValue(mode), rawValue(usage))
    {
    }
    // For `load`: no format yet.
    GeometryBuffer();
    ~GeometryBuffer();
    GeometryBuffer(const GeometryBuffer&) = delete;
    GeometryBuffer& operator=(const GeometryBuffer&) = delete;

    // Refuses (false, ERROR) more vertices than 16-bit indices address, or an index past the
    // vertices; the buffer then keeps what it had.
    bool setVertices(std::uint64_t count, const void* vertices);
    bool setData(std::uint64_t vertexCount, const void* vertices, std::uint64_t indexCount,
                 const std::uint16_t* indices);
    void draw();
    // Sends data set since the last draw to GL now (a GL context must be current); false
    // when there was none to send.
    bool uploadPending();

    const math::AABB3f& getBounds();
    const math::AABB3f& computeBounds();
    void freeCpuCopy();

    GeometryBuffer* getConverted(std::uint32_t mask);
    GeometryBuffer* getPositionOnly() { return getConverted(2); }
    std::unique_ptr<GeometryBuffer> convertTo(const VertexFormat* target) const;

    // What picking reads, from the CPU copies or the compact copy kept after them.
    struct PickView {
        const std::uint16_t* indices = nullptr;
        std::size_t indexCount = 0;
        const unsigned char* positions = nullptr;
        std::size_t stride = 0;
        std::size_t vertexCount = 0;
        math::Vector3<float> position(std::size_t vertex) const;
    };
    PickView pickView() const;
    const std::vector<std::uint16_t>& pickIndices() const { return m_hasIndexCopy ? m_indices : m_pickIndices; }
    std::vector<math::Vector3<float>> pickPositions() const;
    void trianglePositions(std::vector<math::Vector3<float>>& out) const;

    // Refuses a message whose layout, indices or sizes do not hold together (false, ERROR).
    bool load(const proto::engine3D::VertexData& data);
    void save(proto::engine3D::VertexData& data) const;

    static std::unique_ptr<GeometryBuffer> createBoxOutline(const math::AABB3f& box);
    static std::unique_ptr<GeometryBuffer> createSolidBox(const math::AABB3f& box);

    void addUser(Renderable* renderable);
    void removeUser(Renderable* renderable);
    const std::vector<Renderable*>& users() const { return m_users; }

    const VertexFormat* format() const { return m_format; }
    // The layout of the next setData (a refill from a mesh with other attributes).
    void setFormat(const VertexFormat* format) { m_format = format; }
    std::uint32_t usage() const { return m_usage; }
    std::uint32_t mode() const { return m_mode; }
    std::uint64_t vertexCount() const { return m_vertexCount; }
    std::uint64_t indexCount() const { return m_indexCount; }
    const unsigned char* vertices() const { return m_hasVertexCopy ? m_vertices.data() : nullptr; }
    const std::uint16_t* indices() const { return m_hasIndexCopy ? m_indices.data() : nullptr; }
    std::size_t vertexCapacity() const { return m_vertices.capacity(); }
    std::uint32_t autoUniformFlags() const { return m_autoUniformFlags; }
    void setAutoUniformFlags(std::uint32_t flags) { m_autoUniformFlags = flags; }
    bool shared() const { return m_shared != 0; }
    // 0 until the first draw or uploadPending with data.
    std::uint32_t vao() const { return m_vao; }
    std::uint32_t vbo() const { return m_vbo; }
    std::uint32_t ibo() const { return m_ibo; }

private:
    void createGLObjects();
    void upload();
    void enableAttributes(std::size_t base) const;
    void disableAttributes(const VertexFormat* format) const;
    bool checkIndices(std::uint64_t vertexCount, std::uint64_t indexCount, const std::uint16_t* indices,
                      const char* what) const;

    std::vector<Renderable*> m_users;
    math::AABB3f m_bounds;
    const VertexFormat* m_format = nullptr;
    std::unique_ptr<std::map<std::uint32_t, std::unique_ptr<GeometryBuffer>>> m_converted;
    std::vector<unsigned char> m_vertices;
    std::uint64_t m_vertexCount = 0;
    std::uint64_t m_indexCount = 0;
    std::vector<std::uint16_t> m_indices;
    std::uint32_t m_mode = 0;
    std::uint32_t m_vao = 0;
    std::uint32_t m_vbo = 0;
    std::uint32_t m_ibo = 0;
    std::uint32_t m_autoUniformFlags = 0;
    std::uint32_t m_shared = 0;
    std::uint32_t m_usage = 0;
    std::vector<std::uint16_t> m_pickIndices;
    std::vector<math::Vector3<float>> m_pickPositions;
    const VertexFormat* m_vaoFormat = nullptr;
    bool m_hasVertexCopy = false;
    bool m_hasIndexCopy = false;
    bool m_uploadPending = false;
};

} // namespace engine3D
