// The plan's backdrop: the skin's picture on a quad that follows the camera, its texture
// coordinates shifted so that tiles stay on the plan.
attribute vec3 in_position3D;
attribute vec2 in_texCoord0;

uniform mat4 u_viewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform mat3 u_texCoordTransform;

varying mediump vec2 v_texCoord0;

void main()
{
    v_texCoord0 = (u_texCoordTransform * vec3(in_texCoord0, 1.0)).xy;
    gl_Position = u_viewProjectionMatrix * (u_modelMatrix * vec4(in_position3D, 1.0));
}
