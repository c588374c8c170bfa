/*
 * Holds the engine-wide state behind one process-wide pointer that other code reaches through
 * instance(). The constructor connects the resource loader and the shader cache to the engine, and
 * initialize then sets the feature flags from what the driver offers, so it needs a current GL
 * context. Render targets and renderables are listed by plain pointer and not owned: whoever adds
 * one must remove it before it is destroyed.
 */
#include "Engine3D/RenderEngine.h"

#include <algorithm>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/ResourceLoader.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {
RenderEngine* g_engine = nullptr;
// Belongs to no engine, so it can be set before one exists. Null means nothing is refreshed.
RenderEngine::RefreshMaterials g_refresh = nullptr;

// Removes one entry and keeps the order of the rest. An item added twice stays listed once, and an
// unknown one changes nothing.
template <typename T>
void eraseFirst(std::vector<T*>& v, T* item)
{
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end())
        v.erase(it);
}
} // namespace

// Resource loads from the layers below reach the engine's managers through this.
class RenderEngine::Loader : public ResourceLoader {
public:
    bool loadModel(const std::string& category, const std::string& path, std::vector<Mesh*>& meshes) override
    {
        MeshManager* manager = MeshManager::instance();
        return manager && manager->loadModel(category, path, meshes);
    }
    bool loadMaterial(const std::string& fileName, Material& material) override
    {
        return MaterialManager::instance().loadMaterial(fileName, material);
    }
};

RenderEngine::RenderEngine() : m_meshManager(std::make_unique<MeshManager>()), m_loader(std::make_unique<Loader>())
{
    g_engine = this;
    ResourceLoader::setCurrent(m_loader.get());
    // Looks the engine up at each call instead of holding `this`, so the cache gets 0 rather than
    // a dangling pointer once the engine is gone.
    ShaderProgramCache::setEngineFlagsSource([] {
        const RenderEngine* engine = RenderEngine::instance();
        return engine ? engine->flags() : 0u;
    });
}

RenderEngine::~RenderEngine()
{
    // Another loader may have been registered since; only our own is taken out.
    if (ResourceLoader::current() == m_loader.get())
        ResourceLoader::setCurrent(nullptr);
    // Goes while instance() still answers, so code run by its destruction can reach the engine.
    m_meshManager.reset();
    if (g_engine == this)
        g_engine = nullptr;
}

RenderEngine* RenderEngine::instance() { return g_engine; }

void RenderEngine::initialize()
{
    RenderDriver::loadEntryPoints();
    RenderDriver::detectCapabilities();
    // Added to flags already set. With depth textures the result from 0 is 1 + 4 + 8 = 13, without
    // them 8.
    m_flags |= FLAG_DYNAMIC_LIGHTS;
    if (RenderDriver::isDepthTextureSupported())
        m_flags |= FLAG_SHADOWS | FLAG_CEL_SHADING;
    m_initialized = true;
}

void RenderEngine::setDebugFlags(std::uint32_t value)
{
    // Replaces the whole set: passing FLAG_SHADOWS alone turns dynamic lights off.
    m_flags = value;
    if (g_refresh)
        g_refresh();
}

void RenderEngine::setRefreshMaterials(RefreshMaterials hook) { g_refresh = hook; }

ShaderProgram* RenderEngine::finalPostProcessShaderProgram()
{
    // Made on first use and kept. If no program comes back, the next call tries again.
    if (!m_finalPostProcessProgram) {
        m_finalPostProcessProgram = ShaderProgramCache::instance().getProgram(
            "attribute vec2 in_position2D;attribute vec2 in_texCoord0;varying lowp vec2 v_texCoord0;void main(){"
            "   v_texCoord0 = in_texCoord0;   gl_Position = vec4(in_position2D, 0.0, 1.0);}",
            "uniform sampler2D u_texture0;varying lowp vec2 v_texCoord0;void main(){ gl_FragColor =  "
            "texture2D(u_texture0, v_texCoord0);}",
            false, "RenderEngine::finalPostProcessShaderProgram");
    }
    return m_finalPostProcessProgram;
}

void RenderEngine::addRenderTarget(RenderTarget* target) { m_renderTargets.push_back(target); }
void RenderEngine::removeRenderTarget(RenderTarget* target) { eraseFirst(m_renderTargets, target); }
void RenderEngine::addRenderable(Renderable* renderable) { m_renderables.push_back(renderable); }
void RenderEngine::removeRenderable(Renderable* renderable) { eraseFirst(m_renderables, renderable); }

} // namespace engine3D
