// Full-screen quad of the ambient obscurance passes.
attribute vec2 in_position2D;
attribute vec2 in_texCoord0;

varying highp vec2 v_texCoord0;

void main()
{
    v_texCoord0 = in_texCoord0;
    gl_Position = vec4(in_position2D, 0.0, 1.0);
}
