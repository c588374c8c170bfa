/*
 * Holds the material state of a surface, picks its shader program, and draws it. Pass setters
 * change PassData and call reselect where the choice of program depends on the value. In the
 * normal mode submit only queues: it records a PassDrawItem in the shared PassDrawList, and
 * PassData::render later walks that list, sending the state and uniforms that changed since the
 * previous item. The pre-pass modes draw at once and bypass the list. The remaining methods
 * convert a pass to and from its protobuf message, with checks on the file names that come from
 * it.
 */
#include "Engine3D/PassData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/PassDrawList.h"
#include "Engine3D/PassUniforms.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Math/Quaternion.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/Shader.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "Platform/StringUtils.h"

namespace engine3D {

namespace {

// The argument order makes NaN come out as 0, because max keeps its first argument when the
// comparison is false.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The trailing slash is needed: the text serves both as a prefix to test and as a folder to put in
// front of a file name.
const char* const kShaderFolder = "Shader/";

// The resources-relative form of a path made by resourcePath("/" + relative).
std::string relativeToResources(const std::string& path)
{
    return utilities::relativePath(resourcePath(std::string()), path);
}

std::uint32_t engineFlags()
{
    // Without an engine all feature flags read as off.
    const RenderEngine* engine = RenderEngine::instance();
    return engine ? engine->flags() : 0u;
}

bool shadowsOn() { return (engineFlags() & RenderEngine::FLAG_SHADOWS) != 0; }

// submit calls this twice, first with null to count and then to collect, and the count selects the
// program, so both calls must pick the same lights. Lights without a finished map do not use up
// the limit: with a limit of 2 and three lights of which the first has no map, the second and
// third are taken.
int shadowLightsWithMap(const Renderable& r, std::vector<Light*>* out)
{
    const int limit = std::min(LightEngine::instance().getShadowCount(), 8);
    int count = 0;
    for (Light* light : r.getShadowLights()) {
        if (count >= limit)
            break;
        // A map not drawn into yet holds no shadow.
        if (!light->getShadowMap() || !light->getShadowMap()->made())
            continue;
        if (out)
            out->push_back(light);
        ++count;
    }
    return count;
}

// The blend function an item draws with, as a comparable record.
struct BlendSetting {
    GLEnumValue equationRGB = 0, equationAlpha = 0, srcRGB = 0, dstRGB = 0, srcAlpha = 0, dstAlpha = 0;
    bool operator==(const BlendSetting& o) const
    {
        return equationRGB == o.equationRGB && equationAlpha == o.equationAlpha && srcRGB == o.srcRGB &&
               dstRGB == o.dstRGB && srcAlpha == o.srcAlpha && dstAlpha == o.dstAlpha;
    }
};

// With a common blend function the two factors are copied to colour and alpha alike, so two
// settings can be compared field by field however they were specified.
BlendSetting blendOf(const PassData& p)
{
    BlendSetting b;
    b.equationRGB = rawValue(p.blendEquationRGB);
    b.equationAlpha = rawValue(p.blendEquationAlpha);
    if ((p.flags & PassData::BlendFunction) && (p.flags & PassData::SeparateBlend)) {
        b.srcRGB = rawValue(p.blendSrcRGB);
        b.dstRGB = rawValue(p.blendDstRGB);
        b.srcAlpha = rawValue(p.blendSrcAlpha);
        b.dstAlpha = rawValue(p.blendDstAlpha);
    } else {
        b.srcRGB = b.srcAlpha = rawValue(p.blendSrc);
        b.dstRGB = b.dstAlpha = rawValue(p.blendDst);
    }
    return b;
}

// A missing pass counts as different, which makes the first scissored item set its box.
bool sameScissor(const PassData* a, const PassData* b)
{
    return a && b && std::memcmp(a->scissorRect, b->scissorRect, sizeof(a->scissorRect)) == 0;
}

// Compares bits, not values: 0.0 and -0.0 count as different, which costs one spare upload, while
// an unchanged NaN is not sent again.
bool differs(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * size_t(n)) != 0; }

// What every program drawing the list is given once, when it is switched to.
struct FrameUniforms {
    // References to the arguments of render, so this record must not outlive that call.
    const math::Matrix4<float>& viewProjection;
    const math::Vector3<float>& fogColor;
    const math::Vector3<float>& eyeDirection;
    const math::Vector3<float>& eyePosition;
    // Stay zero when render is given no sun, so a program with sun uniforms receives black at zero
    // intensity.
    float sunColor[3] = {0, 0, 0};
    float sunDirection[3] = {0, 0, 0};
    float sunIntensity = 0;
};

// Line width, polygon modes, scissor box and blending of an item, where they differ from the
// item drawn before it.
void applyRasterState(const PassDrawItem& item, const PassDrawItem& prev)
{
    const PassData& p = *item.pass;
    const PassData* pp = prev.pass;
    RenderDriver::setLineWidth(item.lineWidth);
    RenderDriver::setPolygonMode(EFace::Front, item.polygonModeFront);
    RenderDriver::setPolygonMode(EFace::Back, item.polygonModeBack);

    // A different rectangle needs its own scissor box, not only a different on/off flag.
    if (item.scissor != prev.scissor || (item.scissor && !sameScissor(&p, pp))) {
        if (item.scissor) {
            RenderDriver::enable(ECapability::ScissorTest);
            RenderDriver::setScissor(p.scissorRect[0], p.scissorRect[1], p.scissorRect[2], p.scissorRect[3]);
        } else {
            RenderDriver::disable(ECapability::ScissorTest);
        }
    }
    // Likewise a different blend function among consecutive blended items.
    const BlendSetting blend = blendOf(p);
    // The previous pass is read only when both items blend. The empty record before the first item
    // has no pass, so its blend field has to be off for this test to be valid.
    if (item.blend != prev.blend || (item.blend && !(blend == blendOf(*pp)))) {
        if (item.blend) {
            RenderDriver::enable(ECapability::Blend);
            RenderDriver::setBlendEquationSeparate(blend.equationRGB, blend.equationAlpha);
            RenderDriver::setBlendFuncSeparate(blend.srcRGB, blend.dstRGB, blend.srcAlpha, blend.dstAlpha);
        } else {
            RenderDriver::disable(ECapability::Blend);
        }
    }
}

// Comparing with the empty start record works only while its defaults describe the culling state
// that render sets up before its loop.
void applyCulling(const PassDrawItem& item, const PassDrawItem& prev)
{
    if (item.cullFace != prev.cullFace) {
        if (item.cullFace)
            RenderDriver::enable(ECapability::CullFace);
        else
            RenderDriver::disable(ECapability::CullFace);
    }
    if (item.cullMode != prev.cullMode)
        RenderDriver::setCullFace(item.cullMode);
}

// Uses the item's program when the previous item drew with another and gives it the frame's
// uniforms; true when it switched.
bool switchProgram(const PassDrawItem& item, const PassDrawItem& prev, const FrameUniforms& frame)
{
    if (item.program == prev.program)
        return false;
    // Not null for queued items, because submit returns before queuing a pass that has no program.
    ShaderProgram* program = item.program;
    const std::int32_t* c = program->passUniformCache();
    // Must come before the uniform calls, which take a location alone and act on the program in
    // use.
    program->use();
    if (knownLocation(c[PU_EYE_POSITION]))
        ShaderProgram::setUniform3f(c[PU_EYE_POSITION], frame.eyePosition.x, frame.eyePosition.y, frame.eyePosition.z);
    if (knownLocation(c[PU_EYE_AT]))
        ShaderProgram::setUniform3f(c[PU_EYE_AT], frame.eyeDirection.x, frame.eyeDirection.y, frame.eyeDirection.z);
    if (knownLocation(c[PU_SUN_COLOR]))
        ShaderProgram::setUniform3fv(c[PU_SUN_COLOR], 1, frame.sunColor);
    if (knownLocation(c[PU_SUN_DIRECTION]))
        ShaderProgram::setUniform3fv(c[PU_SUN_DIRECTION], 1, frame.sunDirection);
    if (knownLocation(c[PU_SUN_INTENSITY]))
        ShaderProgram::setUniform1f(c[PU_SUN_INTENSITY], frame.sunIntensity);
    if (knownLocation(c[PU_FOG_COLOR]))
        ShaderProgram::setUniform3f(c[PU_FOG_COLOR], frame.fogColor.x, frame.fogColor.y, frame.fogColor.z);
    if (knownLocation(c[PU_VIEW_PROJECTION]))
        ShaderProgram::setUniformMatrix4fv(c[PU_VIEW_PROJECTION], 1, frame.viewProjection.m);
    return true;
}

// The slot number is also the texture unit. A slot that becomes empty is bound to the empty
// handle, so the previous item's texture does not stay on that unit.
void bindItemTextures(const PassDrawItem& item, const PassDrawItem& prev)
{
    for (int j = 0; j < PassData::kSlotCount; ++j) {
        if (item.textureNames[j] != prev.textureNames[j]) {
            RenderDriver::setActiveTextureUnit(static_cast<std::uint32_t>(j));
            RenderDriver::bindTexture(0, item.textureNames[j]);
        }
    }
}

// The uniform-diff chain: a uniform goes out when the program has it and its value differs
// from the previous item's, or always after a program switch and for the first item.
class UniformDiff {
public:
    UniformDiff(const std::int32_t* cache, bool all) : m_cache(cache), m_all(all) {}

