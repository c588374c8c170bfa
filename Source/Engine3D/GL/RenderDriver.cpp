/*
 * Keeps a stack of GL state records so that repeated settings cost no driver call and a pop brings
 * the earlier state back. The setters go through cachedSet, which compares the wanted value with
 * the top record; with no push open they call GL directly. The first pushState captures the
 * caller's state and puts a default record above it, later ones copy the top, and popState replays
 * the record below. Everything lives in unlocked globals, so calls belong on the thread whose GL
 * context is current. Entry points must be loaded before capabilities are detected.
 */
#include <GL/glew.h>

#include "Engine3D/GL/RenderDriver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/TextureFile.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {

// The enum values are handed to GL unconverted, so a mismatch has to stop the build. The message
// is made from the argument names, for example "ECapability::Blend differs from GL_BLEND".
#define DMV_SAME_AS_GL(value, gl) static_assert(rawValue(value) == (gl), #value " differs from " #gl)
DMV_SAME_AS_GL(ECapability::Blend, GL_BLEND);
DMV_SAME_AS_GL(ECapability::CullFace, GL_CULL_FACE);
DMV_SAME_AS_GL(ECapability::DepthTest, GL_DEPTH_TEST);
DMV_SAME_AS_GL(ECapability::Dither, GL_DITHER);
DMV_SAME_AS_GL(ECapability::Multisample, GL_MULTISAMPLE);
DMV_SAME_AS_GL(ECapability::ScissorTest, GL_SCISSOR_TEST);
DMV_SAME_AS_GL(ECapability::StencilTest, GL_STENCIL_TEST);
DMV_SAME_AS_GL(ECapability::PolygonOffsetFill, GL_POLYGON_OFFSET_FILL);
DMV_SAME_AS_GL(EFace::Front, GL_FRONT);
DMV_SAME_AS_GL(EFace::Back, GL_BACK);
DMV_SAME_AS_GL(EFace::FrontAndBack, GL_FRONT_AND_BACK);
DMV_SAME_AS_GL(EPolygonMode::Point, GL_POINT);
DMV_SAME_AS_GL(EPolygonMode::Line, GL_LINE);
DMV_SAME_AS_GL(EPolygonMode::Fill, GL_FILL);
DMV_SAME_AS_GL(ECompareFunc::Never, GL_NEVER);
DMV_SAME_AS_GL(ECompareFunc::Less, GL_LESS);
DMV_SAME_AS_GL(ECompareFunc::Equal, GL_EQUAL);
DMV_SAME_AS_GL(ECompareFunc::LessOrEqual, GL_LEQUAL);
DMV_SAME_AS_GL(ECompareFunc::Greater, GL_GREATER);
DMV_SAME_AS_GL(ECompareFunc::NotEqual, GL_NOTEQUAL);
DMV_SAME_AS_GL(ECompareFunc::GreaterOrEqual, GL_GEQUAL);
DMV_SAME_AS_GL(ECompareFunc::Always, GL_ALWAYS);
DMV_SAME_AS_GL(EBlendFactor::Zero, GL_ZERO);
DMV_SAME_AS_GL(EBlendFactor::One, GL_ONE);
DMV_SAME_AS_GL(EBlendFactor::SrcColor, GL_SRC_COLOR);
DMV_SAME_AS_GL(EBlendFactor::OneMinusSrcColor, GL_ONE_MINUS_SRC_COLOR);
DMV_SAME_AS_GL(EBlendFactor::SrcAlpha, GL_SRC_ALPHA);
DMV_SAME_AS_GL(EBlendFactor::OneMinusSrcAlpha, GL_ONE_MINUS_SRC_ALPHA);
DMV_SAME_AS_GL(EBlendFactor::DstAlpha, GL_DST_ALPHA);
DMV_SAME_AS_GL(EBlendFactor::OneMinusDstAlpha, GL_ONE_MINUS_DST_ALPHA);
DMV_SAME_AS_GL(EBlendFactor::DstColor, GL_DST_COLOR);
DMV_SAME_AS_GL(EBlendFactor::OneMinusDstColor, GL_ONE_MINUS_DST_COLOR);
DMV_SAME_AS_GL(EBlendEquation::Add, GL_FUNC_ADD);
DMV_SAME_AS_GL(EBlendEquation::Min, GL_MIN);
DMV_SAME_AS_GL(EBlendEquation::Max, GL_MAX);
DMV_SAME_AS_GL(EBlendEquation::Subtract, GL_FUNC_SUBTRACT);
DMV_SAME_AS_GL(EBlendEquation::ReverseSubtract, GL_FUNC_REVERSE_SUBTRACT);
DMV_SAME_AS_GL(EPrimitive::Points, GL_POINTS);
DMV_SAME_AS_GL(EPrimitive::Lines, GL_LINES);
DMV_SAME_AS_GL(EPrimitive::LineLoop, GL_LINE_LOOP);
DMV_SAME_AS_GL(EPrimitive::LineStrip, GL_LINE_STRIP);
DMV_SAME_AS_GL(EPrimitive::Triangles, GL_TRIANGLES);
DMV_SAME_AS_GL(EPrimitive::TriangleStrip, GL_TRIANGLE_STRIP);
DMV_SAME_AS_GL(EPrimitive::TriangleFan, GL_TRIANGLE_FAN);
DMV_SAME_AS_GL(EBufferUsage::StreamDraw, GL_STREAM_DRAW);
DMV_SAME_AS_GL(EBufferUsage::StaticDraw, GL_STATIC_DRAW);
DMV_SAME_AS_GL(EBufferUsage::DynamicDraw, GL_DYNAMIC_DRAW);
DMV_SAME_AS_GL(EPixelFormat::Rgb, GL_RGB);
DMV_SAME_AS_GL(EPixelFormat::Rgba, GL_RGBA);
// RenderDriver::clear passes its mask straight to glClear, so these bits must be GL's own.
static_assert(kClearColorBuffer == GL_COLOR_BUFFER_BIT && kClearDepthBuffer == GL_DEPTH_BUFFER_BIT &&
                  kClearStencilBuffer == GL_STENCIL_BUFFER_BIT,
              "clear bits differ from GL's");
