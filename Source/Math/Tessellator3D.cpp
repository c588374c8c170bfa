/*
 * Collects the tessellator's triangles as index records and creates records for vertices where
 * contours cross. The callbacks run while a polygon is processed: onBegin and onVertex drive the
 * assembler that fills the output, and onCombine extends the caller's attribute arrays.
 * beginPolygon notes the output size so that a failed endPolygon can cut back to it.
 */
#include "Math/Tessellator3D.h"

#include <GL/glu.h>

#include "Platform/Logger.h"

namespace {
// Cells for combined vertices: 32 at first, then doubling.
constexpr size_t kFirstPoolBlock = 32;
} // namespace

// The arrays are held by reference and must outlive this object. Each constructor sets one of the
// two texture coordinate pointers, and onCombine relies on the other being null.
Tessellator3D::Tessellator3D(std::vector<math::Vector3f>& positions, std::vector<math::Vector3f>& normals,
                             std::vector<math::Vector2f>& texCoords)
    : GluTessellator(true), m_positions(positions), m_normals(normals), m_texCoords2(&texCoords),
      m_pool(sizeof(Vertex), kFirstPoolBlock)
{
}

Tessellator3D::Tessellator3D(std::vector<math::Vector3f>& positions, std::vector<math::Vector3f>& normals,
                             std::vector<math::Vector3f>& texCoords)
    : GluTessellator(true), m_positions(positions), m_normals(normals), m_texCoords3(&texCoords),
      m_pool(sizeof(Vertex), kFirstPoolBlock)
{
}

Tessellator3D::~Tessellator3D() = default;

bool Tessellator3D::beginPolygon()
{
    m_outputStart = m_output ? m_output->size() : 0;
    return GluTessellator::beginPolygon();
}

bool Tessellator3D::endPolygon()
{
    if (GluTessellator::endPolygon())
        return true;
    // Drops what this polygon added and keeps earlier output; entries appended to the attribute
    // arrays stay. The size test keeps resize from growing a list that has shrunk since
    // beginPolygon.
    if (m_output && m_output->size() > m_outputStart)
        m_output->resize(m_outputStart);
    return false;
}

void Tessellator3D::onBegin(unsigned kind)
{
    m_assembler.begin(int(kind));
}

void Tessellator3D::onVertex(void* data)
{
    if (m_output && data)
        m_assembler.vertex(*static_cast<const Vertex*>(data), *m_output);
}

// A negative or too large index yields (0,0).
math::Vector2f Tessellator3D::texCoordAt(int32_t index) const
{
    if (index < 0)
        return {};
    const size_t i = size_t(index);
    if (m_texCoords2)
        return i < m_texCoords2->size() ? (*m_texCoords2)[i] : math::Vector2f();
    if (m_texCoords3 && i < m_texCoords3->size())
        return {(*m_texCoords3)[i].x, (*m_texCoords3)[i].y};
    return {};
}

void* Tessellator3D::onCombine(const double coords[3], void* sources[4], const float weights[4])
{
    math::Vector3f normal;
    math::Vector2f uv;
    for (int i = 0; i < 4; ++i) {
        const Vertex* s = static_cast<const Vertex*>(sources[i]);
        // GLU leaves unused sources null when fewer than four vertices meet.
        if (!s)
            continue;
        // The blended normal is not renormalized: (1,0,0) and (0,1,0) at weight 0.5 give
        // (0.5,0.5,0).
        if (s->normal >= 0 && size_t(s->normal) < m_normals.size())
            normal += m_normals[size_t(s->normal)] * weights[i];
        uv += texCoordAt(s->texCoord) * weights[i];
    }
    // GLU keeps this pointer, so the record needs a fixed address, which a growing vector could
    // not give. The pool releases its cells when it is destroyed.
    void* cell = m_pool.malloc();
    // Checked before the arrays are touched, so a failure leaves them as they were.
    if (!cell) {
        LOG_WARNING("Tessellator out of memory for a crossing vertex");
        return nullptr;
    }
    Vertex* v = static_cast<Vertex*>(cell);
    // Sizes before the push are the new indices; the arrays may differ in length, so each is
    // counted by itself.
    v->position = int32_t(m_positions.size());
    v->normal = int32_t(m_normals.size());
    v->texCoord = int32_t(m_texCoords2 ? m_texCoords2->size() : m_texCoords3->size());
    m_positions.push_back({float(coords[0]), float(coords[1]), float(coords[2])});
    m_normals.push_back(normal);
    if (m_texCoords2)
        m_texCoords2->push_back(uv);
    else
        m_texCoords3->push_back({uv.x, uv.y, 0.f});
    return v;
}
