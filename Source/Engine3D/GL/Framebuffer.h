#pragma once

#include <cstdint>

#include "Engine3D/GL/RenderEnums.h"

namespace engine3D {

// Texture and framebuffer objects of the off-screen targets (post-process buffers, shadow
// maps). Binding goes through RenderDriver; these make, fill, attach and delete.
namespace Framebuffer {

void createTextures(int count, std::uint32_t* names);
void deleteTextures(int count, const std::uint32_t* names);
std::uint32_t create();
void destroy(std::uint32_t framebuffer);

// Nearest filtering, clamped at the edges, and (unless `format` is None) level-0 storage of
// unsigned bytes for the texture bound to unit 0's 2D target.
void setNearestStorage(std::uint32_t texture, EPixelFormat format, int width, int height);

// Attach to the bound framebuffer (0 detaches).
void attachColor(std::uint32_t texture);
void attachDepth(std::uint32_t texture);

// A depth texture (linear, clamped) with a framebuffer drawing only into it; the framebuffer
// and renderbuffer bindings are left as they were.
void createDepthTarget(int width, int height, std::uint32_t* texture, std::uint32_t* framebuffer);

// An RGBA texture (linear, clamped) and a 16-bit depth renderbuffer joined in a framebuffer;
// the framebuffer and renderbuffer bindings are left as they were.
void createColorTarget(int width, int height, std::uint32_t* texture, std::uint32_t* renderbuffer,
                       std::uint32_t* framebuffer);
// Deletes what createColorTarget made (zero names are skipped) and zeroes the names.
void destroyColorTarget(std::uint32_t* texture, std::uint32_t* renderbuffer, std::uint32_t* framebuffer);
// The stencil clear value; not part of the cached state.
void setClearStencil(int value);

} // namespace Framebuffer
} // namespace engine3D
