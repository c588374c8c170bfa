/*
 * Holds indexed geometry as a CPU copy and, from the first upload on, as GL buffers. setData and
 * load check the input, replace the CPU copy and mark an upload as pending; draw performs that
 * upload, so GL is touched only when it is needed. freeCpuCopy later trades the copies for the
 * little that picking needs, and pickView hides which of the two is in use. Conversion and saving
 * work from the full copies, so they have to happen before those are freed. Indices are 16-bit
 * throughout, and positions are read as the first three floats of a vertex.
 */
#include <GL/glew.h>

#include "Engine3D/GL/GeometryBuffer.h"

#include <algorithm>
#include <cstring>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

// Copies the bytes instead of casting the pointer, because a vertex in a packed byte array need
// not be aligned for floats.
math::Vector3<float> positionAt(const unsigned char* vertex)
{
    float p[3];
    std::memcpy(p, vertex, sizeof(p));
    return {p[0], p[1], p[2]};
}

void writeVector(proto::math::Vector3f* out, const math::Vector3<float>& v)
{
    out->set_x(v.x);
    out->set_y(v.y);
    out->set_z(v.z);
}

math::Vector3<float> readVector(const proto::math::Vector3f& v) { return {v.x(), v.y(), v.z()}; }

// Corners c0 = min, c1 = +x, c2 = +y, c3 = +z, c4 = +x+y, c5 = +x+z, c6 = +y+z, c7 = max.
std::vector<float> boxCorners(const math::AABB3f& box)
{
    const auto& a = box.minimum;
    const auto& b = box.maximum;
    return {a.x, a.y, a.z, b.x, a.y, a.z, a.x, b.y, a.z, a.x, a.y, b.z,
            b.x, b.y, a.z, b.x, a.y, b.z, a.x, b.y, b.z, b.x, b.y, b.z};
}

} // namespace

// The GL objects wait for the first draw: the driver spends a few KiB on each, and many buffers
// (3D parts in the plan, hidden parts) are never drawn.
GeometryBuffer::GeometryBuffer(const VertexFormat* format, std::uint32_t mode, std::uint32_t usage)
    : m_format(format), m_mode(mode), m_usage(usage)
{
}

// Leaves the buffer without a format: setData refuses until load has supplied one.
GeometryBuffer::GeometryBuffer() : m_shared(1), m_usage(GL_STATIC_DRAW) {}

GeometryBuffer::~GeometryBuffer()
{
    // The buffer always generated its own VBO, so it deletes it whatever the shared flag says.
    if (m_vbo != 0)
        glDeleteBuffers(1, &m_vbo);
    // GLEW resolves this entry point at run time, so it is null where the driver has no vertex
    // array objects.
    if (m_vao != 0 && glDeleteVertexArrays)
        glDeleteVertexArrays(1, &m_vao);
    if (m_ibo != 0)
        glDeleteBuffers(1, &m_ibo);
}

// Makes only what is still missing, so a refill reuses the existing names.
void GeometryBuffer::createGLObjects()
{
    if (m_vbo == 0)
        glGenBuffers(1, &m_vbo);
    if (m_ibo == 0)
        glGenBuffers(1, &m_ibo);
    if (RenderDriver::areVAOsSupported() && m_vao == 0)
        glGenVertexArrays(1, &m_vao);
}

// Stops at the first index outside the vertices: with 4 vertices, 3 passes and 4 is refused. Past
// this check, drawing and conversion can rely on the indices. `what` only names the geometry in
// the log.
bool GeometryBuffer::checkIndices(std::uint64_t vertexCount, std::uint64_t indexCount, const std::uint16_t* indices,
                                  const char* what) const
{
    for (std::uint64_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            LOG_ERROR("%s refused: index %u at %llu addresses past %llu vertices", what, unsigned(indices[i]),
                      static_cast<unsigned long long>(i), static_cast<unsigned long long>(vertexCount));
            return false;
        }
    }
    return true;
}

