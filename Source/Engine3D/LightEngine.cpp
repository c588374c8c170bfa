/*
 * Owns the shadow maps, the list of active lights and the arrays that describe each shadow slot.
 * createDefaultShadowMaps() only records map sizes; makeShadowMap() creates the GL objects when a
 * light first draws. Maps and lights point at each other through owner and getShadowMap(), so
 * removing either side clears the link. renderShadowMaps() runs the shadow pass of the listed
 * lights that belong to one scene.
 */
#include "Engine3D/LightEngine.h"

#include <algorithm>

#include "Engine3D/Light.h"
#include "Engine3D/MaskedDraw.h"
#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Platform/Logger.h"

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
    // Allocated once and never deleted, so a light destroyed during static destruction can still
    // unregister itself.
    static LightEngine* engine = new LightEngine();
    return *engine;
}

void LightEngine::setMaxShadowCount(int n) { maxShadowCount = std::min(n, 8); }

void LightEngine::setShadowCount(int n)
{
    if (n == shadowCount)
        return;
    // The arrays are resized together because one index describes the same shadow in each of them.
    // Slots that survive keep their values; new ones start with a zero matrix and zero intensity.
    const size_t size = static_cast<size_t>(std::max(n, 0));
    shadowTextures.resize(size);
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
    // A map that fails here comes back with size 0 and is sorted to the end.
    makeShadowMap(map);
    shadowMaps.push_back(map);
    // Largest area first. Growing and sorting both move the maps in memory, so add maps before any
    // light holds the address of one.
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
    // The limit can only lower the size: with a driver maximum of 16384, a limit of 1024 makes all
    // the maps 1024, while a limit of 4096 leaves them at 2048 and 1024.
    int maxSize = RenderDriver::maxTextureSize();
    if (textureSizeLimit > 0)
        maxSize = std::min(maxSize, textureSizeLimit);
    // Sized now, made on first use: the larger for the sun, the rest for room lights. The
    // lighting's soft 3 x 3 taps are a 1024th of the map apart, so a finer sun map than 2048
    // sharpens nothing and only costs memory and a larger shadow pass every frame.
    for (int i = 0; i < shadowCount; ++i) {
        ShadowMap map;
        map.width = map.height = std::min(maxSize, i == 0 ? 2048 : 1024);
        shadowMaps.push_back(map);
    }
}

bool LightEngine::makeShadowMap(ShadowMap& map)
{
    if (map.made())
        return true;
    // Also catches maps that failed earlier, since a failure sets their size to 0.
    if (map.width <= 0 || map.height <= 0)
        return false;
    Framebuffer::createDepthTarget(map.width, map.height, &map.depthTexture, &map.framebuffer);
    if (!map.made()) {
        LOG_ERROR("Shadow map of %dx%d could not be made", map.width, map.height);
        destroyShadowMap(map);
        // Not tried again every frame.
        map.width = map.height = 0;
        return false;
    }
    return true;
}

void LightEngine::destroyShadowMaps()
{
    for (ShadowMap& map : shadowMaps) {
        // The light's pointer is cleared only if it still refers to this map, so a map assigned to
        // it since then is kept. This must happen before the vector is cleared, or the light would
        // hold a dangling address.
        if (map.owner && map.owner->getShadowMap() == &map)
            map.owner->setShadowMap(nullptr);
        destroyShadowMap(map);
    }
    shadowMaps.clear();
}

void LightEngine::destroyShadowMap(ShadowMap& map)
{
    // Each handle is tested by itself because a failed creation may leave just one of them.
    // Resetting both makes made() false.
    if (map.framebuffer)
        Framebuffer::destroy(map.framebuffer);
    if (map.depthTexture)
        Framebuffer::deleteTextures(1, &map.depthTexture);
    map.framebuffer = FramebufferHandle();
    map.depthTexture = TextureHandle();
}

void LightEngine::addShadowLight(Light* light) { shadowLights.push_back(light); }

void LightEngine::removeShadowLight(Light* light)
{
    light->setShadowMap(nullptr);
    // The map loses its owner but keeps its GL objects, ready for another light.
    for (ShadowMap& map : shadowMaps)
        if (map.owner == light)
            map.owner = nullptr;
    auto it = std::find(shadowLights.begin(), shadowLights.end(), light);
    if (it != shadowLights.end())
        shadowLights.erase(it);
}

ShaderProgram* LightEngine::shadowMapShaderProgram()
{
    // Built on first use and then kept. Texels with alpha of 0.5 or less are discarded, so cut-out
    // parts of a texture leave holes in the shadow.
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
    // The shadow passes change the framebuffer, viewport, culling and clear values, so the state
    // is saved around them.
    RenderDriver::pushState();
    // A copy, so a light that is switched on or off during the pass does not disturb the loop.
    const std::vector<Light*> lights = shadowLights;
    for (Light* light : lights)
        if (light->getSceneFromNode() == scene)
            light->renderShadowMap();
    RenderDriver::popState();
}

} // namespace engine3D
