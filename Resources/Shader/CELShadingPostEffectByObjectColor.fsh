// Drawn look: the scene's shading in a few flat bands, and a dark line wherever the
// object-colour image changes from one object to the next (u_custom0 pixels apart).
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform highp vec2 u_custom0;
uniform highp vec2 u_custom1;

varying highp vec2 v_texCoord0;

float differs(vec3 a, vec2 at)
{
    vec3 b = texture2D(u_texture1, at).rgb;
    return dot(abs(a - b), vec3(1.0)) > 0.02 ? 1.0 : 0.0;
}

void main()
{
    vec2 step = u_custom0 / max(u_custom1, vec2(1.0));
    vec3 self = texture2D(u_texture1, v_texCoord0).rgb;
    float edge = differs(self, v_texCoord0 + vec2(step.x, 0.0)) + differs(self, v_texCoord0 - vec2(step.x, 0.0))
               + differs(self, v_texCoord0 + vec2(0.0, step.y)) + differs(self, v_texCoord0 - vec2(0.0, step.y));
    vec4 scene = texture2D(u_texture0, v_texCoord0);
    float level = max(max(scene.r, scene.g), scene.b);
    float banded = floor(level * 5.0 + 0.5) / 5.0;
    vec3 flat = level > 0.0 ? scene.rgb * clamp(banded / level, 0.8, 1.25) : scene.rgb;
    gl_FragColor = vec4(mix(flat, vec3(0.1), min(edge, 1.0)), scene.a);
}