// For geometry without indices of its own: builds the sequence 0, 1, 2, ... so that drawing has a
// single, indexed path. Three vertices get the indices 0, 1, 2.
bool GeometryBuffer::setVertices(std::uint64_t count, const void* vertices)
{
    // Checked before the loop, where a larger count would wrap when cast to 16 bits. setData
    // repeats the test for its direct callers.
    if (count > kMaxVertices) {
        LOG_ERROR("Geometry of %llu vertices refused: 16-bit indices address at most %llu",
                  static_cast<unsigned long long>(count), static_cast<unsigned long long>(kMaxVertices));
        return false;
    }
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        indices[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
    return setData(count, vertices, count, indices.data());
}

// Every refusal comes before the first member is written, so a false result leaves the previous
// geometry intact. Zero counts are accepted and empty the buffer. No GL call is made here.
bool GeometryBuffer::setData(std::uint64_t vertexCount, const void* vertices, std::uint64_t indexCount,
                             const std::uint16_t* indices)
{
    DMV_CHECK(m_format, false, "Geometry refused: the buffer has no vertex format");
    if (vertexCount > kMaxVertices) {
        LOG_ERROR("Geometry of %llu vertices refused: 16-bit indices address at most %llu",
                  static_cast<unsigned long long>(vertexCount), static_cast<unsigned long long>(kMaxVertices));
        return false;
    }
    if ((vertexCount && !vertices) || (indexCount && !indices)) {
        LOG_ERROR("Geometry refused: counts without data");
        return false;
    }
    if (!checkIndices(vertexCount, indexCount, indices, "Geometry"))
        return false;
    const std::size_t vertexBytes = static_cast<std::size_t>(vertexCount) * m_format->stride();
    // The copies only grow, so a refill of the same size allocates nothing.
    m_vertices.resize(vertexBytes);
    if (vertexBytes)
        std::memcpy(m_vertices.data(), vertices, vertexBytes);
    m_vertexCount = vertexCount;
    m_hasVertexCopy = true;
    m_indices.resize(static_cast<std::size_t>(indexCount));
    if (indexCount)
        std::memcpy(m_indices.data(), indices, static_cast<std::size_t>(indexCount) * 2u);
    m_indexCount = indexCount;
    m_hasIndexCopy = true;
    // The GL buffers keep the old data until the next draw or freeCpuCopy.
    m_uploadPending = true;
    computeBounds();
    // Pick copies left by an earlier freeCpuCopy belong to the old geometry. Swapping with an
    // empty vector also gives the memory back, which clear() would not.
    std::vector<std::uint16_t>().swap(m_pickIndices);
    std::vector<math::Vector3<float>>().swap(m_pickPositions);
    return true;
}

// Attribute pointers refer to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the
// VBO must be bound first. `base` is a byte offset into it, added to each attribute's own offset.
// GL_FALSE means integer types reach the shader unscaled: a byte of 255 arrives as 255.0, not 1.0.
void GeometryBuffer::enableAttributes(std::size_t base) const
{
    const GLsizei stride = m_format->stride();
    for (const auto& a : m_format->attributes()) {
        const GLuint location = static_cast<GLuint>(VertexFormat::location(a.first));
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, VertexFormat::typeComponents(a.second.type),
                              static_cast<GLenum>(VertexFormat::typeGL(a.second.type)), GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + static_cast<std::size_t>(a.second.offset)));
    }
}

// Takes the format as a parameter because the arrays to switch off may belong to an earlier layout
// than m_format.
void GeometryBuffer::disableAttributes(const VertexFormat* format) const
{
    for (const auto& a : format->attributes())
        glDisableVertexAttribArray(static_cast<GLuint>(VertexFormat::location(a.first)));
}

// The result says that an upload was due, not that data reached GL: upload() returns early for
// empty geometry, and the flag is cleared all the same.
bool GeometryBuffer::uploadPending()
{
    if (!m_uploadPending)
        return false;
    m_uploadPending = false;
    upload();
    return true;
}

void GeometryBuffer::upload()
{
    if (m_vertexCount == 0 || m_indexCount == 0 || !m_hasVertexCopy || !m_hasIndexCopy)
        return;
    createGLObjects();
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Replaces the whole storage, so a refill may be larger or smaller than the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertexCount * m_format->stride()), m_vertices.data(),
                 m_usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indexCount * 2u), m_indices.data(), m_usage);
    if (m_vao != 0 && RenderDriver::areVAOsSupported()) {
        // Records the layout once, so that draw only has to bind the vertex array object.
        glBindVertexArray(m_vao);
        // A refill with another layout must not leave the old layout's arrays switched on.
        if (m_vaoFormat && m_vaoFormat != m_format)
            disableAttributes(m_vaoFormat);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        enableAttributes(0);
        // The index buffer binding is part of the vertex array object, so it has to be made while
        // that object is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        // Must come before the index buffer is unbound below, or the vertex array object would
        // lose its index buffer.
        glBindVertexArray(0);
        m_vaoFormat = m_format;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GeometryBuffer::draw()
{
    if (m_indexCount == 0 || !m_format)
        return;
    uploadPending();
    // Still 0 when upload() found nothing to send.
    if (m_vbo == 0)
        return;
    const bool useVao = m_vao != 0 && RenderDriver::areVAOsSupported();
    // Without a vertex array object the layout is set up for this draw and taken down again after
    // it, so no enabled arrays leak into other draws.
    if (!useVao) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        enableAttributes(0);
    } else {
        glBindVertexArray(m_vao);
    }
    // With an index buffer bound, the null pointer means offset 0 in that buffer.
    glDrawElements(m_mode, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_SHORT, nullptr);
    if (!useVao) {
        disableAttributes(m_format);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glBindVertexArray(0);
    }
}

