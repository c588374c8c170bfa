#include <GL/glew.h>

#include "Engine3D/GL/Framebuffer.h"

#include "Engine3D/GL/RenderDriver.h"

namespace engine3D {
namespace Framebuffer {

void createTextures(int count, std::uint32_t* names) { glGenTextures(count, names); }

void deleteTextures(int count, const std::uint32_t* names) { glDeleteTextures(count, names); }

std::uint32_t create()
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

void destroy(std::uint32_t framebuffer) { glDeleteFramebuffers(1, &framebuffer); }

void setNearestStorage(std::uint32_t texture, EPixelFormat format, int width, int height)
{
    RenderDriver::bindTexture(0, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLenum f = rawValue(format);
    if (f != 0)
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), width, height, 0, f, GL_UNSIGNED_BYTE, nullptr);
}

void attachColor(std::uint32_t texture)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

void attachDepth(std::uint32_t texture)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
}

void createDepthTarget(int width, int height, std::uint32_t* texture, std::uint32_t* framebuffer)
{
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    RenderDriver::pushState();
    glGenTextures(1, texture);
    RenderDriver::bindTexture(0, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLEnumValue format = 0, type = 0;
    RenderDriver::detectAndAttachDepthTexture(width, height, &format, &type);
    glGenFramebuffers(1, framebuffer);
    RenderDriver::bindFramebuffer(*framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    RenderDriver::bindFramebuffer(static_cast<std::uint32_t>(previousFramebuffer));
    RenderDriver::popState();
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
}

void createColorTarget(int width, int height, std::uint32_t* texture, std::uint32_t* renderbuffer,
                       std::uint32_t* framebuffer)
{
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    RenderDriver::pushState();
    glGenRenderbuffers(1, renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, *renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenTextures(1, texture);
    RenderDriver::setActiveTextureUnit(0);
    RenderDriver::bindTexture(0, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, framebuffer);
    RenderDriver::bindFramebuffer(*framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *renderbuffer);
    RenderDriver::bindFramebuffer(static_cast<std::uint32_t>(previousFramebuffer));
    RenderDriver::popState();
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
}

void destroyColorTarget(std::uint32_t* texture, std::uint32_t* renderbuffer, std::uint32_t* framebuffer)
{
    if (*framebuffer)
        glDeleteFramebuffers(1, framebuffer);
    if (*renderbuffer)
        glDeleteRenderbuffers(1, renderbuffer);
    if (*texture)
        glDeleteTextures(1, texture);
    *texture = *renderbuffer = *framebuffer = 0;
}

void setClearStencil(int value) { glClearStencil(value); }

} // namespace Framebuffer
} // namespace engine3D
