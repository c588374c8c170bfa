uniform sampler2D u_texture0;
uniform lowp vec3 u_diffuseColor;

varying mediump vec2 v_texCoord0;

void main()
{
    if (texture2D(u_texture0, v_texCoord0).a <= 0.5)
        discard;
    gl_FragColor = vec4(u_diffuseColor, 1.0);
}
