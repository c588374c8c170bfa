/*
 * Draws the occluders as a black-on-white mask and passes it, with the sun's screen position and
 * strength, to a shader that produces the rays. updateResolution() creates the mask image and its
 * program, renderPrePass() fills the mask, and render() binds it, so they are needed in that
 * order. The two static helpers turn a direction towards the sun into a strength and a texture
 * coordinate; the lens flare uses the second as well.
 */
#include "Engine3D/LightScatteringPostEffect.h"

#include <algorithm>

#include "Engine3D/Frustum.h"
#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/Light.h"
#include "Engine3D/MaskedDraw.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Renderable.h"
#include "Math/Vector4.h"

namespace engine3D {

namespace {

math::Vector3<float> cameraAxisZ(Camera* camera)
{
    // Elements 6 to 8 are the third column of the rotation, the camera's +Z axis in world space.
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(camera->getTransform().orientation);
    return {R.m[6], R.m[7], R.m[8]};
}

} // namespace

LightScatteringPostEffect::LightScatteringPostEffect()
    : m_program(loadEffectProgram("Shader/LightScattering.vsh", "Shader/LightScattering.fsh"))
{
}

LightScatteringPostEffect::~LightScatteringPostEffect()
{
    releaseEffectProgram(m_program);
    releaseEffectProgram(m_occlusionProgram);
    if (m_occlusionTexture)
        Framebuffer::deleteTextures(1, &m_occlusionTexture);
}

bool LightScatteringPostEffect::isEnabled()
{
    // With no occluders the mask would be plain white, so the effect is left out.
    return m_camera && isSupported() && !m_occluders.empty() && light && m_program;
}

void LightScatteringPostEffect::updateResolution(int width, int height)
{
    // A zero size leaves the existing image and dimensions in place.
    if (width == 0 || height == 0)
        return;
    m_width = width;
    m_height = height;
    allocateImage(m_occlusionTexture, width, height);
    if (!m_occlusionProgram)
        m_occlusionProgram = ShaderProgramCache::instance().getProgram(
            MaskedDraw::kVertexShader,
            "uniform highp sampler2D u_texture0;varying highp vec2 v_texCoord0;"
            "void main(){if(texture2D(u_texture0,v_texCoord0).a<=0.25)discard;gl_FragColor=vec4(0.0,0.0,0.0,1.0);}",
            false, "LightScatteringPostEffect::updateResolution");
}

void LightScatteringPostEffect::renderPrePass()
{
    if (!m_occlusionTexture || !m_occlusionProgram || !m_camera)
        return;
    Framebuffer::attachColor(m_occlusionTexture);
    RenderDriver::setViewport(0, 0, m_width, m_height);
    RenderDriver::enable(ECapability::DepthTest);
    RenderDriver::setClearColor(1, 1, 1, 1);
    // The depth clear below obeys this mask, so writing must be on before it.
    RenderDriver::setDepthMask(true);
    RenderDriver::clear(kClearColorBuffer | kClearDepthBuffer);
    RenderDriver::enable(ECapability::CullFace);
    RenderDriver::setCullFace(EFace::Back);
    // Works on a copy, so the camera's own frustum is not changed by setting the view matrix.
    Frustum frustum(m_camera->getFrustum());
    frustum.setViewMatrix(m_camera->getViewMatrix());
    const math::Matrix4<float> viewProjection = frustum.getViewProjection();
    m_occlusionProgram->use();
    // Occluders that are not queued are left out of the mask, though they stay registered.
    for (Renderable* r : m_occluders)
        if (r->isQueued())
            MaskedDraw::draw(m_occlusionProgram, viewProjection.m, r);
    Framebuffer::attachColor(TextureHandle());
}

float LightScatteringPostEffect::scatteringRatio(const math::Vector3<float>& towardsSun,
                                                 const math::Vector3<float>& cameraZ)
{
    // The camera's +Z points backwards, so the negated dot product is the cosine between view and
    // sun. Cosines up to 0.5 give 0, 0.75 gives 0.5 and 1 gives 1.
    const float c = -(towardsSun.x * cameraZ.x + towardsSun.y * cameraZ.y + towardsSun.z * cameraZ.z);
    return 2.0f * (std::max(c, 0.5f) - 0.5f);
}

math::Vector2<float> LightScatteringPostEffect::sunTexturePosition(Camera* camera, const math::Vector3<float>& a)
{
    Frustum frustum(camera->getFrustum());
    frustum.setViewMatrix(camera->getViewMatrix());
    frustum.updateProjection();
    math::Matrix4<float> rotation = camera->getViewRotation();
    // Dropping the translation treats the sun as infinitely far away: moving the camera leaves its
    // place on screen unchanged, and only turning shifts it.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    rotation.m[15] = 1.0f;
    const math::Matrix4<float> M = frustum.getProjectionMatrix() * rotation;
    const math::Vector4<float> p = math::Matrix4<float>::transformVector4(M, {10 * a.x, 10 * a.y, 10 * a.z, 1});
    // Avoids dividing by zero by falling back to the centre of the image.
    if (p.w == 0.0f)
        return {0.5f, 0.5f};
    // The perspective divide gives -1 to 1 inside the view, which is mapped to 0 to 1. With x = 2,
    // y = -1 and w = 4 the result is (0.75, 0.375). A sun outside the view gives values beyond
    // that range.
    return {(p.x / p.w + 1) / 2, (p.y / p.w + 1) / 2};
}

void LightScatteringPostEffect::render(TextureHandle inputTexture, TextureHandle, TextureHandle,
                                       TextureHandle, TextureHandle, int)
{
    if (!m_program || !m_camera || !light)
        return;
    // The program must be in use before the uniforms are set, since GL writes them to the current
    // program. No draw is issued here.
    m_program->use();
    bindSampler(m_program, 1, m_occlusionTexture, "u_texture1");
    bindSampler(m_program, 0, inputTexture, "u_texture0");
    setFloat(m_program, "exposure", 0.0034f);
    setFloat(m_program, "decay", 1.0f);
    setFloat(m_program, "density", 0.84f);
    setFloat(m_program, "weight", 5.65f);
    const math::Vector3<float> a = light->forwardDirection() * -1.0f;
    const math::Vector2<float> position = sunTexturePosition(m_camera, a);
    const std::int32_t positionLocation = m_program->uniformLocation("lightScreenPos");
    if (positionLocation >= 0)
        ShaderProgram::setUniform2f(positionLocation, position.x, position.y);
    // The rays take the shadow intensity as a grey level, not the light's own colour, so a light
    // with weaker shadows also gets weaker rays: 0.5 gives (0.5, 0.5, 0.5).
    const float i = light->getShadowIntensity();
    const std::int32_t colorLocation = m_program->uniformLocation("lightColor");
    if (colorLocation >= 0)
        ShaderProgram::setUniform3f(colorLocation, i, i, i);
    // Reaches 0 well before the sun passes behind the camera, where the projected position would
    // be mirrored and meaningless.
    setFloat(m_program, "ratio", scatteringRatio(a, cameraAxisZ(m_camera)));
}

} // namespace engine3D
