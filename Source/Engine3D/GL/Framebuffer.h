#pragma once

#include <cstdint>

#include "Engine3D/GL/GLHandle.h"
#include "Engine3D/GL/RenderEnums.h"

namespace engine3D {

// Texture and framebuffer objects of the off-screen targets (post-process buffers, shadow
// maps). Binding goes through RenderDriver; these make, fill, attach and delete.
namespace Framebuffer {

void createTextures(int count, TextureHandle* textures);
void deleteTextures(int count, const TextureHandle* textures);
FramebufferHandle create();
void destroy(FramebufferHandle framebuffer);

// Nearest filtering, clamped at the edges, and (unless `format` is None) level-0 storage of
// unsigned bytes for the texture bound to unit 0's 2D target.
void setNearestStorage(TextureHandle texture, EPixelFormat format, int width, int height);

// Attach to the bound framebuffer (0 detaches).
void attachColor(TextureHandle texture);
void attachDepth(TextureHandle texture);

// A depth texture (linear, clamped) with a framebuffer drawing only into it; the framebuffer
// and renderbuffer bindings are left as they were.
void createDepthTarget(int width, int height, TextureHandle* texture, FramebufferHandle* framebuffer);

// An RGBA texture (linear, clamped) and a 16-bit depth renderbuffer joined in a framebuffer;
// the framebuffer and renderbuffer bindings are left as they were.
void createColorTarget(int width, int height, TextureHandle* texture, RenderbufferHandle* renderbuffer,
                       FramebufferHandle* framebuffer);
// Deletes what createColorTarget made (empty handles are skipped) and empties the handles.
void destroyColorTarget(TextureHandle* texture, RenderbufferHandle* renderbuffer,
                        FramebufferHandle* framebuffer);
// A framebuffer of multisampled colour (RGBA) and depth renderbuffers, the depth of the
// internal format given (that of the depth texture it is resolved into); false, with nothing
// left made, when the driver refuses it. The framebuffer and renderbuffer bindings are left
// as they were.
bool createMultisampleTarget(int samples, int width, int height, GLEnumValue depthFormat,
                             RenderbufferHandle* color, RenderbufferHandle* depth, FramebufferHandle* framebuffer);
void destroyMultisampleTarget(RenderbufferHandle* color, RenderbufferHandle* depth, FramebufferHandle* framebuffer);
// Resolves the colour and depth of `from` into `to` (both width x height); false on a GL
// error. The framebuffer binding is left as it was.
bool resolveMultisample(FramebufferHandle from, FramebufferHandle to, int width, int height);
// The stencil clear value; not part of the cached state.
void setClearStencil(int value);

} // namespace Framebuffer
} // namespace engine3D