// Recomputes only while the stored box is invalid, so the box that load read from the file is used
// as it stands.
const math::AABB3f& GeometryBuffer::getBounds()
{
    if (m_bounds.isValid())
        return m_bounds;
    return computeBounds();
}

const math::AABB3f& GeometryBuffer::computeBounds()
{
    m_bounds = math::AABB3f();
    const std::size_t stride = m_format ? m_format->stride() : 0u;
    // Three floats take 12 bytes; a smaller stride can't hold a 3D position. In that case, or
    // without a vertex copy, the box stays as the default constructor made it.
    if (m_hasVertexCopy && stride >= 12u && m_vertexCount * stride != 0) {
        for (std::uint64_t v = 0; v < m_vertexCount; ++v)
            m_bounds.extend(positionAt(m_vertices.data() + v * stride));
    }
    return m_bounds;
}

math::Vector3<float> GeometryBuffer::PickView::position(std::size_t vertex) const
{
    return positionAt(positions + vertex * stride);
}

// The view borrows pointers into this buffer's vectors and owns nothing, so setData, load and
// freeCpuCopy invalidate it. Positions come from the full vertices while those exist, otherwise
// from the reduced copy, and the stride hides the difference from the reader.
GeometryBuffer::PickView GeometryBuffer::pickView() const
{
    PickView view;
    const std::vector<std::uint16_t>& indices = pickIndices();
    view.indices = indices.data();
    view.indexCount = indices.size();
    const std::size_t stride = m_format ? m_format->stride() : 0u;
    if (m_hasVertexCopy && stride >= 12u) {
        view.positions = m_vertices.data();
        view.stride = stride;
        view.vertexCount = static_cast<std::size_t>(m_vertexCount);
    } else if (!m_pickPositions.empty()) {
        view.positions = reinterpret_cast<const unsigned char*>(m_pickPositions.data());
        view.stride = sizeof(math::Vector3<float>);
        view.vertexCount = m_pickPositions.size();
    }
    // Without positions the indices are useless; a count of 0 lets callers loop over the view
    // without a separate test.
    if (!view.positions)
        view.indexCount = 0;
    return view;
}

// Strips the other attributes. With a stride of 32 bytes, vertex 2 is read at byte 64 and becomes
// the third element here.
std::vector<math::Vector3<float>> GeometryBuffer::pickPositions() const
{
    const PickView view = pickView();
    std::vector<math::Vector3<float>> positions;
    positions.reserve(view.vertexCount);
    for (std::size_t v = 0; v < view.vertexCount; ++v)
        positions.push_back(view.position(v));
    return positions;
}

void GeometryBuffer::freeCpuCopy()
{
    // The copies are all there is of data not uploaded yet.
    uploadPending();
    // Picking keeps what it reads: the indices as they are, the positions without the
    // other attributes.
    if (m_hasIndexCopy) {
        // Moves the indices over without copying them; the line below frees whatever the swap
        // brought back.
        m_pickIndices.swap(m_indices);
        std::vector<std::uint16_t>().swap(m_indices);
        m_hasIndexCopy = false;
    }
    // A buffer marked as shared keeps its full vertices. For the others the positions are
    // extracted first, since pickPositions reads the very copy that is then released.
    if (!m_shared && m_hasVertexCopy) {
        m_pickPositions = pickPositions();
        std::vector<unsigned char>().swap(m_vertices);
        m_hasVertexCopy = false;
    }
}

