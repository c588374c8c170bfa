/*
 * Fixes the results of the string and path helpers at their edges by comparing literal inputs with
 * literal outputs. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Platform/StringUtils.h"

#include <cstdarg>

using namespace utilities;

TEST(StringUtils, Split)
{
    using V = std::vector<std::string>;
    // Empty pieces are kept, so the count is separators plus one: four slashes give five pieces,
    // and an empty text gives one empty piece, not none.
    EXPECT_EQ(split("a/b//c/", "/"), (V{"a", "b", "", "c", ""}));
    EXPECT_EQ(split("", "/"), (V{""}));
    EXPECT_EQ(split("a::b", "::"), (V{"a", "b"}));
    EXPECT_EQ(split("abc", ";"), (V{"abc"}));
}

TEST(StringUtils, ReplaceNeverSearchesInsertedText)
{
    std::string path = "C:\\dir\\file.txt";
    replaceAll(path, "\\", "/");
    EXPECT_EQ(path, "C:/dir/file.txt");
    // The search goes on behind the inserted text. Looking at it again would find a new "a" each
    // time and never end.
    EXPECT_EQ(replaced("aa", "a", "aa"), "aaaa");
    EXPECT_EQ(replaced("xax", "a", ""), "xx");
}

namespace {
// Gives vformat a va_list, which only a variadic function can start. The earlier content of target
// shows that the result replaces it.
std::string viaVformat(std::string target, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args, target);
    va_end(args);
    return target;
}
}

TEST(StringUtils, FormatHasNoLengthLimit)
{
    const std::string longText(100000, 'x');
    EXPECT_EQ(format("%s-%d", longText.c_str(), 7), longText + "-7");
    // 2.25 is exact in binary, so the tie goes to the even digit: 2.2, padded with zeros to five
    // characters.
    EXPECT_EQ(format("%05.1f|%s", 2.25, ""), "002.2|");
    EXPECT_EQ(viaVformat("old", "n=%d", 3), "n=3");
}

TEST(StringUtils, PathParts)
{
    struct Case {
        std::string path, fileName, baseName, extension, directory;
    };
    // The base name ends at the first dot and the extension starts after the last, so
    // archive.tar.gz has "tar" in neither. A name without a dot is its own extension, so an empty
    // extension is no test for a missing one.
    const Case cases[] = {
        {"dir/sub/model.mod", "model.mod", "model", "mod", "dir/sub"},
        {"model.mod", "model.mod", "model", "mod", ""},
        {"dir/", "", "", "", "dir"},
        {"dir/archive.tar.gz", "archive.tar.gz", "archive", "gz", "dir"},
        {"dir/.hidden", ".hidden", "", "hidden", "dir"},
        {"dir/README", "README", "README", "README", "dir"},
        {"/c.txt", "c.txt", "c", "txt", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(baseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(fileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    }
}

TEST(StringUtils, RelativePath)
{
    EXPECT_EQ(relativePath("/res", "/res/tex/a.png"), "tex/a.png");
    // A base that is no prefix of the path takes off nothing but the leading slash.
    EXPECT_EQ(relativePath("/other", "/res/a.png"), "res/a.png");
    EXPECT_EQ(relativePath("", "/res/a.png"), "res/a.png");
    EXPECT_EQ(relativePath("/res", "/res"), "");
}

TEST(StringUtils, CaseMapping)
{
    EXPECT_EQ(toLower("AbC-Ж"), "abc-Ж");
    EXPECT_EQ(toUpper("abc"), "ABC");
    std::string s = "MiXeD";
    toLowerInPlace(s);
    EXPECT_EQ(s, "mixed");
    toUpperInPlace(s);
    EXPECT_EQ(s, "MIXED");
    EXPECT_EQ(lowerFirst("Furniture"), "furniture");
    EXPECT_EQ(lowerFirst("ABC"), "aBC");
    EXPECT_EQ(lowerFirst(""), "");
}

TEST(StringUtils, FoldedLowerDropsAccentsAndExpandsCompatibilityForms)
{
    // The accents go because É and è decompose into letter and mark, while œ has no decomposition
    // and stays.
    EXPECT_EQ(foldedLower("Élève Œuvre"), "eleve œuvre");
    EXPECT_EQ(foldedLower("\xEF\xAC\x81"), "fi"); // the fi ligature
    EXPECT_EQ(foldedLower("ЁЛКА Ñandú"), "елка nandu");
    EXPECT_EQ(foldedLower(""), "");
}
