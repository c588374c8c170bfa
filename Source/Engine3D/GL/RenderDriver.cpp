#include <GL/glew.h>

#include "Engine3D/GL/RenderDriver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Engine3D/GL/TextureFile.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {
namespace RenderDriver {

namespace {

std::vector<RenderState> g_stack;
std::unique_ptr<std::uint64_t[]> g_counters;
std::uint64_t g_issued = 0;

std::uint32_t g_textureUnitCount = 4;
std::int32_t g_maxTextureSize = 1024;
int g_depthFormatRow = -1;
int g_depthTypeRow = -1;
unsigned char g_features[4] = {0, 0, 0, 0};
bool g_detected = false;
bool g_badDriver = false;
bool g_vaosEnabled = true;

struct DepthFormat {
    GLenum format;
    int bits;
    const char* name;
};
const DepthFormat kDepthFormats[] = {
    {GL_DEPTH_COMPONENT32, 32, "GL_DEPTH_COMPONENT32"},
    {GL_DEPTH_COMPONENT, 24, "GL_DEPTH_COMPONENT"},
    {GL_DEPTH_COMPONENT24, 24, "GL_DEPTH_COMPONENT24"},
    {GL_DEPTH_COMPONENT16, 16, "GL_DEPTH_COMPONENT16"},
};
struct DepthType {
    GLenum type;
    const char* name;
};
const DepthType kDepthTypes[] = {
    {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
    {GL_UNSIGNED_SHORT, "GL_UNSIGNED_SHORT"},
    {GL_UNSIGNED_INT, "GL_UNSIGNED_INT"},
};

// The default list minus GL_BLEND: the captured record leaves blending alone at the last pop.
const GLenum kCapturedCaps[] = {
    GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5,
    GL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEPTH_CLAMP, GL_DEPTH_TEST, GL_DITHER, GL_FRAMEBUFFER_SRGB,
    GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT, GL_VERTEX_PROGRAM_POINT_SIZE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
    GL_SCISSOR_TEST, GL_STENCIL_TEST,
};

GLenum textureTarget(int column) { return column == 1 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

GLint getInt(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

GLfloat getFloat(GLenum name)
{
    GLfloat v = 0;
    glGetFloatv(name, &v);
    return v;
}

void setCap(GLenum cap, bool on)
{
    RenderState& t = g_stack.back();
    auto it = t.enables.find(cap);
    if (it == t.enables.end())
        it = t.enables.emplace(cap, 0u).first;
    const std::uint32_t want = on ? 1u : 0u;
    if (it->second == want)
        return;
    it->second = want;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    ++g_issued;
}

bool sameColor(const float a[4], const float b[4])
{
    // NaN never compares equal, so such a colour is always sent.
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void drainGLErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

int stackDepth() { return static_cast<int>(g_stack.size()); }

const RenderState* top() { return g_stack.empty() ? nullptr : &g_stack.back(); }

const RenderState* record(int i)
{
    return (i >= 0 && i < stackDepth()) ? &g_stack[static_cast<size_t>(i)] : nullptr;
}

const std::uint64_t* counters() { return g_counters.get(); }

std::uint64_t issuedCallCount() { return g_issued; }

void initDefaultState(RenderState& s)
{
    s.enables.clear();
    const GLenum caps[] = {
        GL_BLEND, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4,
        GL_CLIP_PLANE5, GL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEPTH_CLAMP, GL_DEPTH_TEST, GL_DITHER,
        GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_FILL,
        GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_VERTEX_PROGRAM_POINT_SIZE,
        GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    };
    for (GLenum c : caps)
        s.enables[c] = (c == GL_MULTISAMPLE) ? 1u : 0u;
    s.depthClearValue = 1.0f;
    s.depthFunc = GL_LESS;
    s.depthWriteMask = true;
    s.stencilClearValue = 0;
    s.stencilWriteMask = 0xFFFFFFFFu;
    for (int f = 0; f < 2; ++f) {
        s.stencilFail[f] = GL_KEEP;
        s.stencilDepthFail[f] = GL_KEEP;
        s.stencilDepthPass[f] = GL_KEEP;
        s.stencilFunc[f] = GL_ALWAYS;
        s.stencilRef[f] = 0;
        s.stencilValueMask[f] = 0xFFFFFFFFu;
        s.polygonMode[f] = GL_FILL;
    }
    for (int i = 0; i < 4; ++i) {
        s.clearColor[i] = 0.0f;
        s.colorWriteMask[i] = true;
        s.blendColor[i] = 0.0f;
    }
    s.cullFaceMode = GL_BACK;
    s.polygonOffsetFactor = 0.0f;
    s.polygonOffsetUnits = 0.0f;
    s.lineWidth = 1.0f;
    s.blendSrc = GL_ONE;
    s.blendDst = GL_ZERO;
    s.blendSrcRGB = GL_ONE;
    s.blendDstRGB = GL_ZERO;
    s.blendSrcAlpha = GL_ONE;
    s.blendDstAlpha = GL_ZERO;
    s.blendEquationRGB = GL_FUNC_ADD;
    s.blendEquationAlpha = GL_FUNC_ADD;
}

void captureState(RenderState& s)
{
    s.enables.clear();
    for (GLenum c : kCapturedCaps)
        s.enables[c] = glIsEnabled(c) ? 1u : 0u;
    s.depthFunc = static_cast<GLEnumValue>(getInt(GL_DEPTH_FUNC));
    s.stencilWriteMask = static_cast<std::uint32_t>(getInt(GL_STENCIL_WRITEMASK));
    s.stencilFail[0] = static_cast<GLEnumValue>(getInt(GL_STENCIL_FAIL));
    s.stencilDepthFail[0] = static_cast<GLEnumValue>(getInt(GL_STENCIL_PASS_DEPTH_FAIL));
    s.stencilDepthPass[0] = static_cast<GLEnumValue>(getInt(GL_STENCIL_PASS_DEPTH_PASS));
    s.stencilFunc[0] = static_cast<GLEnumValue>(getInt(GL_STENCIL_FUNC));
    s.stencilRef[0] = getInt(GL_STENCIL_REF);
    s.stencilValueMask[0] = static_cast<std::uint32_t>(getInt(GL_STENCIL_VALUE_MASK));
    GLboolean b = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &b);
    s.depthWriteMask = b != GL_FALSE;
    s.depthClearValue = getFloat(GL_DEPTH_CLEAR_VALUE);
    s.stencilClearValue = getInt(GL_STENCIL_CLEAR_VALUE);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        s.colorWriteMask[i] = mask[i] != GL_FALSE;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    s.cullFaceMode = static_cast<GLEnumValue>(getInt(GL_CULL_FACE_MODE));
    s.polygonOffsetFactor = getFloat(GL_POLYGON_OFFSET_FACTOR);
    s.polygonOffsetUnits = getFloat(GL_POLYGON_OFFSET_UNITS);
    s.lineWidth = getFloat(GL_LINE_WIDTH);
    s.blendSrc = static_cast<GLEnumValue>(getInt(GL_BLEND_SRC));
    s.blendDst = static_cast<GLEnumValue>(getInt(GL_BLEND_DST));
    s.blendSrcRGB = static_cast<GLEnumValue>(getInt(GL_BLEND_SRC_RGB));
    s.blendDstRGB = static_cast<GLEnumValue>(getInt(GL_BLEND_DST_RGB));
    s.blendSrcAlpha = static_cast<GLEnumValue>(getInt(GL_BLEND_SRC_ALPHA));
    s.blendDstAlpha = static_cast<GLEnumValue>(getInt(GL_BLEND_DST_ALPHA));
    s.blendEquationRGB = static_cast<GLEnumValue>(getInt(GL_BLEND_EQUATION_RGB));
    s.blendEquationAlpha = static_cast<GLEnumValue>(getInt(GL_BLEND_EQUATION_ALPHA));
    glGetFloatv(GL_BLEND_COLOR, s.blendColor);
    s.activeTexture = static_cast<GLEnumValue>(getInt(GL_ACTIVE_TEXTURE));
    s.activeUnit = s.activeTexture - GL_TEXTURE0;
    for (std::uint32_t u = 0; u < g_textureUnitCount; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        s.boundTextures[u][0] = static_cast<std::uint32_t>(getInt(GL_TEXTURE_BINDING_2D));
        s.boundTextures[u][1] = static_cast<std::uint32_t>(getInt(GL_TEXTURE_BINDING_CUBE_MAP));
    }
    glActiveTexture(s.activeTexture);
    s.framebuffer = static_cast<std::uint32_t>(getInt(GL_FRAMEBUFFER_BINDING));
    s.program = static_cast<std::uint32_t>(getInt(GL_CURRENT_PROGRAM));
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    s.polygonMode[0] = static_cast<GLEnumValue>(modes[0]);
    s.polygonMode[1] = static_cast<GLEnumValue>(modes[1]);
}

void applyStateFully(const RenderState& s)
{
    for (const auto& e : s.enables) {
        if (e.second)
            glEnable(e.first);
        else
            glDisable(e.first);
    }
    glDepthFunc(s.depthFunc);
    glDepthMask(s.depthWriteMask ? GL_TRUE : GL_FALSE);
    glPolygonMode(GL_FRONT, s.polygonMode[0]);
    glPolygonMode(GL_BACK, s.polygonMode[1]);
    glColorMask(s.colorWriteMask[0], s.colorWriteMask[1], s.colorWriteMask[2], s.colorWriteMask[3]);
    glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
    glClearDepth(s.depthClearValue);
    glCullFace(s.cullFaceMode);
    glPolygonOffset(s.polygonOffsetFactor, s.polygonOffsetUnits);
    glLineWidth(s.lineWidth);
    glBlendFunc(s.blendSrc, s.blendDst);
    glBlendFuncSeparate(s.blendSrcRGB, s.blendDstRGB, s.blendSrcAlpha, s.blendDstAlpha);
    glBlendEquationSeparate(s.blendEquationRGB, s.blendEquationAlpha);
    glBlendColor(s.blendColor[0], s.blendColor[1], s.blendColor[2], s.blendColor[3]);
}

void applyState(const RenderState& s)
{
    for (const auto& e : s.enables)
        setCap(e.first, e.second != 0);
    setDepthFunc(s.depthFunc);
    setDepthMask(s.depthWriteMask);
    setColorMask(s.colorWriteMask[0], s.colorWriteMask[1], s.colorWriteMask[2], s.colorWriteMask[3]);
    setPolygonMode(GL_FRONT, s.polygonMode[0]);
    setPolygonMode(GL_BACK, s.polygonMode[1]);
    setClearColor(s.clearColor);
    setClearDepth(s.depthClearValue);
    setCullFace(s.cullFaceMode);
    setPolygonOffset(s.polygonOffsetFactor, s.polygonOffsetUnits);
    setLineWidth(s.lineWidth);
    setBlendFunc(s.blendSrc, s.blendDst);
    setBlendFuncSeparate(s.blendSrcRGB, s.blendDstRGB, s.blendSrcAlpha, s.blendDstAlpha);
    setBlendEquationSeparate(s.blendEquationRGB, s.blendEquationAlpha);
    setBlendColor(s.blendColor);
}

void restoreBindings(const RenderState& s)
{
    for (std::uint32_t u = 0; u < g_textureUnitCount; ++u) {
        setActiveTextureUnit(u);
        bindTexture(0, s.boundTextures[u][0]);
        bindTexture(1, s.boundTextures[u][1]);
    }
    setActiveTextureUnit(s.activeUnit);
    bindFramebuffer(s.framebuffer);
}

void pushState()
{
    if (!g_stack.empty()) {
        g_stack.push_back(g_stack.back());
        return;
    }
    g_counters.reset(new std::uint64_t[kCounterCount]());
    g_stack.reserve(8);
    g_stack.emplace_back();
    captureState(g_stack.back());

    RenderState fresh;
    initDefaultState(fresh);
    fresh.activeTexture = GL_TEXTURE0;
    fresh.activeUnit = 0;
    std::memset(fresh.boundTextures, 0, sizeof(fresh.boundTextures));
    fresh.framebuffer = 0;
    fresh.program = 0;
    for (std::uint32_t u = 0; u < g_textureUnitCount; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        g_counters[kTextureBindsBase + u] += 2;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    applyStateFully(fresh);
    g_stack.push_back(std::move(fresh));
}

void popState()
{
    if (g_stack.size() < 2) {
        LOG_ERROR("[RenderDriver::popState] pop without a matching push");
        return;
    }
    const RenderState below = g_stack[g_stack.size() - 2];
    restoreBindings(below);
    applyState(below);
    useProgram(below.program);
    if (g_stack.size() == 2) {
        g_stack.clear();
        g_counters.reset();
    } else {
        g_stack.pop_back();
    }
}

// Outside a push there is no record to compare with: the call goes straight to GL.
#define DMV_TOP_OR_DIRECT(direct) \
    if (g_stack.empty()) {        \
        direct;                   \
        return;                   \
    }                             \
    RenderState& t = g_stack.back()

void enable(GLEnumValue cap)
{
    if (g_stack.empty()) {
        glEnable(cap);
        return;
    }
    setCap(cap, true);
}

void disable(GLEnumValue cap)
{
    if (g_stack.empty()) {
        glDisable(cap);
        return;
    }
    setCap(cap, false);
}

void setDepthFunc(GLEnumValue func)
{
    DMV_TOP_OR_DIRECT(glDepthFunc(func));
    if (t.depthFunc == func)
        return;
    t.depthFunc = func;
    glDepthFunc(func);
    ++g_issued;
}

void setDepthMask(bool flag)
{
    DMV_TOP_OR_DIRECT(glDepthMask(flag ? GL_TRUE : GL_FALSE));
    if (t.depthWriteMask == flag)
        return;
    t.depthWriteMask = flag;
    glDepthMask(flag ? GL_TRUE : GL_FALSE);
    ++g_issued;
}

void setColorMask(bool r, bool g, bool b, bool a)
{
    DMV_TOP_OR_DIRECT(glColorMask(r, g, b, a));
    if (t.colorWriteMask[0] == r && t.colorWriteMask[1] == g && t.colorWriteMask[2] == b &&
        t.colorWriteMask[3] == a)
        return;
    t.colorWriteMask[0] = r;
    t.colorWriteMask[1] = g;
    t.colorWriteMask[2] = b;
    t.colorWriteMask[3] = a;
    glColorMask(r, g, b, a);
    ++g_issued;
}

void setPolygonMode(GLEnumValue face, GLEnumValue mode)
{
    DMV_TOP_OR_DIRECT(glPolygonMode(face, mode));
    const int i = (face == GL_BACK) ? 1 : 0;
    if (face == GL_FRONT_AND_BACK) {
        if (t.polygonMode[0] == mode && t.polygonMode[1] == mode)
            return;
        t.polygonMode[0] = t.polygonMode[1] = mode;
    } else {
        if (t.polygonMode[i] == mode)
            return;
        t.polygonMode[i] = mode;
    }
    glPolygonMode(face, mode);
    ++g_issued;
}

void setClearColor(const float c[4])
{
    DMV_TOP_OR_DIRECT(glClearColor(c[0], c[1], c[2], c[3]));
    if (sameColor(t.clearColor, c))
        return;
    std::memcpy(t.clearColor, c, sizeof(t.clearColor));
    glClearColor(c[0], c[1], c[2], c[3]);
    ++g_issued;
}

void setClearColor(float r, float g, float b, float a)
{
    const float c[4] = {r, g, b, a};
    setClearColor(c);
}

void setClearDepth(float d)
{
    DMV_TOP_OR_DIRECT(glClearDepth(d));
    if (t.depthClearValue == d)
        return;
    t.depthClearValue = d;
    glClearDepth(d);
    ++g_issued;
}

void setCullFace(GLEnumValue mode)
{
    DMV_TOP_OR_DIRECT(glCullFace(mode));
    if (t.cullFaceMode == mode)
        return;
    t.cullFaceMode = mode;
    glCullFace(mode);
    ++g_issued;
}

void setPolygonOffset(float factor, float units)
{
    DMV_TOP_OR_DIRECT(glPolygonOffset(factor, units));
    if (t.polygonOffsetFactor == factor && t.polygonOffsetUnits == units)
        return;
    t.polygonOffsetFactor = factor;
    t.polygonOffsetUnits = units;
    glPolygonOffset(factor, units);
    ++g_issued;
}

void setLineWidth(float w)
{
    DMV_TOP_OR_DIRECT(glLineWidth(w));
    if (t.lineWidth == w)
        return;
    t.lineWidth = w;
    glLineWidth(w);
    ++g_issued;
}

void setBlendFunc(GLEnumValue src, GLEnumValue dst)
{
    DMV_TOP_OR_DIRECT(glBlendFunc(src, dst));
    if (t.blendSrc == src && t.blendDst == dst)
        return;
    t.blendSrc = src;
    t.blendDst = dst;
    glBlendFunc(src, dst);
    ++g_issued;
}

void setBlendFuncSeparate(GLEnumValue srcRGB, GLEnumValue dstRGB, GLEnumValue srcAlpha, GLEnumValue dstAlpha)
{
    DMV_TOP_OR_DIRECT(glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha));
    if (t.blendSrcRGB == srcRGB && t.blendDstRGB == dstRGB && t.blendSrcAlpha == srcAlpha &&
        t.blendDstAlpha == dstAlpha)
        return;
    t.blendSrcRGB = srcRGB;
    t.blendDstRGB = dstRGB;
    t.blendSrcAlpha = srcAlpha;
    t.blendDstAlpha = dstAlpha;
    glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    ++g_issued;
}

void setBlendEquationSeparate(GLEnumValue rgb, GLEnumValue alpha)
{
    DMV_TOP_OR_DIRECT(glBlendEquationSeparate(rgb, alpha));
    if (t.blendEquationRGB == rgb && t.blendEquationAlpha == alpha)
        return;
    t.blendEquationRGB = rgb;
    t.blendEquationAlpha = alpha;
    glBlendEquationSeparate(rgb, alpha);
    ++g_issued;
}

void setBlendColor(const float c[4])
{
    DMV_TOP_OR_DIRECT(glBlendColor(c[0], c[1], c[2], c[3]));
    if (sameColor(t.blendColor, c))
        return;
    std::memcpy(t.blendColor, c, sizeof(t.blendColor));
    glBlendColor(c[0], c[1], c[2], c[3]);
    ++g_issued;
}

void setActiveTextureUnit(std::uint32_t unit)
{
    DMV_TOP_OR_DIRECT(glActiveTexture(GL_TEXTURE0 + unit));
    if (t.activeUnit == unit && t.activeTexture == GL_TEXTURE0 + unit)
        return;
    t.activeUnit = unit;
    t.activeTexture = GL_TEXTURE0 + unit;
    glActiveTexture(GL_TEXTURE0 + unit);
    ++g_issued;
}

void bindTexture(int column, std::uint32_t texture)
{
    DMV_TOP_OR_DIRECT(glBindTexture(textureTarget(column), texture));
    const std::uint32_t unit = t.activeUnit < kMaxTextureUnits ? t.activeUnit : 0;
    const int c = column == 1 ? 1 : 0;
    ++g_counters[kTextureRequestsBase + unit];
    if (t.boundTextures[unit][c] == texture)
        return;
    t.boundTextures[unit][c] = texture;
    glBindTexture(textureTarget(c), texture);
    ++g_counters[kTextureBindsBase + unit];
    ++g_issued;
}

void bindFramebuffer(std::uint32_t fb)
{
    DMV_TOP_OR_DIRECT(glBindFramebuffer(GL_FRAMEBUFFER, fb));
    if (t.framebuffer == fb)
        return;
    t.framebuffer = fb;
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    ++g_issued;
}

void useProgram(std::uint32_t program)
{
    DMV_TOP_OR_DIRECT(glUseProgram(program));
    ++g_counters[kProgramRequests];
    if (t.program == program)
        return;
    t.program = program;
    glUseProgram(program);
    ++g_counters[kProgramSwitches];
    ++g_issued;
}

#undef DMV_TOP_OR_DIRECT

void forgetProgram(std::uint32_t program)
{
    if (program == 0 || g_stack.empty())
        return;
    if (g_stack.back().program == program)
        useProgram(0);
    for (RenderState& r : g_stack) {
        if (r.program == program)
            r.program = 0;
    }
}

bool isBadIntelDriver(const std::string& renderer, const std::string& version)
{
    if (renderer != "Intel(R) HD Graphics 4600")
        return false;
    int n[7] = {0, 0, 0, 0, 0, 0, 0};
    if (std::sscanf(version.c_str(), "%d.%d.%d - Build %d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3], &n[4],
                    &n[5], &n[6]) != 7)
        return false;
    return n[3] < 10 || (n[3] == 10 && n[4] <= 17);
}

void detectCapabilities()
{
    GLint units = getInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    if (units > kMaxTextureUnits)
        units = kMaxTextureUnits;
    if (units > 0)
        g_textureUnitCount = static_cast<std::uint32_t>(units);
    g_maxTextureSize = getInt(GL_MAX_TEXTURE_SIZE);

    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return std::string(s ? reinterpret_cast<const char*>(s) : "");
    };
    const std::string vendor = str(GL_VENDOR);
    const std::string renderer = str(GL_RENDERER);
    const std::string version = str(GL_VERSION);
    LOG_INFO("%s", vendor.c_str());
    LOG_INFO("%s", renderer.c_str());
    LOG_INFO("%s", version.c_str());
    std::string extensions = str(GL_EXTENSIONS);
    GLint count = 0;
    if (extensions.empty() && glGetStringi) {
        // A core context has no single string; the list is the same.
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            if (const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))) {
                extensions += reinterpret_cast<const char*>(e);
                extensions += ' ';
            }
        }
    }
    drainGLErrors();
    LOG_INFO("%s", extensions.c_str());