#undef DMV_SAME_AS_GL

namespace RenderDriver {

namespace {

// Empty with no push open, otherwise at least two records: the captured caller state at index 0
// and the working records above it.
std::vector<RenderState> g_stack;
// Exists exactly while a push is open: the first push allocates it zeroed, the last pop frees it.
// Code that counts must know that the stack is not empty.
std::unique_ptr<std::uint64_t[]> g_counters;
// Runs on across pushes and pops, unlike g_counters, and counts only calls that cachedSet sent
// after finding a difference.
std::uint64_t g_issued = 0;

// These defaults hold until detectCapabilities runs. The unit count bounds the loops that capture
// and restore texture bindings, so it must not grow between a push and its pop: the restore would
// then walk units that were never captured.
std::uint32_t g_textureUnitCount = 4;
std::int32_t g_maxTextureSize = 1024;
std::int32_t g_maxSamples = 0;
// Rows of the two tables below, -1 until detectAndAttachDepthTexture has found a pair that GL
// accepts.
int g_depthFormatRow = -1;
int g_depthTypeRow = -1;
// isDepthTextureSupported answers from slot 1.
unsigned char g_features[4] = {0, 0, 0, 0};
bool g_detected = false;
bool g_badDriver = false;
bool g_softwareRasterizer = false;
bool g_vaosEnabled = true;

struct DepthFormat {
    GLenum format;
    int bits;
    const char* name;
};
// The order is the order of preference, since the first accepted row is kept. The bits column is
// what depthBufferBits reports; GL is not asked.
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
// Tried in this order for each depth format before the next format gets its turn.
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

// Column 1 is the cube map and other columns are the 2D texture, matching the second index of
// boundTextures.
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

// An old error would otherwise be blamed on the next call that is checked. The limit of 32 keeps
// the loop finite when glGetError goes on reporting, as it can without a current context.
void drainGLErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// While set, the cached setters send every value and keep no record (applyStateFully).
bool g_sendAll = false;

// The one cached setter: outside a push (or while sending all) there is no record to compare
// with and the call goes straight to GL; inside, the fields of the top record are compared with the wanted values and
// GL is called only when they differ. `fields` ties the record's fields, `want` is a tuple of
// the same shape. True when the call was sent through the cache.
template <typename Fields, typename Want, typename Send>
bool cachedSet(Fields fields, const Want& want, Send send)
{
    // Returning false here also keeps these calls out of the bind and switch counters, which
    // callers raise only on true.
    if (g_stack.empty() || g_sendAll) {
        send();
        return false;
    }
    // A tuple of references into the top record, so the assignment below writes the record itself
    // and not a copy.
    auto current = fields(g_stack.back());
    // NaN never compares equal, so such a value is always sent.
    if (current == want)
        return false;
    // With depthFunc recorded as GL_LESS, asking for GL_LEQUAL updates the record, calls GL and
    // counts one; asking again stops at the comparison above.
    current = want;
    send();
    ++g_issued;
    return true;
}

void setCap(GLenum cap, bool on)
{
    // Stored as 0 or 1, the same form captureState and initDefaultState use, so that equal
    // settings compare equal.
    const std::uint32_t want = on ? 1u : 0u;
    cachedSet([cap](RenderState& t) { return std::tie(t.enables[cap]); }, std::make_tuple(want), [cap, on] {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    });
}

} // namespace

// 0 with no push open, otherwise one more than the number of open pushes, because the first push
// adds two records.
int stackDepth() { return static_cast<int>(g_stack.size()); }

// The record the setters compare against. The pointer holds until the next push or pop, which may
// move or remove the record.
const RenderState* top() { return g_stack.empty() ? nullptr : &g_stack.back(); }

// Index 0 is the captured caller state while a push is open; an index outside the stack gives
// null.
const RenderState* record(int i)
{
    return (i >= 0 && i < stackDepth()) ? &g_stack[static_cast<size_t>(i)] : nullptr;
}

// Null with no push open, and the array is freed by the last pop, so the pointer must not be kept
// beyond it.
const std::uint64_t* counters() { return g_counters.get(); }

std::uint64_t issuedCallCount() { return g_issued; }

// Fills the fixed-function part of a record without calling GL. The active unit, texture bindings,
// framebuffer and program are not touched here; pushState sets them for its default record.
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
    // Every listed capability gets an entry, so applyState switches each one explicitly;
    // multisampling alone starts on.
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

// Reads GL directly with glGet and glIsEnabled, because no record can vouch for the state yet.
// This makes the outermost push much dearer than a nested one, which only copies a record.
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
    // Read before the loop below, which changes the active unit to query each one.
    s.activeTexture = static_cast<GLEnumValue>(getInt(GL_ACTIVE_TEXTURE));
    // The index form of the same value: GL_TEXTURE2 gives 2. bindTexture uses it to find the
    // unit's row.
    s.activeUnit = s.activeTexture - GL_TEXTURE0;
    for (std::uint32_t u = 0; u < g_textureUnitCount; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        s.boundTextures[u][0] = static_cast<std::uint32_t>(getInt(GL_TEXTURE_BINDING_2D));
        s.boundTextures[u][1] = static_cast<std::uint32_t>(getInt(GL_TEXTURE_BINDING_CUBE_MAP));
    }
    // Puts the caller's active unit back, so that capturing leaves GL as it was.
    glActiveTexture(s.activeTexture);
    s.framebuffer = static_cast<std::uint32_t>(getInt(GL_FRAMEBUFFER_BINDING));
    s.program = static_cast<std::uint32_t>(getInt(GL_CURRENT_PROGRAM));
    // This query can return two values, front and back, so it needs an array; getInt has room for
    // one.
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    s.polygonMode[0] = static_cast<GLEnumValue>(modes[0]);
    s.polygonMode[1] = static_cast<GLEnumValue>(modes[1]);
}

