// The flare image over the scene, hidden as far as the sun is covered in depth: a few taps
// around the sun's place tell how much of it is open sky.
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform highp vec2 u_lightTexcoordPos;
uniform highp float u_aspectRatio;
uniform highp float u_flicking;

varying highp vec2 v_texCoord0;

float openSky(vec2 at)
{
    if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0)
        return 0.0;
    return texture2D(u_texture1, at).r >= 0.9999 ? 1.0 : 0.0;
}

void main()
{
    vec2 spread = vec2(0.01 / u_aspectRatio, 0.01);
    float open = openSky(u_lightTexcoordPos) * 0.4;
    open += openSky(u_lightTexcoordPos + vec2(spread.x, 0.0)) * 0.15;
    open += openSky(u_lightTexcoordPos - vec2(spread.x, 0.0)) * 0.15;
    open += openSky(u_lightTexcoordPos + vec2(0.0, spread.y)) * 0.15;
    open += openSky(u_lightTexcoordPos - vec2(0.0, spread.y)) * 0.15;
    vec4 scene = texture2D(u_texture0, v_texCoord0);
    vec3 flare = texture2D(u_texture2, v_texCoord0).rgb * open * u_flicking;
    gl_FragColor = vec4(scene.rgb + flare, scene.a);
}
