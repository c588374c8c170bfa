/*
 * Checks the two functions behind the lighting variants, which need no GL context. lightingDefines
 * turns pass features and engine flags into the text put before the shader source, and
 * makeLightingKey packs such inputs into an ordered key.
 */
#include <gtest/gtest.h>

#include "Engine3D/GL/ShaderProgramCache.h"

using namespace engine3D;

TEST(ShaderProgramCacheTest, LightingDefinesForNoEngineFlags)
{
    LightingPassFeatures pass;
    // Keeps the NO_TRANSPARENCY line out; the second case leaves this field at its default and
    // gets the line.
    pass.transparency = 1;
    const std::string expected = "\n#define FILTER_NONE 0\n#define FILTER_HIGHLIGHT 1\n\n"
                                 "#define LIGHT_TYPE_DIRECTIONAL 0\n#define LIGHT_TYPE_POINT 1\n"
                                 "#define LIGHT_TYPE_SPOT 2\n\n#define USE_FILTER\tFILTER_NONE\n"
                                 "#define SHADOW_MAP_COUNT 0\n#define POINT_LIGHT_COUNT 0\n";
    EXPECT_EQ(ShaderProgramCache::lightingDefines(pass, 0), expected);

    // Every conditional line, in order.
    LightingPassFeatures full;
    full.filter = 1;
    full.overlayColor0 = 0.5f;
    full.featureMask = 4;
    full.slotOccupied[0] = full.slotOccupied[1] = true;
    full.shadowMapCount = 3;
    full.pointLightCount = 2;
    EXPECT_EQ(ShaderProgramCache::lightingDefines(full, 15),
              "\n#define FILTER_NONE 0\n#define FILTER_HIGHLIGHT 1\n\n"
              "#define LIGHT_TYPE_DIRECTIONAL 0\n#define LIGHT_TYPE_POINT 1\n"
              "#define LIGHT_TYPE_SPOT 2\n\n#define USE_FILTER\tFILTER_HIGHLIGHT\n"
              "#define OVERLAY_COLOR\n#define SUN_LIGHT\n#define DIFFUSE_TEXTURE\n#define NO_TRANSPARENCY\n"
              "#define NORMALMAP\n#define CELSHADING\n#define SHADOW_MAP_COUNT 3\n#define POINT_LIGHT_COUNT 2\n");
}

TEST(ShaderProgramCacheTest, LightingKeyFields)
{
    LightingPassFeatures pass;
    // Slots 1 and 3 become bits 1 and 3 of the mask: 2 + 8 = 10, or 0xA.
    pass.slotOccupied[1] = pass.slotOccupied[3] = true;
    pass.transparency = 1;
    // Zero is a real overlay value and still sets hasOverlayColor; only the field's default means
    // no overlay.
    pass.overlayColor0 = 0.0f;
    const auto key = ShaderProgramCache::makeLightingKey(pass, 4, 9);
    EXPECT_EQ(key.firstSlotsMask, 0xAu);
    EXPECT_EQ(key.textureMask, 1ull << 27);
    EXPECT_TRUE(key.hasOverlayColor);
    EXPECT_TRUE(key.transparent);
    EXPECT_EQ(key.engineFlags, 9u);
    // Keys that differ in the engine flags alone are distinct variants.
    const auto other = ShaderProgramCache::makeLightingKey(pass, 4, 13);
    // If neither key came before the other, an ordered map would treat them as the same variant.
    EXPECT_TRUE(key < other || other < key);
}
