/*
 * Checks that an SVG file decodes to RGBA pixels and that a bad one yields null. The first test
 * loads a real icon and samples it through at(), which turns a row counted from the top into the
 * stored order. The second writes bad files into a scratch directory and loads them one after
 * another.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Engine3D/GL/SvgImage.h"
#include "support/TestSupport.h"

namespace {

using engine3D::SvgImage;

// RGBA of pixel (x, y) counted from the top, in rows stored bottom first.
const unsigned char* at(const unsigned char* pixels, int width, int height, int x, int y)
{
    // With height 64 and width 64, pixel (32, 12) lies in stored row 51, so its bytes start at (51
    // * 64 + 32) * 4 = 13184.
    return pixels + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
}

TEST(SvgImage, TheCommentIconDecodesAtItsOwnSizeWithItsTransparency)
{
    EXPECT_TRUE(SvgImage::isSvgPath("GUI/Common/tool_comment_white.svg"));
    EXPECT_TRUE(SvgImage::isSvgPath("A.SVG"));
    EXPECT_FALSE(SvgImage::isSvgPath("controlPoint.webp"));
    EXPECT_FALSE(SvgImage::isSvgPath("svg"));

    int width = 0, height = 0;
    auto pixels = SvgImage::load(dmvtest::sourcePath("Resources/GUI/Common/tool_comment_white.svg"), width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    // Inside the bubble white and opaque, outside it clear.
    const unsigned char* inside = at(pixels.get(), width, height, 32, 12);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[3], 255);
    EXPECT_EQ(at(pixels.get(), width, height, 0, 63)[3], 0);
}

TEST(SvgImage, BadFilesGiveNoPicture)
{
    dmvtest::ScratchDir scratch;
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\""},
        {"empty.svg", ""},
        {"huge.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"></svg>"},
        {"flat.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"10\"></svg>"},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.file(c.name);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // load opens the file.
        std::ofstream(path) << c.text;
        int width = -1, height = -1;
        EXPECT_EQ(SvgImage::load(path, width, height), nullptr) << c.name;
    }
    int width = 0, height = 0;
    EXPECT_EQ(SvgImage::load(scratch.file("missing.svg"), width, height), nullptr);
}

} // namespace
