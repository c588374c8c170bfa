#include "Engine3D/Light.h"

#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/Renderable.h"

namespace engine3D {

Light::~Light()
{
    // No renderable may keep a light that no longer exists; point lights are listed only on
    // the renderable's side, so every live renderable is asked.
    const std::set<Renderable*> lit = m_shadowRenderables;
    for (Renderable* r : lit)
        r->forgetLight(this);
    if (RenderEngine* engine = RenderEngine::instance())
        for (Renderable* r : engine->renderables())
            r->forgetLight(this);
}

} // namespace engine3D
