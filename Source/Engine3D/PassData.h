#pragma once

#include <cstdint>

#include "Engine3D/Texture.h"

namespace engine3D {

class Material;
class ShaderProgram;

// The parts of a material pass that the scene classes read: transparency and the light
// counts the program is compiled for. The full pass state joins it with the draw list.
struct PassData {
    Texture* textures[8] = {};
    std::uint64_t textureCount = 0;
    ShaderProgram* program = nullptr;
    float diffuseColor[4] = {1, 1, 1, 1};
    float opacity = 1.0f;
    std::int32_t pointLightCount = 0;
    std::int32_t shadowMapCount = 0;
};

class Pass {
public:
    Material* owner = nullptr;
    PassData data;

    bool isTransparent() const
    {
        if (data.diffuseColor[3] < 1.0f || data.opacity < 1.0f)
            return true;
        if (const Texture* t = data.textures[0])
            return t->hasAlpha() && !t->alphaTested();
        return false;
    }
    void setPointLightCount(int n)
    {
        if (n != data.pointLightCount)
            data.pointLightCount = n;
    }
    void setShadowMapCount(int n)
    {
        if (n != data.shadowMapCount)
            data.shadowMapCount = n;
    }
};

} // namespace engine3D
