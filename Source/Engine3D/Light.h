#pragma once

#include <set>
#include <string>

#include "Engine3D/Scene/MovableObject.h"

namespace engine3D {

class Renderable;

// A light placed in the scene. Here it carries what renderables and the scene need of it:
// its name and the set of renderables it casts shadows for.
class Light : public MovableObject {
public:
    Light() = default;
    ~Light() override;

    const std::string& getName() const { return name; }
    void setName(const std::string& n) { name = n; }
    std::set<Renderable*>& shadowRenderables() { return m_shadowRenderables; }

    // Without a shadow-map target a light draws nothing.
    void renderShadowMap() {}

private:
    std::string name;
    std::set<Renderable*> m_shadowRenderables;
};

} // namespace engine3D
