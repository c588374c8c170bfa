/*
 * Draws the viewports of a target, straight into its framebuffer or, when a viewport has active
 * post effects, by way of offscreen textures. On the offscreen route queue groups 0 to 2 are drawn
 * first, the effect passes hand the image back and forth between two textures, groups 3 and 4 are
 * added, and the result is composed onto the framebuffer. Groups from 5 up go on top in both
 * cases. Size and sample changes only mark the offscreen buffers dirty; they are rebuilt when an
 * effect next needs them. The buffers are shared by the viewports, which are therefore drawn one
 * after the other.
 */
#include "Engine3D/RenderTarget.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>

#include "Engine3D/GL/Framebuffer.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/PassData.h"
#include "Engine3D/PassUniforms.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace engine3D {

namespace {

// Six vertices of x, y, u, v forming two triangles. Clip space -1 to 1 is matched to texture
// coordinates 0 to 1, so the corner (1, -1) reads (1, 0).
const float kFullScreenQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, -1, 1, 0, 1, 1, -1, 1, 0, 1, 1, 1, 1};
// Covers clip space 0.4 to 0.9 on both axes: in a viewport 1000 pixels wide that is pixel 700 to
// 950.
const float kOverlayQuad[] = {0.4f, 0.4f, 0, 0, 0.9f, 0.4f, 1, 0, 0.4f, 0.9f, 0, 1,
                              0.4f, 0.9f, 0, 1, 0.9f, 0.4f, 1, 0, 0.9f, 0.9f, 1, 1};

// The caller owns the buffer. The vertex layout must keep position before texture coordinate, as
// in the arrays above.
GeometryBuffer* makeQuad(const float* vertices)
{
    static const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    auto* quad = new GeometryBuffer(VertexFormat::get(VAM_POSITION2D | VAM_TEXCOORD0), EPrimitive::Triangles,
                                    EBufferUsage::StaticDraw);
    quad->setData(6, vertices, 6, indices);
    return quad;
}

// The active effects of a viewport, in list order.
std::vector<PostEffect*> activeEffects(const Viewport* viewport)
{
    std::vector<PostEffect*> active;
    for (PostEffect* e : viewport->getPostEffects())
        if (e->isActive())
            active.push_back(e);
    return active;
}

} // namespace

namespace {

double platformDpi()
{
    const platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    return platform ? platform->getDpi() : 0.0;
}

// Not null at any time: setDpiSource puts platformDpi back when given null, so reducedResolution
// calls it unchecked.
RenderTarget::DpiSource g_dpiSource = &platformDpi;

} // namespace

void RenderTarget::setDpiSource(DpiSource source) { g_dpiSource = source ? source : &platformDpi; }

bool RenderTarget::reducedResolution() { return g_dpiSource() >= 20000.0; }

RenderTarget::RenderTarget()
{
    if (RenderEngine* engine = RenderEngine::instance())
        engine->addRenderTarget(this);
    ShaderProgramCache& cache = ShaderProgramCache::instance();
    prePassNormalsProgram = cache.loadProgramFiles("Shader/PrePassNormals.vsh", "Shader/PrePassNormals.fsh");
    prePassObjectColorProgram = cache.loadProgramFiles("Shader/PrePassObjectColor.vsh", "Shader/PrePassObjectColor.fsh");
}

RenderTarget::~RenderTarget()
{
    if (RenderEngine* engine = RenderEngine::instance())
        engine->removeRenderTarget(this);
    // Viewports are not owned; they are only told that their target is gone.
    for (Viewport* v : viewports)
        v->setRenderTarget(nullptr, 0, 0);
    // rebuildPostProcessBuffers creates the textures in one go, so the first one tells whether the
    // other three of these pairs exist.
    if (colorTextures[0]) {
        Framebuffer::deleteTextures(2, colorTextures);
        Framebuffer::deleteTextures(2, auxTextures);
    }
    for (TextureHandle t : {depthTexture, normalsTexture, objectColorTexture})
        if (t)
            Framebuffer::deleteTextures(1, &t);
    if (offscreenFramebuffer)
        Framebuffer::destroy(offscreenFramebuffer);
    Framebuffer::destroyMultisampleTarget(&multisampleColor, &multisampleDepth, &multisampleFramebuffer);
    delete quadBuffer;
}

