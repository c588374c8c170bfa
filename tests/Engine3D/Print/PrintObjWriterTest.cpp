#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Engine3D/Print/PrintModelFixtures.h"
#include "Engine3D/Print/PrintObjWriter.h"
#include "Platform/FileHelper.h"
#include "support/ObjFileCheck.h"
#include "support/TestSupport.h"

using engine3D::PrintObjWriter;
using dmvtest::PrintExport;
using dmvtest::floorTriangle;
using dmvtest::printPart;
using dmvtest::printRoom;
using dmvtest::printSet;
using dmvtest::printSnapshot;
using dmvtest::printWall;

namespace {

std::string readText(const std::string& path)
{
    std::string text;
    platform::FileHelper::readFile(path, text);
    return text;
}

std::string goldenPath(const std::string& name) { return dmvtest::sourcePath("tests/Engine3D/Print/golden/" + name); }

PrintObjWriter::EResult writeModel(const std::string& folder, const PrintExport::ModelSnapshot& snapshot,
                                   PrintObjWriter::EMergeSearch search = PrintObjWriter::EMergeSearch::Grid)
{
    PrintObjWriter writer(nullptr, nullptr);
    writer.setMergeSearch(search);
    return writer.write(folder + "/", snapshot);
}

struct GoldenCase {
    const char* name;
    std::function<PrintExport::ModelSnapshot()> make;
};

PrintExport::ModelSnapshot twoWallsOfOneMaterial()
{
    PrintExport::PrintRoom room = printRoom("Living room", {printPart(floorTriangle(), "A.jpg")});
    // One triangle each, three distinct corners, the same material: the second continues
    // the numbering without a second "usemtl".
    room.walls.push_back(printWall("", {printPart({{0, 0, 0}, {0, 2.5f, 0}, {0, 0, 1}}, "wall.jpg")}));
    room.walls.push_back(printWall("", {printPart({{1, 0, 0}, {1, 2.5f, 0}, {1, 0, 1}}, "wall.jpg")}));
    // Printed by another room: not written here.
    room.sharedWalls.push_back(printWall("Shared", {printPart(floorTriangle(5), "other.jpg")}));
    return printSnapshot({printSet({room})});
}

PrintExport::ModelSnapshot twoSetsSideBySide()
{
    // Radius 2 then 3 at 1/100: centred at X = 2 and X = 2 + 2 + 1 + 3 = 8; the wall counter
    // starts again in the second set.
    PrintExport::PrintRoom first = printRoom("", {printPart(floorTriangle(), "floor.jpg")});
    first.walls.push_back(printWall("", {printPart({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "floor.jpg")}));
    PrintExport::PrintRoom second = first;
    // Left out: excluded, or too large alone, or (at 1/100) too large at 1/50 only, which still prints.
    PrintExport::PrintRoom excluded = printRoom("Excluded", {printPart(floorTriangle(9), "x.jpg")});
    excluded.isExcluded = true;
    PrintExport::PrintRoom tooLarge = printRoom("Too large", {printPart(floorTriangle(9), "x.jpg")});
    tooLarge.printableAloneAt100 = false;
    PrintExport::PrintRoom largeAt50 = printRoom("Large at 50", {printPart(floorTriangle(), "floor.jpg")});
    largeAt50.printableAloneAt50 = false;
    PrintExport::PrintRoomSet unprintable = printSet({printRoom("Elsewhere", {printPart(floorTriangle(), "y.jpg")})},
                                                     7.0f, false, true);
    return printSnapshot(
        {printSet({first, excluded, tooLarge}, 2.0f), unprintable, printSet({second, largeAt50}, 3.0f)});
}

PrintExport::ModelSnapshot mirroredObject()
{
    PrintExport::PrintRoom room = printRoom("Room", {printPart(floorTriangle(), "floor.jpg")});
    PrintExport::PrintObject chair;
    chair.typeName = "chair #2";
    chair.mirrored = true;
    chair.parts.push_back(printPart({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "wood.jpg"));
    room.objects.push_back(chair);
    PrintExport::PrintObject upright = chair;
    upright.typeName = "table";
    upright.mirrored = false;
    room.objects.push_back(upright);
    return printSnapshot({printSet({room})});
}

PrintExport::ModelSnapshot mergedFloor()
{
    // Two squares of two triangles each, every corner given per triangle: 12 corners, 8
    // positions once merged, so 4 "vt" lines and faces referring to them modulo 4.
    std::vector<math::Vector3f> corners;
    for (float x : {0.0f, 3.0f}) {
        const math::Vector3f a{x, 0, 0}, b{x + 1, 0, 0}, c{x + 1, 0, 1}, d{x, 0, 1};
        corners.insert(corners.end(), {a, b, c, a, c, d});
    }
    PrintExport::PrintPart floor = printPart(corners, "floor.jpg");
    for (std::size_t i = 0; i < corners.size(); ++i)
        floor.texCoords[i] = {corners[i].x, corners[i].z};
    return printSnapshot({printSet({printRoom("Hall", {floor})})});
}

PrintExport::ModelSnapshot numberForms()
{
    return printSnapshot({printSet({printRoom(
        "Numbers", {printPart({{0.5f, 1.23456789f, 1e-6f}, {1.5e7f, -0.25f, 100.0f}, {-3.0f, 123456.7f, 0.1f}},
                              "n.jpg")})})});
}

PrintExport::ModelSnapshot floorAt50()
{
    // At 1/50 a floor is cut at 0.1 under its top; a floor whose corners are one point has
    // no face and is not written.
    PrintExport::PrintRoom room = printRoom("Deep", {printPart({{0, -0.2f, 0}, {1, 0, 0}, {0, -0.05f, 1}}, "f.jpg")});
    PrintExport::PrintRoom point =
        printRoom("Point", {printPart({{4, 0, 4}, {4, 0, 4}, {4, 0, 4}}, "f.jpg", false)});
    return printSnapshot({printSet({room, point}, 1.0f, false, true)}, 1);
}

PrintExport::ModelSnapshot emptyStorey() { return printSnapshot({}); }

const std::vector<GoldenCase>& goldenCases()
{
    static const std::vector<GoldenCase> cases = {
        {"walls_same_material", twoWallsOfOneMaterial}, {"sets_side_by_side", twoSetsSideBySide},
        {"mirrored_object", mirroredObject},             {"merged_floor", mergedFloor},
        {"number_forms", numberForms},                   {"floor_at_50", floorAt50},
        {"empty_storey", emptyStorey},
    };
    return cases;
}

} // namespace

// DMV_UPDATE_GOLDEN=1 writes the expected files anew (then read them before committing).
TEST(PrintObjWriter, ModelFilesMatchTheirGoldenCopiesByteForByte)
{
    const bool update = std::getenv("DMV_UPDATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        dmvtest::ScratchDir scratch;
        const PrintExport::ModelSnapshot snapshot = c.make();
        for (PrintObjWriter::EMergeSearch search :
             {PrintObjWriter::EMergeSearch::Grid, PrintObjWriter::EMergeSearch::Pairwise}) {
            ASSERT_EQ(writeModel(scratch.path(), snapshot, search), PrintObjWriter::EResult::Written);
            const std::string obj = readText(scratch.file("export.obj"));
            const std::string mtl = readText(scratch.file("export.obj.mtl"));
            if (update) {
                ASSERT_TRUE(platform::FileHelper::writeFile(goldenPath(std::string(c.name) + ".obj"), obj));
                ASSERT_TRUE(platform::FileHelper::writeFile(goldenPath(std::string(c.name) + ".mtl"), mtl));
            }
            EXPECT_EQ(obj, readText(goldenPath(std::string(c.name) + ".obj")));
            EXPECT_EQ(mtl, readText(goldenPath(std::string(c.name) + ".mtl")));
        }
    }
}

// An outside reader takes every written model as we wrote it: Debian's assimp, raw import.
TEST(PrintObjWriter, AssimpReadsTheFacesAndTheBoxWeWrote)
{
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        dmvtest::ScratchDir scratch;
        ASSERT_EQ(writeModel(scratch.path(), c.make()), PrintObjWriter::EResult::Written);
        const dmvtest::ObjFileStats ours = dmvtest::readObjFile(scratch.file("export.obj"));
        EXPECT_TRUE(ours.referencesValid);
        dmvtest::AssimpStats theirs;
        std::string error;
        ASSERT_TRUE(dmvtest::readWithAssimp(scratch.file("export.obj"), theirs, error)) << error;
        EXPECT_EQ(theirs.faces, ours.faces);
        // The raw import keeps one vertex per face corner.
        EXPECT_EQ(theirs.vertices, 3 * ours.faces);
        if (ours.faces == 0)
            continue;
        EXPECT_NEAR(theirs.minimum.x, ours.minimum.x, 1e-4);
        EXPECT_NEAR(theirs.maximum.x, ours.maximum.x, 1e-4);
        EXPECT_NEAR(theirs.minimum.z, ours.minimum.z, 1e-4);
        EXPECT_NEAR(theirs.maximum.y, ours.maximum.y, 1e-4);
    }
}

// Corners the merges make one point leave a triangle without area: it is not written, and the
// materials of the parts still start at their first face written.
TEST(PrintObjWriter, TrianglesTheMergesCollapseAreLeftOut)
{
    PrintExport::PrintRoom room = printRoom("Room", {printPart(floorTriangle(), "floor.jpg")});
    // Corners 1 and 2 of the second triangle lie closer than the merge's tolerance; the second
    // part's only triangle has two corners alike, the third part is whole.
    room.walls.push_back(printWall(
        "Wall", {printPart({{0, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 2, 0}, {0, 2, 1}, {0, 2, 1.000004f}}, "plaster.jpg"),
                 printPart({{0, 0, 0}, {0, 0, 1}, {0, 0, 1}}, "paint.jpg"),
                 printPart({{0, 0, 1}, {0, 2, 1}, {0, 1, 2}}, "brick.jpg")}));
    dmvtest::ScratchDir scratch;
    for (PrintObjWriter::EMergeSearch search :
         {PrintObjWriter::EMergeSearch::Grid, PrintObjWriter::EMergeSearch::Pairwise}) {
        ASSERT_EQ(writeModel(scratch.path(), printSnapshot({printSet({room})}), search),
                  PrintObjWriter::EResult::Written);
        const dmvtest::ObjFileStats stats = dmvtest::readObjFile(scratch.file("export.obj"));
        EXPECT_TRUE(stats.referencesValid);
        EXPECT_EQ(stats.faces, 3u);
        EXPECT_EQ(stats.collapsedFaces, 0u);
        EXPECT_EQ(stats.flatFaces, 0u);
        const std::string obj = readText(scratch.file("export.obj"));
        const std::string wall = obj.substr(obj.find("o Wall\n"));
        EXPECT_NE(wall.find("usemtl plaster.jpg\nf "), std::string::npos) << wall;
        EXPECT_EQ(wall.find("paint.jpg"), std::string::npos) << wall;
        const std::size_t brick = wall.find("usemtl brick.jpg\nf ");
        ASSERT_NE(brick, std::string::npos) << wall;
        EXPECT_EQ(wall.find("\nf ", brick + 17), std::string::npos) << "the brick's face is the last";
        EXPECT_EQ(dmvtest::assimpPrimitiveTypes(scratch.file("export.obj")), "triangles");
    }
}

// More vertices in one block than 16-bit numbers hold: the faces still name the right ones.
TEST(PrintObjWriter, ABlockPastSixteenBitVertexNumbersKeepsItsFaces)
{
    std::vector<PrintExport::PrintPart> parts;
    for (int p = 0; p < 2; ++p) {
        std::vector<math::Vector3f> corners;
        for (int i = 0; i < 35000 * 3; ++i)
            corners.push_back({static_cast<float>(p * 40000 + i / 3), static_cast<float>(i % 3), 0.0f});
        parts.push_back(printPart(corners, "big.jpg", false));
    }
    PrintExport::PrintRoom room = printRoom("Big", {printPart(floorTriangle(), "f.jpg")});
    room.walls.push_back(printWall("Long", parts));
    dmvtest::ScratchDir scratch;
    ASSERT_EQ(writeModel(scratch.path(), printSnapshot({printSet({room})})), PrintObjWriter::EResult::Written);
    const dmvtest::ObjFileStats stats = dmvtest::readObjFile(scratch.file("export.obj"));
    EXPECT_TRUE(stats.referencesValid);
    EXPECT_EQ(stats.faces, 1u + 70000u);
    EXPECT_EQ(stats.positions, 3u + 210000u);
    // The last face of the wall names the last three positions of the file (and, after the
    // floor's one "vt", the wall's last three texture coordinates).
    const std::string obj = readText(scratch.file("export.obj"));
    const std::size_t last = obj.rfind("\nf ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(obj.substr(last + 1), "f 210001/209999 210002/210000 210003/210001\n");
}

TEST(PrintObjWriter, NamesLoseEverythingThatWouldSplitAnObjLine)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Living room", "Living_room"},
        {"tab\there\r\nend", "tab_here__end"},
        {"#1 room", "_1_room"},
        {"Séjour\xc2\xa0" "d'été", "Séjour_d'été"},
        {"bad\xff" "byte", "bad_byte"},
        {"\x7f\x01", "__"},
        {"line\xe2\x80\xa8sep", "line_sep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintObjWriter::cleanName(c.in), c.out) << c.in;
}

// The number form is printf's "%g" without its locale.
TEST(PrintObjWriter, NumbersAreWrittenAsPercentG)
{
    std::vector<float> values = {0.0f, -0.0f, 0.5f, 1.23456789f, 1e-6f, 1.5e7f, 123456.5f, 1234565.0f,
                                 -2.5e-5f, 999999.5f, 3.4028235e38f, 1.17549435e-38f, 0.0001f, 100000.0f};
    unsigned seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float mantissa = static_cast<float>(seed % 2000001u) / 1000.0f - 1000.0f;
        values.push_back(mantissa * std::pow(10.0f, static_cast<float>(static_cast<int>(seed >> 24) % 12 - 6)));
    }
    for (float v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", static_cast<double>(v));
        std::string ours;
        PrintObjWriter::appendNumber(ours, v);
        ASSERT_EQ(ours, expected) << v;
    }
}
