#include <GL/glew.h>

#include "Engine3D/GL/Framebuffer.h"

#include "Engine3D/GL/RenderDriver.h"

namespace engine3D {
namespace Framebuffer {

void createTextures(int count, TextureHandle* textures)
{
    for (int i = 0; i < count; ++i) {
        GLuint name = 0;
        glGenTextures(1, &name);
        textures[i] = TextureHandle(name);
    }
}

void deleteTextures(int count, const TextureHandle* textures)
{
    for (int i = 0; i < count; ++i) {
        const GLuint name = textures[i].raw();
        glDeleteTextures(1, &name);
    }
}

FramebufferHandle create()
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    return FramebufferHandle(framebuffer);
}

void destroy(FramebufferHandle framebuffer)
{
    const GLuint name = framebuffer.raw();
    glDeleteFramebuffers(1, &name);
}

void setNearestStorage(TextureHandle texture, EPixelFormat format, int width, int height)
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

void attachColor(TextureHandle texture)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.raw(), 0);
}

void attachDepth(TextureHandle texture)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture.raw(), 0);
}

void createDepthTarget(int width, int height, TextureHandle* texture, FramebufferHandle* framebuffer)
{
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    RenderDriver::pushState();
    GLuint textureName = 0, framebufferName = 0;
    glGenTextures(1, &textureName);
    *texture = TextureHandle(textureName);
    RenderDriver::bindTexture(0, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLEnumValue format = 0, type = 0;
    RenderDriver::detectAndAttachDepthTexture(width, height, &format, &type);
    glGenFramebuffers(1, &framebufferName);
    *framebuffer = FramebufferHandle(framebufferName);
    RenderDriver::bindFramebuffer(*framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureName, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    RenderDriver::bindFramebuffer(FramebufferHandle(static_cast<GLuint>(previousFramebuffer)));
    RenderDriver::popState();
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
}

void createColorTarget(int width, int height, TextureHandle* texture, RenderbufferHandle* renderbuffer,
                       FramebufferHandle* framebuffer)
{
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    RenderDriver::pushState();
    GLuint textureName = 0, renderbufferName = 0, framebufferName = 0;
    glGenRenderbuffers(1, &renderbufferName);
    *renderbuffer = RenderbufferHandle(renderbufferName);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbufferName);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenTextures(1, &textureName);
    *texture = TextureHandle(textureName);
    RenderDriver::setActiveTextureUnit(0);
    RenderDriver::bindTexture(0, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebufferName);
    *framebuffer = FramebufferHandle(framebufferName);
    RenderDriver::bindFramebuffer(*framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbufferName);
    RenderDriver::bindFramebuffer(FramebufferHandle(static_cast<GLuint>(previousFramebuffer)));
    RenderDriver::popState();
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
}

void destroyColorTarget(TextureHandle* texture, RenderbufferHandle* renderbuffer,
                        FramebufferHandle* framebuffer)
{
    if (*framebuffer) {
        const GLuint name = framebuffer->raw();
        glDeleteFramebuffers(1, &name);
    }
    if (*renderbuffer) {
        const GLuint name = renderbuffer->raw();
        glDeleteRenderbuffers(1, &name);
    }
    if (*texture) {
        const GLuint name = texture->raw();
        glDeleteTextures(1, &name);
    }
    *texture = TextureHandle();
    *renderbuffer = RenderbufferHandle();
    *framebuffer = FramebufferHandle();
}

void setClearStencil(int value) { glClearStencil(value); }

} // namespace Framebuffer
} // namespace engine3D
