// Material lighting, fragment part (see Lighting.vsh for the defines).
uniform sampler2D u_texture0;
uniform lowp vec4 u_diffuseColor;
uniform lowp vec3 u_specularColor;
uniform mediump float u_shininess;
uniform lowp vec3 u_ambientColor;
uniform highp vec3 u_eyePosition;
uniform lowp vec3 u_fogColor;
#if USE_FILTER == FILTER_HIGHLIGHT
uniform lowp vec4 u_highlight;
#endif
#ifdef OVERLAY_COLOR
uniform lowp vec3 u_overlayColor;
#endif
#ifdef NORMALMAP
uniform sampler2D u_texture1;
#endif
#ifdef SUN_LIGHT
uniform lowp vec3 u_sunLightColor;
uniform mediump vec3 u_sunLightDirection;
uniform mediump float u_sunLightIntensity;
uniform mediump float u_ambientSunRatio;
#endif
#if POINT_LIGHT_COUNT > 0
// Positions, then colours times intensity, then attenuation coefficients.
uniform highp vec3 u_lights[3 * POINT_LIGHT_COUNT];
uniform mediump float u_ambientRatio;
#endif
#if SHADOW_MAP_COUNT > 0
uniform sampler2D u_shadowMaps[SHADOW_MAP_COUNT];
uniform highp mat4 u_CPS_to_LPS_matrices[SHADOW_MAP_COUNT];
uniform int u_shadowLightTypes[SHADOW_MAP_COUNT];
uniform highp vec3 u_shadowLightVectors[SHADOW_MAP_COUNT];
uniform mediump float u_shadowIntensities[SHADOW_MAP_COUNT];
uniform mediump float u_shadowBaseBiases[SHADOW_MAP_COUNT];
uniform mediump float u_shadowCosTheta;
#endif

varying mediump vec3 v_normal;
varying mediump vec2 v_texCoord0;
varying highp vec3 v_worldPosition;
#ifdef NORMALMAP
varying mediump vec3 v_tangent;
#endif

float specularTerm(vec3 n, vec3 toLight, vec3 toEye)
{
    if (u_shininess <= 0.0)
        return 0.0;
    vec3 h = normalize(toLight + toEye);
    return pow(max(dot(n, h), 0.0), u_shininess * 128.0);
}

// A shoulder above the knee instead of a hard clip: lit faces keep apart and white stays
// just short of full white, so nothing burns out to one flat colour.
vec3 toneMap(vec3 c)
{
    const float knee = 0.8;
    const float room = 0.95 - knee;
    vec3 over = max(c - knee, 0.0);
    return min(c, knee) + room * (1.0 - exp(-over / room));
}

