#pragma once

#include <cstdint>
#include <map>

namespace engine3D {

// GL enums and names are plain 32-bit values here so that this header needs no GL include.
using GLEnumValue = std::uint32_t;

constexpr int kMaxTextureUnits = 32;

// One record of the GL state stack. The fields from `enables` to `blendColor` are the
// render-state part (what a render group carries); the rest is the binding part.
struct RenderState {
    std::map<GLEnumValue, std::uint32_t> enables;
    float depthClearValue = 1.0f;
    GLEnumValue depthFunc = 0;
    bool depthWriteMask = true;
    std::int32_t stencilClearValue = 0;
    std::uint32_t stencilWriteMask = 0xFFFFFFFFu;
    GLEnumValue stencilFail[2] = {0, 0};
    GLEnumValue stencilDepthFail[2] = {0, 0};
    GLEnumValue stencilDepthPass[2] = {0, 0};
    GLEnumValue stencilFunc[2] = {0, 0};
    std::int32_t stencilRef[2] = {0, 0};
    std::uint32_t stencilValueMask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    GLEnumValue polygonMode[2] = {0, 0};
    float clearColor[4] = {0, 0, 0, 0};
    bool colorWriteMask[4] = {true, true, true, true};
    GLEnumValue cullFaceMode = 0;
    float polygonOffsetFactor = 0.0f;
    float polygonOffsetUnits = 0.0f;
    float lineWidth = 1.0f;
    GLEnumValue blendSrc = 1, blendDst = 0;
    GLEnumValue blendSrcRGB = 1, blendDstRGB = 0, blendSrcAlpha = 1, blendDstAlpha = 0;
    GLEnumValue blendEquationRGB = 0, blendEquationAlpha = 0;
    float blendColor[4] = {0, 0, 0, 0};

    GLEnumValue activeTexture = 0;
    std::uint32_t activeUnit = 0;
    std::uint32_t boundTextures[kMaxTextureUnits][2] = {};
    std::uint32_t framebuffer = 0;
    std::uint32_t program = 0;
};

} // namespace engine3D
