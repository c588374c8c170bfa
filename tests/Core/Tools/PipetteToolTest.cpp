#include <gtest/gtest.h>

#include <string>

#include "Core/Tools/PipetteTool.h"
#include "support/EditorFixture.h"

using core::PipetteTool;

TEST(PipetteToolTest, OverlayNamesGiveTheirBaseMaterialAndPickerIndexes)
{
    struct Case {
        const char* material;
        const char* picked;
        float colour, contrast;
    } cases[] = {
        {"Brick_ovcol80a0ffcolpic07contpic03", "Brick", 7.0f, 3.0f},
        {"_ovcol", "", -1.0f, -1.0f},
        {"Oak", "Oak", -1.0f, -1.0f},          // too short to carry an overlay
        {"Plaster_white", "Plaster_white", -1.0f, -1.0f},
        {"Tile_ovcol102030colpic12", "Tile", 12.0f, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PipetteTool::pickedName(c.material), c.picked) << c.material;
        const auto indexes = PipetteTool::overlayIndexes(c.material);
        EXPECT_EQ(indexes.first, c.colour) << c.material;
        EXPECT_EQ(indexes.second, c.contrast) << c.material;
    }
}

// The colour an overlay drag takes from the last pick: the name's space-padded hexadecimal
// red, green and blue with its indexes, nothing from a name without a whole suffix.
TEST(PipetteToolTest, AnOverlayNameGivesTheColourAnOverlayDragTakes)
{
    struct Case {
        const char* material;
        bool set;
        float red, green, blue, colour;
    } cases[] = {
        {"Brick_ovcol80a0ffcolpic07contpic03", true, 128.0f, 160.0f, 255.0f, 7.0f},
        {"Wall_ovcol f 9c8colpic02contpic10", true, 15.0f, 9.0f, 200.0f, 2.0f},
        {"Plaster_white", false, -1.0f, -1.0f, -1.0f, -1.0f},
        {"Tile_ovcol10", false, -1.0f, -1.0f, -1.0f, -1.0f}, // cut short
        {"Tile_ovcolzz2030colpic12", false, -1.0f, -1.0f, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        const core::PickedOverlay overlay = PipetteTool::pickedOverlay(c.material);
        EXPECT_EQ(overlay.isSet(), c.set) << c.material;
        EXPECT_EQ(overlay.colour[0], c.red) << c.material;
        EXPECT_EQ(overlay.colour[1], c.green) << c.material;
        EXPECT_EQ(overlay.colour[2], c.blue) << c.material;
        EXPECT_EQ(overlay.colourIndex, c.colour) << c.material;
    }
}

TEST(PipetteToolTest, MissingTexturesAreRestoredOnlyIntoTheProjectOrImportedFolders)
{
    dmvtest::Editor editor;
    const std::string project = "/tmp/dmv-pipette/projects/0007";
    const std::string imported = "/tmp/dmv-pipette/imported/textures";
    struct Case {
        std::string target;
        bool allowed;
    } cases[] = {
        {project + "/wood.jpg", true},
        {imported + "/sub/wood.jpg", true},
        {project + "/../0008/wood.jpg", false},
        {"/etc/cron.d/job", false},
        {imported, false}, // the folder itself is no file in it
        {"relative/wood.jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PipetteTool::isRestoreTarget(c.target, project, imported), c.allowed) << c.target;
    const PipetteTool idle(editor.context);
    EXPECT_EQ(idle.getLastPickedMaterial(), "");
    EXPECT_EQ(idle.getLastPickedOverlayColor(), std::make_pair(-1.0f, -1.0f));
}

// The picked name comes from the project's data: the ".mat" copy only ever names a file inside
// the folder it is made for.
TEST(PipetteToolTest, TheMaterialCopyStaysInsideItsFolders)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"wood_oak", "/imported/wood_oak.mat"},
        {"..wood", "/imported/..wood.mat"},
        {"../../etc/passwd", ""},
        {"..", ""},
        {"sub/dir", ""},
        {"back\\slash", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PipetteTool::materialFileIn("/imported", c.name), c.file) << c.name;
}