void applyStateFully(const RenderState& s)
{
    // The same setters, every value sent whatever the top record holds (and left as it is).
    const bool wasForced = g_sendAll;
    g_sendAll = true;
    applyState(s);
    g_sendAll = wasForced;
}

// Replays one record through the setters. Inside a push only the fields that differ from the top
// record reach GL; under g_sendAll all of these do. Texture, framebuffer and program bindings are
// not replayed here: popState handles them with restoreBindings and useProgram.
void applyState(const RenderState& s)
{
    // Capabilities without an entry are left alone, which is how a captured record keeps out of
    // blending.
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

// Rebinds both texture targets of each unit, then the active unit and the framebuffer. Unchanged
// bindings cost nothing, but walking the units does: with four units and unit 0 active before and
// after, glActiveTexture is sent four times, for units 1, 2, 3 and back to 0.
void restoreBindings(const RenderState& s)
{
    for (std::uint32_t u = 0; u < g_textureUnitCount; ++u) {
        // Must come before the binds, since bindTexture works on the active unit of the top
        // record.
        setActiveTextureUnit(u);
        bindTexture(0, TextureHandle(s.boundTextures[u][0]));
        bindTexture(1, TextureHandle(s.boundTextures[u][1]));
    }
    // Comes after the loop, which leaves the last unit active.
    setActiveTextureUnit(s.activeUnit);
    bindFramebuffer(FramebufferHandle(s.framebuffer));
}

// Opens a scope of state changes that the matching popState undoes. A nested push sends nothing to
// GL and starts from the current state; the outermost one starts from defaults, so code inside it
// does not inherit the caller's blending, depth or texture settings.
void pushState()
{
    if (!g_stack.empty()) {
        g_stack.push_back(g_stack.back());
        return;
    }
    // The trailing parentheses zero the counters, so they cover one outermost push and pop.
    g_counters.reset(new std::uint64_t[kCounterCount]());
    g_stack.reserve(8);
    g_stack.emplace_back();
    // Must run before anything below changes GL, because this record is what the last pop returns
    // to.
    captureState(g_stack.back());

    RenderState fresh;
    initDefaultState(fresh);
    // The fields initDefaultState leaves alone, filled in to describe the unbinding done below.
    fresh.activeTexture = GL_TEXTURE0;
    fresh.activeUnit = 0;
    std::memset(fresh.boundTextures, 0, sizeof(fresh.boundTextures));
    fresh.framebuffer = 0;
    fresh.program = 0;
    // Called on GL directly: the top record is still the captured one, and a cached bind would
    // overwrite the names it has to remember.
    for (std::uint32_t u = 0; u < g_textureUnitCount; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        g_counters[kTextureBindsBase + u] += 2;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Sends everything without comparing or recording, for the same reason: cached setters would
    // write the defaults into the captured record. The default record goes on the stack only after
    // GL has been told.
    applyStateFully(fresh);
    g_stack.push_back(std::move(fresh));
}

// Returns GL to the record below the top. Two nested pushes give sizes 2 and 3; the first pop goes
// back to 2, and the second restores the captured state and empties the stack. A pop with nothing
// pushed logs an error and changes nothing.
void popState()
{
    if (g_stack.size() < 2) {
        LOG_ERROR("[RenderDriver::popState] pop without a matching push");
        return;
    }
    const RenderState below = g_stack[g_stack.size() - 2];
    // The record being left stays on top during the replay, so the setters compare against what
    // the scope ended with and send just the differences.
    restoreBindings(below);
    applyState(below);
    useProgram(ProgramHandle(below.program));
    // The captured record goes together with the last working one; from here the setters call GL
    // directly again.
    if (g_stack.size() == 2) {
        g_stack.clear();
        g_counters.reset();
    } else {
        g_stack.pop_back();
    }
}

void enable(GLEnumValue cap) { setCap(cap, true); }
void disable(GLEnumValue cap) { setCap(cap, false); }
void enable(ECapability cap) { setCap(rawValue(cap), true); }
void disable(ECapability cap) { setCap(rawValue(cap), false); }

void setDepthFunc(GLEnumValue func)
{
    cachedSet([](RenderState& t) { return std::tie(t.depthFunc); }, std::make_tuple(func),
              [func] { glDepthFunc(func); });
}

void setDepthFunc(ECompareFunc func) { setDepthFunc(rawValue(func)); }

void setDepthMask(bool flag)
{
    cachedSet([](RenderState& t) { return std::tie(t.depthWriteMask); }, std::make_tuple(flag),
              [flag] { glDepthMask(flag ? GL_TRUE : GL_FALSE); });
}

void setColorMask(bool r, bool g, bool b, bool a)
{
    cachedSet(
        [](RenderState& t) {
            return std::tie(t.colorWriteMask[0], t.colorWriteMask[1], t.colorWriteMask[2], t.colorWriteMask[3]);
        },
        std::make_tuple(r, g, b, a), [=] { glColorMask(r, g, b, a); });
}

// GL_FRONT_AND_BACK compares and writes both faces as one setting: with the front at GL_LINE and
// the back at GL_FILL, asking for GL_FILL on both is a difference and sends one call. A single
// face touches only its own entry, the back being entry 1.
void setPolygonMode(GLEnumValue face, GLEnumValue mode)
{
    auto send = [face, mode] { glPolygonMode(face, mode); };
    if (face == GL_FRONT_AND_BACK)
        cachedSet([](RenderState& t) { return std::tie(t.polygonMode[0], t.polygonMode[1]); },
                  std::make_tuple(mode, mode), send);
    else
        cachedSet([face](RenderState& t) { return std::tie(t.polygonMode[face == GL_BACK ? 1 : 0]); },
                  std::make_tuple(mode), send);
}

void setPolygonMode(EFace face, EPolygonMode mode) { setPolygonMode(rawValue(face), rawValue(mode)); }

void setClearColor(const float c[4]) { setClearColor(c[0], c[1], c[2], c[3]); }

void setClearColor(float r, float g, float b, float a)
{
    cachedSet(
        [](RenderState& t) { return std::tie(t.clearColor[0], t.clearColor[1], t.clearColor[2], t.clearColor[3]); },
        std::make_tuple(r, g, b, a), [=] { glClearColor(r, g, b, a); });
}

void setClearDepth(float d)
{
    cachedSet([](RenderState& t) { return std::tie(t.depthClearValue); }, std::make_tuple(d),
              [d] { glClearDepth(d); });
}

void setCullFace(GLEnumValue mode)
{
    cachedSet([](RenderState& t) { return std::tie(t.cullFaceMode); }, std::make_tuple(mode),
              [mode] { glCullFace(mode); });
}

void setCullFace(EFace face) { setCullFace(rawValue(face)); }

void setPolygonOffset(float factor, float units)
{
    cachedSet([](RenderState& t) { return std::tie(t.polygonOffsetFactor, t.polygonOffsetUnits); },
              std::make_tuple(factor, units), [=] { glPolygonOffset(factor, units); });
}

void setLineWidth(float w)
{
    cachedSet([](RenderState& t) { return std::tie(t.lineWidth); }, std::make_tuple(w), [w] { glLineWidth(w); });
}

void setBlendFunc(GLEnumValue src, GLEnumValue dst)
{
    cachedSet([](RenderState& t) { return std::tie(t.blendSrc, t.blendDst); }, std::make_tuple(src, dst),
              [=] { glBlendFunc(src, dst); });
}

void setBlendFuncSeparate(GLEnumValue srcRGB, GLEnumValue dstRGB, GLEnumValue srcAlpha, GLEnumValue dstAlpha)
{
    cachedSet([](RenderState& t) { return std::tie(t.blendSrcRGB, t.blendDstRGB, t.blendSrcAlpha, t.blendDstAlpha); },
              std::make_tuple(srcRGB, dstRGB, srcAlpha, dstAlpha),
              [=] { glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha); });
}

void setBlendEquationSeparate(GLEnumValue rgb, GLEnumValue alpha)
{
    cachedSet([](RenderState& t) { return std::tie(t.blendEquationRGB, t.blendEquationAlpha); },
              std::make_tuple(rgb, alpha), [=] { glBlendEquationSeparate(rgb, alpha); });
}

void setBlendColor(const float c[4])
{
    const float r = c[0], g = c[1], b = c[2], a = c[3];
    cachedSet(
        [](RenderState& t) { return std::tie(t.blendColor[0], t.blendColor[1], t.blendColor[2], t.blendColor[3]); },
        std::make_tuple(r, g, b, a), [=] { glBlendColor(r, g, b, a); });
}

// The index and the GL enum are recorded together and must stay in step, because bindTexture reads
// the index while a captured record derives it from the enum.
void setActiveTextureUnit(std::uint32_t unit)
{
    const GLEnumValue texture = GL_TEXTURE0 + unit;
    cachedSet([](RenderState& t) { return std::tie(t.activeUnit, t.activeTexture); },
              std::make_tuple(unit, texture), [texture] { glActiveTexture(texture); });
}

// Binds to the active unit, so setActiveTextureUnit comes first. The record keeps one name per
// unit and target, which lets a 2D texture and a cube map sit on the same unit without evicting
// each other.
void bindTexture(int column, TextureHandle handle)
{
    const std::uint32_t texture = handle.raw();
    if (g_stack.empty()) {
        glBindTexture(textureTarget(column), texture);
        return;
    }
    // A unit beyond the table is booked under unit 0, which keeps the array indexes in range.
    const std::uint32_t unit = g_stack.back().activeUnit < kMaxTextureUnits ? g_stack.back().activeUnit : 0;
    const int c = column == 1 ? 1 : 0;
    // Requests count every call inside a push, binds only those that reached GL: binding texture 7
    // twice in a row to an empty unit adds two requests and one bind.
    ++g_counters[kTextureRequestsBase + unit];
    if (cachedSet([unit, c](RenderState& t) { return std::tie(t.boundTextures[unit][c]); },
                  std::make_tuple(texture), [c, texture] { glBindTexture(textureTarget(c), texture); }))
        ++g_counters[kTextureBindsBase + unit];
}

void bindFramebuffer(FramebufferHandle framebuffer)
{
    const std::uint32_t fb = framebuffer.raw();
    cachedSet([](RenderState& t) { return std::tie(t.framebuffer); }, std::make_tuple(fb),
              [fb] { glBindFramebuffer(GL_FRAMEBUFFER, fb); });
}

void useProgram(ProgramHandle handle)
{
    const std::uint32_t program = handle.raw();
    // The counters exist only inside a push, hence the test. The increment below needs none,
    // because cachedSet returns true only when there is a top record.
    if (!g_stack.empty())
        ++g_counters[kProgramRequests];
    if (cachedSet([](RenderState& t) { return std::tie(t.program); }, std::make_tuple(program),
                  [program] { glUseProgram(program); }))
        ++g_counters[kProgramSwitches];
}

// Not cached: these change no state a record keeps.
void clear(std::uint32_t mask) { glClear(mask); }

void setViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void setScissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }

