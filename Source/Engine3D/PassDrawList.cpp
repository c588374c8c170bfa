#include <GL/glew.h>

#include "Engine3D/PassDrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/PassData.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Math/Quaternion.h"

namespace engine3D {

namespace {

// Slots of a program's pass-uniform cache.
enum EPassUniform {
    PU_VIEW_PROJECTION = 0,
    PU_TEX_COORD_TRANSFORM = 1,
    PU_MODEL = 2,
    PU_EYE_AT = 3,
    PU_NORMAL_MATRIX = 4,
    PU_LIGHTS = 5,
    PU_SHININESS = 6,
    PU_AMBIENT_COLOR = 7,
    PU_FOG_COLOR = 8,
    PU_DIFFUSE_COLOR = 9,
    PU_SPECULAR_COLOR = 10,
    PU_EYE_POSITION = 11,
    PU_SHADOW_MAPS = 12,
    PU_SHADOW_INTENSITIES = 13,
    PU_CPS_TO_LPS = 14,
    PU_HIGHLIGHT = 15,
    PU_OVERLAY_COLOR = 16,
    PU_SUN_COLOR = 17,
    PU_SUN_DIRECTION = 18,
    PU_SUN_INTENSITY = 19,
    PU_AMBIENT_SUN_RATIO = 20,
    PU_CUSTOM0 = 21,
    PU_AMBIENT_RATIO = 31,
    PU_SHADOW_LIGHT_TYPES = 32,
    PU_SHADOW_LIGHT_VECTORS = 33,
    PU_SHADOW_BASE_BIASES = 34,
    PU_SHADOW_COS_THETA = 35
};

constexpr std::int32_t kUnknown = ShaderProgram::kNotLookedUp;

std::uint32_t engineFlags()
{
    const RenderEngine* engine = RenderEngine::instance();
    return engine ? engine->flags() : 0u;
}

bool shadowsOn() { return (engineFlags() & RenderEngine::FLAG_SHADOWS) != 0; }

std::int32_t lookup(ShaderProgram* program, const char* name) { return program->uniformLocation(name); }

void fillUniformCache(ShaderProgram* program, const PassData& pass, bool hasPointLights, bool shadows)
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

// Standard locations are -1 when absent; both sentinels are skipped.
bool known(std::int32_t location) { return location >= 0; }

int shadowLightsWithMap(const Renderable& r, std::vector<Light*>* out)
{
    const int limit = std::min(LightEngine::instance().getShadowCount(), 8);
    int count = 0;
    for (Light* light : r.getShadowLights()) {
        if (count >= limit)
            break;
        if (!light->getShadowMap())
            continue;
        if (out)
            out->push_back(light);
        ++count;
    }
    return count;
}

// The blend function an item draws with, as a comparable record.
struct BlendSetting {
    std::uint32_t equationRGB = 0, equationAlpha = 0, srcRGB = 0, dstRGB = 0, srcAlpha = 0, dstAlpha = 0;
    bool operator==(const BlendSetting& o) const
    {
        return equationRGB == o.equationRGB && equationAlpha == o.equationAlpha && srcRGB == o.srcRGB &&
               dstRGB == o.dstRGB && srcAlpha == o.srcAlpha && dstAlpha == o.dstAlpha;
    }
};

BlendSetting blendOf(const PassData& p)
{
    BlendSetting b;
    b.equationRGB = p.blendEquationRGB;
    b.equationAlpha = p.blendEquationAlpha;
    if ((p.flags & PassData::BlendFunction) && (p.flags & PassData::SeparateBlend)) {
        b.srcRGB = p.blendSrcRGB;
        b.dstRGB = p.blendDstRGB;
        b.srcAlpha = p.blendSrcAlpha;
        b.dstAlpha = p.blendDstAlpha;
    } else {
        b.srcRGB = b.srcAlpha = p.blendSrc;
        b.dstRGB = b.dstAlpha = p.blendDst;
    }
    return b;
}

bool sameScissor(const PassData* a, const PassData* b)
{
    return a && b && std::memcmp(a->scissorRect, b->scissorRect, sizeof(a->scissorRect)) == 0;
}

bool differs(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * size_t(n)) != 0; }

void uploadLights(std::int32_t location, const std::vector<Light*>& lights)
{
    const size_t n = lights.size();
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
    glUniform3fv(location, static_cast<GLsizei>(3 * n), values.data());
}

void uploadShadows(const std::int32_t* c, const PassDrawItem& item)
{
    LightEngine& engine = LightEngine::instance();
    const int n = static_cast<int>(item.shadowLights.size());
    GLint units[8];
    for (int k = 0; k < n; ++k) {
        Light* light = item.shadowLights[static_cast<size_t>(k)];
        const size_t s = static_cast<size_t>(k);
        engine.shadowTextures[s] = static_cast<std::int32_t>(light->getShadowMap()->depthTexture);
        engine.shadowMatrices[s] = light->getFrustum().getViewProjection();
        engine.shadowLightTypes[s] = light->getType();
        engine.shadowLightVectors[s] =
            light->getType() == LIGHT_TYPE_DIRECTIONAL ? light->forwardDirection() : light->worldPosition();
        engine.shadowIntensities[s] = light->getShadowIntensity() * item.shadowIntensity;
        engine.shadowBaseBiases[s] = light->shadowBaseBias;
        units[k] = 4 + k;
    }
    if (n == 0)
        return;
    if (known(c[PU_CPS_TO_LPS]))
        glUniformMatrix4fv(c[PU_CPS_TO_LPS], n, GL_FALSE, engine.shadowMatrices[0].m);
    for (int k = 0; k < n; ++k) {
        RenderDriver::setActiveTextureUnit(static_cast<std::uint32_t>(4 + k));
        RenderDriver::bindTexture(0, static_cast<std::uint32_t>(engine.shadowTextures[static_cast<size_t>(k)]));
    }
    if (known(c[PU_SHADOW_LIGHT_TYPES])) {
        glUniform1iv(c[PU_SHADOW_LIGHT_TYPES], n, engine.shadowLightTypes.data());
        if (known(c[PU_SHADOW_LIGHT_VECTORS]))
            glUniform3fv(c[PU_SHADOW_LIGHT_VECTORS], n, &engine.shadowLightVectors[0].x);
        if (known(c[PU_SHADOW_INTENSITIES]))
            glUniform1fv(c[PU_SHADOW_INTENSITIES], n, engine.shadowIntensities.data());
        if (known(c[PU_SHADOW_BASE_BIASES]))
            glUniform1fv(c[PU_SHADOW_BASE_BIASES], n, engine.shadowBaseBiases.data());
    }
    RenderDriver::setActiveTextureUnit(0);
    if (known(c[PU_SHADOW_MAPS]))
        glUniform1iv(c[PU_SHADOW_MAPS], n, units);
}

// Point-light pointer sum, then texture-name sum, then shadow threshold, all ascending. The
// keys are computed once per item rather than at every comparison.
void sortByStateKeys(std::vector<PassDrawItem>& list)
{
    struct Key {
        std::uint64_t lights;
        std::uint64_t textures;
        float cosTheta;
        std::uint32_t index;
    };
    // Scratch storage kept between frames: no allocation once warmed up.
    static std::vector<Key>* keysStore = new std::vector<Key>();
    static std::vector<PassDrawItem>* sortedStore = new std::vector<PassDrawItem>();
    std::vector<Key>& keys = *keysStore;
    keys.clear();
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PassDrawItem& item = list[i];
        Key k{0, 0, item.shadowCosTheta, static_cast<std::uint32_t>(i)};
        for (const Light* l : item.pointLights)
            k.lights += reinterpret_cast<std::uintptr_t>(l);
        for (std::uint32_t t : item.textureNames)
            k.textures += t;
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.lights != b.lights)
            return a.lights < b.lights;
        if (a.textures != b.textures)
            return a.textures < b.textures;
        return a.cosTheta < b.cosTheta;
    });
    std::vector<PassDrawItem>& sorted = *sortedStore;
    sorted.clear();
    sorted.reserve(list.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(list[k.index]));
    list.swap(sorted);
}

} // namespace

