// Sun rays: the unoccluded light of the occlusion image gathered along the line to the sun,
// fading with the distance from it, added to the scene.
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform highp float exposure;
uniform highp float decay;
uniform highp float density;
uniform highp float weight;
uniform highp vec2 lightScreenPos;
uniform highp vec3 lightColor;
uniform highp float ratio;

varying highp vec2 v_texCoord0;

const int kSamples = 100;

void main()
{
    vec4 scene = texture2D(u_texture0, v_texCoord0);
    if (ratio <= 0.0) {
        gl_FragColor = scene;
        return;
    }
    vec2 step = (v_texCoord0 - lightScreenPos) * (density / float(kSamples));
    vec2 coord = v_texCoord0;
    float illumination = 1.0;
    float sum = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        coord -= step;
        float light = texture2D(u_texture1, coord).r;
        float nearSun = exp(-3.0 * length(coord - lightScreenPos));
        sum += light * nearSun * illumination * weight;
        illumination *= decay;
    }
    gl_FragColor = vec4(scene.rgb + lightColor * (sum * exposure * ratio), scene.a);
}