void RenderTarget::reducedSize(int& w, int& h) const
{
    w = width;
    h = height;
    // The size of the offscreen buffers. Halves are rounded down: 1025 x 769 becomes 512 x 384.
    if (reducedResolution()) {
        w /= 2;
        h /= 2;
    }
}

void RenderTarget::setAutoViewportSizes(int w, int h)
{
    // Used by renderViewport to give the viewports the offscreen size for the passes and the
    // target's size again afterwards. Viewports of fixed size are left alone.
    for (Viewport* v : viewports)
        if (v->isAutoResize())
            v->setSizeSilently(w, h);
}

bool RenderTarget::isReady()
{
    for (Viewport* v : viewports)
        if (!v->isReady())
            return false;
    return width != 0 && height != 0;
}

void RenderTarget::setSize(int w, int h)
{
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    RenderDriver::pushState();
    resize(w, h);
    // Listeners are called from a copy, because one may add or remove listeners in its callback,
    // which would invalidate an iteration over the member.
    const std::vector<RenderTargetListener*> copy = listeners;
    for (RenderTargetListener* l : copy)
        l->onRenderTargetResized(w, h);
    RenderDriver::popState();
}

void RenderTarget::resize(int w, int h)
{
    buffersDirty = true;
    for (Viewport* v : viewports) {
        v->setRenderTarget(this, w, h);
        if (v->isAutoResize())
            v->setSize(w, h);
    }
}

void RenderTarget::setSamples(int count)
{
    // 0, 1 and negative counts all mean no multisampling and are stored as 0, so a change from 0
    // to 1 causes no rebuild.
    count = count > 1 ? count : 0;
    if (count == samples)
        return;
    samples = count;
    buffersDirty = true;
}

void RenderTarget::setOrigin(int x, int y)
{
    originX = x;
    originY = y;
}

void RenderTarget::addViewport(Viewport* viewport)
{
    if (!viewport)
        return;
    viewports.push_back(viewport);
    viewport->setRenderTarget(this, width, height);
}

Viewport* RenderTarget::getViewport(int index) const
{
    return index >= 0 && index < static_cast<int>(viewports.size()) ? viewports[static_cast<size_t>(index)] : nullptr;
}

void RenderTarget::removeViewport(Viewport* viewport)
{
    auto it = std::find(viewports.begin(), viewports.end(), viewport);
    if (it == viewports.end())
        return;
    viewports.erase(it);
    // The viewport is detached but not deleted, so the caller can add it to another target.
    viewport->setRenderTarget(nullptr, 0, 0);
}

void RenderTarget::addListener(RenderTargetListener* listener) { listeners.push_back(listener); }