#if SHADOW_MAP_COUNT > 0
// How much of the light reaches the point, 0 to 1, from a small grid of depth comparisons so
// that shadow edges are soft rather than stepped.
float lightVisibility(sampler2D map, mat4 toLight, int type, vec3 lightVector, float bias, vec3 n, vec3 g)
{
    vec3 toSource = type == LIGHT_TYPE_DIRECTIONAL ? -lightVector : normalize(lightVector - v_worldPosition);
    float facing = dot(n, toSource);
    // Faces turned away from the light are in their own shadow; sampling them only adds acne.
    if (facing < u_shadowCosTheta)
        return 0.0;
    // So is the face as drawn (g) when it turns from the light, whatever its smoothed normal
    // says; edge on, it lies along its own outline in the map, where the comparisons stripe it.
    float drawn = dot(g, toSource);
    if (drawn <= 0.0)
        return 0.0;
    const float step = 1.0 / 1024.0;
    // The point is looked up a little off its face, towards the light's side, by what one step
    // of the grid spans there, more the more the face slants from the light: the grid's outer
    // comparisons then miss the face's own depths.
    vec4 p = toLight * vec4(v_worldPosition, 1.0);
    vec3 across = vec3(toLight[0][0], toLight[1][0], toLight[2][0]);
    float span = 2.0 * step * abs(p.w) / max(length(across), 1e-6);
    float slope = clamp(1.0 - drawn, 0.0, 1.0);
    p = toLight * vec4(v_worldPosition + g * (1.5 * span * slope), 1.0);
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0)
        return 1.0;
    float z = c.z - bias * 0.01 * (1.0 + 4.0 * slope);
    // A lamp's map looks down from above it: a wall that faces the lamp still runs steeply
    // through that map's depth, so each comparison is made at the depth the face itself has
    // under that tap, or the wall's own depths shade it in a disc around the lamp.
    vec2 depthSlope = vec2(0.0);
    if (type != LIGHT_TYPE_DIRECTIONAL) {
        vec3 t1 = normalize(cross(g, abs(g.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
        vec3 t2 = cross(g, t1);
        vec4 p1 = toLight * vec4(v_worldPosition + t1 * span, 1.0);
        vec4 p2 = toLight * vec4(v_worldPosition + t2 * span, 1.0);
        vec4 p0 = toLight * vec4(v_worldPosition, 1.0);
        vec3 a = (p1.xyz / p1.w - p0.xyz / p0.w) * 0.5;
        vec3 b = (p2.xyz / p2.w - p0.xyz / p0.w) * 0.5;
        float det = a.x * b.y - a.y * b.x;
        if (abs(det) > 1e-12)
            depthSlope = clamp(vec2(a.z * b.y - a.y * b.z, a.x * b.z - a.z * b.x) / det, -8.0, 8.0);
    }
    float lit = 0.0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            vec2 tap = vec2(float(i), float(j)) * step;
            lit += z + dot(depthSlope, tap) > texture2D(map, c.xy + tap).r ? 0.0 : 1.0;
        }
    return lit / 9.0;
}
// A shadow takes the light's direct share away and darkens what is left by the shadow's
// intensity (the light's own times the pass's).
void addShadow(float visibility, int type, float intensity, inout float sunVisibility, inout float lampVisibility,
               inout float ambientShadow)
{
    if (type == LIGHT_TYPE_DIRECTIONAL)
        sunVisibility *= visibility;
    else
        lampVisibility *= visibility;
    ambientShadow *= 1.0 - intensity * (1.0 - visibility);
}
#define SHADOW_STEP(i) addShadow(lightVisibility(u_shadowMaps[i], u_CPS_to_LPS_matrices[i], u_shadowLightTypes[i], u_shadowLightVectors[i], u_shadowBaseBiases[i], n, drawnNormal), u_shadowLightTypes[i], u_shadowIntensities[i], sunVisibility, lampVisibility, ambientShadow);
#endif

void main()
{
    vec4 color = u_diffuseColor;
#ifdef DIFFUSE_TEXTURE
    vec4 texel = texture2D(u_texture0, v_texCoord0);
#else
    vec4 texel = vec4(1.0);
#endif
#ifdef OVERLAY_COLOR
    color.rgb *= u_overlayColor * dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    color.a *= texel.a;
#else
    color *= texel;
#endif

    vec3 n = normalize(v_normal);
#ifdef NORMALMAP
    vec3 t = normalize(v_tangent - n * dot(n, v_tangent));
    vec3 b = cross(n, t);
    vec3 bump = texture2D(u_texture1, v_texCoord0).xyz * 2.0 - 1.0;
    n = normalize(mat3(t, b, n) * bump);
#endif
    vec3 toEye = normalize(u_eyePosition - v_worldPosition);

    float sunVisibility = 1.0;
    float lampVisibility = 1.0;
    float ambientShadow = 1.0;
#if SHADOW_MAP_COUNT > 0
    // The normal of the face as drawn, turned to the side its smoothed normal shows (taken here,
    // where every pixel runs the same code, for derivatives need that).
    vec3 drawnNormal = cross(dFdx(v_worldPosition), dFdy(v_worldPosition));
    drawnNormal = dot(drawnNormal, drawnNormal) > 1e-12 ? normalize(drawnNormal) : n;
    drawnNormal = dot(drawnNormal, n) < 0.0 ? -drawnNormal : drawnNormal;
    SHADOW_STEP(0)
#endif
#if SHADOW_MAP_COUNT > 1
    SHADOW_STEP(1)
#endif
#if SHADOW_MAP_COUNT > 2
    SHADOW_STEP(2)
#endif
#if SHADOW_MAP_COUNT > 3
    SHADOW_STEP(3)
#endif
#if SHADOW_MAP_COUNT > 4
    SHADOW_STEP(4)
#endif
#if SHADOW_MAP_COUNT > 5
    SHADOW_STEP(5)
#endif
#if SHADOW_MAP_COUNT > 6
    SHADOW_STEP(6)
#endif
#if SHADOW_MAP_COUNT > 7
    SHADOW_STEP(7)
#endif

    // The ambient colour reaches every face alike; under the sun, or under lamps, only its
    // share of it does, and the lights add what follows the angle of incidence.
    float ambientShare = 1.0;
#if defined(SUN_LIGHT)
    ambientShare = u_ambientSunRatio;
#elif POINT_LIGHT_COUNT > 0
    ambientShare = u_ambientRatio;
#endif
    vec3 light = u_ambientColor * ambientShare * ambientShadow;
    vec3 specular = vec3(0.0);
#ifdef SUN_LIGHT
    vec3 toSun = normalize(u_sunLightDirection);
    // The sun's colour carries its strength; its intensity (the sine of its height) only
    // fades it out in the last degrees above the horizon.
    float up = min(u_sunLightIntensity * 4.0, 1.0);
    // The sky is brighter on the sun's side: faces turned towards it get more of the
    // ambient, faces turned away less, even in shade.
    light *= 1.0 + 0.25 * up * dot(n, toSun);
    vec3 sun = u_sunLightColor * up * sunVisibility;
    light += sun * max(dot(n, toSun), 0.0);
    specular += sun * specularTerm(n, toSun, toEye);
#endif
#if POINT_LIGHT_COUNT > 0
    for (int i = 0; i < POINT_LIGHT_COUNT; ++i) {
        vec3 d = u_lights[i] - v_worldPosition;
        float distance = length(d);
        vec3 k = u_lights[2 * POINT_LIGHT_COUNT + i];
        float attenuation = 1.0 / max(k.x + k.y * distance + k.z * distance * distance, 1e-4);
        vec3 toLight = d / max(distance, 1e-4);
        vec3 c = u_lights[POINT_LIGHT_COUNT + i] * attenuation * lampVisibility;
        light += c * max(dot(n, toLight), 0.0);
        specular += c * specularTerm(n, toLight, toEye);
    }
#endif
#ifdef CELSHADING
    light = floor(light * 4.0 + 0.5) / 4.0;
#endif

    color.rgb = toneMap(color.rgb * light + u_specularColor * specular);
    // Far ground melts into the haze of the sky's base, where the view's depth ends and the sky
    // dome's own ground takes over.
    float haze = clamp((length(u_eyePosition - v_worldPosition) - 60.0) / 80.0, 0.0, 1.0);
    color.rgb = mix(color.rgb, u_fogColor, haze * haze);
#if USE_FILTER == FILTER_HIGHLIGHT
    color.rgb = mix(color.rgb, u_highlight.rgb, u_highlight.a);
#endif
#ifdef NO_TRANSPARENCY
    color.a = 1.0;
#endif
    gl_FragColor = color;
}