    // `differs` is asked only when the previous item is there and the slot is known.
    template <typename Differs, typename Send>
    void operator()(int slot, Differs differs, Send send) const
    {
        const std::int32_t location = m_cache[slot];
        // The order matters: m_all is tested before differs, whose callbacks read the previous
        // pass and renderable, and the first item has neither.
        if (knownLocation(location) && (m_all || differs()))
            send(location);
    }

private:
    // Borrowed from the item's program; the object lives for the upload of a single item.
    const std::int32_t* m_cache;
    bool m_all;
};

// The material and object uniforms of an item that differ from the previous item's.
void uploadItemUniforms(const PassDrawItem& item, const PassDrawItem& prev, bool switched, bool shadows)
{
    const PassData& p = *item.pass;
    const PassData* pp = prev.pass;
    const Renderable& r = *item.renderable;
    const Renderable* pr = prev.renderable;
    const std::int32_t* c = item.program->passUniformCache();
    // The first item has no previous pass and no previous renderable.
    const UniformDiff send(c, switched || !pp);
    // The capturing lambdas dereference pp and pr, so they may be called only through the helper,
    // which skips them when there is no previous item.
    if (p.filter == FILTER_HIGHLIGHT)
        send(PU_HIGHLIGHT, [&] { return differs(p.highlightColor, pp->highlightColor, 4); },
             [&](std::int32_t l) { ShaderProgram::setUniform4fv(l, 1, p.highlightColor); });
    if (p.hasOverlayColor())
        send(PU_OVERLAY_COLOR, [&] { return differs(p.overlayColor, pp->overlayColor, 3); },
             [&](std::int32_t l) { ShaderProgram::setUniform3fv(l, 1, p.overlayColor); });
    // The shader receives one alpha, colour alpha times opacity: 0.8 and 0.5 give 0.4. That is why
    // a change in either value has to trigger the upload.
    send(PU_DIFFUSE_COLOR,
         [&] { return differs(p.diffuseColor, pp->diffuseColor, 4) || p.opacity != pp->opacity; },
         [&](std::int32_t l) {
             ShaderProgram::setUniform4f(l, p.diffuseColor[0], p.diffuseColor[1], p.diffuseColor[2],
                                         p.diffuseColor[3] * p.opacity);
         });
    send(PU_SPECULAR_COLOR, [&] { return differs(p.specularColor, pp->specularColor, 3); },
         [&](std::int32_t l) { ShaderProgram::setUniform3fv(l, 1, p.specularColor); });
    send(PU_SHININESS, [&] { return p.shininess != pp->shininess; },
         [&](std::int32_t l) { ShaderProgram::setUniform1f(l, p.shininess); });
    send(PU_TEX_COORD_TRANSFORM, [&] { return differs(p.textureMatrix, pp->textureMatrix, 9); },
         [&](std::int32_t l) { ShaderProgram::setUniformMatrix3fv(l, 1, p.textureMatrix); });
    for (int n = 0; n < 4; ++n) {
        // A value is sent when its mask bit and its set marker are both present. The addition
        // needs the four custom slots to follow one another in the uniform numbering.
        if ((p.customMask & (1u << n)) && p.customValueSet[n])
            send(PU_CUSTOM0 + n, [&] { return p.customValues[n] != pp->customValues[n]; },
                 [&](std::int32_t l) { ShaderProgram::setUniform1f(l, p.customValues[n]); });
    }
    send(PU_MODEL, [&] { return differs(r.getWorldMatrix().m, pr->getWorldMatrix().m, 16); },
         [&](std::int32_t l) { ShaderProgram::setUniformMatrix4fv(l, 1, r.getWorldMatrix().m); });
    send(PU_NORMAL_MATRIX, [&] { return differs(r.getNormalMatrix().m, pr->getNormalMatrix().m, 9); },
         [&](std::int32_t l) { ShaderProgram::setUniformMatrix3fv(l, 1, r.getNormalMatrix().m); });
    send(PU_AMBIENT_RATIO, [&] { return item.ambientRatio != prev.ambientRatio; },
         [&](std::int32_t l) { ShaderProgram::setUniform1f(l, item.ambientRatio); });
    send(PU_AMBIENT_SUN_RATIO, [&] { return item.ambientSunRatio != prev.ambientSunRatio; },
         [&](std::int32_t l) { ShaderProgram::setUniform1f(l, item.ambientSunRatio); });
    send(PU_AMBIENT_COLOR, [&] { return !(item.ambientColor == prev.ambientColor); },
         [&](std::int32_t l) {
             ShaderProgram::setUniform3f(l, item.ambientColor.x, item.ambientColor.y, item.ambientColor.z);
         });
    // List equality looks at which lights are present and in what order. An item without lights
    // leaves the uniform as it is.
    if (!item.pointLights.empty())
        send(PU_LIGHTS, [&] { return item.pointLights != prev.pointLights; },
             [&](std::int32_t l) { uploadPointLights(l, item.pointLights); });

    if (shadows) {
        send(PU_SHADOW_COS_THETA, [&] { return item.shadowCosTheta != prev.shadowCosTheta; },
             [&](std::int32_t l) { ShaderProgram::setUniform1f(l, item.shadowCosTheta); });
        // Shadow lights spread over several uniforms, so the whole location table is passed on
        // instead of one slot. The first item counts as switched, as its program differs from the
        // empty start record's.
        if (switched || item.shadowLights != prev.shadowLights || item.shadowIntensity != prev.shadowIntensity)
            uploadShadowLights(c, item);
    }
}

} // namespace

