#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine3D {

class MeshManager;
class RenderTarget;
class Renderable;
class ShaderProgram;

// The engine-wide object: feature flags, GL initialisation, live targets and renderables,
// and the program that composes post-effect results.
class RenderEngine {
public:
    enum EFlag : std::uint32_t {
        FLAG_SHADOWS = 1,
        FLAG_NORMAL_MAPS = 2,
        FLAG_CEL_SHADING = 4,
        FLAG_DYNAMIC_LIGHTS = 8
    };

    // Hook run by setDebugFlags so that every live material re-selects its program.
    using RefreshMaterials = void (*)();

    // Makes the mesh manager and registers the resources manager's model and material loader.
    RenderEngine();
    ~RenderEngine();
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

    static RenderEngine* instance();

    // With the GL context current: loads the GL entry points and detects the driver.
    void initialize();
    bool initialized() const { return m_initialized; }

    std::uint32_t flags() const { return m_flags; }
    void setDebugFlags(std::uint32_t value);
    static void setRefreshMaterials(RefreshMaterials hook);

    ShaderProgram* finalPostProcessShaderProgram();

    void addRenderTarget(RenderTarget* target);
    void removeRenderTarget(RenderTarget* target);
    const std::vector<RenderTarget*>& renderTargets() const { return m_renderTargets; }
    void addRenderable(Renderable* renderable);
    void removeRenderable(Renderable* renderable);
    const std::vector<Renderable*>& renderables() const { return m_renderables; }
    MeshManager* meshManager() const { return m_meshManager.get(); }

private:
    class Loader;
    std::unique_ptr<MeshManager> m_meshManager;
    std::unique_ptr<Loader> m_loader;
    ShaderProgram* m_finalPostProcessProgram = nullptr;
    std::vector<RenderTarget*> m_renderTargets;
    std::vector<Renderable*> m_renderables;
    std::uint32_t m_flags = 0;
    bool m_initialized = false;
};

} // namespace engine3D