namespace PassDrawList {

std::vector<PassDrawItem>& items()
{
    static std::vector<PassDrawItem>* list = new std::vector<PassDrawItem>();
    return *list;
}

void reserve(std::size_t count) { items().reserve(count); }

} // namespace PassDrawList

void Pass::submit(const RenderableEntry& entry, const math::Matrix4<float>& viewProjection,
                  const math::Vector3<float>& sceneAmbient, int mode, ShaderProgram* prePassProgram)
{
    const Renderable* r = entry.renderable;
    if (!r)
        return;
    if (mode == 1 || mode == 2) {
        if (mode == 2 && !(data.diffuseColor[3] > 0.75f))
            return;
        RenderDriver::setActiveTextureUnit(0);
        if (data.textures[0] && data.textures[0]->hasAlpha())
            RenderDriver::bindTexture(0, data.textures[0]->glName());
        GeometryBuffer* g = r->getGeometry();
        if (g && g->format() && g->format()->provides(VAM_NORMAL) && prePassProgram) {
            const std::int32_t* c = prePassProgram->passUniformCache();
            if (known(c[PU_VIEW_PROJECTION]))
                glUniformMatrix4fv(c[PU_VIEW_PROJECTION], 1, GL_FALSE, viewProjection.m);
            if (known(c[PU_MODEL]))
                glUniformMatrix4fv(c[PU_MODEL], 1, GL_FALSE, r->getWorldMatrix().m);
            if (known(c[PU_TEX_COORD_TRANSFORM]))
                glUniformMatrix3fv(c[PU_TEX_COORD_TRANSFORM], 1, GL_FALSE, data.textureMatrix);
            if (known(c[PU_NORMAL_MATRIX]))
                glUniformMatrix3fv(c[PU_NORMAL_MATRIX], 1, GL_FALSE, r->getNormalMatrix().m);
            if (mode == 2 && known(c[PU_DIFFUSE_COLOR])) {
                const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(r);
                glUniform3f(c[PU_DIFFUSE_COLOR], float((id >> 16) & 0xFF) / 256.0f, float((id >> 8) & 0xFF) / 256.0f,
                            float(id & 0xFF) / 256.0f);
            }
            RenderDriver::pushState();
            if (r->getFaceCulling())
                RenderDriver::enable(GL_CULL_FACE);
            else
                RenderDriver::disable(GL_CULL_FACE);
            RenderDriver::setCullFace(static_cast<GLEnumValue>(r->getCullFace()));
            g->draw();
            RenderDriver::popState();
        }
        RenderDriver::setActiveTextureUnit(0);
        RenderDriver::bindTexture(0, 0);
        return;
    }

    const bool shadows = shadowsOn();
    const int shadowMaps = shadows ? shadowLightsWithMap(*r, nullptr) : 0;
    if (shadowMaps != data.shadowMapCount)
        setShadowMapCount(shadowMaps);
    if (!data.program)
        return;
    const bool hasPointLights = !r->getPointLights().empty();
    fillUniformCache(data.program, data, hasPointLights, shadows);

    std::vector<PassDrawItem>& list = PassDrawList::items();
    list.emplace_back();
    PassDrawItem& item = list.back();
    item.pass = &data;
    item.geometry = r->getGeometry();
    item.renderable = r;
    item.program = data.program;
    item.lineWidth = data.lineWidth;
    item.polygonModeFront = data.polygonModeFront;
    item.polygonModeBack = data.polygonModeBack;
    item.scissor = (data.flags & PassData::Scissor) != 0;
    item.blend = (data.flags & PassData::BlendFunction) || data.isTransparent();
    for (int i = 0; i < PassData::kSlotCount; ++i)
        item.textureNames[i] = data.textures[i] ? data.textures[i]->glName() : 0u;
    item.filter = data.filter;
    item.customMask = data.customMask;
    if (hasPointLights)
        item.ambientRatio = data.ambientRatio;
    if (data.flags & PassData::SunLight)
        item.ambientSunRatio = data.ambientSunRatio;
    if (shadows) {
        item.shadowCosTheta = data.shadowCosTheta;
        item.shadowIntensity = data.shadowIntensity;
        shadowLightsWithMap(*r, &item.shadowLights);
    }
    const math::Vector3<float> ambient =
        (data.flags & PassData::SceneAmbient) ? sceneAmbient : math::Vector3<float>(1, 1, 1);
    item.ambientColor = {data.lightColor[0] * ambient.x, data.lightColor[1] * ambient.y,
                         data.lightColor[2] * ambient.z};
    // The program holds exactly pointLightCount lights: shorter lists are padded.
    item.pointLights = r->getPointLights();
    item.pointLights.resize(static_cast<size_t>(std::max(data.pointLightCount, 0)), nullptr);
    item.cullFace = r->getFaceCulling();
    item.cullMode = static_cast<std::uint32_t>(r->getCullFace());
}