void bindDrawFramebuffer(FramebufferHandle framebuffer)
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.raw());
}

// Removes a program name from the records. If a lower record kept the name of a deleted program, a
// pop would try to use it again; and if GL gave the name to a new program, the comparison could
// skip a switch that is needed. With no push open there is nothing to remove and GL is not called.
void forgetProgram(ProgramHandle handle)
{
    const std::uint32_t program = handle.raw();
    if (program == 0 || g_stack.empty())
        return;
    // The top record describes current use, so GL itself is switched to no program; the lower
    // records below are only edited.
    if (g_stack.back().program == program)
        useProgram(ProgramHandle());
    for (RenderState& r : g_stack) {
        if (r.program == program)
            r.program = 0;
    }
}

// Matches one exact renderer name and a version string that yields all seven numbers; anything
// else is not counted as bad. The fourth and fifth numbers open the build: 10.17 and below match,
// 10.18 does not.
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

// Looks for a substring, case included, because such renderers often add details after their name.
bool isSoftwareRasterizer(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (renderer.find(name) != std::string::npos)
            return true;
    return false;
}

// Needs a current GL context and must come before detectCapabilities, which tests the loaded
// function pointers.
void loadEntryPoints()
{
    // Set before glewInit so that GLEW loads entry points even when the driver does not advertise
    // their extension.
    glewExperimental = GL_TRUE;
    // Under EGL the GLX step fails after the entry points are loaded; the result is not used.
    (void)glewInit();
    LOG_INFO("Status: Using GLEW %s", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));
}

