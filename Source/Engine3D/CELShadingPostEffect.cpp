#include "Engine3D/CELShadingPostEffect.h"

#include <algorithm>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"

namespace engine3D {

CELShadingPostEffect::~CELShadingPostEffect() { releaseEffectProgram(m_program); }

void CELShadingPostEffect::updateResolution(int width, int height)
{
    // Followed also while switched off, so that one switched on after a resize has the new size.
    if (width == 0 || height == 0 || !isSupported())
        return;
    m_width = width;
    m_height = height;
}

bool CELShadingPostEffect::loadProgram()
{
    if (!m_program && !m_loadFailed) {
        m_program = loadEffectProgram("Shader/CELShadingPostEffectByObjectColor.vsh",
                                      "Shader/CELShadingPostEffectByObjectColor.fsh");
        m_loadFailed = !m_program;
    }
    return m_program != nullptr;
}

void CELShadingPostEffect::renderPrePass() { loadProgram(); }

bool CELShadingPostEffect::isSupported() { return RenderDriver::isDepthTextureSupported(); }

// As for the other file effects: a program that cannot be built keeps the effect out of the frame.
bool CELShadingPostEffect::isEnabled() { return isSupported() && loadProgram(); }

void CELShadingPostEffect::render(TextureHandle inputTexture, TextureHandle, TextureHandle,
                                  TextureHandle objectColorTexture, TextureHandle, int)
{
    if (!loadProgram())
        return;
    takeViewportSize(m_width, m_height);
    m_program->use();
    const std::int32_t third = m_program->uniformLocation("u_texture2");
    if (third >= 0)
        ShaderProgram::setUniform1i(third, 2);
    const std::int32_t step = m_program->uniformLocation("u_custom0");
    if (step >= 0)
        ShaderProgram::setUniform2f(step, 2.0f, 2.0f);
    const std::int32_t size = m_program->uniformLocation("u_custom1");
    if (size >= 0)
        ShaderProgram::setUniform2f(size, static_cast<float>(m_width), static_cast<float>(m_height));
    bindSampler(m_program, 1, objectColorTexture, "u_texture1");
    bindSampler(m_program, 0, inputTexture, "u_texture0");
}

} // namespace engine3D
