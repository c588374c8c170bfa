// Material lighting, fragment part (see Lighting.vsh for the defines).
uniform sampler2D u_texture0;
uniform lowp vec4 u_diffuseColor;
uniform lowp vec3 u_ambientColor;
uniform lowp vec3 u_sunLightColor;
uniform mediump vec3 u_sunLightDirection;
uniform mediump float u_sunLightIntensity;
uniform lowp vec4 u_highlight;

varying mediump vec3 v_normal;
varying mediump vec2 v_texCoord0;
varying highp vec3 v_worldPosition;

void main()
{
    vec4 color = u_diffuseColor;
#ifdef DIFFUSE_TEXTURE
    color *= texture2D(u_texture0, v_texCoord0);
#endif
    vec3 light = u_ambientColor;
#ifdef SUN_LIGHT
    float facing = max(dot(normalize(v_normal), -normalize(u_sunLightDirection)), 0.0);
    light += u_sunLightColor * u_sunLightIntensity * facing;
#endif
#ifdef CELSHADING
    light = floor(light * 4.0 + 0.5) / 4.0;
#endif
#if USE_FILTER == FILTER_HIGHLIGHT
    color.rgb = mix(color.rgb, u_highlight.rgb, u_highlight.a);
#endif
#ifdef NO_TRANSPARENCY
    color.a = 1.0;
#endif
    gl_FragColor = vec4(color.rgb * light, color.a);
}
