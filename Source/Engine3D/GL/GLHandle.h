#pragma once

#include <cstdint>

namespace engine3D {

// A GL object name of one kind: a texture can't be bound as a framebuffer by mistake, and the
// empty handle is GL's "none". Only the GL floor reads the raw name.
template <class Kind>
class GLHandle {
public:
    constexpr GLHandle() = default;
    constexpr explicit GLHandle(std::uint32_t raw) : m_raw(raw) {}

    constexpr std::uint32_t raw() const { return m_raw; }
    constexpr explicit operator bool() const { return m_raw != 0; }
    friend constexpr bool operator==(GLHandle a, GLHandle b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(GLHandle a, GLHandle b) { return a.m_raw != b.m_raw; }

private:
    std::uint32_t m_raw = 0;
};

using TextureHandle = GLHandle<struct TextureKind>;
using ProgramHandle = GLHandle<struct ProgramKind>;
using FramebufferHandle = GLHandle<struct FramebufferKind>;
using RenderbufferHandle = GLHandle<struct RenderbufferKind>;

} // namespace engine3D
