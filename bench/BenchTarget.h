/*
 * Gives a render target an off-screen framebuffer to draw into and read from. The constructor
 * attaches two renderbuffers to one framebuffer object, both overrides hand out that same object,
 * and the destructor deletes all three names. A GL context must therefore be current both when a
 * target is built and when it is destroyed.
 */
#pragma once
// A render target drawing into colour and depth buffers of its own, as the window's does.
// Qt's GL functions: GLEW and Qt's GL headers do not mix in one file.

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdint>

#include "Engine3D/RenderTarget.h"

namespace dmvbench {

class FramebufferTarget : public engine3D::RenderTarget {
public:
    // The storage gets its size once, here; nothing else in this class reallocates it.
    FramebufferTarget(int width, int height)
    {
        QOpenGLFunctions* gl = functions();
        gl->glGenRenderbuffers(2, m_renderbuffers);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl->glGenFramebuffers(1, &m_fbo);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        // Depth and stencil share the one packed renderbuffer, hence the combined attachment
        // point.
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      m_renderbuffers[1]);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Runs before the base class destructor, so the GL names are gone by then.
    ~FramebufferTarget() override
    {
        functions()->glDeleteFramebuffers(1, &m_fbo);
        functions()->glDeleteRenderbuffers(2, m_renderbuffers);
    }
    engine3D::FramebufferHandle framebuffer() override { return engine3D::FramebufferHandle(m_fbo); }
    engine3D::FramebufferHandle readFramebuffer() override { return engine3D::FramebufferHandle(m_fbo); }

private:
    static QOpenGLFunctions* functions() { return QOpenGLContext::currentContext()->functions(); }
    GLuint m_fbo = 0, m_renderbuffers[2] = {0, 0};
};

} // namespace dmvbench
