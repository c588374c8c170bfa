// Soft bloom: bright parts spill into their neighbourhood, scaled by factor.
uniform sampler2D u_texture0;
uniform mediump float factor;

varying mediump vec2 v_texCoord0;

void main()
{
    vec4 base = texture2D(u_texture0, v_texCoord0);
    vec4 glow = vec4(0.0);
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            glow += texture2D(u_texture0, v_texCoord0 + vec2(float(i), float(j)) * 0.004);
    glow /= 25.0;
    vec3 bright = max(glow.rgb - vec3(0.6), vec3(0.0)) * 2.5;
    gl_FragColor = vec4(base.rgb + bright * factor, base.a);
}
