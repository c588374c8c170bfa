/*
 * Sets up the program, textures and uniforms for screen-space passes, while the caller draws the
 * quad. Shared helpers bind textures and upload values by name, and the concrete effects call them
 * after putting their program in use, because uniform uploads go to the current program. Programs
 * come from the shared ShaderProgramCache and are handed back to it when an effect is destroyed.
 */
#include "Engine3D/PostEffect.h"

#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {

void PostEffect::bindInput(ShaderProgram* program, TextureHandle texture)
{
    RenderDriver::setActiveTextureUnit(0);
    RenderDriver::bindTexture(0, texture);
    const std::int32_t location = program->standardUniform(ShaderProgram::U_TEXTURE0);
    if (location >= 0)
        ShaderProgram::setUniform1i(location, 0);
}

// A name the program does not have is skipped without a message, since a linked program may have
// dropped an unused uniform.
void PostEffect::setFloat(ShaderProgram* program, const char* name, float value)
{
    const std::int32_t location = program->uniformLocation(name);
    if (location >= 0)
        ShaderProgram::setUniform1f(location, value);
}

// The given unit stays active afterwards, so code that binds next has to select its own unit
// first.
void PostEffect::bindSampler(ShaderProgram* program, int unit, TextureHandle texture, const char* name)
{
    RenderDriver::setActiveTextureUnit(static_cast<std::uint32_t>(unit));
    RenderDriver::bindTexture(0, texture);
    const std::int32_t location = program->uniformLocation(name);
    if (location >= 0)
        ShaderProgram::setUniform1i(location, unit);
}

// Both files are checked before the cache is asked, and the first missing one ends the call with
// null.
ShaderProgram* PostEffect::loadEffectProgram(const std::string& vertexFile, const std::string& fragmentFile)
{
    for (const std::string& file : {vertexFile, fragmentFile})
        DMV_CHECK(platform::FileHelper::exists(resourcePath("/" + file)), nullptr,
                  "Missing effect shader '%s': the effect stays off", file.c_str());
    return ShaderProgramCache::instance().loadProgramFiles(vertexFile, fragmentFile);
}

// Takes the pointer by reference and clears it, so calling it again on the same variable does
// nothing.
void PostEffect::releaseEffectProgram(ShaderProgram*& program)
{
    if (program)
        ShaderProgramCache::instance().releaseProgram(program);
    program = nullptr;
}

// Safe to repeat on a resize: an existing handle is kept and only its storage is set again at the
// new size. The push and pop give the caller back its driver state after the unit change.
void PostEffect::allocateImage(TextureHandle& texture, int width, int height)
{
    if (!texture)
        Framebuffer::createTextures(1, &texture);
    RenderDriver::pushState();
    RenderDriver::setActiveTextureUnit(0);
    Framebuffer::setNearestStorage(texture, EPixelFormat::Rgba, width, height);
    RenderDriver::popState();
}

SimplePostEffect::SimplePostEffect(const std::string& vertexFile, const std::string& fragmentFile)
{
    addProgram(ShaderProgramCache::instance().loadProgramFiles("Shader/" + vertexFile, "Shader/" + fragmentFile), true);
}

SimplePostEffect::~SimplePostEffect()
{
    // The programs this effect asked for go back to the cache.
    for (size_t i = 0; i < programs.size(); ++i)
        if (created[i])
            ShaderProgramCache::instance().releaseProgram(programs[i]);
}

// The four lists grow together because the pass number indexes all of them. Pass owned as false
// for a program whose release is handled elsewhere; the destructor then leaves it alone.
void SimplePostEffect::addProgram(ShaderProgram* program, bool owned)
{
    programs.push_back(program);
    created.push_back(owned);
    floats.emplace_back();
    vectors.emplace_back();
}

// Only stores the value; render uploads it each time the pass runs. The pass must already have
// been added, as values for an unknown pass are dropped.
void SimplePostEffect::setFloatUniform(int pass, const std::string& name, float value)
{
    if (pass >= 0 && pass < passCount())
        floats[static_cast<size_t>(pass)][name] = value;
}

void SimplePostEffect::setVec4Uniform(int pass, const std::string& name, float x, float y, float z, float w)
{
    if (pass >= 0 && pass < passCount())
        vectors[static_cast<size_t>(pass)][name] = Vec4{{x, y, z, w}};
}

void SimplePostEffect::render(TextureHandle inputTexture, TextureHandle, TextureHandle, TextureHandle,
                              TextureHandle, int pass)
{
    if (pass < 0 || pass >= passCount())
        return;
    // The program has to be in use before the input and the stored values are uploaded.
    ShaderProgram* program = programs[static_cast<size_t>(pass)];
    program->use();
    bindInput(program, inputTexture);
    for (const auto& entry : floats[static_cast<size_t>(pass)])
        setFloat(program, entry.first.c_str(), entry.second);
    for (const auto& entry : vectors[static_cast<size_t>(pass)]) {
        const std::int32_t location = program->uniformLocation(entry.first.c_str());
        if (location >= 0)
            ShaderProgram::setUniform4fv(location, 1, entry.second.v);
    }
}

BlurPostEffect::BlurPostEffect()
    : horizontal(ShaderProgramCache::instance().loadProgramFiles("Shader/Blur.vsh", "Shader/BlurH.fsh")),
      vertical(ShaderProgramCache::instance().loadProgramFiles("Shader/Blur.vsh", "Shader/BlurV.fsh"))
{
}

BlurPostEffect::~BlurPostEffect()
{
    ShaderProgramCache::instance().releaseProgram(horizontal);
    ShaderProgramCache::instance().releaseProgram(vertical);
}

void BlurPostEffect::render(TextureHandle inputTexture, TextureHandle, TextureHandle, TextureHandle,
                            TextureHandle, int pass)
{
    if (pass != 0 && pass != 1)
        return;
    // Pass 0 blurs horizontally and scales by the width, pass 1 vertically by the height.
    ShaderProgram* program = pass == 0 ? horizontal : vertical;
    const int size = viewport ? (pass == 0 ? viewport->getWidth() : viewport->getHeight()) : 0;
    program->use();
    // A scale of 1 on a viewport 800 wide gives 1 / 800 = 0.00125 in pass 0, one pixel in texture
    // coordinates that run from 0 to 1.
    setFloat(program, "blurSize", blurScale / static_cast<float>(size));
    bindInput(program, inputTexture);
}

BloomPostEffect::BloomPostEffect(bool second)
    : program(ShaderProgramCache::instance().loadProgramFiles("Shader/Bloom.vsh",
                                                              second ? "Shader/Bloom2.fsh" : "Shader/Bloom1.fsh"))
{
}

BloomPostEffect::~BloomPostEffect() { ShaderProgramCache::instance().releaseProgram(program); }

void BloomPostEffect::render(TextureHandle inputTexture, TextureHandle, TextureHandle, TextureHandle,
                             TextureHandle, int)
{
    program->use();
    bindInput(program, inputTexture);
    // With blending off the quad replaces the target's contents. It is not switched back on here,
    // so later blended drawing has to enable it itself.
    RenderDriver::disable(ECapability::Blend);
    setFloat(program, "factor", factor);
}

} // namespace engine3D
