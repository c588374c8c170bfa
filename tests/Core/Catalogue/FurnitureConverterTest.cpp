// The furniture converter of tools/furniture on small libraries made here: the properties
// reader, where each piece goes in our catalogue, and the conversion of a model into our axes
// and sizes, with the damaged models it refuses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Convert.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/engine3D.pb.h"
#include "Library.h"
#include "Math/Vector3.h"
#include "Properties.h"
#include "Utilities/ProtoFile.h"
#include "support/TestSupport.h"

namespace {

using furniture::Piece;

// Converted positions lie on a grid of 1/8192 m; a size spans two roundings.
constexpr double kOnGrid = 2.5e-4;

// A PNG of one colour, with an alpha channel when asked.
std::string png(int width, int height, QColor colour, bool alpha = false)
{
    // An ARGB32 image keeps its alpha channel in the PNG even when every pixel is opaque. The test
    // of opaque pictures needs exactly that: alpha true with a colour whose alpha is 255.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Every vertex position of a written model, the cut volume left out, and its texture
// coordinates (the last 8 bytes of a vertex that has them).
std::vector<math::Vector3<float>> positions(const std::string& path, std::vector<std::pair<float, float>>* uvs = nullptr,
                                           std::vector<math::Vector3<float>>* normals = nullptr)
{
    // A file that cannot be read or parsed gives an empty list, not a failure, so callers must
    // check the size before they loop: a loop over no points passes without testing anything.
    std::vector<math::Vector3<float>> out;
    std::vector<unsigned char> bytes;
    proto::engine3D::Model model;
    if (!engine3D::TextureFile::readPackedFile(path, bytes) || !utilities::parseMessage(bytes.data(), bytes.size(), &model, path))
        return out;
    for (const auto& mesh : model.meshes())
        for (const auto& sub : mesh.sub_meshes()) {
            // This mesh is deeper than the piece it belongs to, so its corners would spoil the
            // bounds and the counts the tests take.
            if (mesh.name() == "b_o")
                continue;
            const auto& data = sub.vertexdata();
            const auto* format = engine3D::VertexFormat::get(static_cast<std::uint32_t>(data.layout_attributes_mask()));
            // The layout mask decides the stride. A mask with no known format gives a null pointer
            // and the loop never starts. The bound covers the 12 bytes of the position only; the
            // normal and the texture coordinates read below count on the buffer holding whole
            // vertices.
            for (std::size_t at = 0; format && at + 12 <= data.vertex_buffer().size(); at += format->stride()) {
                float p[3];
                // Copied out because the buffer is a string of bytes, with no promise that a float
                // in it is aligned.
                std::memcpy(p, data.vertex_buffer().data() + at, sizeof p);
                out.emplace_back(p[0], p[1], p[2]);
                // Bit 4 of the mask marks a normal: three signed bytes straight after the
                // position. Divided by 128, the largest value 127 reads as 0.992, so a unit normal
                // may come back slightly short and tests need a tolerance.
                if (normals && (data.layout_attributes_mask() & 4)) {
                    const auto* n = reinterpret_cast<const signed char*>(data.vertex_buffer().data() + at + 12);
                    normals->emplace_back(n[0] / 128.0f, n[1] / 128.0f, n[2] / 128.0f);
                }
                // Bit 16 marks texture coordinates. Counting back from the stride finds them
                // whatever other attributes lie between.
                if (uvs && (data.layout_attributes_mask() & 16)) {
                    float t[2];
                    std::memcpy(t, data.vertex_buffer().data() + at + format->stride() - 8, sizeof t);
                    uvs->emplace_back(t[0], t[1]);
                }
            }
        }
    return out;
}

// A tetrahedron in the library's axes (x width, y up, z front): its apex up, one corner in front.
const char* const kTetra = "mtllib t.mtl\nv 0 0 0\nv 4 0 0\nv 0 2 0\nv 0 0 8\nvt 0 0\nvt 1 0\nvt 0 1\n"
                           "usemtl Wood\nf 1/1 2/2 3/3\nf 1/1 3/3 4/2\nf 1/1 4/2 2/2\nf 2/2 4/2 3/3\nf 1 2\n";

// Sizes and elevation are in centimetres, as the library gives them, while converted models are in
// metres: a width of 100 becomes 1.0.
Piece piece(double width, double depth, double height, double elevation)
{
    Piece p;
    p.name = "Tetra";
    // The model path is fixed, so each test's file map has to hold its OBJ under this key, with
    // the materials and pictures in the same folder.
    p.model = "lib/tetra/t.obj";
    p.width = width, p.depth = depth, p.height = height, p.elevation = elevation;
    return p;
}

} // namespace

TEST(FurnitureProperties, JavaPropertiesReadAsUtf8)
{
    const std::string text = "# comment\n! other comment\n  name#1 = Caf\xe9 \\u20ac\nkey:value\nspaced value\n"
                             "long=first \\\n    second\nescaped\\=key=a\\tb\nempty=\r\nwindows=crlf\r\n";
    const auto p = furniture::parseProperties(text);
    const std::map<std::string, std::string> wanted = {
        {"name#1", "Café €"}, {"key", "value"},   {"spaced", "value"}, {"long", "first second"},
        {"escaped=key", "a\tb"}, {"empty", ""}, {"windows", "crlf"}};
    // Comparing whole maps also catches extra entries, such as a comment taken for a key or a
    // carriage return left on a value.
    EXPECT_EQ(p, wanted);
}

TEST(FurnitureLibrary, PiecesTakeTheirPlacesAndCleanUniqueIds)
{
    // Each key is a field and a piece number. The numbers jump from 5 to 10, so reading must not
    // stop at the first gap, and the checks by position below need numeric order: sorted as text,
    // #10 would come before #2.
    const std::map<std::string, std::string> props = {
        {"id#1", "Lib#sofa"},       {"name#1", "Sofa"},          {"category#1", "Living room"},
        {"model#1", "/lib/sofa/sofa.obj"}, {"width#1", "200"}, {"creator#1", "Ann"},
        {"id#2", "Lib#a b/c:d\xc3\xa9"}, {"name#2", "Window"}, {"category#2", "Doors and windows"},
        {"doorOrWindow#2", "true"}, {"doorOrWindowCutOutShape#2", "M0,0 v1 h1 v-1 z"},
        {"doorOrWindowSashXAxis#2", "10 90"},
        {"id#3", "Lib#arch"},       {"name#3", "Arched window"}, {"category#3", "Doors and windows"},
        {"doorOrWindow#3", "true"}, {"doorOrWindowCutOutShape#3", "M0,0.2 a0.5,0.2 0 0,1 1,0 v0.8 h-1 z"},
        {"id#4", "Lib#shutter"},    {"name#4", "Shutter"},       {"category#4", "Doors and windows"},
        {"doorOrWindow#4", "false"},
        {"id#5", "Lib#lamp"},       {"name#5", "Lamp"},          {"category#5", "Lights"},
        {"elevation#5", "210"},
        {"id#10", "Lib#sofa"},      {"name#10", "Sofa again"},   {"category#10", "Unknown"},
        {"modelRotation#10", "1 0 0 0 0 1 0 -1 0"}};
    furniture::Library library;
    library.stem = "My Lib";
    // The second map holds the translated texts; its name#1 goes to nameFr of the piece with the
    // same number.
    library.pieces = furniture::readPieces(props, {{"name#1", "Canapé"}});
    ASSERT_EQ(library.pieces.size(), 6u);
    EXPECT_EQ(library.pieces[0].nameFr, "Canapé");
    // The leading slash goes, which leaves the path in the form the file maps of the conversion
    // tests use as keys.
    EXPECT_EQ(library.pieces[0].model, "lib/sofa/sofa.obj");
    // Two numbers in the sash axis list, "10 90", make two sashes.
    EXPECT_EQ(library.pieces[1].sashes, 2);
    EXPECT_TRUE(library.pieces[5].rotated);
    // The nine numbers stay in reading order: index 5 holds 1 and index 7 holds -1. A transposed
    // matrix would have -1 here.
    EXPECT_EQ(library.pieces[5].rotation[5], 1);

    // Counts the refused pieces by reason. Of the six pieces four are planned, and the arched
    // window and the shutter are counted here.
    std::map<std::string, int> leftOut;
    const auto planned = furniture::plan({library}, leftOut);
    struct Want {
        std::string id, category;
        int constraint;
    };
    // An id is the library's stem and the part after the #, in lower case, with an underscore for
    // each byte that is not kept. "a b/c:dé" ends in two underscores because é is two bytes in
    // UTF-8. The second sofa would repeat an id and takes _2. A category without a match falls to
    // Divers.
    const std::vector<Want> wanted = {{"my_lib_sofa", "Salon", 0},
                                      {"my_lib_a_b_c_d__", "Fenetres", 2},
                                      {"my_lib_lamp", "Luminaires", 3},
                                      {"my_lib_sofa_2", "Divers", 0}};
    ASSERT_EQ(planned.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(planned[i].target.id, wanted[i].id);
        EXPECT_EQ(planned[i].target.category, wanted[i].category) << wanted[i].id;
        EXPECT_EQ(planned[i].target.constraint, wanted[i].constraint) << wanted[i].id;
    }
    // The size is checked before the lookups, since operator[] adds a missing reason with a count
    // of 0.
    EXPECT_EQ(leftOut.size(), 2u);
    EXPECT_EQ(leftOut["an opening that is not a rectangle"], 1);
    EXPECT_EQ(leftOut["a door or window part that cuts no wall"], 1);
}

TEST(FurnitureConverter, ModelTakesOurAxesTheLibrarysSizeAndItsPictures)
{
    dmvtest::ScratchDir scratch;
    // The material names its picture by a Windows path in another letter case than the file's key.
    // It is still found, so the folder is dropped and case is ignored.
    const std::map<std::string, std::string> files = {
        {"lib/tetra/t.obj", kTetra},
        {"lib/tetra/t.mtl", "newmtl Wood\nKd 0 0 0\nmap_Kd C:\\maps\\Wood Grain.PNG\n"},
        {"lib/tetra/wood grain.png", png(1024, 600, QColor(200, 120, 40))}};
    struct Case {
        const char* what;
        Piece piece;
        int constraint;
        // Lowest z expected, in metres. An elevation of 20 gives 0.2. A hung piece has its top at
        // 0 and reaches down by its height, so 80 gives -0.8 and the elevation of 200 plays no
        // part.
        double floor;
        float apexX; // where the one top corner lands along the depth
    };
    Piece rotated = piece(100, 50, 80, 0);
    // Modelled with z up: the library turns it upright.
    const double turn[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    // Read by rows, the matrix sends (x, y, z) to (x, z, -y). The front corner (0, 0, 8) becomes
    // the apex (0, 8, 0), and the old apex (0, 2, 0) goes to the back at (0, 0, -2).
    std::copy(turn, turn + 9, rotated.rotation);
    // Unturned, the apex (0, 2, 0) is at the back; turned, it comes from the front corner.
    const Case cases[] = {{"standing at its elevation", piece(100, 50, 80, 20), 0, 0.2, -0.25f},
                          {"hung from the ceiling", piece(100, 50, 80, 200), 3, -0.8, -0.25f},
                          {"turned upright", rotated, 0, 0.0, 0.25f}};
    for (const Case& c : cases) {
        // All cases convert to the id tetra, so each needs its own folder or it would read the
        // files of the case before.
        const std::string out = scratch.file(c.what);
        furniture::Target target{"tetra", "Salon", c.constraint};
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(furniture::convertPiece(c.piece, target, files, out, written, error)) << c.what << ": " << error;
        std::vector<std::pair<float, float>> uvs;
        const auto points = positions(out + "/Database/Models/tetra.mod", &uvs);
        // Texture coordinates as the OBJ gives them: the engine reads pictures bottom row first too.
        using UVs = std::set<std::pair<float, float>>;
        // A flipped v would turn (1, 0) into (1, 1), which is not in this set. The comparison is
        // exact, so the coordinates must be stored without rounding.
        const UVs wantedUVs = {{0, 0}, {1, 0}, {0, 1}};
        EXPECT_EQ(UVs(uvs.begin(), uvs.end()), wantedUVs) << c.what;
        ASSERT_FALSE(points.empty()) << c.what;
        math::Vector3<float> lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const auto& p : points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        // Depth along x, width along y, height up z, centred in the plan.
        EXPECT_NEAR(hi.x - lo.x, 0.5, kOnGrid) << c.what;
        EXPECT_NEAR(hi.y - lo.y, 1.0, kOnGrid) << c.what;
        EXPECT_NEAR(hi.z - lo.z, 0.8, kOnGrid) << c.what;
        // With the extents checked above, the lower bounds prove the centring: 0.5 m of depth runs
        // from -0.25 to 0.25.
        EXPECT_NEAR(lo.x, -0.25, kOnGrid) << c.what;
        EXPECT_NEAR(lo.y, -0.5, kOnGrid) << c.what;
        EXPECT_NEAR(lo.z, c.floor, kOnGrid) << c.what;
        // The library's front (+z) is our +x, its width's start (x = 0) our -y side.
        bool front = false;
        for (const auto& p : points) {
            // Unturned, the corner (0, 0, 8) lands at x = 0.25, y = -0.5. Were the width mirrored
            // it would be at y = 0.5, and no vertex would set the flag. A mirrored depth is caught
            // by apexX instead.
            front = front || (std::fabs(p.x - 0.25f) < kOnGrid && std::fabs(p.y + 0.5f) < kOnGrid);
            if (std::fabs(p.z - hi.z) < kOnGrid) {
                EXPECT_NEAR(p.x, c.apexX, kOnGrid) << c.what;
            }
        }
        EXPECT_TRUE(front) << c.what;
        // Four triangles of three corners make 12; their normals differ too much for corners to
        // merge across faces. The last line of the OBJ, a face of two corners, adds nothing.
        EXPECT_EQ(points.size(), 12u) << c.what << ": one corner per face side, welded where they agree";

        proto::engine3D::MaterialsLibrary library;
        ASSERT_TRUE(utilities::readMessageFile(out + "/Database/Models/tetra.matl", &library));
        ASSERT_EQ(library.materials_size(), 1);
        const auto& pass = library.materials(0).passes(0);
        // The written name follows the spelling in the material, not that of the file's key, with
        // the blank replaced and the extension changed. The folder carries the piece's id.
        EXPECT_EQ(pass.texture_slots(0).texture_name(), "Textures/Furniture/tetra/Wood_Grain.webp");
        EXPECT_FLOAT_EQ(pass.diffuse_color().x(), 1.0f) << "the picture carries the colour, not a black Kd";
        const QImage texture(QString::fromStdString(out + "/Textures/Furniture/tetra/Wood_Grain.webp"));
        EXPECT_EQ(texture.size(), QSize(512, 512));
        const QImage icon(QString::fromStdString(out + "/Database/Icon@2x/tetra_preview@2x.webp"));
        ASSERT_EQ(icon.size(), QSize(furniture::kIconSide, furniture::kIconSide));
        // One pixel per centimetre here: the width of 100 across and the depth of 50 down.
        EXPECT_EQ(QImage(QString::fromStdString(out + "/Database/Topview/tetra_top.webp")).size(), QSize(100, 50));
        // The model, its materials, one texture, the icon and the top view.
        EXPECT_EQ(written.size(), 5u);
    }
}

TEST(FurnitureConverter, TexturesWhoseNamesMeetStayApartAndOpaqueOnesLoseTheirAlpha)
{
    // Two faces, two materials: "a b.png" and "a_b.png" clean to one name; the first is an
    // opaque picture saved with an alpha channel, the second is half see-through.
    const std::map<std::string, std::string> files = {
        {"lib/tetra/t.obj", "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0 0\n"
                            "usemtl A\nf 1/1 2/1 3/1\nusemtl B\nf 1/1 3/1 4/1\n"},
        {"lib/tetra/t.mtl", "newmtl A\nmap_Kd a b.png\nnewmtl B\nmap_Kd a_b.png\n"},
        {"lib/tetra/a b.png", png(8, 8, QColor(1, 2, 3), true)},
        {"lib/tetra/a_b.png", png(8, 8, QColor(10, 20, 30, 128), true)}};
    dmvtest::ScratchDir scratch;
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(furniture::convertPiece(piece(100, 100, 100, 0), {"t", "Divers", 0}, files, scratch.path(), written, error))
        << error;
    // Material A comes first and keeps the clean name; the picture of B then takes _2.
    const QImage first(QString::fromStdString(scratch.file("Textures/Furniture/t/a_b.webp")));
    const QImage second(QString::fromStdString(scratch.file("Textures/Furniture/t/a_b_2.webp")));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_FALSE(first.hasAlphaChannel()) << "an opaque picture is not blended";
    EXPECT_TRUE(second.hasAlphaChannel());
    // Blue is 3 in one picture and 30 in the other, far beyond both tolerances, so a swapped or
    // overwritten file fails here.
    EXPECT_NEAR(first.pixelColor(4, 4).blue(), 3, 2);
    EXPECT_NEAR(second.pixelColor(4, 4).blue(), 30, 4);
}

// Each side becomes the power of two nearest to it, no larger than the converter's side.
TEST(FurnitureConverter, TexturesTakePowerOfTwoSides)
{
    struct Case {
        QSize source, written;
    };
    // Each side is rounded by itself, so proportions may change. 600 is 88 from 512 and 424 from
    // 1024; 400 is 112 from 512 and 144 from 256; 38 goes down to 32 and 5 to 4. 1024 and 3000
    // stop at 512.
    const Case cases[] = {{{1024, 600}, {512, 512}}, {{508, 450}, {512, 512}}, {{262, 400}, {256, 512}},
                          {{512, 38}, {512, 32}},    {{256, 256}, {256, 256}}, {{3000, 5}, {512, 4}},
                          {{1, 1}, {1, 1}}};
    for (const Case& c : cases) {
        const std::map<std::string, std::string> files = {
            {"lib/tetra/t.obj", kTetra},
            {"lib/tetra/t.mtl", "newmtl Wood\nmap_Kd w.png\n"},
            {"lib/tetra/w.png", png(c.source.width(), c.source.height(), QColor(200, 120, 40))}};
        dmvtest::ScratchDir scratch;
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(furniture::convertPiece(piece(100, 100, 100, 0), {"t", "Divers", 0}, files, scratch.path(), written, error))
            << error;
        const QImage texture(QString::fromStdString(scratch.file("Textures/Furniture/t/w.webp")));
        EXPECT_EQ(texture.size(), c.written) << c.source.width() << " x " << c.source.height();
        // The middle pixel shows that scaling keeps the colour. For the 1 x 1 picture, 1 / 2 is 0,
        // which is still inside.
        EXPECT_NEAR(texture.pixelColor(texture.width() / 2, texture.height() / 2).red(), 200, 3);
    }
}

TEST(FurnitureConverter, AModelWithoutNormalsShadesSmoothlyAcrossAGentleFold)
{
    // A strip of two quads folded by about 11 degrees along the library's depth axis.
    const std::map<std::string, std::string> files = {
        {"lib/tetra/t.obj", "v 0 0 0\nv 0 0 1\nv 1 0.1 0\nv 1 0.1 1\nv 2 0 0\nv 2 0 1\n"
                            "f 1 3 2\nf 2 3 4\nf 3 5 4\nf 4 5 6\n"}};
    dmvtest::ScratchDir scratch;
    std::vector<std::string> written;
    std::string error;
    // 200 x 100 x 10 cm matches the strip's 2 x 1 x 0.1 units, so all axes scale alike and the
    // fold keeps its angle. Other proportions would change the tilts checked below.
    ASSERT_TRUE(furniture::convertPiece(piece(200, 100, 10, 0), {"strip", "Divers", 0}, files, scratch.path(), written,
                                        error))
        << error;
    std::vector<math::Vector3<float>> normals;
    const auto points = positions(scratch.file("Database/Models/strip.mod"), nullptr, &normals);
    // One corner a position: faces that meet within the crease share their normal.
    EXPECT_EQ(points.size(), 6u);
    ASSERT_EQ(normals.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Either sign is accepted: by its winding the first face, 1 3 2, points down in the
        // library's axes, along (0.1, -1, 0).
        EXPECT_GT(std::fabs(normals[i].z), 0.95f) << "the strip faces up";
        // Each side tilts by sin(5.7 degrees) = 0.1; on the fold (our y = 0) the mean of both
        // sides tilts less.
        if (std::fabs(points[i].y) < kOnGrid) {
            // The sides tilt opposite ways and largely cancel. Corner 3 touches two triangles on
            // one side and one on the other, so even a plain mean over faces gives (0.1 + 0.1 -
            // 0.1) / 3, about 0.03.
            EXPECT_LT(std::fabs(normals[i].y), 0.07f);
        } else {
            // The tolerance is more than twice the step of a stored normal, 1/128 or about 0.008.
            EXPECT_NEAR(std::fabs(normals[i].y), 0.1f, 0.02f);
        }
    }
}

TEST(FurnitureConverter, AnOpeningCutsItsWallAndShowsItsLeaves)
{
    dmvtest::ScratchDir scratch;
    const std::map<std::string, std::string> files = {{"lib/tetra/t.obj", kTetra},
                                                      {"lib/tetra/t.mtl", "newmtl Wood\nKd 1 1 1\n"}};
    Piece door = piece(90, 10, 200, 0);
    door.doorOrWindow = true;
    door.sashes = 1;
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(furniture::convertPiece(door, {"door", "Portes", 2}, files, scratch.path(), written, error)) << error;
    std::vector<unsigned char> bytes;
    proto::engine3D::Model model;
    // The model is parsed here directly because positions() skips the mesh this test is about.
    ASSERT_TRUE(engine3D::TextureFile::readPackedFile(scratch.file("Database/Models/door.mod"), bytes));
    ASSERT_TRUE(utilities::parseMessage(bytes.data(), bytes.size(), &model, "door"));
    const auto cut = std::find_if(model.meshes().begin(), model.meshes().end(), [](const auto& m) { return m.name() == "b_o"; });
    ASSERT_NE(cut, model.meshes().end());
    const auto& box = cut->sub_meshes(0).vertexdata().aabb();
    // The cut takes the door's own width and height, 90 and 200 cm, but not its depth of 10 cm:
    // along x it must span at least half a metre.
    EXPECT_NEAR(box.maximum().y() - box.minimum().y(), 0.9, kOnGrid);
    EXPECT_NEAR(box.maximum().z(), 2.0, kOnGrid);
    EXPECT_GE(box.maximum().x() - box.minimum().x(), 0.5) << "through a thick wall";
    // The model's own bounds must leave the cut out, or they would show its depth of 0.5 m or more
    // instead of 0.1.
    EXPECT_NEAR(model.aabb().maximum().x() - model.aabb().minimum().x(), 0.1, kOnGrid) << "the cut is not the door's box";
    EXPECT_FALSE(QImage(QString::fromStdString(scratch.file("Database/Baystopview/door_bay.webp"))).isNull());
}

TEST(FurnitureConverter, DamagedModelsAreRefusedWithOneLine)
{
    const std::string mtl = "newmtl Wood\nKd 1 1 1\n";
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        Piece piece;
        const char* error;
    };
    // Each case breaks one thing, so only one error can be expected. OBJ errors count lines from
    // 1, the mtllib line included. The flat model has y = 0 throughout and so no height to scale,
    // which gives the same message as a width of 0 in the library.
    const Case cases[] = {
        {"bad line", {{"lib/tetra/t.obj", "mtllib t.mtl\nv 0 0\n"}, {"lib/tetra/t.mtl", mtl}}, piece(1, 1, 1, 0),
         "OBJ line 2: needs three numbers"},
        {"index out of range", {{"lib/tetra/t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 1\nf 1 2 7\n"}}, piece(1, 1, 1, 0),
         "OBJ line 4: index out of range"},
        {"missing texture", {{"lib/tetra/t.obj", kTetra}, {"lib/tetra/t.mtl", "newmtl Wood\nmap_Kd gone.jpg\n"}},
         piece(1, 1, 1, 0), "missing texture gone.jpg"},
        {"texture that does not decode",
         {{"lib/tetra/t.obj", kTetra}, {"lib/tetra/t.mtl", "newmtl Wood\nmap_Kd w.jpg\n"}, {"lib/tetra/w.jpg", "not a picture"}},
         piece(1, 1, 1, 0), "texture w.jpg does not decode"},
        {"missing materials", {{"lib/tetra/t.obj", kTetra}}, piece(1, 1, 1, 0), "OBJ line 1: cannot read t.mtl"},
        {"flat model", {{"lib/tetra/t.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n"}}, piece(1, 1, 1, 0), "a 0-size object"},
        {"0-size in the library", {{"lib/tetra/t.obj", kTetra}, {"lib/tetra/t.mtl", mtl}}, piece(0, 1, 1, 0), "a 0-size object"},
        {"no model", {}, piece(1, 1, 1, 0), "no model lib/tetra/t.obj"},
    };
    for (const Case& c : cases) {
        dmvtest::ScratchDir scratch;
        std::vector<std::string> written;
        std::string error;
        EXPECT_FALSE(furniture::convertPiece(c.piece, {"tetra", "Salon", 0}, c.files, scratch.path(), written, error))
            << c.what;
        // The whole text is compared, so any added prefix, path or line break fails.
        EXPECT_EQ(error, c.error) << c.what;
    }
}
