// One frame of many renderables through the pass draw list, sorted by GL state (as the
// opaque group draws) against the same scene drawn in queue order: program switches and
// texture binds made against asked, and the frame time under the software rasteriser.
#include "GLBench.h"

#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/PassData.h"
#include "Engine3D/PassDrawList.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

using namespace engine3D;

constexpr int kWidth = 640, kHeight = 480;

// Qt's GL functions: GLEW and Qt's GL headers do not mix in one file.
QOpenGLFunctions* gl() { return QOpenGLContext::currentContext()->functions(); }

// Everything a frame needs. scene is the first member and so is destroyed last, after the camera,
// viewport and entities that work with its nodes.
struct World {
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<GLuint> names;
    std::vector<std::unique_ptr<Material>> materials;
    std::unique_ptr<GeometryBuffer> quad;
    std::vector<std::unique_ptr<RenderableEntity>> entities;
    GLuint fbo = 0, renderbuffers[2] = {0, 0};

    // The entities go first, since they point at the quad, the materials and the nodes. The camera
    // then lets go of its node while that node still exists. The GL names are plain integers and
    // need these explicit calls, made with the context current.
    ~World()
    {
        entities.clear();
        camera.setSceneNode(nullptr);
        materials.clear();
        gl()->glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        gl()->glDeleteFramebuffers(1, &fbo);
        gl()->glDeleteRenderbuffers(2, renderbuffers);
    }
};

std::unique_ptr<World> g_world;


// A square of side 0.8 facing +z, towards the camera. The fields of Vertex have to follow the
// attributes named in the format mask: position, normal, texture coordinates. The caller takes
// ownership of the buffer.
GeometryBuffer* makeQuad()
{
    struct Vertex {
        float x, y, z;
        signed char n[4];
        float u, v;
    };
    const Vertex v[4] = {{-0.4f, -0.4f, 0, {0, 0, 127, 0}, 0, 0},
                         {0.4f, -0.4f, 0, {0, 0, 127, 0}, 1, 0},
                         {0.4f, 0.4f, 0, {0, 0, 127, 0}, 1, 1},
                         {-0.4f, 0.4f, 0, {0, 0, 127, 0}, 0, 1}};
    // Two triangles sharing the diagonal 0-2, both counter-clockwise when seen from +z.
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    auto* g = new GeometryBuffer(VertexFormat::get(VAM_POSITION3D | VAM_NORMAL | VAM_TEXCOORD0), GL_TRIANGLES,
                                 GL_STATIC_DRAW);
    g->setData(4, v, 6, indices);
    return g;
}

// Fills g_world with a scene that both benchmarks then draw, so they differ only in the sort.
void build(int renderables, int materialCount, int textureCount)
{
    g_world.reset(new World());
    World& w = *g_world;
    w.cameraNode->setParent(w.scene.getRootNode());
    w.cameraNode->setPosition({0, 0, 40});
    w.camera.setSceneNode(w.cameraNode);
    w.viewport.setCamera(&w.camera);
    w.viewport.setSize(kWidth, kHeight);

    gl()->glGenRenderbuffers(2, w.renderbuffers);
    gl()->glBindRenderbuffer(GL_RENDERBUFFER, w.renderbuffers[0]);
    gl()->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    gl()->glBindRenderbuffer(GL_RENDERBUFFER, w.renderbuffers[1]);
    gl()->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    gl()->glGenFramebuffers(1, &w.fbo);
    gl()->glBindFramebuffer(GL_FRAMEBUFFER, w.fbo);
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, w.renderbuffers[0]);
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, w.renderbuffers[1]);
    gl()->glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // A fixed seed gives the same texture bytes, depths and material choices on every run, which
    // keeps the figures comparable.
    std::mt19937 rng(11);
    w.names.resize(static_cast<size_t>(textureCount));
    gl()->glGenTextures(textureCount, w.names.data());
    for (int i = 0; i < textureCount; ++i) {
        // 16 texels of 4 bytes, all set to one random value, so each texture is a uniform grey.
        std::vector<unsigned char> pixels(16 * 4, static_cast<unsigned char>(rng()));
        gl()->glBindTexture(GL_TEXTURE_2D, w.names[static_cast<size_t>(i)]);
        // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without this
        // line the texture would be incomplete.
        gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const TextureHandle name(w.names[static_cast<size_t>(i)]);
        w.textures.push_back(std::make_unique<Texture>("bench" + std::to_string(i), 4, 4, false, false,
                                                       PIXEL_FORMAT_RGB, 1, name));
    }
    gl()->glBindTexture(GL_TEXTURE_2D, 0);

    // Each material its own textures, in five program variants.
    const int perMaterial = std::max(1, textureCount / materialCount);
    // 200 textures over 50 materials make 4 each: material 3 takes textures 12 to 15 and shares
    // none. With fewer textures than materials the modulo wraps round and they are shared; 4 units
    // are the most a material fills.
    for (int m = 0; m < materialCount; ++m) {
        w.materials.push_back(std::make_unique<Material>());
        Material& mat = *w.materials.back();
        mat.setShader("auto 3D");
        for (int s = 0; s < perMaterial && s < 4; ++s)
            mat.getPass()->setTexture(s, w.textures[static_cast<size_t>((m * perMaterial + s) % textureCount)].get());
        mat.setDiffuseColor(0.5f + 0.01f * float(m % 50), 0.6f, 0.7f, 1);
        // The remainder picks the variant, so 50 materials give ten of each and neighbouring
        // materials differ.
        switch (m % 5) {
        case 1: mat.setFilter(FILTER_HIGHLIGHT); break;
        case 2: mat.setOverlayColor(0.3f, 0.2f, 0.1f); break;
        case 3: mat.getPass()->setFeatureFlag(PassData::SunLight, true); break;
        case 4: mat.setTransparent(false); break;
        default: break;
        }
    }

    w.quad.reset(makeQuad());
    // The smallest square grid that holds them all: 5000 items give 71 columns, 500 give 23.
    const int side = static_cast<int>(std::ceil(std::sqrt(double(renderables))));
    for (int i = 0; i < renderables; ++i) {
        SceneNode* node = new SceneNode("item");
        node->setParent(w.scene.getRootNode());
        // Columns come from the remainder and rows from the integer division: with 71 columns,
        // item 75 is in column 4, row 1, at x = -31.5, y = -34.5. The spacing of 1 exceeds the
        // quad's 0.8, so neighbours leave a gap; depths run from 0 to -9.
        node->setPosition({float(i % side) - side / 2.0f, float(i / side) - side / 2.0f, -float(rng() % 10)});
        w.entities.push_back(std::make_unique<RenderableEntity>("item"));
        RenderableEntity& e = *w.entities.back();
        e.setGeometry(w.quad.get());
        // The random pick scatters the materials through the queue, so drawing in queue order
        // keeps changing state and the sort has something to gain.
        e.setMaterial(w.materials[rng() % w.materials.size()].get());
        e.setSceneNode(node);
    }
}