// Four high bits are set whatever the textures are, and each occupied slot adds its own bit:
// textures in slots 0 and 2 add 1 + 4 = 5.
std::uint64_t PassData::textureMask() const
{
    std::uint64_t mask = (1ull << 26) | (1ull << 28) | (1ull << 29) | (1ull << 31);
    for (int i = 0; i < kSlotCount; ++i)
        if (textures[i])
            mask |= 1ull << i;
    return mask;
}

// Looks at the first four slots alone; textures in slots 0 and 3 give 1 + 8 = 9.
std::uint32_t PassData::shaderVariant() const
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        if (textures[i])
            v |= 1u << i;
    return v;
}

// Colour alpha and opacity decide first. After that only the texture in slot 0 counts, and an
// alpha-tested one is treated as opaque.
bool PassData::isTransparent() const
{
    if (diffuseColor[3] < 1.0f || opacity < 1.0f)
        return true;
    if (const Texture* t = textures[0])
        return t->hasAlpha() && !t->alphaTested();
    return false;
}

// Gathers the values by which getLightingProgram chooses. Changing one of them reaches the drawn
// program through reselect, not by itself.
LightingPassFeatures PassData::lightingFeatures() const
{
    LightingPassFeatures f;
    f.textureMask = textureMask();
    for (int i = 0; i < 4; ++i)
        f.slotOccupied[i] = textures[i] != nullptr;
    f.filter = static_cast<std::uint32_t>(filter);
    f.featureMask = flags;
    f.pointLightCount = pointLightCount;
    f.shadowMapCount = shadowMapCount;
    f.overlayColor0 = overlayColor[0];
    f.transparency = transparencyAllowed;
    return f;
}

