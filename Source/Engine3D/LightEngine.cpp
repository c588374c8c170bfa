#include "Engine3D/LightEngine.h"

#include <algorithm>

#include "Engine3D/Light.h"
#include "Engine3D/MaskedDraw.h"
#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ShaderProgramCache.h"

namespace engine3D {

namespace {

bool shadowsOn()
{
    const RenderEngine* engine = RenderEngine::instance();
    return engine && (engine->flags() & RenderEngine::FLAG_SHADOWS);
}

} // namespace

LightEngine& LightEngine::instance()
{
    static LightEngine* engine = new LightEngine();
    return *engine;
}

void LightEngine::setMaxShadowCount(int n) { maxShadowCount = std::min(n, 8); }

void LightEngine::setShadowCount(int n)
{
    if (n == shadowCount)
        return;
    const size_t size = static_cast<size_t>(std::max(n, 0));
    shadowTextures.resize(size, 0);
    shadowMatrices.resize(size, zeroMatrix());
    shadowLightTypes.resize(size, 0);
    shadowLightVectors.resize(size, math::Vector3<float>(0, 0, 0));
    shadowIntensities.resize(size, 0.0f);
    shadowBaseBiases.resize(size, 0.0f);
    shadowCount = n;
}

math::Matrix4<float> LightEngine::zeroMatrix()
{
    math::Matrix4<float> m;
    std::fill(std::begin(m.m), std::end(m.m), 0.0f);
    return m;
}

void LightEngine::addShadowMap(int width, int height)
{
    if (!shadowsOn())
        return;
    ShadowMap map;
    map.width = width;
    map.height = height;
    Framebuffer::createDepthTarget(width, height, &map.depthTexture, &map.framebuffer);
    shadowMaps.push_back(map);
    std::stable_sort(shadowMaps.begin(), shadowMaps.end(), [](const ShadowMap& a, const ShadowMap& b) {
        return a.width * a.height > b.width * b.height;
    });
}

void LightEngine::createDefaultShadowMaps(int textureSizeLimit)
{
    setMaxShadowCount(8);
    if (!shadowsOn()) {
        setShadowCount(0);
        return;
    }
    setShadowCount(maxShadowCount);
    if (shadowCount == 0)
        return;
    int maxSize = RenderDriver::maxTextureSize();
    if (textureSizeLimit > 0)
        maxSize = std::min(maxSize, textureSizeLimit);
    addShadowMap(std::min(maxSize, 4096), std::min(maxSize, 4096));
    for (int i = 1; i < shadowCount; ++i)
        addShadowMap(std::min(maxSize, 1024), std::min(maxSize, 1024));
}

void LightEngine::destroyShadowMaps()
{
    for (ShadowMap& map : shadowMaps) {
        if (map.owner && map.owner->getShadowMap() == &map)
            map.owner->setShadowMap(nullptr);
        Framebuffer::destroy(map.framebuffer);
        Framebuffer::deleteTextures(1, &map.depthTexture);
    }
    shadowMaps.clear();
}

void LightEngine::addShadowLight(Light* light) { shadowLights.push_back(light); }

void LightEngine::removeShadowLight(Light* light)
{
    light->setShadowMap(nullptr);
    for (ShadowMap& map : shadowMaps)
        if (map.owner == light)
            map.owner = nullptr;
    auto it = std::find(shadowLights.begin(), shadowLights.end(), light);
    if (it != shadowLights.end())
        shadowLights.erase(it);
}

ShaderProgram* LightEngine::shadowMapShaderProgram()
{
    if (!shadowMapProgram) {
        shadowMapProgram = ShaderProgramCache::instance().getProgram(
            MaskedDraw::kVertexShader,
            "uniform highp sampler2D u_texture0;varying highp vec2 v_texCoord0;"
            "void main(){if(texture2D(u_texture0,v_texCoord0).a<=0.5)discard;gl_FragColor=vec4(1.0);}",
            false, "LightEngine::shadowMapShaderProgram");
    }
    return shadowMapProgram;
}

void LightEngine::renderShadowMaps(Scene* scene)
{
    ++passes;
    RenderDriver::pushState();
    const std::vector<Light*> lights = shadowLights;
    for (Light* light : lights)
        if (light->getSceneFromNode() == scene)
            light->renderShadowMap();
    RenderDriver::popState();
}

} // namespace engine3D