// Returns a new buffer holding only the target's attributes, or null when this format lacks one of
// them or a CPU copy is gone. The indices carry over unchanged, because vertices keep their number
// and order.
std::unique_ptr<GeometryBuffer> GeometryBuffer::convertTo(const VertexFormat* target) const
{
    if (!target || !m_format || !m_format->provides(target->mask()))
        return nullptr;
    if (!m_hasVertexCopy || !m_hasIndexCopy) {
        LOG_WARNING("Geometry cannot be converted once its CPU copy is freed");
        return nullptr;
    }
    const std::size_t sourceStride = m_format->stride(), targetStride = target->stride();
    std::vector<unsigned char> converted(static_cast<std::size_t>(m_vertexCount) * targetStride);
    std::size_t sourceOffset = 0, targetOffset = 0;
    // Relies on both layouts packing their attributes in bit order without gaps, so each offset is
    // the sum of the sizes passed so far. Suppose the source has three attributes of 12, 8 and 4
    // bytes and the target wants the first and third: bytes 0-11 go to 0, and the 4 bytes at 20 go
    // to 12. The second moves only the source offset.
    for (int bit = 0; bit < VA_COUNT; ++bit) {
        const std::size_t size = static_cast<std::size_t>(VertexFormat::typeSize(VertexFormat::attributeType(bit)));
        if (target->mask() & (1u << bit)) {
            for (std::uint64_t v = 0; v < m_vertexCount; ++v)
                std::memcpy(converted.data() + v * targetStride + targetOffset,
                            m_vertices.data() + v * sourceStride + sourceOffset, size);
            targetOffset += size;
        }
        if (m_format->mask() & (1u << bit))
            sourceOffset += size;
    }
    std::unique_ptr<GeometryBuffer> copy(new GeometryBuffer(target, m_mode, GL_STATIC_DRAW));
    copy->setData(m_vertexCount, converted.data(), m_indexCount, m_indices.data());
    return copy;
}

// Returns this buffer itself when the format already fits, otherwise a conversion made once per
// mask and owned by this buffer, so callers must not delete it. The result can be null.
GeometryBuffer* GeometryBuffer::getConverted(std::uint32_t mask)
{
    const VertexFormat* target = VertexFormat::get(mask);
    if (target && target == m_format)
        return this;
    if (!m_converted)
        m_converted.reset(new std::map<std::uint32_t, std::unique_ptr<GeometryBuffer>>());
    auto it = m_converted->find(mask);
    // A failed conversion is stored as null and found here too, so it is neither retried nor
    // logged again.
    if (it != m_converted->end())
        return it->second.get();
    auto& slot = (*m_converted)[mask];
    slot = convertTo(target);
    return slot.get();
}

// Appends one position per index to whatever `out` already holds, so with triangles each run of
// three entries is one face.
void GeometryBuffer::trianglePositions(std::vector<math::Vector3<float>>& out) const
{
    // What picking reads survives freeCpuCopy.
    const PickView view = pickView();
    out.reserve(out.size() + view.indexCount);
    for (std::size_t i = 0; i < view.indexCount; ++i)
        if (view.indices[i] < view.vertexCount)
            out.push_back(view.position(view.indices[i]));
}

// Parses into locals and checks them before touching any member, so a refused message leaves the
// buffer as it was.
bool GeometryBuffer::load(const proto::engine3D::VertexData& data)
{
    const VertexFormat* format = VertexFormat::get(static_cast<std::uint32_t>(data.layout_attributes_mask()));
    if (!format || format->stride() == 0) {
        LOG_ERROR("Sub-mesh refused: vertex layout %d has no usable attributes", data.layout_attributes_mask());
        return false;
    }
    const std::string& vertexBytes = data.vertex_buffer();
    const std::string& indexBytes = data.indice_buffer();
    // Integer division drops an incomplete trailing element: 50 bytes at a stride of 20 give 2
    // vertices, and 7 index bytes give 3 indices. The copies below use these rounded counts.
    const std::uint64_t vertexCount = vertexBytes.size() / format->stride();
    const std::uint64_t indexCount = indexBytes.size() / 2u;
    if (vertexCount > kMaxVertices) {
        LOG_ERROR("Sub-mesh refused: %llu vertices", static_cast<unsigned long long>(vertexCount));
        return false;
    }
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(indexCount));
    if (indexCount)
        std::memcpy(indices.data(), indexBytes.data(), static_cast<std::size_t>(indexCount) * 2u);
    if (!checkIndices(vertexCount, indexCount, indices.data(), "Sub-mesh"))
        return false;

    m_format = format;
    // Taken from the message without a check against the vertices; setData, in contrast, computes
    // the box itself.
    m_bounds = math::AABB3f(readVector(data.aabb().minimum()), readVector(data.aabb().maximum()));
    m_vertices.assign(vertexBytes.begin(), vertexBytes.begin() + static_cast<std::ptrdiff_t>(vertexCount * format->stride()));
    m_vertexCount = vertexCount;
    m_hasVertexCopy = true;
    m_indices.swap(indices);
    m_indexCount = indexCount;
    m_hasIndexCopy = true;
    m_mode = static_cast<std::uint32_t>(data.gl_vertex_mode());
    m_autoUniformFlags = data.auto_uniform_flags();
    m_shared = data.vertex_buffer_shared() ? 1u : 0u;
    m_uploadPending = true;
    std::vector<std::uint16_t>().swap(m_pickIndices);
    std::vector<math::Vector3<float>>().swap(m_pickPositions);
    return true;
}