Pass::Pass() : data(MaterialManager::instance().defaultPass()) {}

// A zero selection mask means the program was set by hand or loaded from named files, and that one
// is released here. Automatically selected programs are left to the cache.
Pass::~Pass()
{
    if (data.program && data.autoSelectionMask == 0)
        ShaderProgramCache::instance().releaseProgram(data.program);
}

// Does nothing while the mask is zero, so a program set by hand survives later changes to textures
// or flags.
void Pass::reselect()
{
    if (data.autoSelectionMask != 0)
        data.program = ShaderProgramCache::instance().getLightingProgram(
            data.lightingFeatures(), static_cast<std::uint32_t>(data.autoSelectionMask));
}

void Pass::setTexture(int slot, Texture* texture)
{
    // An unchanged texture returns early and saves the program lookup.
    if (!validSlot(slot) || data.textures[slot] == texture)
        return;
    // Counting down for the old texture and up for the new one keeps textureCount equal to the
    // occupied slots: replacing one texture by another leaves it unchanged.
    if (data.textures[slot])
        --data.textureCount;
    data.textures[slot] = texture;
    if (texture)
        ++data.textureCount;
    reselect();
}

void Pass::setColor(const float rgba[4]) { setColor(rgba[0], rgba[1], rgba[2], rgba[3]); }

// No reselect is needed, since the colour is not among the selection features; submit works out
// transparency from it each time.
void Pass::setColor(float r, float g, float b, float a)
{
    data.diffuseColor[0] = clamp01(r);
    data.diffuseColor[1] = clamp01(g);
    data.diffuseColor[2] = clamp01(b);
    data.diffuseColor[3] = clamp01(a);
}

void Pass::setDiffuseRGB(float r, float g, float b) { setColor(r, g, b, data.diffuseColor[3]); }

void Pass::setHighlightColor(float r, float g, float b, float a)
{
    data.highlightColor[0] = clamp01(r);
    data.highlightColor[1] = clamp01(g);
    data.highlightColor[2] = clamp01(b);
    data.highlightColor[3] = clamp01(a);
}

// Stored unclamped, so the -1 that reset uses can be passed in too. The first component is a
// selection feature, hence the reselect.
void Pass::setOverlayColor(float r, float g, float b)
{
    data.overlayColor[0] = r;
    data.overlayColor[1] = g;
    data.overlayColor[2] = b;
    reselect();
}

void Pass::setSpecularColor(float r, float g, float b)
{
    data.specularColor[0] = r;
    data.specularColor[1] = g;
    data.specularColor[2] = b;
}

void Pass::setLightColor(float r, float g, float b)
{
    data.lightColor[0] = r;
    data.lightColor[1] = g;
    data.lightColor[2] = b;
}

// Kept apart from the colour's alpha and multiplied with it on upload, so fading a surface does
// not lose its own alpha.
void Pass::setOpacity(float v) { data.opacity = clamp01(v); }

void Pass::setCustomValue(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    // Both the bit and the marker are needed, because the upload tests the two together. Index 2
    // sets bit value 4.
    data.customMask |= 1u << index;
    data.customValues[index] = value;
    data.customValueSet[index] = 1;
}

void Pass::setFilter(int filter)
{
    if (filter == data.filter)
        return;
    data.filter = filter;
    reselect();
}

// Affects the program choice alone; whether the item blends is decided in submit by the blend flag
// and isTransparent.
void Pass::setTransparent(bool allowed)
{
    data.transparencyAllowed = allowed ? 1 : 0;
    reselect();
}

void Pass::setShaderProgramAutoSelectionMask(int mask)
{
    if (mask == data.autoSelectionMask)
        return;
    // Changing the mask to zero keeps the current program, because reselect then returns without
    // choosing.
    data.autoSelectionMask = mask;
    reselect();
}

// Zeroing the mask stops automatic selection from replacing the program. It also means the
// destructor releases this program, so the pass takes over the caller's claim on it.
void Pass::setShaderProgram(ShaderProgram* program)
{
    data.program = program;
    data.autoSelectionMask = 0;
}

