/*
 * Resolves the uniform locations a material pass needs and uploads the light data for its draw.
 * The fill step writes locations into an array that the program hands out, so later draws with
 * that program find them there; the shadow upload reads the same kind of array and has to run
 * after the fill. Uploads go through static setters that take no program, so the right program
 * must already be in use. Shadow data passes through tables in the shared LightEngine instance,
 * which each upload overwrites from index 0.
 */
#include "Engine3D/PassUniforms.h"

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/PassData.h"
#include "Engine3D/PassDrawList.h"

namespace engine3D {

namespace {

// Marks a slot that has not been resolved yet; the guards below compare against it, so a cache has
// to start out filled with this value.
constexpr std::int32_t kUnknown = ShaderProgram::kNotLookedUp;

std::int32_t lookup(ShaderProgram* program, const char* name) { return program->uniformLocation(name); }

} // namespace

// One slot stands guard for each group, so a group is resolved together and later calls cost a
// comparison instead of lookups by name. The groups after the first block wait for the first pass
// that uses their feature.
void fillPassUniformCache(ShaderProgram* program, const PassData& pass, bool hasPointLights, bool shadows)
{
    std::int32_t* c = program->passUniformCache();
    auto standard = [program](int index) { return program->standardUniform(index); };
    if (c[PU_VIEW_PROJECTION] == kUnknown) {
        c[PU_VIEW_PROJECTION] = standard(ShaderProgram::U_VIEW_PROJECTION_MATRIX);
        c[PU_TEX_COORD_TRANSFORM] = standard(ShaderProgram::U_TEX_COORD_TRANSFORM);
        c[PU_MODEL] = standard(ShaderProgram::U_MODEL_MATRIX);
        c[PU_EYE_AT] = standard(ShaderProgram::U_EYE_AT);
        c[PU_NORMAL_MATRIX] = standard(ShaderProgram::U_NORMAL_MATRIX);
        c[PU_LIGHTS] = standard(ShaderProgram::U_LIGHTS);
        c[PU_SHININESS] = standard(ShaderProgram::U_SHININESS);
        c[PU_FOG_COLOR] = standard(ShaderProgram::U_FOG_COLOR);
        c[PU_DIFFUSE_COLOR] = standard(ShaderProgram::U_DIFFUSE_COLOR);
        c[PU_SPECULAR_COLOR] = standard(ShaderProgram::U_SPECULAR_COLOR);
        c[PU_EYE_POSITION] = standard(ShaderProgram::U_EYE_POSITION);
        if (shadows) {
            c[PU_SHADOW_MAPS] = lookup(program, "u_shadowMaps");
            c[PU_SHADOW_INTENSITIES] = standard(ShaderProgram::U_SHADOW_INTENSITIES);
            c[PU_CPS_TO_LPS] = standard(ShaderProgram::U_CPS_TO_LPS_MATRICES);
        }
    }
    if (c[PU_AMBIENT_COLOR] == kUnknown)
        c[PU_AMBIENT_COLOR] = standard(ShaderProgram::U_AMBIENT_COLOR);
    if (pass.filter == FILTER_HIGHLIGHT && c[PU_HIGHLIGHT] == kUnknown)
        c[PU_HIGHLIGHT] = standard(ShaderProgram::U_HIGHLIGHT);
    if (pass.hasOverlayColor() && c[PU_OVERLAY_COLOR] == kUnknown)
        c[PU_OVERLAY_COLOR] = lookup(program, "u_overlayColor");
    if ((pass.flags & PassData::SunLight) && c[PU_SUN_COLOR] == kUnknown) {
        c[PU_SUN_COLOR] = standard(ShaderProgram::U_SUN_LIGHT_COLOR);
        c[PU_SUN_DIRECTION] = standard(ShaderProgram::U_SUN_LIGHT_DIRECTION);
        c[PU_SUN_INTENSITY] = standard(ShaderProgram::U_SUN_LIGHT_INTENSITY);
        c[PU_AMBIENT_SUN_RATIO] = lookup(program, "u_ambientSunRatio");
    }
    // The ten custom slots run from 21 to 30, directly below PU_AMBIENT_RATIO at 31, so an
    // eleventh would land on it. Bit i selects slot 21 + i: a mask of 5 resolves slots 21 and 23.
    for (int i = 0; i < 10; ++i)
        if ((pass.customMask & (1u << i)) && c[PU_CUSTOM0 + i] == kUnknown)
            c[PU_CUSTOM0 + i] = standard(ShaderProgram::U_CUSTOM0 + i);
    if (hasPointLights && c[PU_AMBIENT_RATIO] == kUnknown)
        c[PU_AMBIENT_RATIO] = lookup(program, "u_ambientRatio");
    if (shadows && c[PU_SHADOW_LIGHT_TYPES] == kUnknown) {
        c[PU_SHADOW_LIGHT_TYPES] = lookup(program, "u_shadowLightTypes");
        c[PU_SHADOW_LIGHT_VECTORS] = lookup(program, "u_shadowLightVectors");
        c[PU_SHADOW_BASE_BIASES] = lookup(program, "u_shadowBaseBiases");
    }
    if (shadows && c[PU_SHADOW_COS_THETA] == kUnknown)
        c[PU_SHADOW_COS_THETA] = lookup(program, "u_shadowCosTheta");
}

void uploadPointLights(std::int32_t location, const std::vector<Light*>& lights)
{
    const size_t n = lights.size();
    // Three consecutive blocks of n vectors: positions, colours, attenuations. With two lights,
    // light 1 has its position at floats 3 to 5, its colour at 9 to 11 and its attenuation at 15
    // to 17. The zero fill lets a null light keep its place without shifting the others.
    std::vector<float> values(9 * n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const Light* l = lights[i];
        if (!l)
            continue;
        const math::Vector3<float> p = l->worldPosition();
        float* pos = &values[3 * i];
        float* col = &values[3 * (n + i)];
        float* att = &values[3 * (2 * n + i)];
        pos[0] = p.x;
        pos[1] = p.y;
        pos[2] = p.z;
        for (int k = 0; k < 3; ++k) {
            col[k] = l->color[k] * l->intensity;
            att[k] = l->attenuation[k];
        }
    }
    // The count is in vectors, not floats: two lights send 6 vectors, which are 18 floats.
    ShaderProgram::setUniform3fv(location, static_cast<int>(3 * n), values.data());
}

void uploadShadowLights(const std::int32_t* c, const PassDrawItem& item)
{
    LightEngine& engine = LightEngine::instance();
    const int n = static_cast<int>(item.shadowLights.size());
    std::int32_t units[8];
    for (int k = 0; k < n; ++k) {
        Light* light = item.shadowLights[static_cast<size_t>(k)];
        const size_t s = static_cast<size_t>(k);
        engine.shadowTextures[s] = light->getShadowMap()->depthTexture;
        engine.shadowMatrices[s] = light->getFrustum().getViewProjection();
        engine.shadowLightTypes[s] = light->getType();
        // The vector's meaning depends on the type stored beside it: a direction for directional
        // lights, a world position for the others.
        engine.shadowLightVectors[s] =
            light->getType() == LIGHT_TYPE_DIRECTIONAL ? light->forwardDirection() : light->worldPosition();
        engine.shadowIntensities[s] = light->getShadowIntensity() * item.shadowIntensity;
        engine.shadowBaseBiases[s] = light->shadowBaseBias;
        units[k] = 4 + k;
    }
    if (n == 0)
        return;
    if (knownLocation(c[PU_CPS_TO_LPS]))
        ShaderProgram::setUniformMatrix4fv(c[PU_CPS_TO_LPS], n, engine.shadowMatrices[0].m);
    for (int k = 0; k < n; ++k) {
        // Shadow light k takes texture unit 4 + k, the same number stored in units for the sampler
        // array.
        RenderDriver::setActiveTextureUnit(static_cast<std::uint32_t>(4 + k));
        RenderDriver::bindTexture(0, engine.shadowTextures[static_cast<size_t>(k)]);
    }
    if (knownLocation(c[PU_SHADOW_LIGHT_TYPES])) {
        ShaderProgram::setUniform1iv(c[PU_SHADOW_LIGHT_TYPES], n, engine.shadowLightTypes.data());
        if (knownLocation(c[PU_SHADOW_LIGHT_VECTORS]))
            ShaderProgram::setUniform3fv(c[PU_SHADOW_LIGHT_VECTORS], n, &engine.shadowLightVectors[0].x);
        if (knownLocation(c[PU_SHADOW_INTENSITIES]))
            ShaderProgram::setUniform1fv(c[PU_SHADOW_INTENSITIES], n, engine.shadowIntensities.data());
        if (knownLocation(c[PU_SHADOW_BASE_BIASES]))
            ShaderProgram::setUniform1fv(c[PU_SHADOW_BASE_BIASES], n, engine.shadowBaseBiases.data());
    }
    // The loop leaves the last shadow unit active; without this, a later bind that counts on unit
    // 0 would replace a shadow map.
    RenderDriver::setActiveTextureUnit(0);
    if (knownLocation(c[PU_SHADOW_MAPS]))
        ShaderProgram::setUniform1iv(c[PU_SHADOW_MAPS], n, units);
}

} // namespace engine3D
