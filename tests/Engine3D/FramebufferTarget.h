/*
 * Adds an offscreen framebuffer to any render target class that has a virtual framebuffer(), and
 * reads its contents back as an image. The GL objects live exactly as long as the target, so a
 * context must be current both when it is built and when it is destroyed.
 */
#pragma once

#include <GL/glew.h>

#include <QImage>
#include <QString>

#include <string>

#include "Engine3D/GL/RenderDriver.h"

namespace dmvtest {

// A target drawing into its own framebuffer with colour and depth, as the window's does.
template <class Base, int W = 640, int H = 480>
class FramebufferTarget : public Base {
public:
    FramebufferTarget()
    {
        glGenRenderbuffers(2, renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &fbo);
        // The framebuffer bound on entry is put back, so building a target doesn't redirect the
        // caller's drawing. The renderbuffer binding is simply left at 0.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    ~FramebufferTarget() override
    {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(2, renderbuffers);
    }
    engine3D::FramebufferHandle framebuffer() override { return engine3D::FramebufferHandle(fbo); }

    // Goes through a file: the image is saved to path, then loaded from it, and the file stays
    // there. A failed save gives a null QImage.
    QImage grab(const std::string& path)
    {
        if (!engine3D::RenderDriver::saveFramebufferToImage(framebuffer(), 0, 0, W, H, path, W, H))
            return QImage();
        return QImage(QString::fromStdString(path));
    }

private:
    GLuint fbo = 0;
    GLuint renderbuffers[2] = {0, 0};
};

} // namespace dmvtest