void Pass::setFeatureFlag(std::uint32_t mask, bool on)
{
    const bool all = hasFeatureFlags(mask);
    if (on && !all)
        data.flags |= mask;
    else if (!on && all)
        data.flags &= ~mask;
    else
        return;
    reselect();
}

void Pass::setPointLightCount(int n)
{
    if (n == data.pointLightCount)
        return;
    data.pointLightCount = n;
    reselect();
}

// submit calls this when the number of usable shadow maps changes, so drawing can switch the
// program; the early return keeps a steady count from causing a lookup.
void Pass::setShadowMapCount(int n)
{
    if (n == data.shadowMapCount)
        return;
    data.shadowMapCount = n;
    reselect();
}

void Pass::setBlendFunction(EBlendFactor src, EBlendFactor dst)
{
    // With this flag submit marks the item as blended even when its colour and texture are opaque.
    data.flags |= PassData::BlendFunction;
    data.blendSrc = src;
    data.blendDst = dst;
}

void Pass::setBlendFunctionSeparate(EBlendEquation equationRGB, EBlendEquation equationAlpha, EBlendFactor srcRGB,
                                    EBlendFactor dstRGB, EBlendFactor srcAlpha, EBlendFactor dstAlpha)
{
    // The second flag is what makes blendOf read the four separate factors instead of the common
    // pair.
    data.flags |= PassData::BlendFunction | PassData::SeparateBlend;
    data.blendEquationRGB = equationRGB;
    data.blendEquationAlpha = equationAlpha;
    data.blendSrcRGB = srcRGB;
    data.blendDstRGB = dstRGB;
    data.blendSrcAlpha = srcAlpha;
    data.blendDstAlpha = dstAlpha;
}

void Pass::setScissorRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    data.scissorRect[0] = x;
    data.scissorRect[1] = y;
    data.scissorRect[2] = width;
    data.scissorRect[3] = height;
}

// Filled column by column. A coordinate is rotated, then scaled, then moved: without rotation,
// scale (2,3) and position (0.5,0) take (1,1) to (2.5,3). With s = 1, c = 0 and no offset, the
// same scale takes (1,0) to (0,3).
void Pass::textureMatrixOf(const math::Transform2<float>& t, float out[9])
{
    const float s = t.orientation.s, c = t.orientation.c;
    out[0] = c * t.scale.x;
    out[1] = s * t.scale.y;
    out[2] = 0;
    out[3] = -s * t.scale.x;
    out[4] = c * t.scale.y;
    out[5] = 0;
    out[6] = t.position.x;
    out[7] = t.position.y;
    out[8] = 1;
}

// The matrix is derived from the transform and is what gets uploaded, so the two must change
// together.
void Pass::setTextureTransform(const math::Vector2<float>& position, const math::Rotation2<float>& rotation,
                               const math::Vector2<float>& scale)
{
    math::Transform2<float>& t = data.textureTransform;
    if (t.position.x == position.x && t.position.y == position.y && t.orientation == rotation &&
        t.scale.x == scale.x && t.scale.y == scale.y)
        return;
    t.position = position;
    t.orientation = rotation;
    t.scale = scale;
    textureMatrixOf(t, data.textureMatrix);
}

// Resets textures, colours and shininess. Filter, flags, selection mask and texture transform stay
// as they are, and with no program submit queues nothing until one is chosen again.
void Pass::reset()
{
    std::fill(std::begin(data.textures), std::end(data.textures), nullptr);
    data.textureCount = 0;
    data.program = nullptr;
    std::fill(std::begin(data.diffuseColor), std::end(data.diffuseColor), 1.0f);
    std::fill(std::begin(data.highlightColor), std::end(data.highlightColor), 1.0f);
    std::fill(std::begin(data.overlayColor), std::end(data.overlayColor), -1.0f);
    std::fill(std::begin(data.specularColor), std::end(data.specularColor), 1.0f);
    data.shininess = 0.7f;
}

// Turns "/data/app/Shader/a.vert" into "Shader/a.vert". The last matching folder counts, and just
// a file directly inside it is rewritten; other paths come back unchanged, and the check in
// loadFromProto then refuses absolute ones.
std::string Pass::resourceShaderPath(const std::string& path)
{
    // Older saves wrote the absolute path of the machine they were made on.
    const std::string folder = std::string("/") + kShaderFolder;
    const std::size_t at = path.rfind(folder);
    if (path.empty() || path[0] != '/' || at == std::string::npos)
        return path;
    const std::string file = path.substr(at + folder.size());
    if (file.empty() || file.find('/') != std::string::npos)
        return path;
    return kShaderFolder + file;
}

// Accepts a path that is relative, starts with the prefix and has something after it. "Shader/"
// alone fails, and so does "Shader/../x", while "Shader/a..b" passes because ".." counts only as a
// whole component. An empty prefix allows any folder.
bool Pass::isSafeRelativePath(const std::string& path, const std::string& prefix)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        // The last component has no slash after it, so the npos from find is cut to the path's
        // length. Setting start beyond that length then ends the loop.
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

