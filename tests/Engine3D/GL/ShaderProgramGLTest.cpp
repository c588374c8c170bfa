/*
 * Follows shader text or files through ShaderProgramCache into linked GL programs, and checks
 * sharing, use counts, failures and the lighting variants. The cache and the RenderEngine are
 * reached through instance(), so their state is shared: tests compare variant counts with a
 * starting value and put changed engine flags back. Lighting programs depend on the engine flags
 * at the moment of the request, so the flags are set first.
 */
#include "Engine3D/GLFixture.h"

#include <memory>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/Shader.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// Adds the real Resources folder to the GL fixture. The manager is never passed to the cache, so
// constructing it is what makes its files available, and it is kept as a member for the length of
// the test.
class ShaderProgramGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), std::string());
    }
    std::unique_ptr<platform::ResourcesManager> resources;
};

// Both attributes feed an output, since a linker may drop unused ones and the attribute mask
// checked below would then lose a bit.
const char* kVertex = "attribute vec3 in_position3D;attribute vec2 in_texCoord0;varying vec2 v_uv;"
                      "void main(){v_uv=in_texCoord0;gl_Position=vec4(in_position3D,1.0);}";
const char* kFragment = "uniform sampler2D u_texture0;uniform vec4 u_diffuseColor;varying vec2 v_uv;"
                        "void main(){gl_FragColor=u_diffuseColor*texture2D(u_texture0,v_uv);}";

} // namespace

TEST_F(ShaderProgramGLTest, SamePairIsSharedAndCountedUntilReleased)
{
    ShaderProgramCache& cache = ShaderProgramCache::instance();
    dmvtest::ScratchDir dir;
    platform::ResourcesManager scratchResources(dir.path(), dir.path());
    {
        std::FILE* f = std::fopen(dir.file("a.vsh").c_str(), "w");
        std::fputs(kVertex, f);
        std::fclose(f);
        f = std::fopen(dir.file("a.fsh").c_str(), "w");
        std::fputs(kFragment, f);
        std::fclose(f);
    }
    ShaderProgram* first = cache.loadProgramFiles("a.vsh", "a.fsh");
    ShaderProgram* second = cache.loadProgramFiles("a.vsh", "a.fsh");
    ASSERT_EQ(first, second);
    ASSERT_NE(first->programId().raw(), 0u);
    EXPECT_EQ(cache.useCount(first), 2);
    // The name is the full path as joined, including the doubled slash, so a change in how paths
    // are joined shows up here.
    EXPECT_EQ(first->vertexShader()->name(), dir.path() + "//a.vsh");
    EXPECT_EQ(first->standardUniform(ShaderProgram::U_TEXTURE0) >= 0, true);
    // The shaders do not declare this uniform, and GL's location for a missing one is -1.
    EXPECT_EQ(first->standardUniform(ShaderProgram::U_MODEL_MATRIX), -1);
    // Bit 1 stands for in_position3D and bit 4 for in_texCoord0.
    EXPECT_EQ(first->attributeMask(), (1u << 1) | (1u << 4));
    // Both ids are copied now, because the program must not be touched through the pointer after
    // its last release.
    const GLuint id = first->programId().raw();
    const GLuint vertexId = first->vertexShader()->shaderId();

    cache.releaseProgram(first);
    // Two loads need two releases: the first only lowers the count, and the second deletes the GL
    // program.
    EXPECT_TRUE(cache.holds(first));
    EXPECT_TRUE(glIsProgram(id));
    cache.releaseProgram(first);
    EXPECT_FALSE(glIsProgram(id));
    // Shaders stay cached: asking again rebuilds the program over the same shader objects.
    ShaderProgram* again = cache.loadProgramFiles("a.vsh", "a.fsh");
    EXPECT_EQ(again->vertexShader()->shaderId(), vertexId);
    EXPECT_EQ(cache.useCount(again), 1);
    cache.releaseProgram(again);
}

