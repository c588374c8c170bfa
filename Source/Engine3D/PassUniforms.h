#pragma once

#include <cstdint>
#include <vector>

namespace engine3D {

class Light;
class ShaderProgram;
struct PassData;
struct PassDrawItem;

// Slots of a program's pass-uniform cache (ShaderProgram::passUniformCache), filled lazily
// with the locations the material drawing code uploads to.
enum EPassUniform {
    PU_VIEW_PROJECTION = 0,
    PU_TEX_COORD_TRANSFORM = 1,
    PU_MODEL = 2,
    PU_EYE_AT = 3,
    PU_NORMAL_MATRIX = 4,
    PU_LIGHTS = 5,
    PU_SHININESS = 6,
    PU_AMBIENT_COLOR = 7,
    PU_FOG_COLOR = 8,
    PU_DIFFUSE_COLOR = 9,
    PU_SPECULAR_COLOR = 10,
    PU_EYE_POSITION = 11,
    PU_SHADOW_MAPS = 12,
    PU_SHADOW_INTENSITIES = 13,
    PU_CPS_TO_LPS = 14,
    PU_HIGHLIGHT = 15,
    PU_OVERLAY_COLOR = 16,
    PU_SUN_COLOR = 17,
    PU_SUN_DIRECTION = 18,
    PU_SUN_INTENSITY = 19,
    PU_AMBIENT_SUN_RATIO = 20,
    PU_CUSTOM0 = 21,
    PU_AMBIENT_RATIO = 31,
    PU_SHADOW_LIGHT_TYPES = 32,
    PU_SHADOW_LIGHT_VECTORS = 33,
    PU_SHADOW_BASE_BIASES = 34,
    PU_SHADOW_COS_THETA = 35
};


// Looks up the locations a pass drawn with this program will need and has not looked up yet.
void fillPassUniformCache(ShaderProgram* program, const PassData& pass, bool hasPointLights, bool shadows);

// Standard locations are -1 when absent, looked-up ones -2: both are skipped.
inline bool knownLocation(std::int32_t location) { return location >= 0; }

// Positions, colours and attenuations of exactly these lights (null ones zeroed).
void uploadPointLights(std::int32_t location, const std::vector<Light*>& lights);
// The item's shadow lights into the light engine's tables, their maps on units 4 and up.
void uploadShadowLights(const std::int32_t* cache, const PassDrawItem& item);

} // namespace engine3D
