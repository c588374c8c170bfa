#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/GL/GLHandle.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Math/Vector3.h"

namespace engine3D {

class GeometryBuffer;
class Light;
class Renderable;
class ShaderProgram;
struct PassData;

// One queued draw of a renderable with its material pass, with the state it needs.
struct PassDrawItem {
    const PassData* pass = nullptr;
    GeometryBuffer* geometry = nullptr;
    const Renderable* renderable = nullptr;
    ShaderProgram* program = nullptr;
    float lineWidth = 1.0f;
    EPolygonMode polygonModeFront = EPolygonMode::Fill, polygonModeBack = EPolygonMode::Fill;
    bool scissor = false;
    bool blend = false;
    TextureHandle textureNames[8];
    std::int32_t filter = 0;
    std::uint32_t customMask = 0;
    float ambientRatio = 0.3f;
    float ambientSunRatio = 0.8f;
    float shadowCosTheta = -0.35f;
    math::Vector3<float> ambientColor{0, 0, 0};
    std::vector<Light*> pointLights;
    std::vector<Light*> shadowLights;
    float shadowIntensity = 0.0f;
    bool cullFace = true;
    EFace cullMode = EFace::Back;
};

// The process-wide list between a group's submits and its render call.
namespace PassDrawList {

std::vector<PassDrawItem>& items();
void reserve(std::size_t count);
// Point-light pointer sum, then texture-name sum, then shadow threshold, all ascending.
void sortByState(std::vector<PassDrawItem>& list);

} // namespace PassDrawList
} // namespace engine3D
