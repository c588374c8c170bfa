#pragma once

#include <cstdint>

#include "Engine3D/GL/RenderState.h"

// The GL enumerations the engine above the GL floor names, with GL's own values (the values
// saved material passes store), so that no file above the floor needs a GL header.
// RenderDriver.cpp checks every value against the GL headers.
namespace engine3D {

enum class ECapability : GLEnumValue {
    Blend = 0x0BE2,
    CullFace = 0x0B44,
    DepthTest = 0x0B71,
    Multisample = 0x809D,
    Dither = 0x0BD0,
    ScissorTest = 0x0C11,
    StencilTest = 0x0B90,
    PolygonOffsetFill = 0x8037,
};

enum class EFace : GLEnumValue {
    Front = 0x0404,
    Back = 0x0405,
    FrontAndBack = 0x0408,
};

enum class EPolygonMode : GLEnumValue {
    Point = 0x1B00,
    Line = 0x1B01,
    Fill = 0x1B02,
};

enum class ECompareFunc : GLEnumValue {
    Never = 0x0200,
    Less = 0x0201,
    Equal = 0x0202,
    LessOrEqual = 0x0203,
    Greater = 0x0204,
    NotEqual = 0x0205,
    GreaterOrEqual = 0x0206,
    Always = 0x0207,
};

enum class EBlendFactor : GLEnumValue {
    Zero = 0,
    One = 1,
    SrcColor = 0x0300,
    OneMinusSrcColor = 0x0301,
    SrcAlpha = 0x0302,
    OneMinusSrcAlpha = 0x0303,
    DstAlpha = 0x0304,
    OneMinusDstAlpha = 0x0305,
    DstColor = 0x0306,
    OneMinusDstColor = 0x0307,
};

enum class EBlendEquation : GLEnumValue {
    Add = 0x8006,
    Min = 0x8007,
    Max = 0x8008,
    Subtract = 0x800A,
    ReverseSubtract = 0x800B,
};

enum class EPrimitive : GLEnumValue {
    Points = 0x0000,
    Lines = 0x0001,
    LineLoop = 0x0002,
    LineStrip = 0x0003,
    Triangles = 0x0004,
    TriangleStrip = 0x0005,
    TriangleFan = 0x0006,
};

enum class EBufferUsage : GLEnumValue {
    StreamDraw = 0x88E0,
    StaticDraw = 0x88E4,
    DynamicDraw = 0x88E8,
};

// Pixel layouts of colour targets.
enum class EPixelFormat : GLEnumValue {
    None = 0,
    Rgb = 0x1907,
    Rgba = 0x1908,
};

// Buffers a clear touches: bits of one mask.
constexpr std::uint32_t kClearColorBuffer = 0x00004000u;
constexpr std::uint32_t kClearDepthBuffer = 0x00000100u;
constexpr std::uint32_t kClearStencilBuffer = 0x00000400u;

template <typename E>
constexpr GLEnumValue rawValue(E e)
{
    return static_cast<GLEnumValue>(e);
}

} // namespace engine3D
