/*
 * Exercises a material's pass as plain state: defaults, the masks and flags derived from its
 * settings, clamping of values, and reset. The first test works on one pass from start to end, so
 * each step relies on what the earlier ones left set. The others cover the texture matrix and the
 * check on relative shader and texture paths.
 */
#include <gtest/gtest.h>

#include "Engine3D/Material.h"
#include "Engine3D/PassData.h"
#include "Engine3D/GL/Texture.h"

using namespace engine3D;

// Without an automatic mask nothing here reaches GL.
TEST(PassDataTest, DefaultsAndDerivedValues)
{
    Material m;
    Pass& p = *m.getPass();
    EXPECT_EQ(p.owner, &m);
    EXPECT_EQ(p.data.flags, PassData::SceneAmbient);
    EXPECT_FLOAT_EQ(p.data.shininess, 0.7f);
    EXPECT_FALSE(p.data.hasOverlayColor());
    // Four high bits are set even with no texture bound. Texture slots use the low bits: slot 1
    // adds the value 2.
    EXPECT_EQ(p.data.textureMask(), (1ull << 26) | (1ull << 28) | (1ull << 29) | (1ull << 31));

    // The two flags after the size decide transparency below: alpha alone makes a pass
    // transparent, alpha with the second flag is alpha-tested and does not. The handles are
    // made-up numbers.
    Texture plain("plain", 4, 4, false, false, PIXEL_FORMAT_RGB, 1, TextureHandle(7));
    Texture alpha("alpha", 4, 4, true, false, PIXEL_FORMAT_RGBA, 1, TextureHandle(8));
    Texture cutout("leaves", 4, 4, true, true, PIXEL_FORMAT_RGBA, 1, TextureHandle(9));
    p.setTexture(1, &plain);
    p.setTexture(1, &plain);
    p.setTexture(5, nullptr);
    p.setTexture(9, &plain);
    EXPECT_EQ(p.textureCount(), 1u) << "the same texture twice, an empty slot cleared, a bad slot";
    EXPECT_EQ(p.data.shaderVariant(), 2u);
    EXPECT_TRUE(p.data.textureMask() & 2u);
    EXPECT_FALSE(p.isTransparent());
    p.setTexture(0, &cutout);
    EXPECT_FALSE(p.isTransparent()) << "alpha-tested";
    p.setTexture(0, &alpha);
    EXPECT_TRUE(p.isTransparent());
    EXPECT_EQ(p.textureCount(), 2u);
    p.setTexture(0, nullptr);
    // Slot 0 was emptied first, so the opacity alone now makes the pass transparent.
    p.setOpacity(0.99f);
    EXPECT_TRUE(p.isTransparent());
    p.setOpacity(7);
    EXPECT_FLOAT_EQ(p.data.opacity, 1.0f);
    p.setColor(2, -1, 0.5f, 1);
    EXPECT_FLOAT_EQ(p.data.diffuseColor[0], 1.0f);
    EXPECT_FLOAT_EQ(p.data.diffuseColor[1], 0.0f);

    // A negative component means "no overlay", because black, tried next, is a valid overlay
    // colour.
    p.setOverlayColor(-1, 0.5f, 0.5f);
    EXPECT_FALSE(p.data.hasOverlayColor());
    p.setOverlayColor(0, 0, 0);
    EXPECT_TRUE(p.data.hasOverlayColor());

    p.setFeatureFlag(PassData::SunLight | PassData::SceneAmbient, false);
    EXPECT_EQ(p.data.flags, PassData::SceneAmbient) << "not all bits were set";
    p.setFeatureFlag(PassData::SunLight, true);
    EXPECT_TRUE(p.hasFeatureFlags(PassData::SunLight | PassData::SceneAmbient));
    EXPECT_EQ(p.data.blendSrc, EBlendFactor::SrcAlpha);
    EXPECT_EQ(p.data.blendDst, EBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(p.data.polygonModeFront, EPolygonMode::Fill);
    p.setBlendFunctionSeparate(EBlendEquation::Add, EBlendEquation::Max, EBlendFactor::One, EBlendFactor::Zero,
                               EBlendFactor::DstColor, EBlendFactor::SrcAlpha);
    EXPECT_TRUE(p.hasFeatureFlags(PassData::BlendFunction | PassData::SeparateBlend));
    EXPECT_EQ(p.data.blendEquationAlpha, EBlendEquation::Max);
    EXPECT_EQ(p.data.blendSrcAlpha, EBlendFactor::DstColor);

    p.setCustomValue(2, 0.5f);
    // Valid indices end before 4: index 2 sets bit 2, value 4, and index 4 leaves the mask as it
    // was.
    p.setCustomValue(4, 1.0f);
    EXPECT_EQ(p.data.customMask, 4u);
    EXPECT_EQ(p.data.customValueSet[2], 1);

    // The pass keeps plain pointers to the textures, which are declared after the material and
    // destroyed before it; the reset drops them in time.
    p.reset();
    EXPECT_EQ(p.textureCount(), 0u);
    EXPECT_FLOAT_EQ(p.data.diffuseColor[1], 1.0f);
    EXPECT_FALSE(p.data.hasOverlayColor());
    EXPECT_FLOAT_EQ(p.data.opacity, 1.0f) << "reset keeps the opacity";
}

TEST(PassDataTest, TextureMatrixFollowsTheTransform)
{
    Material m;
    Pass& p = *m.getPass();
    p.data.textureMatrix[0] = 42; // a rebuild would overwrite it
    // These are the default offset, direction and scale, so the marker value has to survive.
    p.setTextureTransform({0, 0}, {0, 1}, {1, 1});
    EXPECT_FLOAT_EQ(p.data.textureMatrix[0], 42) << "unchanged values do not rebuild";
    p.setTextureTransform({3, 4}, {1, 0}, {2, 1});
    // Read in threes: the first axis turns to (0, 1), the second to (-1, 0) and is stretched to
    // (-2, 0) by the x scale of 2, then comes the offset (3, 4). The scale applies after the turn.
    const float expected[9] = {0, 1, 0, -2, 0, 0, 3, 4, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(p.data.textureMatrix[i], expected[i]) << i;
}

TEST(PassDataTest, SafeRelativePaths)
{
    // A path passes if it begins with the exact prefix, goes on after it, and has no ".." as a
    // whole segment. The slash in the prefix rules out "Shaders/", while a name that merely starts
    // with two dots is accepted.
    struct Case {
        const char* path;
        const char* prefix;
        bool safe;
    } cases[] = {
        {"Shader/Lighting.vsh", "Shader/", true},   {"Shader/sub/x.fsh", "Shader/", true},
        {"Shader/", "Shader/", false},              {"/Shader/x.vsh", "Shader/", false},
        {"Shader/../x.vsh", "Shader/", false},      {"Shader/..", "Shader/", false},
        {"Shaders/x.vsh", "Shader/", false},        {"Shader\\x.vsh", "Shader/", false},
        {"C:/Shader/x.vsh", "Shader/", false},      {"3D/wood.webp", "", true},
        {"../wood.webp", "", false},                {"3D/..hidden.webp", "", true},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pass::isSafeRelativePath(c.path, c.prefix), c.safe) << c.path;
}
