/*
 * Builds the Lighting shader pair once for each distinct set of defines and checks that it links
 * and exposes the uniforms its features need. A bit mask and two light counts describe a variant;
 * definesOf turns them into pass features and engine flags, and the program cache turns those into
 * the text put in front of both sources. Variants that yield the same text are built once.
 */
#include "Engine3D/GLFixture.h"

#include <chrono>
#include <set>
#include <string>

#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

struct Variant {
    unsigned binary; // bit 0 overlay, 1 sun, 2 diffuse texture, 3 no transparency, 4 normal map, 5 cel, 6 highlight
    int shadowMaps;
    int pointLights;
};

// The features and engine flags under which the cache asks for this variant's defines.
std::string definesOf(const Variant& v)
{
    LightingPassFeatures f;
    f.overlayColor0 = (v.binary & 1) ? 0.0f : -1.0f;
    f.featureMask = (v.binary & 2) ? 4u : 0u;
    f.slotOccupied[0] = (v.binary & 4) != 0;
    f.transparency = (v.binary & 8) ? 0 : 1;
    // A normal map takes both an occupied slot 1 and the engine flag set below. Mask 18, for
    // example, is sun (2) plus normal map (16).
    f.slotOccupied[1] = (v.binary & 16) != 0;
    f.filter = (v.binary & 64) ? 1u : 0u;
    f.shadowMapCount = v.shadowMaps;
    f.pointLightCount = v.pointLights;
    std::uint32_t flags = RenderEngine::FLAG_SHADOWS | RenderEngine::FLAG_DYNAMIC_LIGHTS;
    if (v.binary & 16)
        flags |= RenderEngine::FLAG_NORMAL_MAPS;
    if (v.binary & 32)
        flags |= RenderEngine::FLAG_CEL_SHADING;
    return ShaderProgramCache::lightingDefines(f, flags);
}

using LightingShaderGLTest = dmvtest::GLFixture;

} // namespace

// Every define on and off in all combinations at both ends of the light counts, and the full
// grid of shadow-map (0-8) and point-light (0-4) counts with all defines off and all on.
TEST_F(LightingShaderGLTest, EveryLightingVariantCompilesAndLinks)
{
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), std::string());
    const std::string vertex = readWholeFile(resourcePath("/Shader/Lighting.vsh"));
    const std::string fragment = readWholeFile(resourcePath("/Shader/Lighting.fsh"));
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(fragment.empty());

    std::vector<Variant> variants;
    // 128 masks at two ends give 256 variants and the grids add 90. Four grid corners repeat
    // earlier entries, so at most 342 differ.
    for (unsigned b = 0; b < 128; ++b) {
        variants.push_back({b, 0, 0});
        variants.push_back({b, 8, 4});
    }
    for (int s = 0; s <= 8; ++s)
        for (int p = 0; p <= 4; ++p) {
            variants.push_back({0, s, p});
            variants.push_back({127, s, p});
        }

    std::set<std::string> seen;
    const auto start = std::chrono::steady_clock::now();
    for (const Variant& v : variants) {
        const std::string defines = definesOf(v);
        if (!seen.insert(defines).second)
            continue;
        // A fresh capture for each program, so the last log entry printed on failure belongs to
        // this variant.
        dmvtest::LogCapture log;
        ShaderProgram program(defines + vertex, defines + fragment, false, "Lighting");
        EXPECT_NE(program.programId().raw(), 0u) << "defines:" << defines << "\nlog:"
                                            << (log.entries().empty() ? "" : log.entries().back().text);
        // Stops at the first failure, since one broken source would fail many variants with the
        // same log.
        if (!program.programId())
            break;
        EXPECT_GE(program.standardUniform(ShaderProgram::U_DIFFUSE_COLOR), 0);
        if (v.pointLights > 0) {
            EXPECT_GE(program.standardUniform(ShaderProgram::U_LIGHTS), 0) << defines;
        }
        // The linker drops uniforms that nothing reads and reports -1 for them, so the shadow maps
        // are looked for only where a sun or point light can use them.
        if (v.shadowMaps > 0 && ((v.binary & 2) || v.pointLights > 0)) {
            EXPECT_GE(program.uniformLocation("u_shadowMaps"), 0) << defines;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu Lighting variants linked in %.2f s\n", seen.size(), seconds);
    // Guards against defines that ignore a feature: the variants would merge and the loop would
    // pass having built few programs.
    EXPECT_GT(seen.size(), 300u);
}
