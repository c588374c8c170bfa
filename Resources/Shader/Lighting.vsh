// Material lighting, vertex part. The engine puts its preamble and the variant's defines
// (USE_FILTER, SUN_LIGHT, DIFFUSE_TEXTURE, NORMALMAP, SHADOW_MAP_COUNT, POINT_LIGHT_COUNT, ...)
// in front of this text.
attribute vec3 in_position3D;
attribute vec3 in_normal;
attribute vec2 in_texCoord0;
#ifdef NORMALMAP
attribute vec3 in_tangent;
#endif

uniform mat4 u_viewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform mat3 u_normalMatrix;
uniform mat3 u_texCoordTransform;

varying mediump vec3 v_normal;
varying mediump vec2 v_texCoord0;
varying highp vec3 v_worldPosition;
#ifdef NORMALMAP
varying mediump vec3 v_tangent;
#endif

void main()
{
    vec4 world = u_modelMatrix * vec4(in_position3D, 1.0);
    v_worldPosition = world.xyz;
    // Normals and tangents arrive as signed bytes.
    v_normal = u_normalMatrix * (in_normal / 127.0);
#ifdef NORMALMAP
    v_tangent = u_normalMatrix * (in_tangent / 127.0);
#endif
    v_texCoord0 = (u_texCoordTransform * vec3(in_texCoord0, 1.0)).xy;
    gl_Position = u_viewProjectionMatrix * world;
}
