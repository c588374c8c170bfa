#include "Engine3D/Light.h"

#include "Engine3D/Scene/Renderable.h"

namespace engine3D {

Light::~Light()
{
    // The renderables must not keep a light that no longer exists.
    const std::set<Renderable*> lit = m_shadowRenderables;
    for (Renderable* r : lit)
        r->forgetLight(this);
}

} // namespace engine3D
