// Outlines the white silhouettes of the highlight image: where a pixel within
// edgeThickness differs from this one, the edge colour is laid over the scene.
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform highp float edgeThickness;
uniform highp float fScreenSizeX;
uniform highp float fScreenSizeY;
uniform highp vec4 edgeColor;

varying highp vec2 v_texCoord0;

void main()
{
    vec2 texel = vec2(edgeThickness / max(fScreenSizeX, 1.0), edgeThickness / max(fScreenSizeY, 1.0));
    float self = texture2D(u_texture1, v_texCoord0).r;
    float most = self, least = self;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            float s = texture2D(u_texture1, v_texCoord0 + vec2(float(i), float(j)) * texel).r;
            most = max(most, s);
            least = min(least, s);
        }
    float edge = step(0.5, most - least);
    vec4 scene = texture2D(u_texture0, v_texCoord0);
    gl_FragColor = vec4(mix(scene.rgb, edgeColor.rgb, edge * edgeColor.a), scene.a);
}
