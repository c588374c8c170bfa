// The view's backdrop: a full-screen quad behind everything, its image stretched over it.
attribute vec2 in_position2D;
attribute vec2 in_texCoord0;

varying mediump vec2 v_texCoord0;

void main()
{
    v_texCoord0 = in_texCoord0;
    // On the far plane, so that every other draw passes the depth test over it.
    gl_Position = vec4(in_position2D, 1.0, 1.0);
}
