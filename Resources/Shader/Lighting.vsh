// Material lighting, vertex part. The engine puts its preamble and the variant's defines
// (USE_FILTER, SUN_LIGHT, DIFFUSE_TEXTURE, ...) in front of this text.
attribute vec3 in_position3D;
attribute vec3 in_normal;
attribute vec2 in_texCoord0;

uniform mat4 u_viewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform mat3 u_normalMatrix;
uniform mat3 u_texCoordTransform;

varying mediump vec3 v_normal;
varying mediump vec2 v_texCoord0;
varying highp vec3 v_worldPosition;

void main()
{
    vec4 world = u_modelMatrix * vec4(in_position3D, 1.0);
    v_worldPosition = world.xyz;
    // Normals arrive as signed bytes.
    v_normal = u_normalMatrix * (in_normal / 127.0);
    v_texCoord0 = (u_texCoordTransform * vec3(in_texCoord0, 1.0)).xy;
    gl_Position = u_viewProjectionMatrix * world;
}
