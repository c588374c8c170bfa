/*
 * Makes and tears down the GL objects behind off-screen rendering: plain textures, a depth-only
 * target, a colour-plus-depth target and a multisampled one with its resolve. The functions keep
 * no state of their own; they work on GL's binding points and hand back typed handles that the
 * caller must later delete. Those that build a whole target save the current bindings, bind their
 * own objects to set them up, then restore what they found. The multisampled functions also empty
 * GL's error queue first, because their result depends on the errors they raise themselves.
 */
#include <GL/glew.h>

#include "Engine3D/GL/Framebuffer.h"

#include "Engine3D/GL/RenderDriver.h"

namespace engine3D {
namespace Framebuffer {

// Reserves names only: a texture has no storage or filtering until something like
// setNearestStorage binds and fills it. `textures` must have room for `count` handles.
void createTextures(int count, TextureHandle* textures)
{
    for (int i = 0; i < count; ++i) {
        GLuint name = 0;
        glGenTextures(1, &name);
        textures[i] = TextureHandle(name);
    }
}

// GL ignores the name 0, so empty handles in the array do no harm. The array is const and keeps
// its old names, which must not be used afterwards.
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

// Attached textures are not deleted with the framebuffer; they need their own call. If the
// framebuffer is bound, GL falls back to binding 0.
void destroy(FramebufferHandle framebuffer)
{
    const GLuint name = framebuffer.raw();
    glDeleteFramebuffers(1, &name);
}

void setNearestStorage(TextureHandle texture, EPixelFormat format, int width, int height)
{
    RenderDriver::bindTexture(0, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL's default minifying filter reads mipmaps. With only level 0 filled the texture would be
    // incomplete, so a filter without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One value serves as both internal format and pixel format, so it has to be valid in both
    // roles. With 0 the filtering is still set, but existing storage stays untouched.
    const GLenum f = rawValue(format);
    if (f != 0)
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), width, height, 0, f, GL_UNSIGNED_BYTE, nullptr);
}

// Attaches mip level 0 to whichever framebuffer is bound at the time, so bind the target first.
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
    // The bindings are read from GL itself and put back by hand at the end, around the
    // pushState/popState pair.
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
    // Receive the format and type the driver call settles on; they are not passed on to the
    // caller.
    GLEnumValue format = 0, type = 0;
    RenderDriver::detectAndAttachDepthTexture(width, height, &format, &type);
    glGenFramebuffers(1, &framebufferName);
    *framebuffer = FramebufferHandle(framebufferName);
    RenderDriver::bindFramebuffer(*framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureName, 0);
    // There is no colour attachment, so colour drawing and reading are turned off; older GL
    // versions otherwise report such a framebuffer as incomplete. Both settings belong to the
    // bound framebuffer, so they must come before the old one is bound again.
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
    // The depth storage must have the same size as the colour texture below, since both are
    // attached to one framebuffer.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenTextures(1, &textureName);
    *texture = TextureHandle(textureName);
    // The texture calls below act on the active unit, so unit 0 is selected before the new texture
    // is bound there.
    RenderDriver::setActiveTextureUnit(0);
    RenderDriver::bindTexture(0, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer allocates without uploading: the contents are undefined until the target is
    // cleared or drawn.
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

// The framebuffer goes first, so that neither attachment is still held by it when its own name is
// deleted. As the handles end up empty, a second call does nothing.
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

// Success is judged once, after everything is built, from both the framebuffer status and GL's
// error queue. If a driver allows 4 samples and 8 are asked for, the storage calls raise an error,
// the objects are deleted again, and the caller gets false and three empty handles.
bool createMultisampleTarget(int samples, int width, int height, GLEnumValue depthFormat,
                             RenderbufferHandle* color, RenderbufferHandle* depth, FramebufferHandle* framebuffer)
{
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    // Errors left over from earlier calls would make the check below fail for no reason of its
    // own, so they are dropped here.
    while (glGetError() != GL_NO_ERROR) {
    }
    // An unsized depth format names no renderbuffer storage: its usual size stands in.
    const GLenum depthStorage = depthFormat == GL_DEPTH_COMPONENT ? GL_DEPTH_COMPONENT24 : depthFormat;
    GLuint names[2] = {0, 0}, framebufferName = 0;
    glGenRenderbuffers(2, names);
    glBindRenderbuffer(GL_RENDERBUFFER, names[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, names[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthStorage, width, height);
    glGenFramebuffers(1, &framebufferName);
    glBindFramebuffer(GL_FRAMEBUFFER, framebufferName);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, names[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, names[1]);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    // Bound by direct GL calls above and restored the same way, before the result is acted on, so
    // success and failure both leave the old bindings.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    *color = RenderbufferHandle(names[0]);
    *depth = RenderbufferHandle(names[1]);
    *framebuffer = FramebufferHandle(framebufferName);
    // The handles were filled in beforehand so that this call can find and delete all three
    // objects.
    if (!complete)
        destroyMultisampleTarget(color, depth, framebuffer);
    return complete;
}

void destroyMultisampleTarget(RenderbufferHandle* color, RenderbufferHandle* depth, FramebufferHandle* framebuffer)
{
    if (*framebuffer) {
        const GLuint name = framebuffer->raw();
        glDeleteFramebuffers(1, &name);
    }
    // Each renderbuffer is tested separately, so a partly filled set can be passed too.
    for (RenderbufferHandle* r : {color, depth})
        if (*r) {
            const GLuint name = r->raw();
            glDeleteRenderbuffers(1, &name);
        }
    *color = RenderbufferHandle();
    *depth = RenderbufferHandle();
    *framebuffer = FramebufferHandle();
}

bool resolveMultisample(FramebufferHandle from, FramebufferHandle to, int width, int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // As in createMultisampleTarget, old errors are dropped so that the result speaks for the blit
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.raw());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.raw());
    // A multisampled blit can't scale, hence the equal rectangles. Depth can only be copied with
    // GL_NEAREST and between matching depth formats, which is why createMultisampleTarget takes
    // the depth format as a parameter.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    const bool ok = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
}

// Takes effect at the next stencil clear. GL keeps only as many low bits as the stencil buffer
// has: with 8 bits, 257 clears to 1.
void setClearStencil(int value) { glClearStencil(value); }

} // namespace Framebuffer
} // namespace engine3D
