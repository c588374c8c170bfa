/*
 * Checks how a bit mask becomes an interleaved vertex layout, and that equal masks share one
 * format object.
 */
#include <gtest/gtest.h>

#include "Engine3D/GL/VertexFormat.h"

using namespace engine3D;

TEST(VertexFormatTest, InterleavedOffsetsAndStrides)
{
    // Bit n of the mask selects attribute n, packed in rising bit order. Mask 30 has bits 1 to 4,
    // taking 12, 4, 4 and 8 bytes: offsets 0, 12, 16, 20 and stride 28.
    struct Case {
        std::uint32_t mask;
        std::vector<std::pair<int, int>> bitOffsets;
        int stride;
    } cases[] = {
        {22, {{1, 0}, {2, 12}, {4, 16}}, 24},
        {30, {{1, 0}, {2, 12}, {3, 16}, {4, 20}}, 28},
        {17, {{0, 0}, {4, 8}}, 16},
        {18, {{1, 0}, {4, 12}}, 20},
        {2, {{1, 0}}, 12},
        {4096 | 2, {{1, 0}, {12, 12}}, 24},
    };
    for (const Case& c : cases) {
        const VertexFormat* f = VertexFormat::get(c.mask);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->stride(), c.stride) << c.mask;
        std::vector<std::pair<int, int>> got;
        for (const auto& a : f->attributes())
            got.push_back({a.first, a.second.offset});
        EXPECT_EQ(got, c.bitOffsets) << c.mask;
    }
    // Attribute 2 holds three bytes but takes four.
    EXPECT_EQ(VertexFormat::get(30)->attributes().at(2).type, VAT_BYTE3);
}

TEST(VertexFormatTest, RegistryAndSubsets)
{
    EXPECT_EQ(VertexFormat::get(22), VertexFormat::get(22));
    EXPECT_NE(VertexFormat::get(22), VertexFormat::get(30));
    EXPECT_EQ(VertexFormat::get(1u << 13), nullptr);
    // 30 contains all the bits of 22, but 22 lacks bit 3.
    EXPECT_TRUE(VertexFormat::get(30)->provides(22));
    EXPECT_FALSE(VertexFormat::get(22)->provides(30));
    EXPECT_EQ(VertexFormat::get(0)->stride(), 0);
}