// Fills in the limits and flags that the queries below return. Run it outside a push, because the
// texture unit count it sets bounds both the capture and the restore.
void detectCapabilities()
{
    GLint units = getInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // Clamped to the size of the per-unit tables; a result of zero or less keeps the default
    // count.
    if (units > kMaxTextureUnits)
        units = kMaxTextureUnits;
    if (units > 0)
        g_textureUnitCount = static_cast<std::uint32_t>(units);
    g_maxTextureSize = getInt(GL_MAX_TEXTURE_SIZE);
    // Multisampling needs both entry points, so a missing one reports 0 samples without asking GL.
    g_maxSamples = glRenderbufferStorageMultisample && glBlitFramebuffer ? getInt(GL_MAX_SAMPLES) : 0;

    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        // glGetString may return null, from which a std::string must not be built.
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
    // Asking a core context for the single extension string raises a GL error, which must not
    // surface at a later check.
    drainGLErrors();
    LOG_INFO("%s", extensions.c_str());

    std::memset(g_features, 0, sizeof(g_features));
    g_detected = false;
    g_badDriver = isBadIntelDriver(renderer, version);
    g_softwareRasterizer = isSoftwareRasterizer(renderer);
    g_features[0] = 1;
    g_features[1] = 1;
    g_features[2] = 0;
    g_features[3] = 1;
    g_detected = true;
    // Overwrites an earlier setVAOsEnabled, so a caller that wants them off has to say so after
    // detection.
    g_vaosEnabled = glGenVertexArrays && glBindVertexArray && glDeleteVertexArrays;
    if (g_vaosEnabled)
        LOG_INFO("VAOs are enabled");
    else
        LOG_WARNING("VAOs are not available: vertex attributes are set at every draw");
}

