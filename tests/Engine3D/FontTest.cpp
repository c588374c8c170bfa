/*
 * Checks the static Font helpers that turn UTF-8 bytes into code points and a size into text,
 * without building a Font or needing GL.
 */
#include <gtest/gtest.h>

#include "Engine3D/Font.h"

using engine3D::Font;

TEST(FontTest, Utf8DecodingStopsAtTheFirstInvalidSequence)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::uint32_t> expected;
    };
    // Decoding keeps what came before the first bad sequence and drops the rest, even valid
    // letters after it. For C3 A9 the payload bits are 3 and 0x29, so 3 * 64 + 41 = 233 = 0xE9.
    const Case cases[] = {
        {"ascii", "AB", {65, 66}},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"line breaks are code points", "A\r\nB", {65, 13, 10, 66}},
        {"invalid byte ends the text", "AB\xFF" "CD", {65, 66}},
        {"overlong two bytes", "A\xC0\x80" "B", {65}},
        {"overlong three bytes", "A\xE0\x80\xAF", {65}},
        {"surrogate half", "A\xED\xA0\x80" "B", {65}},
        {"beyond U+10FFFF", "A\xF4\x90\x80\x80", {65}},
        {"lone continuation", "A\x80" "B", {65}},
        {"cut off at the end", "A\xE2\x82", {65}},
        {"bad continuation", "A\xE2\x28\xA1" "B", {65}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Font::decodeUtf8(c.bytes), c.expected) << c.what;
}

TEST(FontTest, SizesAreWrittenAsTheShortestText)
{
    EXPECT_EQ(Font::sizeText(24.0f), "24");
    EXPECT_EQ(Font::sizeText(13.5f), "13.5");
}
