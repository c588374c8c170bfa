/*
 * Feeds OBJ and MTL text from string literals to the model tool's parsers and inspects what they
 * build. An object line starts a mesh, a material change starts a sub-mesh in it, and each face
 * corner becomes a vertex there. Refused input has to return false with an exact message, which
 * names the line where one is to blame.
 */
#include <gtest/gtest.h>

#include <string>

#include "ObjModel.h"

using modeltool::ModelSource;

namespace {

// A unit square in the plane y = 0: four positions, four texture coordinates and one normal.
// Negative indices in the faces count back from these totals.
const char* const kSquare = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 1 0\n";

} // namespace

TEST(ObjModel, FacesFanIntoTrianglesPerMaterialWithRelativeIndices)
{
    const std::string text = std::string(kSquare) +
                             "o Table\nusemtl Oak\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                             "usemtl Steel\nf -4/-4/-1 -3/-3/-1 -2/-2/-1\n"
                             "o Lamp\nf 1 2 3\n";
    ModelSource model;
    std::string error;
    ASSERT_TRUE(modeltool::parseObj(text, ".", model, error)) << error;
    ASSERT_EQ(model.meshes.size(), 2u);
    const modeltool::MeshSource& table = model.meshes[0];
    EXPECT_EQ(table.name, "Table");
    ASSERT_EQ(table.subMeshes.size(), 2u);
    EXPECT_EQ(table.subMeshes[0].material, "Oak");
    EXPECT_EQ(table.subMeshes[1].material, "Steel");

    // The quad fans into (1, 2, 3) and (1, 3, 4), every corner a vertex of its own.
    const engine3D::MeshData& oak = table.subMeshes[0].mesh;
    ASSERT_EQ(oak.positions.size(), 6u);
    EXPECT_EQ(oak.uvs.size(), 6u);
    EXPECT_EQ(oak.normals.size(), 6u);
    // Corner 4 is the middle corner of the second triangle, vertex 3 at (1, 0, 1); corner 5 is
    // vertex 4 at (0, 0, 1).
    EXPECT_FLOAT_EQ(oak.positions[4].x, 1.0f);
    EXPECT_FLOAT_EQ(oak.positions[4].z, 1.0f);
    EXPECT_FLOAT_EQ(oak.positions[5].x, 0.0f);
    EXPECT_FLOAT_EQ(oak.positions[5].z, 1.0f);
    // Corner 2 uses the third coordinate, (1, 1). A vertical flip would turn this 1 into 0.
    EXPECT_FLOAT_EQ(oak.uvs[2].y, 1.0f);

    // -4 is the first vertex of four.
    const engine3D::MeshData& steel = table.subMeshes[1].mesh;
    ASSERT_EQ(steel.positions.size(), 3u);
    EXPECT_FLOAT_EQ(steel.positions[0].x, 0.0f);
    EXPECT_FLOAT_EQ(steel.positions[1].x, 1.0f);

    // Positions only: no texture coordinates or normals invented.
    const engine3D::MeshData& lamp = model.meshes[1].subMeshes.at(0).mesh;
    EXPECT_EQ(lamp.positions.size(), 3u);
    EXPECT_TRUE(lamp.uvs.empty());
    EXPECT_TRUE(lamp.normals.empty());
}

TEST(ObjModel, BadInputIsRefusedWithTheLineAndWhy)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // With three vertices the valid indices are 1 to 3 and -1 to -3, so 4, 0 and -4 are refused. A
    // malformed number such as 1x, or a texture index with no "vt" before it, gives the same
    // message. A file without faces fails as a whole, hence no line number.
    const Case cases[] = {
        {"v 0 0\n", "OBJ line 1: needs three numbers"},
        {"vt 0\n", "OBJ line 1: needs two numbers"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 4\n", "OBJ line 4: index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n", "OBJ line 4: index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf -4 1 2\n", "OBJ line 4: index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1x 2 3\n", "OBJ line 4: index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2 3\n", "OBJ line 4: index out of range"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "OBJ line 3: a face needs three corners"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2 3\n", "OBJ line 5: corners differ in what they give"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1 2 3\nf 1/1 2/1 3/1\n",
         "OBJ line 6: faces of one material mix texture coordinates or normals"},
        {"mtllib no-such.mtl\n", "OBJ line 1: cannot read no-such.mtl"},
        {"# nothing but a comment\nv 0 0 0\n", "no faces"},
    };
    for (const Case& c : cases) {
        // A new model and error string for each case, so no message can be left over from the one
        // before.
        ModelSource model;
        std::string error;
        EXPECT_FALSE(modeltool::parseObj(c.text, "/nonexistent", model, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ObjModel, MaterialsTakeColoursShininessOpacityAndTheTextureFileName)
{
    ModelSource model;
    std::string error;
    ASSERT_TRUE(modeltool::parseMtl("Kd 9 9 9\nnewmtl Oak wood\nKd 0.5 0.25 0.125\nKs 1 1 1\nNs 2000\nd 0.5\n"
                                    "map_Kd C:\\textures\\oak.png\nnewmtl Plain\n",
                                    model, error))
        << error;
    ASSERT_EQ(model.materials.size(), 2u) << "statements before the first newmtl are ignored";
    const engine3D::ModelFile::MaterialSpec& oak = model.materials[0];
    EXPECT_EQ(oak.name, "Oak wood");
    EXPECT_FLOAT_EQ(oak.diffuse[1], 0.25f);
    // The "d" opacity ends up as the fourth component of the diffuse colour.
    EXPECT_FLOAT_EQ(oak.diffuse[3], 0.5f);
    EXPECT_FLOAT_EQ(oak.specular[0], 1.0f);
    EXPECT_FLOAT_EQ(oak.shininess, 1.0f) << "clamped to the lighting's range";
    // A backslash counts as a folder separator, whatever platform the parser runs on.
    EXPECT_EQ(oak.texture, "oak.png");
    // Each "newmtl" starts afresh: the texture of the material before it is not carried over.
    EXPECT_TRUE(model.materials[1].texture.empty());

    ModelSource broken;
    EXPECT_FALSE(modeltool::parseMtl("newmtl A\nKd 1 x 1\n", broken, error));
    EXPECT_EQ(error, "MTL line 2: Kd needs three numbers");
}