// One frame: fill the queue, draw the opaque group with or without the state sort.
void frame(bool sortByState, std::uint64_t counts[5])
{
    // counts is added to, never reset here: program switches, program requests, texture binds,
    // texture requests, items drawn.
    World& w = *g_world;
    RenderDriver::pushState();
    // The outermost push resets every unit; only what the frame does counts.
    std::uint64_t start[RenderDriver::kCounterCount];
    // The counters keep running across frames, so a copy is taken here and subtracted at the end.
    std::copy(RenderDriver::counters(), RenderDriver::counters() + RenderDriver::kCounterCount, start);
    RenderDriver::bindFramebuffer(FramebufferHandle(w.fbo));
    w.viewport.applyViewport(0, 0, 1, 1);
    gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    w.viewport.prepare();
    RenderableGroup* group = w.viewport.findGroup(RENDER_GROUP_OPAQUE_OBJECTS)->second->asRenderableGroup();
    // Turns off the group's own ordering, so sortByState alone decides between sorted and queue
    // order.
    group->setSortMode(RenderableGroup::SORT_NONE);
    w.camera.getFrustum();
    Frustum& f = group->getFrustum();
    const math::Matrix4<float> vp = f.getViewProjection();
    RenderDriver::applyState(group->getRenderState());
    PassDrawList::reserve(group->size());
    counts[4] += group->size();
    // Submitting only records the items; PassData::render below draws them, so the whole group has
    // to be submitted first.
    for (const RenderableEntry& e : group->getEntries())
        e.pass->submit(e, vp, {0.2f, 0.2f, 0.2f}, EPassMode::Normal, nullptr);
    // {0, 0, 40} repeats the position build gives the camera node; change the two together.
    PassData::render(EPassMode::Normal, sortByState, vp, {0, 0, 0}, {0, 0, -1}, {0, 0, 40}, w.scene.getActiveSunLight());
    // Waits until GL has finished the drawing, so its cost falls inside the timed pass.
    gl()->glFinish();
    const std::uint64_t* c = RenderDriver::counters();
    auto delta = [&](int i) { return c[i] - start[i]; };
    counts[0] += delta(RenderDriver::kProgramSwitches);
    counts[1] += delta(RenderDriver::kProgramRequests);
    // Sums the per-unit counters of 32 texture units into a single pair.
    for (int u = 0; u < 32; ++u) {
        counts[2] += delta(RenderDriver::kTextureBindsBase + u);
        counts[3] += delta(RenderDriver::kTextureRequestsBase + u);
    }
    // prepare fills the queue anew in the next frame, so this one leaves it empty.
    w.viewport.clearQueue();
    RenderDriver::popState();
}

// Turns the sums over all passes into averages per frame.
void BM_Frame(benchmark::State& state, bool sortByState)
{
    std::uint64_t counts[5] = {0, 0, 0, 0, 0};
    std::uint64_t frames = 0;
    for (auto _ : state) {
        frame(sortByState, counts);
        ++frames;
    }
    // Avoids a division by zero if the loop ran no pass.
    const double n = double(frames ? frames : 1);
    state.counters["program_switches"] = double(counts[0]) / n;
    state.counters["program_requests"] = double(counts[1]) / n;
    state.counters["texture_binds"] = double(counts[2]) / n;
    state.counters["texture_requests"] = double(counts[3]) / n;
    state.counters["draw_items"] = double(counts[4]) / n;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    dmvbench::GLSession session;
    std::string why;
    // Without a usable GL context the program reports why and still returns 0, so it counts as
    // skipped and not as failed.
    if (!session.start(argc, argv, why)) {
        std::printf("DrawListBench skipped: %s\n", why.c_str());
        return 0;
    }
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), std::string());
    session.engine->setDebugFlags(RenderEngine::FLAG_DYNAMIC_LIGHTS);
    // Both sizes keep four textures per material, so the small run takes the same paths.
    if (dmvbench::smoke())
        build(500, 10, 40);
    else
        build(5000, 50, 200);
    // The last argument reaches BM_Frame as sortByState.
    benchmark::RegisterBenchmark("Frame/SortedByState", BM_Frame, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/QueueOrder", BM_Frame, false)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    // The world's destructor calls GL, so it has to run while session is alive. Left to the
    // global's own destruction, it would come after main has ended the session.
    g_world.reset();
    benchmark::Shutdown();
    return 0;
}