void RenderTarget::removeListener(RenderTargetListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

void RenderTarget::render()
{
    if (!isReady()) {
        std::printf("render target not ready \n");
        return;
    }
    RenderDriver::pushState();
    const RenderEngine* engine = RenderEngine::instance();
    if (engine && (engine->flags() & RenderEngine::FLAG_SHADOWS)) {
        // A set, so a scene shown in several viewports gets its shadow maps once per frame. They
        // are made before any viewport is drawn, as the drawing reads them.
        std::set<Scene*> scenes;
        for (Viewport* v : viewports)
            if (Scene* s = v->getCamera()->getSceneFromNode())
                scenes.insert(s);
        for (Scene* s : scenes)
            LightEngine::instance().renderShadowMaps(s);
    }
    for (Viewport* v : viewports) {
        v->prepare();
        beginViewport();
        renderViewport(v);
        endViewport();
    }
    RenderDriver::popState();
}

void RenderTarget::drawGroups(Viewport* viewport, int from, int to, EPassMode pass, ShaderProgram* overrideProgram)
{
    Camera* camera = viewport->getCamera();
    const RenderQueue::GroupMap& groups = viewport->getRenderQueue()->getGroups();
    // The range leaves `to` out: 0 to 3 draws groups 0, 1 and 2 in increasing order. Missing
    // numbers are passed over by lower_bound and null groups are skipped.
    for (auto it = groups.lower_bound(from); it != groups.end() && it->first < to; ++it)
        if (it->second)
            it->second->renderWithCamera(camera, pass, overrideProgram, false);
}

void RenderTarget::drawOverlayGroups(Viewport* viewport)
{
    const RenderQueue::GroupMap& groups = viewport->getRenderQueue()->getGroups();
    for (auto it = groups.lower_bound(5); it != groups.end(); ++it) {
        // State is saved round each group, so what one overlay group changes does not reach the
        // next.
        RenderDriver::pushState();
        if (it->second)
            it->second->renderWithCamera(viewport->getCamera(), EPassMode::Normal, nullptr, false);
        RenderDriver::popState();
    }
}

void RenderTarget::clearViewport(Viewport* v)
{
    RenderDriver::setScissor(originX + v->getX(), originY + v->getY(), v->getWidth(), v->getHeight());
    // GL clears the whole buffer whatever the viewport is; only the scissor rectangle confines it.
    // Without it a viewport would wipe the others drawn before it.
    RenderDriver::enable(ECapability::ScissorTest);
    RenderDriver::setClearColor(v->getClearColor());
    RenderDriver::clear(clearMask);
    RenderDriver::disable(ECapability::ScissorTest);
}

void RenderTarget::renderViewport(Viewport* v)
{
    if (!isReady())
        return;
    if (RenderQueue* queue = v->getRenderQueue())
        queue->uploadPendingGeometry();
    if (!quadBuffer)
        quadBuffer = makeQuad(kFullScreenQuad);

    // Taken once per frame, so the pre-passes, the passes and the step after composition work on
    // the same effects even if one changes its active state meanwhile.
    const std::vector<PostEffect*> effects = activeEffects(v);
    // Worked out anew for each viewport, since the members still hold the previous viewport's
    // answer. One effect asking is enough.
    wantsNormalPrePass = false;
    wantsObjectColorPrePass = false;
    for (PostEffect* e : effects) {
        if (!wantsNormalPrePass)
            wantsNormalPrePass = e->needsNormalPrePass();
        if (!wantsObjectColorPrePass)
            wantsObjectColorPrePass = e->needsObjectColorPrePass();
    }

    if (effects.empty()) {
        RenderDriver::bindFramebuffer(framebuffer());
        v->applyViewport(static_cast<float>(originX), static_cast<float>(originY), 1, 1);
        clearViewport(v);
        RenderDriver::pushState();
        drawGroups(v, 0, 3, EPassMode::Normal, nullptr);
        RenderDriver::popState();
        drawOverlayGroups(v);
        // Needed here as well, because this route returns before the clear at the end.
        v->clearQueue();
        return;
    }

    // Several size or sample changes cost a single rebuild, and a viewport without effects does
    // not get this far.
    if (buffersDirty) {
        rebuildPostProcessBuffers();
        buffersDirty = false;
    }
    int w = 0, h = 0;
    reducedSize(w, h);
    // These two textures get storage only once an effect asks for them. The sized flags then hold
    // until rebuildPostProcessBuffers clears them, so later frames skip this.
    if ((wantsNormalPrePass && !normalsSized) || (wantsObjectColorPrePass && !objectColorSized)) {
        RenderDriver::pushState();
        if (wantsNormalPrePass && !normalsSized)
            Framebuffer::setNearestStorage(normalsTexture, EPixelFormat::Rgb, w, h);
        if (wantsObjectColorPrePass && !objectColorSized)
            Framebuffer::setNearestStorage(objectColorTexture, EPixelFormat::Rgb, w, h);
        normalsSized = normalsSized || wantsNormalPrePass;
        objectColorSized = objectColorSized || wantsObjectColorPrePass;
        RenderDriver::popState();
    }
    // The passes run at the size of the buffers: on a 1000 x 800 target with reduced resolution
    // the viewports become 500 x 400 until the end of this method.
    setAutoViewportSizes(w, h);
    RenderDriver::bindFramebuffer(offscreenFramebuffer);
    // Also attaches the depth texture where supported. The pre-passes swap only the colour
    // attachment and go on using this depth.
    attachColorTexture(0);
    if (wantsNormalPrePass)
        renderNormalsPrePass(v);
    if (wantsObjectColorPrePass)
        renderObjectColorPrePass(v);
    for (PostEffect* e : effects) {
        RenderDriver::pushState();
        e->renderPrePass();
        RenderDriver::popState();
    }
    drawSceneOffscreen(v);

    // `src` and `aux` number the textures holding the newest image. A pass reads them and writes
    // the other one of a pair, and then only the written pair swaps. For an effect whose first
    // pass writes the auxiliary buffer and whose second writes colour: pass 0 fills auxiliary 1,
    // pass 1 reads colour 0 and auxiliary 1 and fills colour 1, leaving both at 1.
    int src = 0, aux = 0;
    for (PostEffect* e : effects) {
        const int passes = e->passCount();
        for (int i = 0; i < passes; ++i) {
            RenderDriver::pushState();
            RenderDriver::disable(ECapability::DepthTest);
            // Reading a texture that is attached to the framebuffer being drawn into is undefined
            // in GL. The depth texture goes too, since it is handed to the effect as input.
            detachAttachments();
            if (e->writesAuxiliaryBuffer(i))
                Framebuffer::attachColor(auxTextures[(aux + 1) % 2]);
            else
                Framebuffer::attachColor(colorTextures[(src + 1) % 2]);
            e->render(colorTextures[src], depthTexture, normalsTexture, objectColorTexture, auxTextures[aux], i);
            quadBuffer->draw();
            RenderDriver::popState();
            if (e->writesAuxiliaryBuffer(i))
                aux = (aux + 1) % 2;
            else
                src = (src + 1) % 2;
        }
    }

    RenderDriver::setDepthFunc(ECompareFunc::LessOrEqual);
    RenderDriver::pushState();
    // Drawn after the effect passes, so the effects do not alter these groups. They go into the
    // attachment the last pass left, and the composition below carries them along when that was a
    // colour texture.
    drawGroups(v, 3, 5, EPassMode::Normal, nullptr);
    RenderDriver::popState();
    RenderDriver::setDepthFunc(ECompareFunc::Less);
    // Must come before the framebuffer switch, as it acts on the bound one. It also frees the
    // result texture to be read by the composition.
    detachAttachments();
    RenderDriver::bindFramebuffer(framebuffer());

    RenderDriver::pushState();
    // Viewports that follow the target still have the offscreen size here, so with reduced
    // resolution a width of 500 is scaled back to 1000.
    const float scale = reducedResolution() ? 2.0f : 1.0f;
    v->applyViewport(static_cast<float>(originX), static_cast<float>(originY), scale, scale);
    RenderDriver::disable(ECapability::DepthTest);
    ShaderProgram* compose = RenderEngine::instance() ? RenderEngine::instance()->finalPostProcessShaderProgram() : nullptr;
    if (compose) {
        compose->use();
        RenderDriver::setActiveTextureUnit(0);
        RenderDriver::bindTexture(textureColumn, colorTextures[src]);
        const std::int32_t location = compose->standardUniform(ShaderProgram::U_TEXTURE0);
        // A negative location means the program has no such uniform in use, and there is nothing
        // to set.
        if (location >= 0)
            ShaderProgram::setUniform1i(location, 0);
        quadBuffer->draw();
    }
    RenderDriver::popState();

    // The target's own framebuffer is bound by now, so what an effect draws here lands on the
    // composed image and not in the offscreen textures.
    for (PostEffect* e : effects) {
        RenderDriver::pushState();
        e->renderAfterComposition();
        RenderDriver::popState();
    }
    drawOverlayGroups(v);
    // Undoes the offscreen size set before the passes, so between frames the viewports report the
    // size of the target.
    setAutoViewportSizes(width, height);
    v->clearQueue();
}

void RenderTarget::drawSceneOffscreen(Viewport* v)
{
    // With multisampling the scene goes into a framebuffer of its own and is resolved below.
    // Otherwise colour texture 0 is attached again, because a pre-pass leaves the colour detached.
    if (activeSamples > 0)
        RenderDriver::bindFramebuffer(multisampleFramebuffer);
    else
        attachColorTexture(0);
    v->applyViewport(0, 0, 1, 1);
    clearViewport(v);
    RenderDriver::pushState();
    drawGroups(v, 0, 3, EPassMode::Normal, nullptr);
    RenderDriver::popState();
    if (activeSamples == 0)
        return;
    // The effects read one colour and one depth a pixel: the samples are averaged first.
    int w = 0, h = 0;
    reducedSize(w, h);
    RenderDriver::bindFramebuffer(offscreenFramebuffer);
    // The resolved image has to land in texture 0, where the effect passes start reading.
    attachColorTexture(0);
    if (!Framebuffer::resolveMultisample(multisampleFramebuffer, offscreenFramebuffer, w, h)) {
        LOG_WARNING("The driver does not resolve %d samples into the post-process buffers: drawn without", activeSamples);
        Framebuffer::destroyMultisampleTarget(&multisampleColor, &multisampleDepth, &multisampleFramebuffer);
        // With activeSamples at 0 the repeated call takes the plain branch and returns before the
        // resolve, so it repeats only once. Clearing `samples` as well keeps the next rebuild from
        // trying again; a later setSamples with a count above 1 counts as a change and does try.
        activeSamples = 0;
        samples = 0;
        drawSceneOffscreen(v);
    }
}

void RenderTarget::rebuildMultisampleBuffers(int w, int h, GLEnumValue depthFormat)
{
    Framebuffer::destroyMultisampleTarget(&multisampleColor, &multisampleDepth, &multisampleFramebuffer);
    // The request is cut to what the driver offers: 8 wanted with a maximum of 4 gives 4.
    // `samples` keeps the request, while activeSamples is what the drawing goes by.
    activeSamples = std::min(samples, RenderDriver::maxSamples());
    // A format of 0 means no depth texture was set up. GL resolves depth only between matching
    // formats, so multisampling is left off then.
    if (activeSamples <= 1 || depthFormat == 0) {
        activeSamples = 0;
        return;
    }
    if (!Framebuffer::createMultisampleTarget(activeSamples, w, h, depthFormat, &multisampleColor, &multisampleDepth,
                                              &multisampleFramebuffer)) {
        LOG_WARNING("No multisampled buffers of %d samples: the scene is drawn without", activeSamples);
        activeSamples = 0;
    }
}

void RenderTarget::rebuildPostProcessBuffers()
{
    if (width == 0 || height == 0)
        return;
    // The texture names and the framebuffer are created once; later rebuilds only give the same
    // textures new storage.
    if (!colorTextures[0]) {
        Framebuffer::createTextures(2, colorTextures);
        Framebuffer::createTextures(2, auxTextures);
        Framebuffer::createTextures(1, &depthTexture);
        Framebuffer::createTextures(1, &normalsTexture);
        Framebuffer::createTextures(1, &objectColorTexture);
        offscreenFramebuffer = Framebuffer::create();
    }
    int w = 0, h = 0;
    reducedSize(w, h);
    RenderDriver::pushState();
    for (TextureHandle t : colorTextures)
        Framebuffer::setNearestStorage(t, EPixelFormat::Rgba, w, h);
    for (TextureHandle t : auxTextures)
        Framebuffer::setNearestStorage(t, EPixelFormat::Rgb, w, h);
    Framebuffer::setNearestStorage(depthTexture, EPixelFormat::None, w, h);
    // Stays 0 without depth texture support, which rebuildMultisampleBuffers takes as a reason to
    // do without samples.
    GLEnumValue format = 0, type = 0;
    if (RenderDriver::isDepthTextureSupported()) {
        RenderDriver::detectAndAttachDepthTexture(w, h, &format, &type);
    } else {
        LOG_INFO("[RenderTarget::rebuildPostProcessBuffers] missing Depth Texture extension");
    }
    rebuildMultisampleBuffers(w, h, format);
    // Sized again at the new size when next asked for.
    normalsSized = objectColorSized = false;
    RenderDriver::popState();
}

void RenderTarget::attachColorTexture(int index)
{
    // The mask keeps the index at 0 or 1, so 2 means texture 0 again.
    Framebuffer::attachColor(colorTextures[index & 1]);
    if (RenderDriver::isDepthTextureSupported())
        Framebuffer::attachDepth(depthTexture);
}

void RenderTarget::detachAttachments()
{
    // An empty handle detaches. Depth is touched only where attachColorTexture would have attached
    // it.
    Framebuffer::attachColor(TextureHandle());
    if (RenderDriver::isDepthTextureSupported())
        Framebuffer::attachDepth(TextureHandle());
}

void RenderTarget::renderPrePass(Viewport* v, TextureHandle texture, ShaderProgram* program, EPassMode pass)
{
    Framebuffer::attachColor(texture);
    // White is what an effect reads where no object was drawn. No scissor is set here, unlike in
    // clearViewport.
    RenderDriver::setClearColor(1, 1, 1, 1);
    RenderDriver::clear(kClearColorBuffer);
    v->applyViewport(0, 0, 1, 1);
    RenderDriver::clear(clearMask);
    RenderDriver::pushState();
    program->use();
    std::int32_t* c = program->passUniformCache();
    // The locations are looked up on the program's first use and kept in its cache. The
    // view-projection entry stands for the whole group, so a uniform added to this block must be
    // looked up together with it.
    if (c[PU_VIEW_PROJECTION] == ShaderProgram::kNotLookedUp) {
        c[PU_VIEW_PROJECTION] = program->standardUniform(ShaderProgram::U_VIEW_PROJECTION_MATRIX);
        c[PU_TEX_COORD_TRANSFORM] = program->standardUniform(ShaderProgram::U_TEX_COORD_TRANSFORM);
        c[PU_MODEL] = program->standardUniform(ShaderProgram::U_MODEL_MATRIX);
        c[PU_NORMAL_MATRIX] = program->standardUniform(ShaderProgram::U_NORMAL_MATRIX);
        if (pass == EPassMode::ObjectColorPrePass)
            c[PU_DIFFUSE_COLOR] = program->standardUniform(ShaderProgram::U_DIFFUSE_COLOR);
    }
    drawGroups(v, 0, 3, pass, program);
    RenderDriver::popState();
    // Detached so that the effects can read the texture; whoever draws next has to attach a colour
    // texture again.
    Framebuffer::attachColor(TextureHandle());
}

void RenderTarget::renderNormalsPrePass(Viewport* v) { renderPrePass(v, normalsTexture, prePassNormalsProgram, EPassMode::NormalsPrePass); }

void RenderTarget::renderObjectColorPrePass(Viewport* v)
{
    // With dithering on, GL may store one colour as slightly different values from pixel to pixel.
    RenderDriver::disable(ECapability::Dither);
    renderPrePass(v, objectColorTexture, prePassObjectColorProgram, EPassMode::ObjectColorPrePass);
}

RenderWindow::~RenderWindow()
{
    // The program came from the shared cache and goes back to it, whereas the quad is this
    // window's own.
    if (overlayProgram)
        ShaderProgramCache::instance().releaseProgram(overlayProgram);
    delete overlayQuad;
}

void RenderWindow::renderViewport(Viewport* v)
{
    // The target's drawing is finished first, so the overlay lies on top of it, the overlay groups
    // included. This runs per viewport, so each one shows the overlay.
    RenderTarget::renderViewport(v);
    if (!showOverlay)
        return;
    RenderDriver::pushState();
    RenderDriver::bindFramebuffer(framebuffer());
    RenderDriver::enable(ECapability::DepthTest);
    // Quad and program are made together on first use, so a window that does not show the overlay
    // creates neither.
    if (!overlayProgram) {
        overlayQuad = makeQuad(kOverlayQuad);
        overlayProgram = ShaderProgramCache::instance().getProgram(
            "attribute vec2 in_position2D;attribute vec2 in_texCoord0;varying lowp vec2 v_texCoord0;void main(){"
            "   v_texCoord0 = in_texCoord0;   gl_Position = vec4(in_position2D, 0.0, 1.0);}",
            "uniform sampler2D u_texture0;varying lowp vec2 v_texCoord0;void main(){   gl_FragColor = "
            "texture2D(u_texture0, v_texCoord0);}",
            false, "RenderWindow::renderViewport");
    }
    overlayProgram->use();
    RenderDriver::disable(ECapability::DepthTest);
    const std::int32_t location = overlayProgram->standardUniform(ShaderProgram::U_TEXTURE0);
    if (location >= 0)
        ShaderProgram::setUniform1i(location, 0);
    RenderDriver::setActiveTextureUnit(0);
    // Handle 1 is a special case: nothing is bound, and the quad shows the texture already bound
    // to unit 0.
    if (overlayTexture != TextureHandle(1))
        RenderDriver::bindTexture(0, overlayTexture);
    overlayQuad->draw();
    RenderDriver::popState();
}

} // namespace engine3D