bool capabilitiesDetected() { return g_detected; }
std::uint32_t textureUnitCount() { return g_textureUnitCount; }
std::int32_t maxTextureSize() { return g_maxTextureSize; }
std::int32_t maxSamples() { return g_maxSamples; }
bool isDepthTextureSupported() { return g_features[1] != 0; }

bool areVAOsSupported()
{
    // The pointers are tested again because the flag alone proves little: it starts out true and
    // setVAOsEnabled can set it without them.
    return g_vaosEnabled && glGenVertexArrays && glBindVertexArray && glDeleteVertexArrays;
}

void setVAOsEnabled(bool enabled) { g_vaosEnabled = enabled; }

// 0 until a depth texture has been attached once; after that the figure comes from the chosen
// table row.
int depthBufferBits() { return g_depthFormatRow < 0 ? 0 : kDepthFormats[g_depthFormatRow].bits; }

float getMaxAnisotropy()
{
    // Stays 0 when the driver does not know this query, since a failed glGet leaves the value as
    // it was.
    GLfloat v = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    return v;
}

bool badIntelDriver() { return g_badDriver; }

bool softwareRasterizer() { return g_softwareRasterizer; }

// Allocates depth storage for the texture bound to GL_TEXTURE_2D, so the caller binds it first.
// The first successful call probes up to 12 format and type pairs and remembers the winner; later
// calls use it at once. `format` and `type` may be null, and stay unwritten when no pair works, in
// which case the next call probes afresh.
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
    // An error left from before would make the first pair look refused.
    drainGLErrors();
    // The two limits are the lengths of kDepthFormats and kDepthTypes and have to follow them. If
    // GL refuses GL_DEPTH_COMPONENT32 with all three types, the fourth try is row 1 with type 0,
    // and depthBufferBits then gives 24.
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

