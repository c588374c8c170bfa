#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "Engine3D/GL/GLHandle.h"

namespace {

using engine3D::FramebufferHandle;
using engine3D::ProgramHandle;
using engine3D::RenderbufferHandle;
using engine3D::TextureHandle;

// The point of the handles: a name of one kind never stands in for another, nor a bare integer
// for any, and the draw list's per-item texture array keeps its size.
static_assert(!std::is_convertible<TextureHandle, FramebufferHandle>::value, "");
static_assert(!std::is_convertible<FramebufferHandle, RenderbufferHandle>::value, "");
static_assert(!std::is_convertible<std::uint32_t, TextureHandle>::value, "");
static_assert(!std::is_convertible<ProgramHandle, std::uint32_t>::value, "");
static_assert(sizeof(TextureHandle) == sizeof(std::uint32_t), "");
static_assert(std::is_trivially_copyable<TextureHandle>::value, "");

TEST(GLHandleTest, TheEmptyHandleIsGLsNone)
{
    EXPECT_FALSE(TextureHandle());
    EXPECT_EQ(TextureHandle().raw(), 0u);
    EXPECT_TRUE(TextureHandle(7));
    EXPECT_EQ(TextureHandle(7), TextureHandle(7));
    EXPECT_NE(TextureHandle(7), TextureHandle(8));
}

} // namespace
