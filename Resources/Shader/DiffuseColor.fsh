uniform lowp vec4 u_diffuseColor;

void main()
{
    gl_FragColor = u_diffuseColor;
}