void Pass::saveToProto(proto::engine3D::Pass& message) const
{
    const std::string root = resourcePath(std::string());
    for (int i = 0; i < PassData::kSlotCount; ++i) {
        proto::engine3D::TextureSlot* slot = message.add_texture_slots();
        const Texture* t = data.textures[i];
        if (!t) {
            // Empty slots are written too, because the position in the message is the slot number
            // on loading.
            slot->set_texture_name(std::string());
            continue;
        }
        // An imported texture is stored by bare file name and looked up again in the imported
        // folder; another one is stored relative to the resources folder.
        slot->set_texture_name(t->imported() ? utilities::fileName(t->name())
                                             : utilities::relativePath(root, t->name()));
        slot->set_imported(t->imported() != 0);
    }
    proto::math::Vector4f* diffuse = message.mutable_diffuse_color();
    diffuse->set_x(data.diffuseColor[0]);
    diffuse->set_y(data.diffuseColor[1]);
    diffuse->set_z(data.diffuseColor[2]);
    diffuse->set_w(data.diffuseColor[3]);
    auto setVector3 = [](proto::math::Vector3f* v, const float c[3]) {
        v->set_x(c[0]);
        v->set_y(c[1]);
        v->set_z(c[2]);
    };
    setVector3(message.mutable_specular_color(), data.specularColor);
    setVector3(message.mutable_ambient_color(), data.lightColor);
    setVector3(message.mutable_overlay_color(), data.overlayColor);
    message.set_shininess(data.shininess);
    message.set_filter(data.filter);
    proto::math::Transform2f* t = message.mutable_texture_coordinate_transform();
    t->mutable_position()->set_x(data.textureTransform.position.x);
    t->mutable_position()->set_y(data.textureTransform.position.y);
    t->mutable_orientation()->set_s(data.textureTransform.orientation.s);
    t->mutable_orientation()->set_c(data.textureTransform.orientation.c);
    t->mutable_scale()->set_x(data.textureTransform.scale.x);
    t->mutable_scale()->set_y(data.textureTransform.scale.y);
    message.set_shader_program_auto_selection_mask(data.autoSelectionMask);

    // Only a program chosen by hand is saved by its files. An automatic one is found again from
    // the selection mask.
    if (data.program && data.autoSelectionMask == 0 && data.program->vertexShader() &&
        data.program->fragmentShader()) {
        // Shader files are written relative to the resources folder so that the file stays
        // valid on another machine.
        const std::string vertex = relativeToResources(data.program->vertexShader()->name());
        const std::string fragment = relativeToResources(data.program->fragmentShader()->name());
        // Applies the same test as loadFromProto, so no path is written that loading would refuse.
        if (isSafeRelativePath(vertex, kShaderFolder) && isSafeRelativePath(fragment, kShaderFolder)) {
            message.mutable_shader_program()->set_vertex_shader_path(vertex);
            message.mutable_shader_program()->set_fragment_shader_path(fragment);
        } else {
            LOG_WARNING("Shader program \"%s\" is not a resource shader file: not saved",
                        data.program->vertexShader()->name().c_str());
        }
    }
}

void Pass::setTextureFromFile(int slot, const std::string& name, bool imported, bool importedPresent)
{
    std::string path;
    if (imported) {
        // Cuts off folders, so an imported name can refer only to an entry directly inside the
        // imported or project folder; "." and ".." survive the cut and are refused separately.
        const std::string file = utilities::fileName(name);
        if (file.empty() || file == "." || file == "..") {
            LOG_ERROR("Refused texture name : \"%s\"", name.c_str());
            setTexture(slot, nullptr);
            return;
        }
        MaterialManager& manager = MaterialManager::instance();
        path = manager.importedTexturesPath() + "/" + file;
        const std::string project = manager.currentProjectFolder();
        // The imported folder comes first. If the file is missing there, a copy from the current
        // project's folder is brought in, and loading goes on with the same path either way.
        if (!platform::FileHelper::exists(path) && !project.empty()) {
            const std::string copy = project + "/" + file;
            if (platform::FileHelper::exists(copy))
                platform::FileHelper::copyFile(copy, path);
        }
    } else {
        // A name from a file must stay inside the resources folder.
        if (!isSafeRelativePath(name, std::string())) {
            LOG_ERROR("Refused texture name : \"%s\"", name.c_str());
            setTexture(slot, nullptr);
            return;
        }
        path = "/" + name;
    }
    Texture* t = TextureManager::instance().get(path, FILTER_NEAREST_MIPMAP_LINEAR, FILTER_LINEAR, WRAP_REPEAT);
    // A failed load still reaches setTexture with null, so the slot ends up empty instead of
    // keeping its old texture. The imported mark is changed only when the message carried that
    // field.
    if (!t)
        LOG_ERROR("Can't load texture : \"%s\"", path.c_str());
    else if (importedPresent)
        t->setImported(imported ? 1 : 0);
    setTexture(slot, t);
}