// Writes the same fields load reads. Copies that have been freed are written as empty strings, and
// the box goes out as currently held, without being computed first.
void GeometryBuffer::save(proto::engine3D::VertexData& data) const
{
    writeVector(data.mutable_aabb()->mutable_minimum(), m_bounds.minimum);
    writeVector(data.mutable_aabb()->mutable_maximum(), m_bounds.maximum);
    data.set_layout_attributes_mask(static_cast<std::int32_t>(m_format ? m_format->mask() : 0u));
    const std::size_t stride = m_format ? m_format->stride() : 0u;
    if (m_hasVertexCopy)
        data.set_vertex_buffer(reinterpret_cast<const char*>(m_vertices.data()),
                               static_cast<std::size_t>(m_vertexCount) * stride);
    else
        data.set_vertex_buffer(std::string());
    if (m_hasIndexCopy)
        data.set_indice_buffer(reinterpret_cast<const char*>(m_indices.data()),
                               static_cast<std::size_t>(m_indexCount) * 2u);
    else
        data.set_indice_buffer(std::string());
    data.set_gl_vertex_mode(static_cast<std::int32_t>(m_mode));
    data.set_auto_uniform_flags(m_autoUniformFlags);
    data.set_vertex_buffer_shared(m_shared != 0);
}

std::unique_ptr<GeometryBuffer> GeometryBuffer::createBoxOutline(const math::AABB3f& box)
{
    const std::vector<float> corners = boxCorners(box);
    // Twelve edges as pairs of corners, each pair differing along one axis: 2 and 6, for instance,
    // share x and y and differ in z.
    const std::uint16_t indices[] = {0, 1, 0, 2, 0, 3, 2, 6, 3, 6, 2, 4, 4, 7, 1, 4, 1, 5, 7, 5, 3, 5, 6, 7};
    std::unique_ptr<GeometryBuffer> buffer(new GeometryBuffer(VertexFormat::get(VAM_POSITION3D), GL_LINES, GL_STATIC_DRAW));
    buffer->setData(8, corners.data(), 24, indices);
    return buffer;
}

std::unique_ptr<GeometryBuffer> GeometryBuffer::createSolidBox(const math::AABB3f& box)
{
    const std::vector<float> corners = boxCorners(box);
    std::uint16_t indices[] = {0, 1, 4, 4, 2, 0, 0, 2, 6, 6, 3, 0, 3, 6, 7, 7, 5, 3,
                               5, 7, 4, 4, 1, 5, 2, 4, 7, 7, 6, 2, 3, 5, 1, 1, 0, 3};
    // The table lists two triangles per side, wound to face inwards. Reversing the whole array
    // flips each of them: 0, 1, 4 on the minimum-z side becomes 4, 1, 0, which is
    // counter-clockwise seen from outside.
    std::reverse(std::begin(indices), std::end(indices));
    std::unique_ptr<GeometryBuffer> buffer(
        new GeometryBuffer(VertexFormat::get(VAM_POSITION3D), GL_TRIANGLES, GL_STATIC_DRAW));
    buffer->setData(8, corners.data(), 36, indices);
    return buffer;
}

// Keeps a plain pointer without owning it. Duplicates are not filtered, and removeUser takes out
// one entry per call, so calls have to be paired.
void GeometryBuffer::addUser(Renderable* renderable) { m_users.push_back(renderable); }

void GeometryBuffer::removeUser(Renderable* renderable)
{
    auto it = std::find(m_users.begin(), m_users.end(), renderable);
    // A renderable that was never added is ignored.
    if (it != m_users.end())
        m_users.erase(it);
}

} // namespace engine3D
