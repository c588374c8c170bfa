// Wider, gentler bloom used after the first one.
uniform sampler2D u_texture0;
uniform mediump float factor;

varying mediump vec2 v_texCoord0;

void main()
{
    vec4 base = texture2D(u_texture0, v_texCoord0);
    vec4 glow = vec4(0.0);
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            glow += texture2D(u_texture0, v_texCoord0 + vec2(float(i), float(j)) * 0.01);
    glow /= 25.0;
    vec3 bright = max(glow.rgb - vec3(0.75), vec3(0.0)) * 4.0;
    gl_FragColor = vec4(mix(base.rgb, base.rgb + bright, factor), base.a);
}
