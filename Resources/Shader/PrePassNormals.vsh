// Normals pre-pass: view-independent world normals packed into colours.
attribute vec3 in_position3D;
attribute vec3 in_normal;
attribute vec2 in_texCoord0;

uniform mat4 u_viewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform mat3 u_normalMatrix;
uniform mat3 u_texCoordTransform;

varying mediump vec3 v_normal;
varying mediump vec2 v_texCoord0;

void main()
{
    v_normal = u_normalMatrix * (in_normal / 127.0);
    v_texCoord0 = (u_texCoordTransform * vec3(in_texCoord0, 1.0)).xy;
    gl_Position = u_viewProjectionMatrix * u_modelMatrix * vec4(in_position3D, 1.0);
}
