#pragma once

#include <cstddef>
#include <vector>

class GLUtesselator;

namespace math {

// Turns the triangles, fans and strips GLU delivers into plain triangles, keeping one
// orientation: every second strip triangle has its last two corners swapped.
template <typename V>
class TrianglePrimitiveAssembler {
public:
    enum EKind { ETriangles = 4, ETriangleStrip = 5, ETriangleFan = 6 };

    void begin(int kind)
    {
        m_kind = kind;
        m_count = 0;
        m_parity = false;
    }

    void vertex(const V& v, std::vector<V>& out)
    {
        if (m_kind != ETriangleFan && m_kind != ETriangleStrip) {
            m_count = 0;
            out.push_back(v);
            return;
        }
        if (m_count == 0) {
            m_a = v;
        } else if (m_count == 1) {
            m_b = v;
        } else if (m_kind == ETriangleFan) {
            out.push_back(m_a);
            out.push_back(m_b);
            out.push_back(v);
            m_b = v;
        } else {
            out.push_back(m_a);
            out.push_back(m_parity ? v : m_b);
            out.push_back(m_parity ? m_b : v);
            m_a = m_b;
            m_b = v;
        }
        ++m_count;
        if (m_kind == ETriangleStrip)
            m_parity = !m_parity;
    }

private:
    int m_kind = ETriangles;
    size_t m_count = 0;
    bool m_parity = false;
    V m_a{};
    V m_b{};
};

// One GLU tessellator object. Its callbacks reach the object through a process-wide pointer
// set while a polygon is open, so only one polygon may be open at a time (main thread only).
// A GLU error is logged as WARNING and makes endPolygon answer false.
class GluTessellator {
public:
    GluTessellator(const GluTessellator&) = delete;
    GluTessellator& operator=(const GluTessellator&) = delete;

    // For the winding rule and, in 3D, the contours the caller feeds itself.
    GLUtesselator* handle() const { return m_tess; }
    bool isValid() const { return m_tess != nullptr; }

    // False (ERROR logged) when another polygon is open or GLU is missing.
    bool beginPolygon();
    // False when GLU reported an error during the polygon.
    bool endPolygon();

protected:
    explicit GluTessellator(bool withEdgeFlag);
    virtual ~GluTessellator();

    virtual void onBegin(unsigned kind) = 0;
    virtual void onVertex(void* data) = 0;
    virtual void* onCombine(const double coords[3], void* sources[4], const float weights[4]) = 0;

private:
    struct Callbacks;

    GLUtesselator* m_tess = nullptr;
    bool m_failed = false;
};

} // namespace math
