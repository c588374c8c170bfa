// Horizontal half of a separable 9-tap Gaussian; blurSize is one texel times the blur scale.
uniform sampler2D u_texture0;
uniform mediump float blurSize;

varying mediump vec2 v_texCoord0;

void main()
{
    vec2 step = vec2(blurSize, 0.0);
    vec4 sum = texture2D(u_texture0, v_texCoord0) * 0.2270270270;
    sum += texture2D(u_texture0, v_texCoord0 + step * 1.3846153846) * 0.3162162162;
    sum += texture2D(u_texture0, v_texCoord0 - step * 1.3846153846) * 0.3162162162;
    sum += texture2D(u_texture0, v_texCoord0 + step * 3.2307692308) * 0.0702702703;
    sum += texture2D(u_texture0, v_texCoord0 - step * 3.2307692308) * 0.0702702703;
    gl_FragColor = sum;
}