TEST_F(ShaderProgramGLTest, ProgramsSharingAVertexTextShareItsShader)
{
    ShaderProgramCache& cache = ShaderProgramCache::instance();
    ShaderProgram* a = cache.getProgram(kVertex, kFragment, false, "shareA");
    ShaderProgram* b = cache.getProgram(kVertex, "void main(){gl_FragColor=vec4(0.5);}", false, "shareB");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->vertexShader(), b->vertexShader());
    // Shaders are shared by their text, not their name, so the shared one keeps the name of
    // whoever asked first, even when used by shareB.
    EXPECT_EQ(a->vertexShader()->name(), "shareA.vsh");
    EXPECT_EQ(a->vertexShader()->source(), std::string(Shader::kPreamble) + kVertex);
    cache.releaseProgram(a);
    cache.releaseProgram(b);
}

TEST_F(ShaderProgramGLTest, VertexShaderAloneLinksWhenTheFragmentIsNothing)
{
    Shader vertex(GL_VERTEX_SHADER, kVertex, false, "alone");
    Shader nothing(GL_FRAGMENT_SHADER, "", true, "");
    ASSERT_TRUE(nothing.name().empty());
    // The program is given pointers to shaders on the stack. Declaring it last means it is
    // destroyed before them.
    ShaderProgram program(&vertex, &nothing);
    EXPECT_NE(program.programId().raw(), 0u);
}

TEST_F(ShaderProgramGLTest, CompileAndLinkFailuresAreLoggedWithTheShaderName)
{
    dmvtest::LogCapture log;
    ShaderProgram broken("void main(){ gl_Position = undefinedThing; }", kFragment, false, "BrokenProbe");
    // A failed build leaves a usable object whose program id is 0; the reason goes to the log,
    // with the shader name and the compiler's message.
    EXPECT_EQ(broken.programId().raw(), 0u);
    EXPECT_TRUE(log.contains(Logger::ERROR, "BrokenProbe.vsh"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "undefinedThing"));

    log.clear();
    // Compiles alone, fails at link: the fragment reads a varying nobody writes.
    ShaderProgram unlinked("attribute vec3 in_position3D;void main(){gl_Position=vec4(in_position3D,1.0);}",
                           "varying vec3 v_missing;void main(){gl_FragColor=vec4(v_missing,1.0);}", false,
                           "UnlinkedProbe");
    EXPECT_EQ(unlinked.programId().raw(), 0u);
    EXPECT_TRUE(log.contains(Logger::ERROR, "UnlinkedProbe.vsh"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "link"));

    log.clear();
    // An unreadable file gives an empty source: no program, and nothing to compile.
    ShaderProgram missing("/no/such/file.vsh", "/no/such/file.fsh", true, "");
    EXPECT_EQ(missing.programId().raw(), 0u);
    // The shader object exists even after a failed read, so its source can still be asked for.
    EXPECT_TRUE(missing.vertexShader()->source().empty());
}