void Pass::loadFromProto(const proto::engine3D::Pass& message)
{
    // Extra slots in the message are ignored, and slots it does not mention keep their present
    // texture.
    const int slots = std::min(message.texture_slots_size(), PassData::kSlotCount);
    for (int i = 0; i < slots; ++i) {
        const proto::engine3D::TextureSlot& slot = message.texture_slots(i);
        if (slot.texture_name().empty()) {
            setTexture(i, nullptr);
            continue;
        }
        setTextureFromFile(i, slot.texture_name(), slot.has_imported() && slot.imported(), slot.has_imported());
    }
    const proto::math::Vector4f& d = message.diffuse_color();
    data.diffuseColor[0] = d.x();
    data.diffuseColor[1] = d.y();
    data.diffuseColor[2] = d.z();
    data.diffuseColor[3] = d.w();
    const proto::math::Vector3f& s = message.specular_color();
    data.specularColor[0] = s.x();
    data.specularColor[1] = s.y();
    data.specularColor[2] = s.z();
    // An absent overlay colour leaves the current one in place, whereas the plain fields around it
    // are overwritten with whatever the message returns.
    if (message.has_overlay_color()) {
        data.overlayColor[0] = message.overlay_color().x();
        data.overlayColor[1] = message.overlay_color().y();
        data.overlayColor[2] = message.overlay_color().z();
    }
    data.shininess = message.shininess();
    data.filter = message.filter();
    const proto::math::Transform2f& t = message.texture_coordinate_transform();
    data.textureTransform.position = {t.position().x(), t.position().y()};
    data.textureTransform.orientation.s = t.orientation().s();
    data.textureTransform.orientation.c = t.orientation().c();
    data.textureTransform.scale = {t.scale().x(), t.scale().y()};
    // The transform was written directly and not through setTextureTransform, so the matrix has to
    // be rebuilt here.
    textureMatrixOf(data.textureTransform, data.textureMatrix);
    // Assigned without the setter, which returns early for an equal mask. The selection has to run
    // here in any case, because the filter and overlay colour above were also written directly.
    data.autoSelectionMask = message.shader_program_auto_selection_mask();
    reselect();

    if (data.autoSelectionMask == 0 && message.has_shader_program()) {
        const std::string vertex = resourceShaderPath(message.shader_program().vertex_shader_path());
        const std::string fragment = resourceShaderPath(message.shader_program().fragment_shader_path());
        // Only the engine's own shader files may be named by a material file; a surface whose
        // program is refused is still drawn, with the standard lighting.
        if (isSafeRelativePath(vertex, kShaderFolder) && isSafeRelativePath(fragment, kShaderFolder)) {
            data.program = ShaderProgramCache::instance().loadProgramFiles(vertex, fragment);
        } else {
            LOG_ERROR("Refused shader paths : \"%s\", \"%s\"", vertex.c_str(), fragment.c_str());
            data.autoSelectionMask = 30;
            reselect();
        }
    }
}


// Works in two ways. A pre-pass mode sets uniforms on the given program and draws immediately;
// that program must already be in use, as nothing here switches to it. The normal mode adjusts the
// shadow count, then queues an item for PassData::render.
void Pass::submit(const RenderableEntry& entry, const math::Matrix4<float>& viewProjection,
                  const math::Vector3<float>& sceneAmbient, EPassMode mode, ShaderProgram* prePassProgram)
{
    const Renderable* r = entry.renderable;
    if (!r)
        return;
    if (mode != EPassMode::Normal) {
        // Surfaces with alpha of 0.75 or less are left out of this pass; the negated test drops
        // NaN as well.
        if (mode == EPassMode::ObjectColorPrePass && !(data.diffuseColor[3] > 0.75f))
            return;
        RenderDriver::setActiveTextureUnit(0);
        if (data.textures[0] && data.textures[0]->hasAlpha())
            RenderDriver::bindTexture(0, data.textures[0]->glName());
        GeometryBuffer* g = r->getGeometry();
        if (g && g->format() && g->format()->provides(VAM_NORMAL) && prePassProgram) {
            const std::int32_t* c = prePassProgram->passUniformCache();
            if (knownLocation(c[PU_VIEW_PROJECTION]))
                ShaderProgram::setUniformMatrix4fv(c[PU_VIEW_PROJECTION], 1, viewProjection.m);
            if (knownLocation(c[PU_MODEL]))
                ShaderProgram::setUniformMatrix4fv(c[PU_MODEL], 1, r->getWorldMatrix().m);
            if (knownLocation(c[PU_TEX_COORD_TRANSFORM]))
                ShaderProgram::setUniformMatrix3fv(c[PU_TEX_COORD_TRANSFORM], 1, data.textureMatrix);
            if (knownLocation(c[PU_NORMAL_MATRIX]))
                ShaderProgram::setUniformMatrix3fv(c[PU_NORMAL_MATRIX], 1, r->getNormalMatrix().m);
            if (mode == EPassMode::ObjectColorPrePass && knownLocation(c[PU_DIFFUSE_COLOR])) {
                // The colour is made from the low 24 bits of the renderable's address, one byte
                // per channel: 0x123456 gives 18/256, 52/256 and 86/256.
                const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(r);
                ShaderProgram::setUniform3f(c[PU_DIFFUSE_COLOR], float((id >> 16) & 0xFF) / 256.0f,
                                            float((id >> 8) & 0xFF) / 256.0f, float(id & 0xFF) / 256.0f);
            }
            // Push and pop enclose the culling changes, so they do not carry over to whatever is
            // drawn next.
            RenderDriver::pushState();
            if (r->getFaceCulling())
                RenderDriver::enable(ECapability::CullFace);
            else
                RenderDriver::disable(ECapability::CullFace);
            RenderDriver::setCullFace(r->getCullFace());
            g->draw();
            RenderDriver::popState();
        }
        RenderDriver::setActiveTextureUnit(0);
        RenderDriver::bindTexture(0, TextureHandle());
        return;
    }

    const bool shadows = shadowsOn();
    const int shadowMaps = shadows ? shadowLightsWithMap(*r, nullptr) : 0;
    // Has to happen before the program is read below, since the new count may select a different
    // one.
    if (shadowMaps != data.shadowMapCount)
        setShadowMapCount(shadowMaps);
    if (!data.program)
        return;
    const bool hasPointLights = !r->getPointLights().empty();
    // render finds uniform locations through this table, so it is filled before the item is
    // queued.
    fillPassUniformCache(data.program, data, hasPointLights, shadows);

    std::vector<PassDrawItem>& list = PassDrawList::items();
    list.emplace_back();
    // This reference is valid until the next item is added, since the vector may then move its
    // contents.
    PassDrawItem& item = list.back();
    // The item points at the live data, not at a copy, so the pass and the renderable must exist
    // until render has run. A material value changed in between shows up in the drawing.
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
        item.textureNames[i] = data.textures[i] ? data.textures[i]->glName() : TextureHandle();
    item.filter = data.filter;
    item.customMask = data.customMask;
    // The fields set under a condition keep the item's default otherwise, which lets unused
    // settings compare equal between items.
    if (hasPointLights)
        item.ambientRatio = data.ambientRatio;
    if (data.flags & PassData::SunLight)
        item.ambientSunRatio = data.ambientSunRatio;
    if (shadows) {
        item.shadowCosTheta = data.shadowCosTheta;
        item.shadowIntensity = data.shadowIntensity;
        shadowLightsWithMap(*r, &item.shadowLights);
    }
    // Without the SceneAmbient flag white is used, so the pass's own light colour goes through
    // unscaled.
    const math::Vector3<float> ambient =
        (data.flags & PassData::SceneAmbient) ? sceneAmbient : math::Vector3<float>(1, 1, 1);
    item.ambientColor = {data.lightColor[0] * ambient.x, data.lightColor[1] * ambient.y,
                         data.lightColor[2] * ambient.z};
    // The program holds exactly pointLightCount lights: shorter lists are padded.
    item.pointLights = r->getPointLights();
    // Also cuts a longer list. The max guards the cast, as a negative count would become an
    // enormous size.
    item.pointLights.resize(static_cast<size_t>(std::max(data.pointLightCount, 0)), nullptr);
    item.cullFace = r->getFaceCulling();
    item.cullMode = r->getCullFace();
}

