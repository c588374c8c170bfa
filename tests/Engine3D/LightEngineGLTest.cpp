/*
 * Checks which sizes the default shadow maps get and when their textures are really made. The
 * light and render engines are shared instances, so the fixture clears the maps and slots and puts
 * the debug flags back after each test. A live GL context is needed, since the test reads a
 * texture's size and the error flag.
 */
#include "Engine3D/GLFixture.h"

#include <vector>

#include "Engine3D/LightEngine.h"
#include "Engine3D/RenderEngine.h"

using namespace engine3D;

namespace {

class LightEngineGLTest : public dmvtest::GLFixture {
protected:
    void TearDown() override
    {
        LightEngine::instance().destroyShadowMaps();
        LightEngine::instance().setShadowCount(0);
        RenderEngine::instance()->setDebugFlags(savedFlags);
    }
    // Read when the fixture is built, before the test body changes the flags.
    std::uint32_t savedFlags = RenderEngine::instance() ? RenderEngine::instance()->flags() : 0;
};

// The sides of the default maps, none of them made yet.
std::vector<int> sides(const LightEngine& engine)
{
    std::vector<int> out;
    for (const ShadowMap& map : const_cast<LightEngine&>(engine).getShadowMaps()) {
        // EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_EQ(map.width, map.height);
        EXPECT_FALSE(map.made()) << "made before any shadow was drawn";
        out.push_back(map.width);
    }
    return out;
}

TEST_F(LightEngineGLTest, StartUpMapsFollowTheMaximumTextureSize)
{
    LightEngine& engine = LightEngine::instance();
    const int driverMax = RenderDriver::maxTextureSize();
    ASSERT_GE(driverMax, 2048);
    RenderEngine::instance()->setDebugFlags(RenderEngine::FLAG_SHADOWS);
    // The first map gets 2048 and the others 1024, each cut to the limit, so a limit of 1024 or
    // 512 makes all eight equal.
    const struct {
        int limit;
        int first;
        int rest;
    } cases[] = {{16384, 2048, 1024}, {2048, 2048, 1024}, {1024, 1024, 1024}, {512, 512, 512}};
    for (const auto& c : cases) {
        engine.destroyShadowMaps();
        engine.setShadowCount(0);
        engine.createDefaultShadowMaps(c.limit);
        EXPECT_EQ(engine.getShadowCount(), 8);
        const std::vector<int> got = sides(engine);
        std::vector<int> expected(8, c.rest);
        expected[0] = c.first;
        EXPECT_EQ(got, expected) << "limit " << c.limit;
    }

    // A map is made once, on first use, at its size; the others stay unmade.
    std::vector<ShadowMap>& maps = engine.getShadowMaps();
    ASSERT_TRUE(engine.makeShadowMap(maps[1]));
    EXPECT_TRUE(maps[1].made());
    const std::uint32_t texture = maps[1].depthTexture.raw();
    // Asking again succeeds but keeps the texture that is already there.
    ASSERT_TRUE(engine.makeShadowMap(maps[1]));
    EXPECT_EQ(maps[1].depthTexture.raw(), texture);
    EXPECT_FALSE(maps[0].made());
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The last case of the loop had the limit 512, and GL itself reports the width here, not the
    // map's own field.
    EXPECT_EQ(width, 512);
    ShadowMap empty;
    EXPECT_FALSE(engine.makeShadowMap(empty)) << "a slot without a size makes nothing";

    // Shadows off: no slot and no map.
    engine.destroyShadowMaps();
    RenderEngine::instance()->setDebugFlags(0);
    engine.createDefaultShadowMaps(0);
    EXPECT_EQ(engine.getShadowCount(), 0);
    EXPECT_TRUE(engine.getShadowMaps().empty());
    engine.addShadowMap(256, 256);
    EXPECT_TRUE(engine.getShadowMaps().empty()) << "no map is made without the shadows flag";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
