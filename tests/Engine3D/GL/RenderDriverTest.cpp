/*
 * Checks the parts of RenderDriver that work on plain values and need no GL context: judging a
 * driver from its renderer and version strings, and filling a default record.
 */
#include <gtest/gtest.h>

#include "Engine3D/GL/RenderDriver.h"

using engine3D::RenderDriver::isBadIntelDriver;

TEST(RenderDriverTest, BadIntelDriverByBuildNumber)
{
    const std::string hd = "Intel(R) HD Graphics 4600";
    // Builds below 10.18 are bad, compared by major number first: 9.18 is bad and 11.0 is not. A
    // build of only two numbers, a version without a build and a renderer other than Intel all
    // count as good.
    struct Case {
        std::string renderer, version;
        bool bad;
    } cases[] = {
        {hd, "4.0.0 - Build 10.18.10.3960", false},
        {hd, "4.0.0 - Build 10.17.10.3960", true},
        {hd, "4.0.0 - Build 9.18.10.3960", true},
        {hd, "4.0.0 - Build 11.0.0.1", false},
        {hd, "4.0.0 - Build 10.17", false},
        {hd, "4.5 (Compatibility Profile) Mesa 22.3.6", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.0.0 - Build 9.18.10.3960", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBadIntelDriver(c.renderer, c.version), c.bad) << c.renderer << " / " << c.version;
}

TEST(RenderDriverTest, DefaultRecord)
{
    engine3D::RenderState s;
    engine3D::RenderDriver::initDefaultState(s);
    EXPECT_EQ(s.enables.size(), 24u);
    EXPECT_EQ(s.enables.at(engine3D::rawValue(engine3D::ECapability::Multisample)), 1u);
    int on = 0;
    for (const auto& e : s.enables)
        on += static_cast<int>(e.second);
    // Multisample is already known to be 1, so a sum of 1 leaves every other capability off.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(s.depthFunc, engine3D::rawValue(engine3D::ECompareFunc::Less));
    EXPECT_EQ(s.cullFaceMode, engine3D::rawValue(engine3D::EFace::Back));
    EXPECT_EQ(s.blendEquationRGB, engine3D::rawValue(engine3D::EBlendEquation::Add));
}