// Draws and then empties the shared list. Because items are sent as differences, the state set
// before the loop, the start record and the order inside the loop belong together.
void PassData::render(EPassMode, bool sortByState, const math::Matrix4<float>& viewProjection,
                      const math::Vector3<float>& fogColor, const math::Vector3<float>& eyeDirection,
                      const math::Vector3<float>& eyePosition, Light* sunLight)
{
    std::vector<PassDrawItem>& list = PassDrawList::items();
    if (sortByState)
        PassDrawList::sortByState(list);
    // Lets a fragment through whose depth equals the stored one, which a surface already written
    // to the depth buffer needs to be drawn again.
    RenderDriver::setDepthFunc(ECompareFunc::LessOrEqual);

    FrameUniforms frame{viewProjection, fogColor, eyeDirection, eyePosition};
    if (sunLight) {
        std::copy(sunLight->color, sunLight->color + 3, frame.sunColor);
        // The sun shines along the last three matrix elements; an unrotated light gives (0,0,1).
        const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(sunLight->getTransform().orientation);
        frame.sunDirection[0] = R.m[6];
        frame.sunDirection[1] = R.m[7];
        frame.sunDirection[2] = R.m[8];
        frame.sunIntensity = sunLight->intensity;
    }

    // Puts the driver into a known state, because items are compared with each other and not with
    // what the driver currently holds.
    RenderDriver::setLineWidth(1.0f);
    RenderDriver::setPolygonMode(EFace::Front, EPolygonMode::Fill);
    RenderDriver::setPolygonMode(EFace::Back, EPolygonMode::Fill);
    RenderDriver::enable(ECapability::CullFace);
    RenderDriver::setCullFace(EFace::Back);
    const bool shadows = shadowsOn();

    // An empty record stands in for the item before the first, so the loop needs no special case.
    const PassDrawItem start;
    const PassDrawItem* prev = &start;
    for (const PassDrawItem& item : list) {
        applyRasterState(item, *prev);
        // Comes before the textures and uniforms, and its result makes uploadItemUniforms send
        // everything the new program knows.
        const bool switched = switchProgram(item, *prev, frame);
        bindItemTextures(item, *prev);
        uploadItemUniforms(item, *prev, switched, shadows);
        applyCulling(item, *prev);
        // An item without geometry is still applied in full, so it remains a correct reference for
        // the next comparison.
        if (item.geometry)
            item.geometry->draw();
        prev = &item;
    }
    // The items hold raw pointers to passes and renderables, so they are dropped as soon as they
    // are drawn, and the next submits start with an empty list.
    list.clear();
}

} // namespace engine3D