void PassData::render(int, bool sortByState, const math::Matrix4<float>& viewProjection,
                      const math::Vector3<float>& fogColor, const math::Vector3<float>& eyeDirection,
                      const math::Vector3<float>& eyePosition, Light* sunLight)
{
    std::vector<PassDrawItem>& list = PassDrawList::items();
    if (sortByState)
        sortByStateKeys(list);
    RenderDriver::setDepthFunc(GL_LEQUAL);

    float sunColor[3] = {0, 0, 0};
    float sunDirection[3] = {0, 0, 0};
    float sunIntensity = 0;
    if (sunLight) {
        std::copy(sunLight->color, sunLight->color + 3, sunColor);
        const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(sunLight->getTransform().orientation);
        sunDirection[0] = R.m[6];
        sunDirection[1] = R.m[7];
        sunDirection[2] = R.m[8];
        sunIntensity = sunLight->intensity;
    }

    RenderDriver::setLineWidth(1.0f);
    RenderDriver::setPolygonMode(GL_FRONT, GL_FILL);
    RenderDriver::setPolygonMode(GL_BACK, GL_FILL);
    RenderDriver::enable(GL_CULL_FACE);
    RenderDriver::setCullFace(GL_BACK);
    const bool shadows = shadowsOn();

    PassDrawItem start;
    const PassDrawItem* prev = &start;
    for (const PassDrawItem& item : list) {
        const PassData& p = *item.pass;
        const PassData* pp = prev->pass;
        RenderDriver::setLineWidth(item.lineWidth);
        RenderDriver::setPolygonMode(GL_FRONT, item.polygonModeFront);
        RenderDriver::setPolygonMode(GL_BACK, item.polygonModeBack);

        // A different rectangle needs its own scissor box, not only a different on/off flag.
        if (item.scissor != prev->scissor || (item.scissor && !sameScissor(&p, pp))) {
            if (item.scissor) {
                RenderDriver::enable(GL_SCISSOR_TEST);
                glScissor(p.scissorRect[0], p.scissorRect[1], p.scissorRect[2], p.scissorRect[3]);
            } else {
                RenderDriver::disable(GL_SCISSOR_TEST);
            }
        }
        // Likewise a different blend function among consecutive blended items.
        const BlendSetting blend = blendOf(p);
        if (item.blend != prev->blend || (item.blend && !(blend == blendOf(*pp)))) {
            if (item.blend) {
                RenderDriver::enable(GL_BLEND);
                RenderDriver::setBlendEquationSeparate(blend.equationRGB, blend.equationAlpha);
                RenderDriver::setBlendFuncSeparate(blend.srcRGB, blend.dstRGB, blend.srcAlpha, blend.dstAlpha);
            } else {
                RenderDriver::disable(GL_BLEND);
            }
        }

        ShaderProgram* program = item.program;
        const std::int32_t* c = program->passUniformCache();
        const bool switched = program != prev->program;
        if (switched) {
            program->use();
            if (known(c[PU_EYE_POSITION]))
                glUniform3f(c[PU_EYE_POSITION], eyePosition.x, eyePosition.y, eyePosition.z);
            if (known(c[PU_EYE_AT]))
                glUniform3f(c[PU_EYE_AT], eyeDirection.x, eyeDirection.y, eyeDirection.z);
            if (known(c[PU_SUN_COLOR]))
                glUniform3fv(c[PU_SUN_COLOR], 1, sunColor);
            if (known(c[PU_SUN_DIRECTION]))
                glUniform3fv(c[PU_SUN_DIRECTION], 1, sunDirection);
            if (known(c[PU_SUN_INTENSITY]))
                glUniform1f(c[PU_SUN_INTENSITY], sunIntensity);
            if (known(c[PU_FOG_COLOR]))
                glUniform3f(c[PU_FOG_COLOR], fogColor.x, fogColor.y, fogColor.z);
            if (known(c[PU_VIEW_PROJECTION]))
                glUniformMatrix4fv(c[PU_VIEW_PROJECTION], 1, GL_FALSE, viewProjection.m);
        }
        for (int j = 0; j < PassData::kSlotCount; ++j) {
            if (item.textureNames[j] != prev->textureNames[j]) {
                RenderDriver::setActiveTextureUnit(static_cast<std::uint32_t>(j));
                RenderDriver::bindTexture(0, item.textureNames[j]);
            }
        }

        const Renderable& r = *item.renderable;
        const Renderable* pr = prev->renderable;
        auto changed = [&](bool differ) { return switched || !pp || differ; };
        if (p.filter == FILTER_HIGHLIGHT && known(c[PU_HIGHLIGHT]) &&
            changed(pp && differs(p.highlightColor, pp->highlightColor, 4)))
            glUniform4fv(c[PU_HIGHLIGHT], 1, p.highlightColor);
        if (p.hasOverlayColor() && known(c[PU_OVERLAY_COLOR]) &&
            changed(pp && differs(p.overlayColor, pp->overlayColor, 3)))
            glUniform3fv(c[PU_OVERLAY_COLOR], 1, p.overlayColor);
        if (known(c[PU_DIFFUSE_COLOR]) &&
            changed(pp && (differs(p.diffuseColor, pp->diffuseColor, 4) || p.opacity != pp->opacity)))
            glUniform4f(c[PU_DIFFUSE_COLOR], p.diffuseColor[0], p.diffuseColor[1], p.diffuseColor[2],
                        p.diffuseColor[3] * p.opacity);
        if (known(c[PU_SPECULAR_COLOR]) && changed(pp && differs(p.specularColor, pp->specularColor, 3)))
            glUniform3fv(c[PU_SPECULAR_COLOR], 1, p.specularColor);
        if (known(c[PU_SHININESS]) && changed(pp && p.shininess != pp->shininess))
            glUniform1f(c[PU_SHININESS], p.shininess);
        if (known(c[PU_TEX_COORD_TRANSFORM]) && changed(pp && differs(p.textureMatrix, pp->textureMatrix, 9)))
            glUniformMatrix3fv(c[PU_TEX_COORD_TRANSFORM], 1, GL_FALSE, p.textureMatrix);
        for (int n = 0; n < 4; ++n) {
            if ((p.customMask & (1u << n)) && p.customValueSet[n] && known(c[PU_CUSTOM0 + n]) &&
                changed(pp && p.customValues[n] != pp->customValues[n]))
                glUniform1f(c[PU_CUSTOM0 + n], p.customValues[n]);
        }
        if (known(c[PU_MODEL]) && changed(pr && differs(r.getWorldMatrix().m, pr->getWorldMatrix().m, 16)))
            glUniformMatrix4fv(c[PU_MODEL], 1, GL_FALSE, r.getWorldMatrix().m);
        if (known(c[PU_NORMAL_MATRIX]) && changed(pr && differs(r.getNormalMatrix().m, pr->getNormalMatrix().m, 9)))
            glUniformMatrix3fv(c[PU_NORMAL_MATRIX], 1, GL_FALSE, r.getNormalMatrix().m);
        if (known(c[PU_AMBIENT_RATIO]) && changed(item.ambientRatio != prev->ambientRatio))
            glUniform1f(c[PU_AMBIENT_RATIO], item.ambientRatio);
        if (known(c[PU_AMBIENT_SUN_RATIO]) && changed(item.ambientSunRatio != prev->ambientSunRatio))
            glUniform1f(c[PU_AMBIENT_SUN_RATIO], item.ambientSunRatio);
        if (known(c[PU_AMBIENT_COLOR]) && changed(!(item.ambientColor == prev->ambientColor)))
            glUniform3f(c[PU_AMBIENT_COLOR], item.ambientColor.x, item.ambientColor.y, item.ambientColor.z);
        if (known(c[PU_LIGHTS]) && !item.pointLights.empty() && changed(item.pointLights != prev->pointLights))
            uploadLights(c[PU_LIGHTS], item.pointLights);

        if (shadows) {
            if (known(c[PU_SHADOW_COS_THETA]) && changed(item.shadowCosTheta != prev->shadowCosTheta))
                glUniform1f(c[PU_SHADOW_COS_THETA], item.shadowCosTheta);
            if (switched || item.shadowLights != prev->shadowLights || item.shadowIntensity != prev->shadowIntensity)
                uploadShadows(c, item);
        }

        if (item.cullFace != prev->cullFace) {
            if (item.cullFace)
                RenderDriver::enable(GL_CULL_FACE);
            else
                RenderDriver::disable(GL_CULL_FACE);
        }
        if (item.cullMode != prev->cullMode)
            RenderDriver::setCullFace(item.cullMode);
        if (item.geometry)
            item.geometry->draw();
        prev = &item;
    }
    list.clear();
}

} // namespace engine3D