TEST_F(ShaderProgramGLTest, LightingVariantsFollowTheEngineFlags)
{
    RenderEngine* engine = RenderEngine::instance();
    ASSERT_NE(engine, nullptr);
    const std::uint32_t saved = engine->flags();
    ShaderProgramCache& cache = ShaderProgramCache::instance();
    LightingPassFeatures pass;
    pass.transparency = 1;
    engine->setDebugFlags(0);
    // Other tests may have left variants in the cache, so only the growth from here is checked.
    const std::size_t before = cache.lightingVariantCount();
    ShaderProgram* plain = cache.getLightingProgram(pass, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->programId().raw(), 0u);
    EXPECT_EQ(plain->fragmentShader()->name(), "Lighting.fsh");
    std::string fileText;
    ASSERT_TRUE(platform::FileHelper::readFile(dmvtest::sourcePath("Resources/Shader/Lighting.fsh"), fileText));
    // The defines sit between the preamble and the file text, since the preprocessor must meet
    // them before the code that tests them.
    EXPECT_EQ(plain->fragmentShader()->source(),
              Shader::kPreamble + ShaderProgramCache::lightingDefines(pass, 0) + fileText);
    EXPECT_EQ(cache.getLightingProgram(pass, 0), plain);
    EXPECT_EQ(cache.lightingUseCount(ShaderProgramCache::makeLightingKey(pass, 0, 0)), 2);

    engine->setDebugFlags(13);
    pass.slotOccupied[0] = true;
    pass.featureMask = 4;
    ShaderProgram* lit = cache.getLightingProgram(pass, 4);
    EXPECT_NE(lit, plain);
    EXPECT_NE(lit->programId().raw(), 0u);
    EXPECT_NE(plain->programId().raw(), 0u);
    // Both variants are held at once: changing the flags adds a program and does not replace the
    // earlier one.
    EXPECT_EQ(cache.lightingVariantCount(), before + 2);
    EXPECT_EQ(ShaderProgramCache::makeLightingKey(pass, 4, 13).textureMask, 1ull << 27);

    // What the source ignores does not link another program: shadow maps and lamps counted
    // while shadows and dynamic lights are off, a selection mask, normal maps without the flag.
    engine->setDebugFlags(0);
    LightingPassFeatures counted = pass;
    counted.shadowMapCount = 3;
    counted.pointLightCount = 2;
    counted.slotOccupied[1] = true;
    ShaderProgram* base = cache.getLightingProgram(pass, 0);
    const std::size_t linked = cache.lightingVariantCount();
    EXPECT_EQ(cache.getLightingProgram(counted, 0), base);
    EXPECT_EQ(cache.getLightingProgram(counted, 4), base);
    EXPECT_EQ(cache.lightingVariantCount(), linked);
    // Uses are counted for each key asked for, not for each program: base has been handed out
    // three times by now, but under this key only once.
    EXPECT_EQ(cache.lightingUseCount(ShaderProgramCache::makeLightingKey(counted, 4, 0)), 1);
    // With shadows on, the count is part of the source.
    engine->setDebugFlags(1);
    // Same flags and slots otherwise, but counted has 3 shadow maps where pass has none, so the
    // defines differ.
    EXPECT_NE(cache.getLightingProgram(counted, 0), cache.getLightingProgram(pass, 0));
    // The engine instance is shared, so flags left at 1 would carry over to whatever uses it next.
    engine->setDebugFlags(saved);
}

TEST_F(ShaderProgramGLTest, EngineStartsWithShadowsCelShadingAndDynamicLights)
{
    RenderEngine* engine = RenderEngine::instance();
    ASSERT_TRUE(engine->initialized());
    // 13 is 1 + 4 + 8, so bit 2 is the one that is off; the test turns it on below.
    EXPECT_EQ(engine->flags(), 13u);
    EXPECT_TRUE(RenderDriver::capabilitiesDetected());

    // Static, so the lambda can reach it without a capture.
    static int refreshed = 0;
    RenderEngine::setRefreshMaterials([] { ++refreshed; });
    engine->setDebugFlags(13u | 2u);
    EXPECT_EQ(engine->flags(), 15u);
    // Checked before the flags go back, as that second change could trigger another refresh.
    EXPECT_EQ(refreshed, 1);
    engine->setDebugFlags(13u);
    // Removes the callback, so later flag changes no longer reach this test's counter.
    RenderEngine::setRefreshMaterials(nullptr);
}

TEST_F(ShaderProgramGLTest, CompositionProgramIsMadeOnce)
{
    RenderEngine* engine = RenderEngine::instance();
    ShaderProgram* program = engine->finalPostProcessShaderProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->programId().raw(), 0u);
    EXPECT_EQ(engine->finalPostProcessShaderProgram(), program);
    // The engine was asked twice but holds one use, so it keeps the pointer and does not go back
    // to the cache.
    EXPECT_EQ(ShaderProgramCache::instance().useCount(program), 1);
    // Bit 0 takes the place of bit 1 here, so this program reads a different position attribute
    // from the 3D shaders above.
    EXPECT_EQ(program->attributeMask(), (1u << 0) | (1u << 4));
}
