/*
 * Builds a row of fifteen textured ghosts once, draws them additively into a flare image in the
 * pre-pass, and hands that image to a second shader together with the scene. updateResolution()
 * must run first with a non-zero size, since it creates the image and the ghost shader that
 * renderPrePass() needs. renderPrePass() then finds the sun's place on screen and fills the image;
 * render() binds the image and passes the stored place on. The ghosts fade as the view turns away
 * from the sun.
 */
#include "Engine3D/LensFlarePostEffect.h"

#include <cmath>
#include <cstdlib>

#include "Engine3D/Frustum.h"
#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/Scene/Camera.h"

namespace engine3D {

namespace {

// With a RAND_MAX of 2^31 - 1 this spans 0 to 1, and 1 itself can occur because the largest values
// round up to 2^31 as floats.
float random01() { return static_cast<float>(std::rand()) / 2147483648.0f; }

} // namespace

LensFlarePostEffect::LensFlarePostEffect()
    : m_program(loadEffectProgram("Shader/LensFlarePostEffect.vsh", "Shader/LensFlarePostEffect.fsh"))
{
    // Each vertex is x, y, u, v. The square has side 1 around the origin, so an element's size
    // scales it directly, and both triangles run counter-clockwise to survive the back-face
    // culling in renderPrePass().
    const float quad[24] = {-0.5f, -0.5f, 0, 0, 0.5f, -0.5f, 1, 0, -0.5f, 0.5f, 0, 1,
                            -0.5f, 0.5f,  0, 1, 0.5f, -0.5f, 1, 0, 0.5f,  0.5f, 1, 1};
    const std::uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    m_quad = std::make_unique<GeometryBuffer>(VertexFormat::get(VAM_POSITION2D | VAM_TEXCOORD0),
                                              EPrimitive::Triangles, EBufferUsage::StaticDraw);
    m_quad->setData(6, quad, 6, indices);

    TextureManager& textures = TextureManager::instance();
    m_elements.resize(kElementCount);
    for (int j = 0; j < kElementCount; ++j) {
        LensFlareElement& e = m_elements[static_cast<size_t>(j)];
        const char* name = j == 0 ? "3D/flareHalo2.webp"
                           : (j <= 3 || j == 5) ? "3D/flarePlainCircle.webp"
                                                : "3D/flareHexagone.webp";
        e.texture = textures.getRelative(name, 4, 0, 2);
        // Element 0 sits on the sun and keeps the struct's defaults: position 0, size 1, white.
        if (j == 0)
            continue;
        // Squaring crowds the ghosts towards the sun: element 7 has a = 0.5 and lands at 0.25,
        // while element 14 lands at 1.
        const float a = static_cast<float>(j) / (kElementCount - 1);
        e.position = a * a;
        for (float& c : e.color)
            c = random01();
        // The parabola caps the random size at 0.5 in the middle of the row and at 0 at its end.
        // Element 7 has d = 0 and a cap of 0.5; element 1 has d of about -0.86 and a cap of about
        // 0.13.
        const float d = 2 * a - 1;
        e.size = random01() * (0.5f - 0.5f * d * d);
    }
}

LensFlarePostEffect::~LensFlarePostEffect()
{
    releaseEffectProgram(m_program);
    releaseEffectProgram(m_elementProgram);
    if (m_flareTexture)
        Framebuffer::deleteTextures(1, &m_flareTexture);
}

bool LensFlarePostEffect::isSupported() { return RenderDriver::isDepthTextureSupported(); }

bool LensFlarePostEffect::isEnabled() { return m_camera && isSupported() && light && m_program; }

float LensFlarePostEffect::visibility(float cosineToSun)
{
    // The divisor is 1 - 0.6 in float arithmetic, so a cosine of 1 gives exactly 1, and 0.8 gives
    // about 0.5.
    const float v = std::max(0.0f, cosineToSun);
    return v < 0.6f ? 0.0f : (v - 0.6f) / 0.39999998f;
}

void LensFlarePostEffect::updateResolution(int width, int height)
{
    // A zero size keeps the former image and dimensions, so the aspect ratio in renderPrePass()
    // never divides by a zero height.
    if (width == 0 || height == 0)
        return;
    m_width = width;
    m_height = height;
    allocateImage(m_flareTexture, width, height);
    if (!m_elementProgram)
        m_elementProgram = ShaderProgramCache::instance().getProgram(
            "attribute highp vec2 in_position2D;attribute highp vec2 in_texCoord0;uniform highp mat3 u_mv;"
            "uniform highp mat4 u_p;varying highp vec2 v_texCoord0;"
            "void main(){v_texCoord0=in_texCoord0;gl_Position=u_p*vec4((u_mv*vec3(in_position2D,1.0)).xy,0.0,1.0);}",
            "uniform highp sampler2D u_texture0;uniform highp vec4 u_diffuseColor;varying highp vec2 v_texCoord0;"
            "void main(){gl_FragColor=texture2D(u_texture0,v_texCoord0)*u_diffuseColor;}",
            false, "LensFlarePostEffect");
}

void LensFlarePostEffect::renderPrePass()
{
    if (!m_flareTexture || !m_elementProgram || !m_camera || !light)
        return;
    // Cleared before the visibility test, so that with the sun out of sight render() gets an empty
    // image and not the ghosts of an earlier frame.
    Framebuffer::attachColor(m_flareTexture);
    RenderDriver::setClearColor(0, 0, 0, 0);
    RenderDriver::clear(kClearColorBuffer);

    // Points towards the sun. A degenerate light orientation gives a zero vector here, which makes
    // w 0 and ends the pass early.
    const math::Vector3<float> a = light->forwardDirection() * -1.0f;
    m_lightTexcoordPos = LightScatteringPostEffect::sunTexturePosition(m_camera, a);
    const float sx = m_lightTexcoordPos.x * 2 - 1, sy = m_lightTexcoordPos.y * 2 - 1;

    // Elements 6 to 8 are the camera's +Z axis, which points behind it, hence the minus sign in
    // the cosine.
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(m_camera->getTransform().orientation);
    const float w = visibility(-(a.x * R.m[6] + a.y * R.m[7] + a.z * R.m[8]));
    // A sun out of sight adds nothing, and near the side of the view its projected place runs
    // off to huge values: quads drawn there only stall the rasteriser.
    if (!(w > 0.0f) || !std::isfinite(sx) || !std::isfinite(sy)) {
        Framebuffer::attachColor(TextureHandle());
        return;
    }
    RenderDriver::setViewport(0, 0, m_width, m_height);
    m_elementProgram->use();
    RenderDriver::setActiveTextureUnit(0);

    const float r = static_cast<float>(m_width) / static_cast<float>(m_height);
    Frustum ortho(0.0f, 2.0f, r, 0.0f, 10.0f);
    ortho.setViewMatrix(math::Matrix4<float>());
    ShaderProgram::setUniformMatrix4fv(m_elementProgram->uniformLocation("u_p"), 1, ortho.getViewProjection().m);

    RenderDriver::enable(ECapability::CullFace);
    RenderDriver::setCullFace(EFace::Back);
    RenderDriver::setDepthMask(false);
    RenderDriver::enable(ECapability::Blend);
    // Colours add up where ghosts overlap, while alpha is simply replaced by that of the last
    // ghost drawn.
    RenderDriver::setBlendFuncSeparate(rawValue(EBlendFactor::One), rawValue(EBlendFactor::One),
                                       rawValue(EBlendFactor::One), rawValue(EBlendFactor::Zero));
    RenderDriver::disable(ECapability::DepthTest);
    const std::int32_t mv = m_elementProgram->uniformLocation("u_mv");
    const std::int32_t sampler = m_elementProgram->uniformLocation("u_texture0");
    const std::int32_t colour = m_elementProgram->uniformLocation("u_diffuseColor");
    for (const LensFlareElement& e : m_elements) {
        if (!e.texture || !e.texture->glName())
            continue;
        const float along = 1 - 3 * e.position;
        // Column-major scale and translation. With position 0.25, along is 0.25, so a sun at sy =
        // 0.8 puts the ghost at y = 0.2; past position 1/3 along turns negative and the ghost
        // crosses to the other side of the centre.
        const float transform[9] = {e.size, 0, 0, 0, e.size, 0, along * sx * r, along * sy, 1};
        ShaderProgram::setUniformMatrix3fv(mv, 1, transform);
        RenderDriver::bindTexture(0, e.texture->glName());
        ShaderProgram::setUniform1i(sampler, 0);
        // Larger ghosts are also brighter: size 0.4 at half visibility gives a factor of 0.2.
        const float k = e.size * w;
        ShaderProgram::setUniform4f(colour, e.color[0] * k * light->color[0], e.color[1] * k * light->color[1],
                                    e.color[2] * k * light->color[2], 1.0f);
        m_quad->draw();
    }
    Framebuffer::attachColor(TextureHandle());
    // Depth clears obey the depth mask too, so leaving it off would break later passes.
    RenderDriver::setDepthMask(true);
}

void LensFlarePostEffect::render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle,
                                 TextureHandle, TextureHandle, int)
{
    if (!m_program)
        return;
    m_program->use();
    // Only binds inputs and sets uniforms; no draw is issued here. The flare image and the sun
    // position come from the last renderPrePass(), which therefore has to run first.
    bindSampler(m_program, 2, m_flareTexture, "u_texture2");
    bindSampler(m_program, 1, depthTexture, "u_texture1");
    bindSampler(m_program, 0, inputTexture, "u_texture0");
    const std::int32_t position = m_program->uniformLocation("u_lightTexcoordPos");
    if (position >= 0)
        ShaderProgram::setUniform2f(position, m_lightTexcoordPos.x, m_lightTexcoordPos.y);
    setFloat(m_program, "u_aspectRatio",
             m_height ? static_cast<float>(m_width) / static_cast<float>(m_height) : 1.0f);
    setFloat(m_program, "u_flicking", 1.0f);
}

} // namespace engine3D
