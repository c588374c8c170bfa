#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/GL/GLHandle.h"
#include "Engine3D/GL/RenderEnums.h"

namespace engine3D {

class GeometryBuffer;
class ShaderProgram;
enum class EPassMode : int;
class Viewport;

class RenderTargetListener {
public:
    virtual ~RenderTargetListener() = default;
    virtual void onRenderTargetResized(int, int) {}
};

// A surface made of viewports that a frame is drawn into: shadow maps first, then per
// viewport either straight into the target or off screen through the post-effect chain.
class RenderTarget {
public:
    RenderTarget();
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    virtual void beginViewport() {}
    virtual void endViewport() {}
    // The framebuffer that receives the final image.
    virtual FramebufferHandle framebuffer() { return offscreenFramebuffer; }
    virtual FramebufferHandle readFramebuffer() { return offscreenFramebuffer; }
    virtual bool isReady();
    virtual void renderViewport(Viewport* viewport);
    virtual void resize(int width, int height);

    void render();
    void setSize(int width, int height);
    void setOrigin(int x, int y);
    int getOriginX() const { return originX; }
    int getOriginY() const { return originY; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The size of the output window.
    int getPixelWidth() const { return width; }
    int getPixelHeight() const { return height; }
    void addViewport(Viewport* viewport);
    Viewport* getViewport(int index) const;
    const std::vector<Viewport*>& getViewports() const { return viewports; }
    // A viewport being deleted leaves the target.
    void removeViewport(Viewport* viewport);
    void addListener(RenderTargetListener* listener);
    void removeListener(RenderTargetListener* listener);

    void rebuildPostProcessBuffers();
    void attachColorTexture(int index);
    void detachAttachments();
    void renderNormalsPrePass(Viewport* viewport);
    void renderObjectColorPrePass(Viewport* viewport);

    // Samples of the scene drawn off screen before the effects, as many as the window's own
    // (0 or 1: none); capped by the driver, and none where it cannot resolve them.
    void setSamples(int count);
    int getSamples() const { return samples; }
    // The samples the off-screen scene is drawn with now (0 until its buffers are made).
    int getActiveSamples() const { return activeSamples; }

    std::uint32_t getClearMask() const { return clearMask; }
    void setClearMask(std::uint32_t mask) { clearMask = mask; }
    TextureHandle colorTexture(int i) const { return colorTextures[i & 1]; }
    TextureHandle auxTexture(int i) const { return auxTextures[i & 1]; }
    TextureHandle getDepthTexture() const { return depthTexture; }
    TextureHandle getNormalsTexture() const { return normalsTexture; }
    TextureHandle getObjectColorTexture() const { return objectColorTexture; }
    FramebufferHandle getOffscreenFramebuffer() const { return offscreenFramebuffer; }
    bool wantsNormals() const { return wantsNormalPrePass; }
    bool wantsObjectColor() const { return wantsObjectColorPrePass; }

    // The developer's debug-texture switch: a window draws its overlay while it is set.
    bool showOverlay = false;

    // Half-size off-screen drawing on very dense displays.
    static bool reducedResolution();
    // Where the display density comes from (the platform's by default; null restores that).
    using DpiSource = double (*)();
    static void setDpiSource(DpiSource source);

protected:
    void drawGroups(Viewport* viewport, int from, int to, EPassMode pass, ShaderProgram* overrideProgram);
    // Groups 5 and above, each in its own state push.
    void drawOverlayGroups(Viewport* viewport);
    void clearViewport(Viewport* viewport);
    void renderPrePass(Viewport* viewport, TextureHandle texture, ShaderProgram* program, EPassMode pass);
    void reducedSize(int& w, int& h) const;
    void rebuildMultisampleBuffers(int w, int h, GLEnumValue depthFormat);
    // Draws groups 0 to 2 into the colour and depth of the post-process buffers.
    void drawSceneOffscreen(Viewport* viewport);
    void setAutoViewportSizes(int w, int h);

    std::vector<RenderTargetListener*> listeners;
    std::vector<Viewport*> viewports;
    ShaderProgram* prePassNormalsProgram = nullptr;
    ShaderProgram* prePassObjectColorProgram = nullptr;
    TextureHandle colorTextures[2];
    TextureHandle auxTextures[2];
    TextureHandle depthTexture;
    TextureHandle normalsTexture;
    TextureHandle objectColorTexture;
    FramebufferHandle offscreenFramebuffer;
    FramebufferHandle multisampleFramebuffer;
    RenderbufferHandle multisampleColor, multisampleDepth;
    int samples = 0;
    int activeSamples = 0;
    GeometryBuffer* quadBuffer = nullptr;
    int textureColumn = 0;
    int width = 0, height = 0;
    int originX = 0, originY = 0;
    std::uint32_t clearMask = kClearColorBuffer | kClearDepthBuffer | kClearStencilBuffer;
    // The post-process buffers are made for the first frame drawn with an effect, and the
    // pre-pass targets for the first that asks for them: the plan draws with none.
    bool buffersDirty = true;
    bool normalsSized = false;
    bool objectColorSized = false;
    bool wantsNormalPrePass = false;
    bool wantsObjectColorPrePass = false;
};

// The target of the application window, with the developer overlay.
class RenderWindow : public RenderTarget {
public:
    RenderWindow() = default;
    ~RenderWindow() override;

    void renderViewport(Viewport* viewport) override;
    void resize(int w, int h) override { RenderTarget::resize(w, h); }

    // The raw name 1 keeps whatever unit 0 has bound.
    TextureHandle overlayTexture;

private:
    ShaderProgram* overlayProgram = nullptr;
    GeometryBuffer* overlayQuad = nullptr;
};

} // namespace engine3D
