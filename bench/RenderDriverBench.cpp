// Cached GL state setters against the same GL calls made raw: 90 % of the requests repeat
// the value already in force, as drawing steps do.
#include "GLBench.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Engine3D/GL/RenderDriver.h"

namespace {

// kKinds is no request: it counts the kinds before it, sizing the state array and bounding the
// random choice in makeOps().
enum Kind { kDepthTest, kDepthFunc, kBlendFunc, kTexture, kCullFace, kDepthMask, kKinds };

struct Op {
    // The value is an index from 0 to 3 into the tables below; the depth test and depth mask use
    // only its lowest bit.
    Kind kind;
    unsigned value;
};

// Zero until main() generates the names, which therefore has to happen before the benchmarks run.
GLuint g_textures[4] = {0, 0, 0, 0};

std::vector<Op> makeOps(std::size_t count)
{
    // A fixed seed, so both benchmarks replay the same list and their times can be compared.
    std::mt19937 rng(7);
    unsigned current[kKinds] = {0, 0, 0, 0, 0, 0};
    std::vector<Op> ops;
    ops.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Kind k = static_cast<Kind>(rng() % kKinds);
        if (rng() % 10 == 0)
            current[k] = (current[k] + 1 + rng() % 3) % 4;
        ops.push_back({k, current[k]});
    }
    return ops;
}

const GLenum kFuncs[4] = {GL_LESS, GL_LEQUAL, GL_GREATER, GL_ALWAYS};
const GLenum kBlend[4] = {GL_ONE, GL_SRC_ALPHA, GL_DST_COLOR, GL_ZERO};
const GLenum kFaces[4] = {GL_BACK, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

std::size_t opCount() { return dmvbench::smoke() ? 10000 : 100000; }

void BM_CachedSetters(benchmark::State& state)
{
    using namespace engine3D;
    const auto ops = makeOps(opCount());
    std::uint64_t issued = 0;
    for (auto _ : state) {
        // The push and pop are inside the timed loop, one pair spread over the whole list.
        RenderDriver::pushState();
        const std::uint64_t before = RenderDriver::issuedCallCount();
        for (const Op& op : ops) {
            switch (op.kind) {
            case kDepthTest:
                if (op.value & 1)
                    RenderDriver::enable(GL_DEPTH_TEST);
                else
                    RenderDriver::disable(GL_DEPTH_TEST);
                break;
            case kDepthFunc: RenderDriver::setDepthFunc(kFuncs[op.value]); break;
            case kBlendFunc: RenderDriver::setBlendFunc(kBlend[op.value], GL_ONE_MINUS_SRC_ALPHA); break;
            case kTexture: RenderDriver::bindTexture(0, TextureHandle(g_textures[op.value])); break;
            case kCullFace: RenderDriver::setCullFace(kFaces[op.value]); break;
            case kDepthMask: RenderDriver::setDepthMask(op.value & 1); break;
            default: break;
            }
        }
        // Taken before popState(), so calls made while restoring are not counted. Each iteration
        // overwrites it, and the counter shows the last one.
        issued = RenderDriver::issuedCallCount() - before;
        RenderDriver::popState();
    }
    state.counters["requests"] = static_cast<double>(ops.size());
    state.counters["gl_calls"] = static_cast<double>(issued);
}

void BM_RawGLCalls(benchmark::State& state)
{
    const auto ops = makeOps(opCount());
    for (auto _ : state) {
        for (const Op& op : ops) {
            switch (op.kind) {
            case kDepthTest:
                if (op.value & 1)
                    glEnable(GL_DEPTH_TEST);
                else
                    glDisable(GL_DEPTH_TEST);
                break;
            case kDepthFunc: glDepthFunc(kFuncs[op.value]); break;
            case kBlendFunc: glBlendFunc(kBlend[op.value], GL_ONE_MINUS_SRC_ALPHA); break;
            case kTexture: glBindTexture(GL_TEXTURE_2D, g_textures[op.value]); break;
            case kCullFace: glCullFace(kFaces[op.value]); break;
            case kDepthMask: glDepthMask(op.value & 1); break;
            default: break;
            }
        }
    }
    state.counters["requests"] = static_cast<double>(ops.size());
    // No request is filtered here: one op makes exactly one GL call.
    state.counters["gl_calls"] = static_cast<double>(ops.size());
}

} // namespace

int main(int argc, char** argv)
{
    // Runs first so that the library takes its own flags out of argv before the session reads it.
    benchmark::Initialize(&argc, argv);
    dmvbench::GLSession session;
    std::string why;
    if (!session.start(argc, argv, why)) {
        std::printf("RenderDriverBench skipped: %s\n", why.c_str());
        // A session that cannot start counts as a skip, so the exit code is still success.
        return 0;
    }
    glGenTextures(4, g_textures);
    // Registered first, so that by default it runs before the raw calls change GL state without
    // going through RenderDriver. Times are for a whole list: 500 microseconds over 100,000
    // requests is 5 ns each.
    benchmark::RegisterBenchmark("CachedSetters/90pc_redundant", BM_CachedSetters)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RawGLCalls/90pc_redundant", BM_RawGLCalls)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    // Done while the session, and with it the context, still exists.
    glDeleteTextures(4, g_textures);
    benchmark::Shutdown();
    return 0;
}
