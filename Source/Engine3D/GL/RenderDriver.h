#pragma once

#include <cstdint>
#include <string>

#include "Engine3D/GL/GLHandle.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/RenderState.h"

namespace engine3D {

struct PackedTextureInfo;

// The engine's only gateway to GL state: a process-wide stack of RenderState records whose
// top mirrors the context, with setters that skip values already in force. The outermost
// push captures what the Qt Quick renderer left and the matching pop hands it back.
namespace RenderDriver {

// Counter slots: [0] program switches made, [1] program uses asked,
// [2 + u] texture binds made on unit u, [34 + u] texture binds asked on unit u.
constexpr int kCounterCount = 66;
constexpr int kProgramSwitches = 0;
constexpr int kProgramRequests = 1;
constexpr int kTextureBindsBase = 2;
constexpr int kTextureRequestsBase = 34;

void pushState();
void popState();
int stackDepth();
// The top record, or null outside a push.
const RenderState* top();
// The record at depth i (0 = the captured bottom), or null.
const RenderState* record(int i);
// The 66 counters while the stack is non-empty, else null.
const std::uint64_t* counters();
// GL calls made by the cached setters since the process started (never reset).
std::uint64_t issuedCallCount();

void captureState(RenderState& state);
void initDefaultState(RenderState& state);
void applyState(const RenderState& state);
void applyStateFully(const RenderState& state);
void restoreBindings(const RenderState& state);

// Cached setters: inside a push only a changed value reaches GL; outside one every call does.
void enable(GLEnumValue cap);
void disable(GLEnumValue cap);
void enable(ECapability cap);
void disable(ECapability cap);
void setDepthFunc(GLEnumValue func);
void setDepthFunc(ECompareFunc func);
void setDepthMask(bool flag);
void setColorMask(bool r, bool g, bool b, bool a);
void setPolygonMode(GLEnumValue face, GLEnumValue mode);
void setPolygonMode(EFace face, EPolygonMode mode);
void setClearColor(const float rgba[4]);
void setClearColor(float r, float g, float b, float a);
void setClearDepth(float depth);
void setCullFace(GLEnumValue mode);
void setCullFace(EFace face);
void setPolygonOffset(float factor, float units);
void setLineWidth(float width);
void setBlendFunc(GLEnumValue src, GLEnumValue dst);
void setBlendFuncSeparate(GLEnumValue srcRGB, GLEnumValue dstRGB, GLEnumValue srcAlpha, GLEnumValue dstAlpha);
void setBlendEquationSeparate(GLEnumValue rgb, GLEnumValue alpha);
void setBlendColor(const float rgba[4]);
void setActiveTextureUnit(std::uint32_t unit);
// column 0 binds GL_TEXTURE_2D, column 1 GL_TEXTURE_CUBE_MAP.
void bindTexture(int column, TextureHandle texture);
void bindFramebuffer(FramebufferHandle framebuffer);
void useProgram(ProgramHandle program);

// Not cached: no record keeps what they change. `mask` holds kClear*Buffer bits.
void clear(std::uint32_t mask);
void setViewport(int x, int y, int width, int height);
void setScissor(int x, int y, int width, int height);
// Binds the draw framebuffer alone, leaving the read binding and the record as they are.
void bindDrawFramebuffer(FramebufferHandle framebuffer);

// A deleted program object must not come back at a pop: every record holding it gets 0.
void forgetProgram(ProgramHandle program);

// Loads the GL entry points of the current context (once per process is enough).
void loadEntryPoints();

// Capabilities.
void detectCapabilities();
bool capabilitiesDetected();
std::uint32_t textureUnitCount();
std::int32_t maxTextureSize();
// The most samples a multisampled renderbuffer takes; 0 without multisampled renderbuffers
// and framebuffer blits.
std::int32_t maxSamples();
bool isDepthTextureSupported();
bool areVAOsSupported();
// Turns vertex array objects off (they cannot be turned on without the entry points).
void setVAOsEnabled(bool enabled);
int depthBufferBits();
float getMaxAnisotropy();
bool badIntelDriver();
// Driver builds of that renderer before 10.18 are known to misrender.
bool isBadIntelDriver(const std::string& renderer, const std::string& version);
// Whether the context's renderer draws on the processor (Mesa's llvmpipe, softpipe...).
bool softwareRasterizer();
bool isSoftwareRasterizer(const std::string& renderer);

// Allocates level-0 depth storage for the texture bound to GL_TEXTURE_2D on the active unit,
// probing formats once and reusing the first pair that works.
bool detectAndAttachDepthTexture(int width, int height, GLEnumValue* format, GLEnumValue* type);

// Whether GL reports an error: the first read takes a stale flag, a second one must be clean.
bool errorPending();

// Reads a framebuffer region back and saves it as an image scaled to the output size.
bool saveFramebufferToImage(FramebufferHandle framebuffer, int x, int y, int width, int height,
                            const std::string& path, int outputWidth, int outputHeight);

// Reads a pre-compressed texture file (packed, then plain) for a texture key.
bool loadCompressedTexture(const std::string& key, PackedTextureInfo& info);

} // namespace RenderDriver
} // namespace engine3D
