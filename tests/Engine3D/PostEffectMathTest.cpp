/*
 * Checks the pure arithmetic behind three post effects against values worked out by hand, with no
 * scene and no drawing. For ambient obscurance these are the constants derived from the
 * projection; for light scattering and lens flare, how the strength fades with the angle to the
 * sun.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine3D/LensFlarePostEffect.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/SAOPostEffect.h"

using namespace engine3D;

TEST(PostEffectMathTest, ObscuranceConstantsFromTheProjection)
{
    math::Matrix4<float> P;
    P.m[0] = 1.0f;
    P.m[5] = 1.6f;
    P.m[2] = P.m[6] = 0.0f;
    const std::array<float, 4> proj = SAOPostEffect::projectionInfo(P, 1280, 800);
    // From the matrix and the size: -2 / (1280 x 1), 2 / (800 x 1.6), 1 / 1 and -1 / 1.6.
    const float expected[4] = {-0.0015625f, 0.0015625f, 1.0f, -0.625f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(proj[static_cast<size_t>(i)], expected[i], 1e-7f) << "projInfo " << i;

    const std::array<float, 3> clip = SAOPostEffect::clipInfo(0.4f, 150.0f);
    // Near times far, far minus near, and minus far. An infinite far plane would overflow these,
    // so that case uses the same triple divided by -far: (-near, -1, 1).
    EXPECT_NEAR(clip[0], 60.0f, 1e-4f);
    EXPECT_NEAR(clip[1], 149.6f, 1e-4f);
    EXPECT_FLOAT_EQ(clip[2], -150.0f);
    const std::array<float, 3> open = SAOPostEffect::clipInfo(0.4f, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(open[0], -0.4f);
    EXPECT_FLOAT_EQ(open[1], -1.0f);
    EXPECT_FLOAT_EQ(open[2], 1.0f);

    // A perspective projection: one unit at distance one spans P[5] half-heights.
    math::Matrix4<float> persp;
    persp.m[0] = 1.0f;
    persp.m[5] = 2.0f;
    persp.m[10] = -1.0f;
    persp.m[11] = -1.0f;
    persp.m[14] = -0.2f;
    persp.m[15] = 0.0f;
    EXPECT_NEAR(SAOPostEffect::projectionScale(persp, 800), 1600.0f, 1e-2f);

    SAOPostEffect sao;
    EXPECT_EQ(sao.passCount(), 4);
    for (int pass = 0; pass < 4; ++pass)
        EXPECT_EQ(sao.writesAuxiliaryBuffer(pass), pass != 3) << "pass " << pass;
}

TEST(PostEffectMathTest, SunRayStrengthByAngleToTheSun)
{
    const float kDeg = 0.017453292f;
    const math::Vector3<float> sun(0, 0, -1);
    // The camera's +Z points backwards: looking straight at the sun means +Z = (0, 0, 1).
    const struct {
        float degrees;
        float ratio;
    } cases[] = {{0, 1.0f}, {60, 0.0f}, {75, 0.0f}, {120, 0.0f}, {180, 0.0f}};
    // Past 60 degrees the ratio stays at 0 and does not turn negative, even with the sun right
    // behind.
    for (const auto& c : cases) {
        const float a = c.degrees * kDeg;
        const math::Vector3<float> cameraZ(std::sin(a), 0, std::cos(a));
        EXPECT_NEAR(LightScatteringPostEffect::scatteringRatio(sun, cameraZ), c.ratio, 1e-5f) << c.degrees;
    }
    // A cosine of 0.75 is halfway between 1 (ratio 1) and 0.5 (60 degrees, ratio 0). The fade
    // follows the cosine: at 41.4 degrees a fade by angle would give about 0.31.
    const float a = std::acos(0.75f);
    EXPECT_NEAR(LightScatteringPostEffect::scatteringRatio(sun, {std::sin(a), 0, std::cos(a)}), 0.5f, 1e-5f);
}

TEST(PostEffectMathTest, FlareVisibilityFadesInFromFiftyThreeDegrees)
{
    EXPECT_EQ(LensFlarePostEffect::visibility(-1.0f), 0.0f);
    EXPECT_EQ(LensFlarePostEffect::visibility(0.59f), 0.0f);
    // The argument is a cosine, with the fade starting at 0.6: (0.8 - 0.6) / 0.4 = 0.5.
    EXPECT_NEAR(LensFlarePostEffect::visibility(0.8f), 0.5f, 1e-5f);
    EXPECT_NEAR(LensFlarePostEffect::visibility(1.0f), 1.0f, 1e-5f);
}
