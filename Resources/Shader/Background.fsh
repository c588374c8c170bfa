// The picture as the skin drew it; the background colour shows only where there is none.
uniform sampler2D u_texture0;

varying mediump vec2 v_texCoord0;

void main()
{
    gl_FragColor = texture2D(u_texture0, v_texCoord0);
}
