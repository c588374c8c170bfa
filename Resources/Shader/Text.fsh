uniform sampler2D u_texture0;
uniform lowp vec4 u_diffuseColor;

varying mediump vec2 v_texCoord0;

void main()
{
    // The glyph atlas is an alpha-only texture: coverage is its alpha.
    lowp float coverage = texture2D(u_texture0, v_texCoord0).a;
    if (coverage <= 0.0)
        discard;
    gl_FragColor = vec4(u_diffuseColor.rgb, u_diffuseColor.a * coverage);
}
