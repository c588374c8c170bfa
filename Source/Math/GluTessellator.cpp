/*
 * Forwards GLU's callbacks, which are given no object here, to the virtual methods of the
 * tessellator that has a polygon open. beginPolygon stores the object in s_current, the callbacks
 * look it up there while GLU runs, and endPolygon clears it and reports whether m_failed was
 * raised on the way.
 */
#include "Math/GluTessellator.h"

#include <GL/glu.h>

#include "Platform/Logger.h"

#ifndef CALLBACK
#define CALLBACK GLAPIENTRY
#endif

namespace math {

namespace {
GluTessellator* s_current = nullptr;
} // namespace

struct GluTessellator::Callbacks {
    static void CALLBACK begin(GLenum kind)
    {
        if (s_current)
            s_current->onBegin(kind);
    }
    static void CALLBACK vertex(void* data)
    {
        // After a failure the remaining vertices are dropped, so the output can stop in
        // mid-primitive.
        if (s_current && !s_current->m_failed)
            s_current->onVertex(data);
    }
    static void CALLBACK end() {}
    static void CALLBACK edgeFlag(GLboolean, void*) {}
    static void CALLBACK combine(GLdouble coords[3], void* sources[4], GLfloat weights[4], void** out)
    {
        *out = s_current ? s_current->onCombine(coords, sources, weights) : nullptr;
        // GLU needs a vertex to go on with, so a null from onCombine fails the polygon.
        if (!*out && s_current)
            s_current->m_failed = true;
    }
    static void CALLBACK error(GLenum code)
    {
        LOG_WARNING("Tesselator error %d", int(code));
        if (s_current)
            s_current->m_failed = true;
    }
};

GluTessellator::GluTessellator(bool withEdgeFlag) : m_tess(gluNewTess())
{
    DMV_CHECK(m_tess, , "Cannot create a GLU tessellator");
    gluTessCallback(m_tess, GLU_TESS_BEGIN, (_GLUfuncptr)&Callbacks::begin);
    gluTessCallback(m_tess, GLU_TESS_VERTEX, (_GLUfuncptr)&Callbacks::vertex);
    gluTessCallback(m_tess, GLU_TESS_END, (_GLUfuncptr)&Callbacks::end);
    gluTessCallback(m_tess, GLU_TESS_COMBINE, (_GLUfuncptr)&Callbacks::combine);
    gluTessCallback(m_tess, GLU_TESS_ERROR, (_GLUfuncptr)&Callbacks::error);
    // Registering an edge flag callback, even an empty one, makes GLU send separate triangles,
    // never fans or strips.
    if (withEdgeFlag)
        gluTessCallback(m_tess, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)&Callbacks::edgeFlag);
}

GluTessellator::~GluTessellator()
{
    if (s_current == this)
        s_current = nullptr;
    if (m_tess)
        gluDeleteTess(m_tess);
}

bool GluTessellator::beginPolygon()
{
    if (!m_tess)
        return false;
    if (s_current) {
        LOG_ERROR("A tessellation is already open; polygons cannot nest");
        return false;
    }
    s_current = this;
    m_failed = false;
    gluTessBeginPolygon(m_tess, nullptr);
    return true;
}

bool GluTessellator::endPolygon()
{
    if (!m_tess || s_current != this)
        return false;
    // GLU delivers its output inside this call, so s_current must stay set until it returns.
    gluTessEndPolygon(m_tess);
    s_current = nullptr;
    return !m_failed;
}

} // namespace math
