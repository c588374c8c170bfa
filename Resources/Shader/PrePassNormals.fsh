// Alpha-tested cut-outs leave no normal behind.
uniform sampler2D u_texture0;

varying mediump vec3 v_normal;
varying mediump vec2 v_texCoord0;

void main()
{
    if (texture2D(u_texture0, v_texCoord0).a <= 0.5)
        discard;
    gl_FragColor = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0);
}
