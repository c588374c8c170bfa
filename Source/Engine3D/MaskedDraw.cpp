/*
 * Sets the matrices, binds the texture if there is one, then issues the draw and unbinds. The
 * uniform setters take only a location, so the program must already be in use when draw is called.
 */
#include "Engine3D/MaskedDraw.h"

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Renderable.h"

namespace engine3D {
namespace MaskedDraw {

// The third component of 1.0 lets the 3x3 matrix translate as well as rotate and scale: a shift of
// (0.5, 0) takes (0.25, 0.25) to (0.75, 0.25).
const char* const kVertexShader =
    "attribute highp vec3 in_position3D;attribute highp vec2 in_texCoord0;"
    "uniform highp mat4 u_viewProjectionMatrix;uniform highp mat4 u_modelMatrix;"
    "uniform highp mat3 u_texCoordTransform;varying highp vec2 v_texCoord0;"
    "void main(){v_texCoord0=(u_texCoordTransform*vec3(in_texCoord0,1.0)).xy;"
    "gl_Position=u_viewProjectionMatrix*u_modelMatrix*vec4(in_position3D,1.0);}";

void draw(ShaderProgram* program, const float* viewProjection, Renderable* r)
{
    if (!program || !r)
        return;
    ShaderProgram::setUniformMatrix4fv(program->standardUniform(ShaderProgram::U_VIEW_PROJECTION_MATRIX), 1,
                                       viewProjection);
    ShaderProgram::setUniformMatrix4fv(program->standardUniform(ShaderProgram::U_MODEL_MATRIX), 1,
                                       r->getWorldMatrix().m);
    const Pass* pass = r->getMaterial() ? r->getMaterial()->getPass() : nullptr;
    Texture* texture = pass ? pass->texture(0) : nullptr;
    // A texture without a GL name counts as no texture, which skips both the bind and the later
    // unbind.
    const bool textured = texture && texture->glName();
    if (textured) {
        ShaderProgram::setUniformMatrix3fv(program->standardUniform(ShaderProgram::U_TEX_COORD_TRANSFORM), 1,
                                           pass->data.textureMatrix);
        RenderDriver::setActiveTextureUnit(0);
        RenderDriver::bindTexture(0, texture->glName());
        ShaderProgram::setUniform1i(program->standardUniform(ShaderProgram::U_TEXTURE0), 0);
    }
    // Alpha 0.9 with opacity 0.6 gives 0.54 and is drawn; 0.8 with 0.5 gives 0.4 and is not, nor
    // is exactly 0.5. Without a pass the surface counts as opaque.
    const bool opaqueEnough = !pass || pass->data.diffuseColor[3] * pass->data.opacity > 0.5f;
    if (opaqueEnough && r->getGeometry())
        r->getGeometry()->draw();
    if (textured)
        RenderDriver::bindTexture(0, TextureHandle());
}

} // namespace MaskedDraw
} // namespace engine3D