bool errorPending()
{
    glGetError();
    return glGetError() != GL_NO_ERROR;
}

// Reads a rectangle of the framebuffer as RGBA bytes and hands it to the image writer with the
// output size. The result is false for an empty rectangle, a GL error or a failed save.
bool saveFramebufferToImage(FramebufferHandle framebuffer, int x, int y, int width, int height,
                            const std::string& path, int outputWidth, int outputHeight)
{
    if (width <= 0 || height <= 0)
        return false;
    // Four bytes per pixel, so 100 by 50 takes 20000. Allocated before the push, so that a failing
    // allocation cannot leave the push without its pop.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    pushState();
    // An error left by someone else must not be taken for ours.
    drainGLErrors();
    bindFramebuffer(framebuffer);
    bool ok = false;
    // A framebuffer name that GL rejects shows up here, and nothing is read or saved.
    if (glGetError() == GL_NO_ERROR) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
        if (glGetError() == GL_NO_ERROR)
            ok = platform::FileHelper::saveImage(pixels.data(), width, height, path.c_str(), outputWidth,
                                                 outputHeight, true);
    }
    // Reached on success and failure alike, which keeps the stack balanced and gives the caller
    // its framebuffer back.
    popState();
    return ok;
}

bool loadCompressedTexture(const std::string& key, PackedTextureInfo& info)
{
    return TextureFile::loadForKey(key, info);
}

} // namespace RenderDriver
} // namespace engine3D
