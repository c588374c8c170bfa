// Flat-coloured geometry (grips, outlines, helper lines).
attribute vec3 in_position3D;

uniform mat4 u_viewProjectionMatrix;
uniform mat4 u_modelMatrix;

void main()
{
    gl_Position = u_viewProjectionMatrix * (u_modelMatrix * vec4(in_position3D, 1.0));
}
