#pragma once

#include <cstdint>

namespace engine3D {

class Renderable;
class ShaderProgram;

// Drawing a renderable as a silhouette (shadow maps, occlusion images): only its depth or a flat
// colour matters, its texture's alpha cuts holes, and clearly transparent surfaces are left out.
namespace MaskedDraw {

// The vertex stage shared by the silhouette programs: "in_position3D", "in_texCoord0",
// "u_viewProjectionMatrix", "u_modelMatrix" and "u_texCoordTransform".
extern const char* const kVertexShader;

// Draws the renderable with the program in use when its pass's alpha times opacity exceeds
// 0.5; a textured pass binds its texture on unit 0 for the time of the draw.
void draw(ShaderProgram* program, const float* viewProjection, Renderable* renderable);

} // namespace MaskedDraw
} // namespace engine3D