    std::memset(g_features, 0, sizeof(g_features));
    g_detected = false;
    g_badDriver = isBadIntelDriver(renderer, version);
    g_features[0] = 1;
    g_features[1] = 1;
    g_features[2] = 0;
    g_features[3] = 1;
    g_detected = true;
    g_vaosEnabled = glGenVertexArrays && glBindVertexArray && glDeleteVertexArrays;
    if (g_vaosEnabled)
        LOG_INFO("VAOs are enabled");
    else
        LOG_WARNING("VAOs are not available: vertex attributes are set at every draw");
}

bool capabilitiesDetected() { return g_detected; }
std::uint32_t textureUnitCount() { return g_textureUnitCount; }
std::int32_t maxTextureSize() { return g_maxTextureSize; }
bool isDepthTextureSupported() { return g_features[1] != 0; }

bool areVAOsSupported()
{
    return g_vaosEnabled && glGenVertexArrays && glBindVertexArray && glDeleteVertexArrays;
}

void setVAOsEnabled(bool enabled) { g_vaosEnabled = enabled; }

int depthBufferBits() { return g_depthFormatRow < 0 ? 0 : kDepthFormats[g_depthFormatRow].bits; }

float getMaxAnisotropy()
{
    GLfloat v = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    return v;
}

bool badIntelDriver() { return g_badDriver; }

bool detectAndAttachDepthTexture(int width, int height, GLEnumValue* format, GLEnumValue* type)
{
    if (g_depthFormatRow >= 0 && g_depthTypeRow >= 0) {
        const GLenum f = kDepthFormats[g_depthFormatRow].format;
        const GLenum ty = kDepthTypes[g_depthTypeRow].type;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), width, height, 0, GL_DEPTH_COMPONENT, ty, nullptr);
        if (format)
            *format = f;
        if (type)
            *type = ty;
        return true;
    }
    drainGLErrors();
    for (int fr = 0; fr < 4; ++fr) {
        for (int tr = 0; tr < 3; ++tr) {
            const GLenum f = kDepthFormats[fr].format;
            const GLenum ty = kDepthTypes[tr].type;
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f), width, height, 0, GL_DEPTH_COMPONENT, ty, nullptr);
            if (glGetError() != GL_NO_ERROR)
                continue;
            g_depthFormatRow = fr;
            g_depthTypeRow = tr;
            if (format)
                *format = f;
            if (type)
                *type = ty;
            LOG_INFO("[RenderTarget::detectAndAttachDepthTexture] format : %s type : %s", kDepthFormats[fr].name,
                     kDepthTypes[tr].name);
            return true;
        }
    }
    return false;
}

bool saveFramebufferToImage(std::uint32_t framebuffer, int x, int y, int width, int height,
                            const std::string& path, int outputWidth, int outputHeight)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    pushState();
    // An error left by someone else must not be taken for ours.
    drainGLErrors();
    bindFramebuffer(framebuffer);
    bool ok = false;
    if (glGetError() == GL_NO_ERROR) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
        if (glGetError() == GL_NO_ERROR)
            ok = platform::FileHelper::saveImage(pixels.data(), width, height, path.c_str(), outputWidth,
                                                 outputHeight, true);
    }
    popState();
    return ok;
}

bool loadCompressedTexture(const std::string& key, PackedTextureInfo& info)
{
    return TextureFile::loadForKey(key, info);
}

} // namespace RenderDriver
} // namespace engine3D
