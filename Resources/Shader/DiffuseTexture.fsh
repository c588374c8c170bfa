uniform sampler2D u_texture0;

varying mediump vec2 v_texCoord0;

void main()
{
    gl_FragColor = texture2D(u_texture0, v_texCoord0);
}
