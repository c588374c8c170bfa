/*
 * Sets up the programs and uniforms for a four-pass depth-based shading effect. The programs are
 * built on first demand, from isEnabled, renderPrePass or render, and a failure is remembered.
 * Pass 0 turns the camera's projection and the stored size into shader constants, passes 1 and 2
 * blur the auxiliary texture, and pass 3 combines it with the scene. Each pass reads what the one
 * before it wrote, so they must run in ascending order.
 */
#include "Engine3D/SAOPostEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine3D/Frustum.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/Scene/Camera.h"

namespace engine3D {

// Only the programs are released; the camera and the renderables are borrowed pointers.
SAOPostEffect::~SAOPostEffect()
{
    releaseEffectProgram(m_aoProgram);
    releaseEffectProgram(m_blurProgram);
    releaseEffectProgram(m_composerProgram);
}

// A zero size leaves the last usable one in place, since projectionInfo divides by both
// dimensions.
void SAOPostEffect::updateResolution(int width, int height)
{
    // Followed also while switched off, so that one switched on after a resize has the new size.
    if (width == 0 || height == 0 || !isSupported())
        return;
    m_width = width;
    m_height = height;
}

bool SAOPostEffect::loadPrograms()
{
    // One failed build is final for this object, which avoids trying the shader files again every
    // frame.
    if (m_loadFailed)
        return false;
    if (!m_aoProgram)
        m_aoProgram = loadEffectProgram("Shader/SAO/SAO.vsh", "Shader/SAO/SAO_AO.pix");
    // Each program waits for the one before it, so after a failure the later ones stay null.
    if (m_aoProgram && !m_blurProgram)
        m_blurProgram = loadEffectProgram("Shader/SAO/SAO.vsh", "Shader/SAO/SAO_blur.pix");
    if (m_blurProgram && !m_composerProgram)
        m_composerProgram = loadEffectProgram("Shader/SAO/SAO.vsh", "Shader/SAO/SAO_composer.pix");
    m_loadFailed = !m_aoProgram || !m_blurProgram || !m_composerProgram;
    return !m_loadFailed;
}

void SAOPostEffect::renderPrePass() { loadPrograms(); }

bool SAOPostEffect::isSupported() { return RenderDriver::isDepthTextureSupported(); }

// The programs are wanted before the frame chooses its effects: one that cannot be built
// keeps the effect out of every frame instead of drawing with a broken pass.
bool SAOPostEffect::isEnabled() { return isSupported() && m_camera && loadPrograms(); }

// The first two values scale a pixel coordinate and the last two offset it. With m[0] = 1, m[2] =
// 0 and a width of 800, x becomes 1 - 0.0025 * pixel: 1 at pixel 0 and -1 at pixel 800.
std::array<float, 4> SAOPostEffect::projectionInfo(const math::Matrix4<float>& P, int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return {-2.0f / (w * P.m[0]), 2.0f / (h * P.m[5]), (1.0f - P.m[2]) / P.m[0], (P.m[6] - 1.0f) / P.m[5]};
}

// The values c suit z = c0 / (c1 * depth + c2), with z negative in front of the camera. For n = 1
// and f = 100, depth 0 gives 100 / -100 = -1 and depth 1 gives 100 / -1 = -100.
std::array<float, 3> SAOPostEffect::clipInfo(float n, float f)
{
    // The limit of the same formula for an endless far plane, where the finite form would work
    // with infinities and yield NaN.
    if (std::isinf(f))
        return {-n, -1.0f, 1.0f};
    return {n * f, f - n, -f};
}

float SAOPostEffect::projectionScale(const math::Matrix4<float>& P, int height)
{
    auto project = [&P](float x, float y, float z, float& ox, float& oy) {
        const float px = P.m[0] * x + P.m[4] * y + P.m[8] * z + P.m[12];
        const float py = P.m[1] * x + P.m[5] * y + P.m[9] * z + P.m[13];
        const float pw = P.m[3] * x + P.m[7] * y + P.m[11] * z + P.m[15];
        const float big = std::numeric_limits<float>::max();
        // A zero w gets the largest float instead of a division; if both points have one, their
        // difference is 0 rather than NaN.
        ox = pw != 0.0f ? px / pw : big;
        oy = pw != 0.0f ? py / pw : big;
    };
    float ax, ay, bx, by;
    // Two points one unit apart, at distance one down the negative z axis. With a symmetric
    // perspective and m[5] = 1 they land at y = 1 and y = 0, so a height of 600 gives 600.
    project(0, 1, -1, ax, ay);
    project(0, 0, -1, bx, by);
    return static_cast<float>(height) * std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

void SAOPostEffect::render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle,
                           TextureHandle, TextureHandle auxiliaryTexture, int pass)
{
    if (!m_camera || !loadPrograms())
        return;
    takeViewportSize(m_width, m_height);
    // The view matrix and projection are updated on this local frustum; P refers into it and is
    // valid only until render returns.
    Frustum frustum(m_camera->getFrustum());
    frustum.setViewMatrix(m_camera->getViewMatrix());
    frustum.updateProjection();
    const math::Matrix4<float>& P = frustum.getProjectionMatrix();
    switch (pass) {
    case 0: {
        m_aoProgram->use();
        bindSampler(m_aoProgram, 0, depthTexture, "CS_Z_buffer");
        const std::array<float, 4> proj = projectionInfo(P, m_width, m_height);
        const std::array<float, 3> clip = clipInfo(frustum.getNear(), frustum.getFar());
        const std::int32_t projLocation = m_aoProgram->uniformLocation("projInfo");
        // A negative location means the linked program has no such active uniform, so the upload
        // is skipped.
        if (projLocation >= 0)
            ShaderProgram::setUniform4f(projLocation, proj[0], proj[1], proj[2], proj[3]);
        const std::int32_t clipLocation = m_aoProgram->uniformLocation("clipInfo");
        if (clipLocation >= 0)
            ShaderProgram::setUniform3f(clipLocation, clip[0], clip[1], clip[2]);
        setFloat(m_aoProgram, "projScale", projectionScale(P, m_height));
        break;
    }
    case 1:
    case 2: {
        m_blurProgram->use();
        bindSampler(m_blurProgram, 0, auxiliaryTexture, "source");
        const std::int32_t axis = m_blurProgram->uniformLocation("axis");
        // Pass 1 steps along (1, 0) and pass 2 along (0, 1), so one program serves both blur
        // directions.
        if (axis >= 0)
            ShaderProgram::setUniform2i(axis, pass == 1 ? 1 : 0, pass == 1 ? 0 : 1);
        break;
    }
    // The one pass for which writesAuxiliaryBuffer is false: it only reads the blurred result,
    // alongside the scene colour.
    case 3:
        m_composerProgram->use();
        bindSampler(m_composerProgram, 1, auxiliaryTexture, "AO_buffer");
        bindSampler(m_composerProgram, 0, inputTexture, "diffuse_buffer");
        break;
    default:
        break;
    }
}

} // namespace engine3D
