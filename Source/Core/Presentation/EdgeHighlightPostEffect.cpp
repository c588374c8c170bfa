/*
 * Draws the listed renderables as a black and white silhouette into an offscreen image, then sets
 * up the edge shader that reads that image beside the scene. updateResolution has to come first:
 * it makes the image and the flat program, and isEnabled loads the edge shaders only once the flat
 * program is there. Within a frame, renderPrePass must fill the silhouette before render binds it.
 * Both passes share m_width and m_height, the view's size times m_scale.
 */
#include "Core/Presentation/EdgeHighlightPostEffect.h"

#include "Engine3D/Frustum.h"
#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Renderable.h"

namespace core {

namespace Framebuffer = engine3D::Framebuffer;
namespace RenderDriver = engine3D::RenderDriver;
using engine3D::ShaderProgram;

EdgeHighlightPostEffect::~EdgeHighlightPostEffect()
{
    if (m_framebuffer || m_texture || m_depthRenderbuffer)
        Framebuffer::destroyColorTarget(&m_texture, &m_depthRenderbuffer, &m_framebuffer);
    releaseEffectProgram(m_flatProgram);
    releaseEffectProgram(m_edgeProgram);
}

bool EdgeHighlightPostEffect::isSupported() { return RenderDriver::isDepthTextureSupported(); }

bool EdgeHighlightPostEffect::isEnabled()
{
    // A failed load is remembered in m_loadFailed, so later calls do not try the shader files
    // again.
    if (!m_edgeProgram && !m_loadFailed && m_flatProgram) {
        m_edgeProgram = loadEffectProgram("Shader/ColorEdgeDetection.vsh", "Shader/ColorEdgeDetection.fsh");
        m_loadFailed = !m_edgeProgram;
    }
    return m_flatProgram && m_edgeProgram && isSupported() && m_scale > 0.0f && !m_highlighted.empty();
}

void EdgeHighlightPostEffect::updateResolution(int width, int height)
{
    if (m_framebuffer || m_texture || m_depthRenderbuffer)
        Framebuffer::destroyColorTarget(&m_texture, &m_depthRenderbuffer, &m_framebuffer);
    if (width == 0 || height == 0)
        return;
    // The cast truncates: a width of 101 at scale 0.5 gives 50, and a width of 1 gives 0, for
    // which no target is made.
    m_width = static_cast<int>(static_cast<float>(width) * m_scale);
    m_height = static_cast<int>(static_cast<float>(height) * m_scale);
    if (m_width <= 0 || m_height <= 0)
        return;
    Framebuffer::createColorTarget(m_width, m_height, &m_texture, &m_depthRenderbuffer, &m_framebuffer);
    // Made once and kept through later resizes, since nothing in it depends on the size. It takes
    // positions only and writes one uniform colour, without lighting or textures.
    if (!m_flatProgram)
        m_flatProgram = engine3D::ShaderProgramCache::instance().getProgram(
            "attribute highp vec3 in_position3D;uniform highp mat4 u_viewProjectionMatrix;"
            "uniform highp mat4 u_modelMatrix;"
            "void main(){gl_Position=u_viewProjectionMatrix*u_modelMatrix*vec4(in_position3D,1.0);}",
            "uniform highp vec4 u_diffuseColor;void main(){gl_FragColor=u_diffuseColor;}", false,
            "EdgeHighlightPostEffect");
}

void EdgeHighlightPostEffect::drawFlat(const std::vector<engine3D::Renderable*>& list, const float* viewProjection,
                                       float level)
{
    const std::int32_t vp = m_flatProgram->standardUniform(ShaderProgram::U_VIEW_PROJECTION_MATRIX);
    const std::int32_t model = m_flatProgram->standardUniform(ShaderProgram::U_MODEL_MATRIX);
    const std::int32_t colour = m_flatProgram->uniformLocation("u_diffuseColor");
    for (engine3D::Renderable* r : list) {
        // A listed renderable that is not queued or has no geometry leaves no mark in the
        // silhouette, but stays in its list.
        if (!r->isQueued() || !r->getGeometry())
            continue;
        ShaderProgram::setUniformMatrix4fv(vp, 1, viewProjection);
        ShaderProgram::setUniformMatrix4fv(model, 1, r->getWorldMatrix().m);
        ShaderProgram::setUniform4f(colour, level, level, level, 1.0f);
        r->getGeometry()->draw();
    }
}

void EdgeHighlightPostEffect::renderPrePass()
{
    if (!m_framebuffer || !m_flatProgram || !m_camera)
        return;
    RenderDriver::bindFramebuffer(m_framebuffer);
    RenderDriver::setClearColor(0, 0, 0, 1);
    // A depth clear obeys the depth mask: with depth writes left off by earlier drawing, old
    // depths would survive and cut into the silhouette.
    RenderDriver::setDepthMask(true);
    RenderDriver::clear(engine3D::kClearColorBuffer | engine3D::kClearDepthBuffer);
    RenderDriver::setViewport(0, 0, m_width, m_height);
    RenderDriver::enable(engine3D::ECapability::DepthTest);
    RenderDriver::enable(engine3D::ECapability::CullFace);
    RenderDriver::setCullFace(engine3D::EFace::Back);
    engine3D::Frustum frustum(m_camera->getFrustum());
    frustum.setViewMatrix(m_camera->getViewMatrix());
    const math::Matrix4<float> viewProjection = frustum.getViewProjection();
    m_flatProgram->use();
    // The depth test decides between the two lists: an occluder in front of a highlighted object
    // turns its pixels black, one behind leaves them white, so the outline follows the visible
    // part.
    drawFlat(m_highlighted, viewProjection.m, 1.0f);
    drawFlat(m_occluders, viewProjection.m, 0.0f);
}

// Only sets state, textures and uniforms; no draw call is issued here.
void EdgeHighlightPostEffect::render(engine3D::TextureHandle inputTexture, engine3D::TextureHandle,
                                     engine3D::TextureHandle, engine3D::TextureHandle, engine3D::TextureHandle, int)
{
    if (!m_edgeProgram)
        return;
    Framebuffer::setClearStencil(0);
    RenderDriver::clear(engine3D::kClearStencilBuffer);
    m_edgeProgram->use();
    bindSampler(m_edgeProgram, 1, m_texture, "u_texture1");
    bindSampler(m_edgeProgram, 0, inputTexture, "u_texture0");
    setFloat(m_edgeProgram, "edgeThickness", 1.0f);
    // The size of the silhouette image, not of the view: at scale 0.5 a 1920 by 1080 view gives
    // 960 by 540.
    setFloat(m_edgeProgram, "fScreenSizeX", static_cast<float>(m_width));
    setFloat(m_edgeProgram, "fScreenSizeY", static_cast<float>(m_height));
    const std::int32_t colour = m_edgeProgram->uniformLocation("edgeColor");
    if (colour >= 0)
        ShaderProgram::setUniform4fv(colour, 1, m_edgeColor);
}

} // namespace core
