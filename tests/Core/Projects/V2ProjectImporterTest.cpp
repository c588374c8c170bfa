// Projects of the previous generation, written from the old schema by the test writer, turned
// into current scenes: identifiers, wall chains, objects, thumbnails and the damaged cases.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QBuffer>
#include <QProcess>

#include <algorithm>
#include <array>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/V2ProjectImporter.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "Utilities/ProtoFile.h"
#include "support/EditorFixture.h"
#include "support/OldProjectWriter.h"
#include "support/ProjectLibraryFixture.h"

using core::V2ProjectImporter;
using dmvtest::LogCapture;
using dmvtest::OldProjectWriter;

namespace {

// Unwraps a list of Id messages into plain numbers, keeping the order, so that a test can compare
// it with a literal vector.
std::vector<unsigned> ids(const google::protobuf::RepeatedPtrField<proto::arch::Id>& list)
{
    std::vector<unsigned> out;
    for (const proto::arch::Id& id : list)
        out.push_back(id.value());
    return out;
}

// Collects the ids of messages that keep them two super() levels down, as control points, nodes
// and node lists do. Order is kept, so the comparisons also check the order of writing.
template <typename Repeated>
std::vector<unsigned> elementIds(const Repeated& list)
{
    std::vector<unsigned> out;
    for (const auto& item : list)
        out.push_back(item.super().super().id().value());
    return out;
}

// Rooms and walls have one more base level than nodes, so their id sits three super() calls down.
template <typename Repeated>
std::vector<unsigned> structureIds(const Repeated& list)
{
    std::vector<unsigned> out;
    for (const auto& item : list)
        out.push_back(item.super().super().super().id().value());
    return out;
}

// Flattens the custom data of a wall side into text: one entry "material" with value "brick" gives
// "material=brick;". A side without entries gives an empty string, and a surplus entry would show
// up in the comparison.
std::string sideMaterial(const proto::arch::NodeAnchorSide& side)
{
    std::string out;
    for (const proto::arch::MetaDataKeyValue& entry : side.meta_data().custom_data())
        out += entry.key() + "=" + entry.value_string() + ";";
    return out;
}

// Gives each test a loaded library with one freshly created project to convert into. The listener
// is attached before the project is created, so its event list covers creation as well as
// conversion. Tests call convert() for the storey and read the rest of the file from the scene
// member.
class ImporterTest : public ::testing::Test {
protected:
    ImporterTest()
    {
        f.load();
        f.library->addListener(&listener);
        position = f.library->createNewProject();
        project = f.library->getProject(position);
    }
    // The listener is declared after f and is therefore destroyed before it. Removing it here
    // keeps the library from holding the address of a dead object.
    ~ImporterTest() override { f.library->removeListener(&listener); }

    // Converts into the library's new project and reads the scene back.
    proto::arch::Storey convert(const OldProjectWriter& writer, bool* written = nullptr)
    {
        const bool ok = V2ProjectImporter::convertProject(writer.project, project);
        if (written)
            *written = ok;
        // The scene is read back from the disk, so the tests judge what was really written and not
        // what the importer had in memory. The message stays in the member because the returned
        // storey is a copy of just one part of it.
        EXPECT_TRUE(utilities::readMessageFile(project->getProjectFilePath(), &scene));
        // Without exactly one site, an empty storey comes back, and the size checks in the calling
        // test report the failure instead of an index out of range.
        if (scene.architecture_site_manager().architecture_sites_size() != 1)
            return proto::arch::Storey();
        return scene.architecture_site_manager().architecture_sites(0).architecture().storeys(0);
    }

    dmvtest::LibraryFixture f;
    dmvtest::LibraryRecordingListener listener;
    int position = -1;
    core::Project* project = nullptr;
    proto::core::SceneManager scene;
};

// Three control points, a room of four walls (the last one doubling the first) and a free wall.
OldProjectWriter roomAndFreeWall()
{
    // The points are (0, 0), (4, 0) and (4, 3). Walls 11, 12 and 13 already close the triangle
    // 1-2-3-1; wall 14 repeats 1-2, so the room has four walls on three points and visits point 1
    // twice. Wall 15 lies on the same points as wall 12 but belongs to no room.
    OldProjectWriter w;
    w.addPoint(1, 0, 0);
    w.addPoint(2, 4, 0);
    w.addPoint(3, 4, 3);
    w.addWall(11, 1, 2);
    w.addWall(12, 2, 3);
    w.addWall(13, 3, 1);
    w.addWall(14, 1, 2);
    w.addWall(15, 2, 3);
    w.addRoom(1, {11, 12, 13, 14}, "Kitchen");
    w.project.set_name("Old house");
    return w;
}

} // namespace

TEST_F(ImporterTest, IdentifiersFollowControlPointsThenRoomsThenFreeWalls)
{
    const OldProjectWriter writer = roomAndFreeWall();
    bool written = false;
    const proto::arch::Storey storey = convert(writer, &written);
    EXPECT_TRUE(written);

    EXPECT_EQ(scene.protoversion(), 2u);
    const proto::arch::Architecture& architecture = scene.architecture_site_manager().architecture_sites(0).architecture();
    EXPECT_TRUE(architecture.v2project());
    EXPECT_FLOAT_EQ(architecture.default_height(), 2.7f);
    EXPECT_FLOAT_EQ(architecture.default_wall_thickness(), 0.2f);
    EXPECT_EQ(architecture.environment().super().id().value(), 1u);
    ASSERT_EQ(architecture.environment().meta_data().custom_data_size(), 1);
    EXPECT_EQ(architecture.environment().meta_data().custom_data(0).key(), "material");
    EXPECT_EQ(architecture.environment().meta_data().custom_data(0).value_string(), "");
    EXPECT_FLOAT_EQ(scene.camera_manager().ortho_zoom(), 1.5f);

    // Ids are handed out from one counter. The environment took 1, the points take 2 to 4, the
    // room 5 and its contour 6. Nodes and walls of the room then alternate: node 7, wall 8, up to
    // node 13, wall 14. The free wall comes last, with outline 15, wall 16 and nodes 17 and 18.
    EXPECT_EQ(elementIds(storey.control_points()), (std::vector<unsigned>{2, 3, 4}));
    EXPECT_EQ(structureIds(storey.rooms()), (std::vector<unsigned>{5}));
    EXPECT_EQ(storey.rooms(0).contour_id().value(), 6u);
    EXPECT_EQ(elementIds(storey.node_lists()), (std::vector<unsigned>{6, 15}));
    EXPECT_TRUE(storey.node_lists(0).closed());
    EXPECT_FALSE(storey.node_lists(1).closed());
    EXPECT_EQ(elementIds(storey.nodes()), (std::vector<unsigned>{7, 9, 11, 13, 17, 18}));
    EXPECT_EQ(structureIds(storey.walls()), (std::vector<unsigned>{8, 10, 12, 14, 16}));
    EXPECT_EQ(ids(storey.node_lists(0).node_ids()), (std::vector<unsigned>{7, 9, 11, 13}));
    EXPECT_EQ(ids(storey.node_lists(1).node_ids()), (std::vector<unsigned>{17, 18}));
    // Nodes sit on the control points they were placed on, in placing order.
    EXPECT_EQ(ids(storey.control_points(0).node_ids()), (std::vector<unsigned>{7, 13}));
    EXPECT_EQ(ids(storey.control_points(1).node_ids()), (std::vector<unsigned>{9, 17}));
    EXPECT_EQ(ids(storey.control_points(2).node_ids()), (std::vector<unsigned>{11, 18}));
    // The free wall runs from point 2 to point 3 (new 3 and 4); the room closes on its start.
    EXPECT_EQ(storey.walls(4).start_control_point_id().value(), 3u);
    EXPECT_EQ(storey.walls(4).end_control_point_id().value(), 4u);
    // Wall 14 ended on old point 2, but as the last wall of a closed outline its end becomes the
    // first node's point, old point 1.
    EXPECT_EQ(storey.walls(3).end_control_point_id().value(), storey.walls(0).start_control_point_id().value());
    // Old y is the plan's -y.
    EXPECT_FLOAT_EQ(storey.nodes(2).position().y(), -3.0f);

    // The order of the two entries matters to these checks: the terrain flag comes first and the
    // room's name second.
    ASSERT_EQ(storey.rooms(0).meta_data().custom_data_size(), 2);
    EXPECT_EQ(storey.rooms(0).meta_data().custom_data(0).key(), "isTerrain");
    EXPECT_EQ(storey.rooms(0).meta_data().custom_data(1).value_string(), "Kitchen");
    EXPECT_FLOAT_EQ(storey.rooms(0).floor_thickness(), 0.3f);

    // The schema compiler reads the file the same way.
    QProcess protoc;
    // The input file has to be set before start(). protoc reads the binary scene from standard
    // input and needs the full message name and the import root to decode it. The test depends on
    // a protoc found on the path.
    protoc.setStandardInputFile(QString::fromStdString(project->getProjectFilePath()));
    protoc.start("protoc", {"--decode=proto.core.SceneManager",
                            "--proto_path=" + QString::fromStdString(dmvtest::sourcePath("Source")),
                            QString::fromStdString(dmvtest::sourcePath("Source/Core/core.proto"))});
    ASSERT_TRUE(protoc.waitForFinished(20000));
    EXPECT_EQ(protoc.exitCode(), 0) << protoc.readAllStandardError().toStdString();
    const QString decoded = QString::fromUtf8(protoc.readAllStandardOutput());
    EXPECT_TRUE(decoded.contains("protoVersion: 2"));
    EXPECT_TRUE(decoded.contains("v2project: true"));
    EXPECT_EQ(decoded.count("control_points {"), 3);

    EXPECT_EQ(project->getName(), "Old house");
    // Counting instead of searching makes a repeated notification fail as well as a missing one.
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "force 1"), 1);
    // A second Project loads the record from the disk, which shows that the new name was saved and
    // not merely set on the object in memory.
    core::Project reread(f.library.get());
    ASSERT_TRUE(reread.load(project->getId()));
    EXPECT_EQ(reread.getName(), "Old house");
}

TEST_F(ImporterTest, AChainReversesTheWallThatRunsBackAndSwapsItsSides)
{
    OldProjectWriter w;
    w.addPoint(1, 0, 0);
    w.addPoint(2, 2, 0);
    w.addPoint(3, 1, 2);
    w.addWall(1, 1, 2);
    // The outline runs 1-2-3-1, but this wall is drawn from 3 to 2, so the importer has to turn it
    // round to fit between walls 1 and 3.
    archi_pb::Wall& b = w.addWall(2, 3, 2);
    OldProjectWriter::addMaterial(b.mutable_materials(), "sa", "brick.jpg");
    OldProjectWriter::addMaterial(b.mutable_materials(), "sb", "paint");
    // A material keyed "top" belongs to neither side of the wall. The exact strings compared below
    // have one entry each, so they would fail if this one were attached to a side.
    OldProjectWriter::addMaterial(b.mutable_materials(), "top", "other");
    w.addWall(3, 3, 1);
    w.addRoom(7, {1, 2, 3});
    const proto::arch::Storey storey = convert(w);

    ASSERT_EQ(storey.walls_size(), 3);
    std::vector<unsigned> starts, ends;
    for (const proto::arch::Wall& wall : storey.walls()) {
        starts.push_back(wall.start_control_point_id().value());
        ends.push_back(wall.end_control_point_id().value());
    }
    // Old points 1, 2, 3 are the new control points 2, 3, 4.
    EXPECT_EQ(starts, (std::vector<unsigned>{2, 3, 4}));
    EXPECT_EQ(ends, (std::vector<unsigned>{3, 4, 2}));
    // The node on old point 2: previous anchor from A, next from the reversed B.
    const proto::arch::Node& node = storey.nodes(1);
    EXPECT_FLOAT_EQ(node.position().x(), 2.0f);
    // Turning the wall round exchanges its sides: the "sa" material ends up on the left and "sb"
    // on the right. The texture also loses its extension, so brick.jpg is stored as brick.
    EXPECT_EQ(sideMaterial(node.next_anchor().left_side()), "material=brick;");
    EXPECT_EQ(sideMaterial(node.next_anchor().right_side()), "material=paint;");
    // The previous anchor belongs to wall 1, which was given no material.
    EXPECT_EQ(sideMaterial(node.prev_anchor().left_side()), "");
    // Sides carry half the default thickness and the old default height.
    EXPECT_FLOAT_EQ(node.prev_anchor().left_side().thickness(), 0.1f);
    EXPECT_FLOAT_EQ(node.prev_anchor().left_side().height(), 2.55f);
    EXPECT_TRUE(node.prev_anchor().left_side().visible());
}

TEST_F(ImporterTest, FurnitureAndOpeningsTakeTheirPlacesScalesAndMirrors)
{
    OldProjectWriter w;
    archi_pb::Furniture& plain = w.addFurniture("sofa", 2, 3, 0);
    plain.mutable_scale()->set_x(1);
    plain.mutable_scale()->set_y(2);
    plain.mutable_scale()->set_z(3);
    OldProjectWriter::addMaterial(plain.mutable_materials(), "fabric", "linen.jpg");
    archi_pb::Furniture& mirrored = w.addFurniture("sofa", 2, 3, 0);
    // CopyFrom() replaces the whole message, so the mirror flag has to be set after it. The
    // reference to the first sofa survives the second addFurniture() because a repeated message
    // field stores pointers to its elements.
    mirrored.CopyFrom(plain);
    mirrored.set_is_mirrored(true);
    w.addFurniture("lamp", 0, 0, -1.5707964f);
    w.addFurniture("lamp", 0, 0, -1.5707964f).set_is_mirrored(true);

    w.addPoint(1, 0, 0);
    w.addPoint(2, 2, 0);
    archi_pb::Wall& wall = w.addWall(1, 1, 2);
    OldProjectWriter::addOpening(wall, "door", 1, 0);
    // Changing the orientation moves the door to the other side of the wall line, from y -0.05 to
    // +0.05, and makes the y scale negative.
    OldProjectWriter::addOpening(wall, "door", 1, 0).set_is_orientation_changed(true);
    archi_pb::JoineryWork& scaled = OldProjectWriter::addOpening(wall, "window", 1, 0);
    scaled.mutable_scale()->set_x(0.9f);
    scaled.mutable_scale()->set_y(1.2f);
    scaled.mutable_scale()->set_z(2.1f);
    archi_pb::JoineryWork& scaledMirrored = OldProjectWriter::addOpening(wall, "window", 1, 0);
    scaledMirrored.CopyFrom(scaled);
    scaledMirrored.set_is_mirrored(true);
    archi_pb::JoineryWork& both = OldProjectWriter::addOpening(wall, "window", 1, 0);
    both.CopyFrom(scaledMirrored);
    // Mirroring and changed orientation each negate the y scale, so together they cancel: the
    // scale is back at +0.9, while the position keeps the +0.05 that comes from the orientation.
    both.set_is_orientation_changed(true);
    w.addPoint(3, 5, 5);
    // Both ends are point 3, so this wall has no length and no direction in which to shift the
    // opening. It stays at (5, -5) instead of moving by 0.05.
    OldProjectWriter::addOpening(w.addWall(2, 3, 3), "window", 5, 5);

    const proto::arch::Storey storey = convert(w);
    // Four pieces of furniture come first, then the six openings in wall order. The assertion also
    // protects the loop below, which indexes the table of expected values by object number.
    ASSERT_EQ(storey.objects_size(), 10);
    struct Expected {
        const char* type;
        float position[3];
        float orientation[4]; // w, x, y, z
        float scale[3];
    };
    // The cosine and sine of 45 degrees, so {r, 0, 0, -r} is a turn of -90 degrees about z. The
    // sofa with old angle 0 gets that turn, and the lamp with old angle -90 gets none, which fits
    // new = -old - 90. The old x and y scales change places too: (1, 2, 3) becomes (2, 1, 3).
    const float r = 0.70710677f;
    const Expected cases[] = {
        {"sofa", {2, -3, 0}, {r, 0, 0, -r}, {2, 1, 3}},
        {"sofa", {2, -3, 0}, {r, 0, 0, -r}, {2, -1, 3}},
        {"lamp", {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {"lamp", {0, 0, 0}, {1, 0, 0, 0}, {1, -1, 1}},
        {"door", {1, -0.05f, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {"door", {1, 0.05f, 0}, {1, 0, 0, 0}, {1, -1, 1}},
        {"window", {1, -0.05f, 0}, {1, 0, 0, 0}, {1.2f, 0.9f, 2.1f}},
        {"window", {1, -0.05f, 0}, {1, 0, 0, 0}, {1.2f, -0.9f, 2.1f}},
        {"window", {1, 0.05f, 0}, {1, 0, 0, 0}, {1.2f, 0.9f, 2.1f}},
        // A wall whose ends coincide leaves the opening where it was.
        {"window", {5, -5, 0}, {1, 0, 0, 0}, {1, 1, 1}},
    };
    for (int i = 0; i < storey.objects_size(); ++i) {
        SCOPED_TRACE(i);
        const proto::arch::Object& object = storey.objects(i);
        const Expected& e = cases[i];
        EXPECT_EQ(object.type_name(), e.type);
        // Objects are written without an id, unlike walls and nodes, so they take no part in the
        // numbering checked in the first test.
        EXPECT_FALSE(object.super().super().has_id());
        const proto::math::Transform3f& t = object.transform();
        // These values come out of rotations and offsets and may carry a tiny remainder.
        // EXPECT_FLOAT_EQ allows a few units in the last place, which is next to nothing around an
        // expected 0, hence the absolute tolerance.
        EXPECT_NEAR(t.position().x(), e.position[0], 1e-6);
        EXPECT_NEAR(t.position().y(), e.position[1], 1e-6);
        EXPECT_FLOAT_EQ(t.position().z(), e.position[2]);
        EXPECT_NEAR(t.orientation().w(), e.orientation[0], 1e-6);
        EXPECT_NEAR(t.orientation().x(), e.orientation[1], 1e-6);
        EXPECT_NEAR(t.orientation().y(), e.orientation[2], 1e-6);
        EXPECT_NEAR(t.orientation().z(), e.orientation[3], 1e-6);
        EXPECT_FLOAT_EQ(t.scale().x(), e.scale[0]);
        EXPECT_FLOAT_EQ(t.scale().y(), e.scale[1]);
        EXPECT_FLOAT_EQ(t.scale().z(), e.scale[2]);
        EXPECT_EQ(object.constraint().node_anchor_side(), 0u);
    }
    ASSERT_EQ(storey.objects(0).meta_data().custom_data_size(), 1);
    // Furniture can have several materials, so the old key is kept as a prefix: "fabric" becomes
    // "fabric.material". Wall sides use the bare key "material".
    EXPECT_EQ(storey.objects(0).meta_data().custom_data(0).key(), "fabric.material");
    EXPECT_EQ(storey.objects(0).meta_data().custom_data(0).value_string(), "linen");
}

TEST(V2ProjectImporter, MaterialsLoseTheirFirstJpgOnly)
{
    // The match is case-sensitive and not tied to the end of the name: x.JPG stays whole, while
    // tile.jpgx loses the middle and becomes tilex. Of two occurrences just the first goes, so
    // a.jpg.jpg keeps one.
    const struct {
        const char* diffuse;
        const char* texture;
    } cases[] = {{"wood.jpg", "wood"}, {"a.jpg.jpg", "a.jpg"}, {"x.JPG", "x.JPG"}, {".jp", ".jp"},
                 {"tile.jpgx", "tilex"}, {"", ""}};
    for (const auto& c : cases) {
        archi_pb::Material material;
        material.set_diffuse_map(c.diffuse);
        V2ProjectImporter::ImportedMaterial record;
        V2ProjectImporter::convertMaterial(material, record);
        EXPECT_EQ(record.texture, c.texture) << c.diffuse;
        // The material has no key here, so the record's name has to stay empty; the key is copied
        // in the case after the loop.
        EXPECT_EQ(record.name, "");
    }
    archi_pb::Material scaled;
    scaled.set_key("floor");
    scaled.mutable_uv_scale()->set_x(2);
    scaled.mutable_uv_scale()->set_y(0.5f);
    LogCapture log;
    V2ProjectImporter::ImportedMaterial record;
    V2ProjectImporter::convertMaterial(scaled, record);
    EXPECT_EQ(record.name, "floor");
    EXPECT_TRUE(log.contains(Logger::INFO, "Material has uv_scale: 2.00 x 0.50"));
}

TEST(V2ProjectImporter, ThumbnailsFitIntoAWhiteSquare)
{
    // The longer side is fitted to 355 and fractions are cut off. 710 x 355 is halved to 355 x
    // 177.5, kept as 177, and centred at (355 - 177) / 2 = 89. 100 x 400 gives a width of 88.75,
    // kept as 88, and an offset of 133. A 50 x 50 picture is enlarged, not left small.
    const struct {
        int w, h;
        QSize size;
        QPoint offset;
    } cases[] = {{710, 355, {355, 177}, {0, 89}}, {100, 400, {88, 355}, {133, 0}}, {50, 50, {355, 355}, {0, 0}}};
    for (const auto& c : cases) {
        QSize size;
        QPoint offset;
        V2ProjectImporter::thumbnailPlacement(c.w, c.h, size, offset);
        EXPECT_EQ(size, c.size) << c.w << "x" << c.h;
        EXPECT_EQ(offset, c.offset) << c.w << "x" << c.h;
    }

    dmvtest::ScratchDir scratch;
    QImage red(710, 355, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    const std::string path = scratch.file("thumb.png");
    ASSERT_TRUE(V2ProjectImporter::saveThumbnail(encoded.toStdString(), path));
    const QImage saved(QString::fromStdString(path));
    ASSERT_EQ(saved.size(), QSize(355, 355));
    EXPECT_EQ(QColor(saved.pixel(10, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(saved.pixel(177, 177)), QColor(Qt::red));
    // The picture covers rows 89 to 265 of the square. Row 88 is the last white one above it and
    // row 89 the first red one, so an error of one pixel in the offset is caught.
    EXPECT_EQ(QColor(saved.pixel(177, 88)), QColor(Qt::white));
    EXPECT_EQ(QColor(saved.pixel(177, 89)), QColor(Qt::red));
    EXPECT_FALSE(V2ProjectImporter::saveThumbnail("not a picture", scratch.file("bad.png")));
    // Bytes that do not decode must fail before the target is opened for good: no file may remain.
    EXPECT_FALSE(platform::FileHelper::exists(scratch.file("bad.png")));
}

// A thumbnail of 2 MB that declares 23000 x 23000 pixels would take gigabytes to decode: the
// conversion refuses it from its header and keeps the template's picture; the scene still comes.
TEST_F(ImporterTest, AThumbnailDeclaringAHugePictureIsRefusedUndecoded)
{
    // 23000 x 23000 is 529 million pixels, or about 2.1 GB at four bytes each, while the file
    // itself compresses to very little because it is one colour.
    const std::string huge = dmvtest::hugeBlackPng(23000, 23000);
    ASSERT_FALSE(huge.empty());
    // The bound shows that the file is small in bytes, so it is the declared dimensions that make
    // it too big.
    ASSERT_LT(huge.size(), 4u * 1024 * 1024);
    OldProjectWriter w;
    w.addRectangleRoom(1, 0.0f, 0.0f, 400.0f, 300.0f);
    w.project.set_thumbnail(huge);
    LogCapture log;
    bool written = false;
    const proto::arch::Storey storey = convert(w, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(storey.rooms_size(), 1);
    // The template's picture is just the text "bmp", so reading that back shows the refused
    // thumbnail did not overwrite it.
    EXPECT_EQ(dmvtest::readText(project->getBackupLocation() + "/project.proto.bmp"), "bmp");
    EXPECT_TRUE(log.contains(Logger::ERROR, "refused: it declares 23000 x 23000 pixels"));
}

TEST_F(ImporterTest, ThumbnailsComeWithTheProjectAndFromDownloadedBytes)
{
    QImage blue(100, 400, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(blue.save(&buffer, "PNG"));

    OldProjectWriter w;
    convert(w);
    // Only the template's picture, untouched.
    EXPECT_EQ(dmvtest::readText(project->getBackupLocation() + "/project.proto.bmp"), "bmp");
    // The old project was given no name, and the conversion passes that on as an empty name.
    EXPECT_EQ(project->getName(), "");

    // The same project is converted a second time, so the template's picture from the first run
    // has to be replaced. The 100 x 400 source comes out as a full 355 x 355 square.
    w.project.set_thumbnail(encoded.toStdString());
    convert(w);
    EXPECT_EQ(QImage(QString::fromStdString(project->getBackupLocation() + "/project.proto.bmp")).size(),
              QSize(355, 355));

    f.platform->init();
    LogCapture log;
    // The marker text shows whether the output was written: a file with a thumbnail replaces it,
    // and one without leaves it as it was while the call still returns true.
    std::string thumbnail = "kept";
    EXPECT_TRUE(V2ProjectImporter::extractThumbnail(QByteArray::fromStdString(w.bytes()), "old.dmv", thumbnail));
    EXPECT_EQ(thumbnail, encoded.toStdString());
    w.project.clear_thumbnail();
    thumbnail = "kept";
    EXPECT_TRUE(V2ProjectImporter::extractThumbnail(QByteArray::fromStdString(w.bytes()), "old.dmv", thumbnail));
    EXPECT_EQ(thumbnail, "kept");
    // The logged size is that of the output string, not of anything read: "kept" has four
    // characters.
    EXPECT_TRUE(log.contains(Logger::INFO, "Size of thumbnail bytes: 4"));
    // A name from a remote listing stays inside the temporary folder, and the copy read there
    // does not stay.
    const std::string temp = f.platform->getTempPath();
    EXPECT_TRUE(V2ProjectImporter::extractThumbnail(QByteArray::fromStdString(w.bytes()), "../../escape.dmv", thumbnail));
    EXPECT_FALSE(platform::FileHelper::exists(temp + "/escape.dmv"));
    EXPECT_FALSE(platform::FileHelper::exists(temp + "/../../escape.dmv"));
    // The name ".." leaves no file name to write the copy under, so the call fails although the
    // bytes are valid.
    EXPECT_FALSE(V2ProjectImporter::extractThumbnail(QByteArray::fromStdString(w.bytes()), "..", thumbnail));
    for (int length : {0, -1}) {
        EXPECT_FALSE(V2ProjectImporter::extractThumbnail(
            QByteArray::fromStdString(OldProjectWriter::frame("", length)), "old.dmv", thumbnail));
    }
    // The prefix holds the length 3 in little-endian order, followed by three bytes that are not a
    // project. The explicit size 7 is needed because the data contains zero bytes, where a plain C
    // string would end.
    EXPECT_FALSE(V2ProjectImporter::extractThumbnail(QByteArray("\x03\0\0\0abc", 7), "old.dmv", thumbnail));
    EXPECT_TRUE(log.contains(Logger::INFO, "Unable ro parse data"));
}

// Rooms the conversion cannot close keep their walls as free walls; nothing references a
// missing control point.
TEST_F(ImporterTest, RoomsThatCannotBeBuiltLeaveTheirWallsFree)
{
    // The cases fail at different stages. Walls 1 and 3 run 1-2 and 3-5 and share no point, so
    // they cannot be sorted into a chain. Walls 1, 2 and 3 do form the chain 1-2-3-5, and the room
    // is given up later, when point 5 is looked up.
    const struct {
        const char* name;
        std::vector<int> walls;
        const char* log;
    } cases[] = {
        {"broken chain", {1, 3}, "Can't sort all walls for room"},
        {"missing wall", {1, 2, 99}, "Can't find all walls for room"},
        {"wall twice", {1, 1}, "lists wall 1 twice"},
        {"no walls", {}, "lists no wall"},
        {"unknown point", {1, 2, 3}, "names an unknown control point: its room \"unknown point\" is skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldProjectWriter w;
        w.addPoint(1, 0, 0);
        w.addPoint(2, 4, 0);
        w.addPoint(3, 4, 3);
        w.addWall(1, 1, 2);
        w.addWall(2, 2, 3);
        w.addWall(3, 3, 5); // ends nowhere: point 5 does not exist
        w.addWall(4, 3, 1);
        archi_pb::Room& room = w.addRoom(1, {}, c.name);
        for (int wall : c.walls)
            room.add_walls(wall);
        LogCapture log;
        bool written = false;
        const proto::arch::Storey storey = convert(w, &written);
        EXPECT_TRUE(written);
        EXPECT_TRUE(log.contains(Logger::INFO, c.log));
        // This message is expected in the cases whose room does not list wall 3 as well, because a
        // wall left over from the rooms is tried again as a free wall.
        EXPECT_TRUE(log.contains(Logger::INFO, "Wall 3 names an unknown control point: skipped"));
        EXPECT_EQ(storey.rooms_size(), 0);
        // Walls 1, 2 and 4 become free walls: one open outline of two nodes each.
        EXPECT_EQ(storey.walls_size(), 3);
        EXPECT_EQ(storey.node_lists_size(), 3);
        EXPECT_EQ(storey.nodes_size(), 6);
    }
}

TEST_F(ImporterTest, AWallOfTwoRoomsIsWrittenForEachButItsOpeningsOnce)
{
    OldProjectWriter w;
    w.addRectangleRoom(1, 0, 0, 2, 2);
    // Wall 2 runs from (2, 0) to (2, 2): the second room shares it.
    OldProjectWriter::addOpening(*w.project.mutable_walls(1), "door", 2, 1);
    w.addPoint(5, 4, 0);
    w.addPoint(6, 4, 2);
    w.addWall(5, 2, 5);
    w.addWall(6, 5, 6);
    w.addWall(7, 6, 3);
    archi_pb::Wall& free = w.addWall(8, 4, 6);
    OldProjectWriter::addOpening(free, "door", 2, 1);
    // The outline goes 2-5-6-3 and returns to 2 along the shared wall, which is therefore used
    // here against the direction in which it was drawn.
    w.addRoom(2, {5, 6, 7, 2});
    const proto::arch::Storey storey = convert(w);
    EXPECT_EQ(storey.rooms_size(), 2);
    // Four walls for each room, with the shared one counted twice, and the free wall: 4 + 4 + 1 =
    // 9. The openings do not double: one door on the shared wall and one on the free wall.
    EXPECT_EQ(storey.walls_size(), 9);
    // The free wall's opening is written even though an equal one was placed by a room.
    EXPECT_EQ(storey.objects_size(), 2);
}

TEST(V2ProjectImporter, DamagedFilesAreRefusedBeforeAnythingIsConverted)
{
    dmvtest::LibraryFixture f;
    f.load();
    core::Project* project = f.library->getProject(f.library->createNewProject());
    ASSERT_NE(project, nullptr);
    dmvtest::Editor editor;
    core::ArchitectureSiteManager sites(nullptr, editor.context);
    OldProjectWriter good;
    good.addPoint(1, 0, 0);
    const std::string payload = good.project.SerializeAsString();
    OldProjectWriter noCamera;
    // A message that lacks a required field can be written with the Partial serializer, which
    // skips the completeness check; parsing it then fails on the missing camera.
    noCamera.project.clear_camera_3d();
    // Protobuf merges whatever fields follow, so appending entries to a valid payload still gives
    // a well-formed message. The good project has no walls of its own, which makes 10001 the
    // count, one over the limit.
    const std::string tooMany = payload + dmvtest::wireRepeat(dmvtest::wireField(1, ""), 10001);

    // The file is a 4-byte length followed by the message. The cases break it step by step: no
    // length at all, a length of zero, a negative one, one far beyond the data, then messages that
    // are complete in size but fail in parsing or in the limit on entries.
    const struct {
        const char* name;
        std::string bytes;
        const char* log;
    } cases[] = {
        {"empty", "", "shorter than its 4-byte length"},
        {"zero", OldProjectWriter::frame("", 0), "holds no project"},
        {"negative", OldProjectWriter::frame(payload, -5), "negative message length"},
        {"beyond", OldProjectWriter::frame(payload, 1 << 30), "exceeds"},
        {"no 3D camera", OldProjectWriter::frame(noCamera.project.SerializePartialAsString(),
                                                 static_cast<int>(noCamera.project.ByteSizeLong())),
         "Can't parse project."},
        // A project's field 1 holds its walls.
        {"more walls than a storey holds", OldProjectWriter::frame(tooMany, static_cast<int>(tooMany.size())),
         "more than 10000 entries in archi_pb.Project.walls"},
    };
    dmvtest::ScratchDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file("old.dmv");
        ASSERT_TRUE(OldProjectWriter::writeBytes(path, c.bytes));
        LogCapture log;
        EXPECT_FALSE(sites.readOldProjectFile(path, project));
        EXPECT_TRUE(log.contains(Logger::ERROR, c.log));
        // Refusal must not touch the project: its scene file is either absent or still holds the
        // template's text "scene".
        EXPECT_FALSE(platform::FileHelper::exists(project->getProjectFilePath()) &&
                     dmvtest::readText(project->getProjectFilePath()) != "scene");
    }
    LogCapture log;
    EXPECT_FALSE(sites.readOldProjectFile(scratch.file("missing.dmv"), project));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't parse project."));

    // A project whose folder cannot take the scene reports it, and is still named and listed.
    ASSERT_TRUE(platform::FileHelper::removeRecursively(project->getBackupLocation()));
    // A plain file now has the folder's name, so nothing can be created below it and writing the
    // scene has to fail.
    ASSERT_TRUE(dmvtest::writeText(project->getBackupLocation(), "a file where the folder was"));
    LogCapture failing;
    EXPECT_FALSE(V2ProjectImporter::convertProject(good.project, project));
    EXPECT_TRUE(failing.contains(Logger::INFO, "Error serializing project"));
}

// The converted file opens in the editor core, whose clean-up finishes it, and saves back the
// same bytes after a reload: a room with a door and a sofa, and houses the clean-up has to
// join (walls butting into others, two rooms sharing a wall) with openings on the joined walls.
TEST_F(ImporterTest, AConvertedProjectOpensAndSavesStably)
{
    OldProjectWriter simple;
    simple.addRectangleRoom(1, 0, 0, 4, 3, {0, 2, 1, 3}, "Kitchen");
    simple.addPoint(5, 6, 0);
    simple.addPoint(6, 6, 3);
    OldProjectWriter::addOpening(simple.addWall(5, 5, 6), "door", 6, 1);
    simple.addFurniture("sofa", 1, 1, 0);

    OldProjectWriter joined;
    joined.addRectangleRoom(1, 0, 0, 4, 3, {0, 1, 2, 3}, "Kitchen");
    // The pantry starts at x 4.002, two thousandths beyond the kitchen's right wall at x 4, and
    // slightly higher. The converted file keeps the two walls apart, and loading has to bring them
    // together.
    joined.addRectangleRoom(5, 4.002f, 0.001f, 3, 3, {0, 1, 2, 3}, "Pantry");
    joined.addPoint(9, 2, 3.004f);
    joined.addPoint(10, 2, 5);
    OldProjectWriter::addOpening(joined.addWall(9, 9, 10), "window", 2, 4);
    joined.addPoint(11, 10, 0);
    joined.addPoint(12, 14, 0);
    joined.addPoint(13, 12, 0.003f);
    // Point 13 lies 0.003 off the middle of wall 11, which runs from (10, 0) to (14, 0) and
    // carries a door at x 11. The joining has to keep that door while the wall is split.
    joined.addPoint(14, 12, 2);
    OldProjectWriter::addOpening(joined.addWall(11, 11, 12), "door", 11, 0);
    joined.addWall(13, 13, 14);
    joined.addFurniture("sofa", 1, 1, 0.5f);
    joined.addFurniture("table", 5.5f, 1.5f, 0);

    // The same with the catalogue's own models, whose boxes the load knows.
    OldProjectWriter catalogued;
    catalogued.addRectangleRoom(1, 0, 0, 4, 3, {0, 1, 2, 3}, "Kitchen");
    catalogued.addRectangleRoom(5, 4.002f, 0.001f, 3, 3, {0, 1, 2, 3}, "Pantry");
    OldProjectWriter::addOpening(*catalogued.project.mutable_walls(0), "window_single", 2, 0);
    // Walls 0 to 3 belong to the kitchen and 4 to 7 to the pantry. Index 6 is the pantry wall at y
    // 3.001, and index 1 the kitchen wall at x 4 that meets the pantry, so that door sits on a
    // wall to be joined.
    OldProjectWriter::addOpening(*catalogued.project.mutable_walls(6), "door_single", 5.5f, 3.001f);
    OldProjectWriter::addOpening(*catalogued.project.mutable_walls(1), "door_single", 4, 1.5f);
    catalogued.addFurniture("blendswap-cc-0_sofa", 1, 1, 0.5f);

    const struct {
        const char* name;
        const OldProjectWriter& old;
        std::size_t rooms;
    } cases[] = {{"a room, a door and a sofa", simple, 1},
                 {"walls to join, openings on them", joined, 2},
                 {"catalogue models", catalogued, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = f.scratch.file("old.dmv");
        ASSERT_TRUE(c.old.write(file));
        auto app = std::make_unique<core::Application>();
        app->createSceneManager();
        ASSERT_TRUE(core::ArchitectureSiteManager::instance()->readOldProjectFile(file, project));
        const std::string scenePath = project->getProjectFilePath();
        ASSERT_TRUE(app->loadProject(scenePath));
        arch::Architecture* architecture = app->getCurrentArchitecture();
        ASSERT_NE(architecture, nullptr);
        ASSERT_EQ(architecture->getStoreys().size(), 1u);
        const arch::Storey* storey = architecture->getStoreys().begin()->second;
        EXPECT_EQ(storey->getRooms().size(), c.rooms);
        EXPECT_GE(storey->getObjects().size(), 2u);

        // The first save already contains the clean-up done by loading, so the later comparison is
        // between two saves and not with the converter's output.
        ASSERT_TRUE(app->saveProject(scenePath, false));
        std::string first;
        ASSERT_TRUE(platform::FileHelper::readFile(scenePath, first));
        // The managers are destroyed before the next line because make_unique builds the new
        // Application before the old one is released. The second load then starts from the file
        // alone.
        app->destroyManagers();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        ASSERT_TRUE(app->loadProject(scenePath));
        ASSERT_TRUE(app->saveProject(scenePath, false));
        std::string second;
        ASSERT_TRUE(platform::FileHelper::readFile(scenePath, second));
        // Comparing inside EXPECT_TRUE keeps a failure from printing two binary scenes; the block
        // below reports the differing objects in readable form.
        EXPECT_TRUE(first == second);
        if (first != second) {
            proto::core::SceneManager a, b;
            a.ParseFromString(first);
            b.ParseFromString(second);
            const proto::arch::Storey& x = a.architecture_site_manager().architecture_sites(0).architecture().storeys(0);
            const proto::arch::Storey& y = b.architecture_site_manager().architecture_sites(0).architecture().storeys(0);
            // The loop stops at the shorter list, so scenes with different numbers of objects can
            // still be compared without running past an end.
            for (int i = 0; i < x.objects_size() && i < y.objects_size(); ++i)
                EXPECT_EQ(x.objects(i).ShortDebugString(), y.objects(i).ShortDebugString());
            EXPECT_EQ(x.walls_size(), y.walls_size());
            EXPECT_EQ(x.nodes_size(), y.nodes_size());
        }
        app->destroyManagers();
    }
}

// Walls the older format laid end to end without joining them come out of the opened project
// joined as drawn walls are: a shared corner, a T-junction splitting the wall butted into. A
// project already clean keeps every wall and control point, and opening leaves no undo step.
TEST_F(ImporterTest, ConvertedWallsJoinLikeDrawnOnesWhenOpened)
{
    // junction is the largest number of walls meeting at one control point. Two separate walls
    // have four points: joining a corner leaves 3 points and a junction of 2. Butting into the
    // middle splits the long wall, giving 3 walls, 4 points and a junction of 3. At a room's
    // corner, 4 + 1 walls share 4 + 2 - 1 = 5 points.
    const struct {
        const char* name;
        std::vector<std::array<float, 4>> freeWalls; // old positions, start then end
        bool room;
        std::size_t walls, points, junction, rooms;
        bool untouched;
    } cases[] = {
        {"a few millimetres apart", {{0, 0, 2, 0}, {2.004f, 0.003f, 2.004f, 2}}, false, 2, 3, 2, 0, false},
        {"running past each other", {{0, 0, 2.03f, 0}, {2, -0.03f, 2, 2}}, false, 2, 3, 2, 0, false},
        {"butting into the middle", {{0, 0, 4, 0}, {2, 0.004f, 2, 2}}, false, 3, 4, 3, 0, false},
        {"ending at a room's corner", {{4.003f, 0.002f, 6, 0}}, true, 5, 5, 3, 1, false},
        {"clean", {{10, 0, 12, 0}}, true, 5, 6, 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OldProjectWriter w;
        // One counter numbers both points and walls. A rectangle room uses 1 to 4 of both, so the
        // first free wall after it is wall 5 between points 5 and 6.
        int next = 1;
        if (c.room) {
            w.addRectangleRoom(next, 0, 0, 4, 3, {0, 1, 2, 3}, "Kitchen");
            next += 4;
        }
        for (const auto& wall : c.freeWalls) {
            w.addPoint(next, wall[0], wall[1]);
            w.addPoint(next + 1, wall[2], wall[3]);
            w.addWall(next, next, next + 1);
            next += 2;
        }
        const std::string file = f.scratch.file("old.dmv");
        ASSERT_TRUE(w.write(file));
        auto app = std::make_unique<core::Application>();
        app->createSceneManager();
        ASSERT_TRUE(app->getSceneManager()->getArchitectureSiteManager()->readOldProjectFile(file, project));
        // The converted scene has to be read before the project is opened, as the state to compare
        // with. The reference below points into the scene member, which the next case overwrites.
        ASSERT_TRUE(utilities::readMessageFile(project->getProjectFilePath(), &scene));
        const proto::arch::Storey& converted = scene.architecture_site_manager().architecture_sites(0).architecture().storeys(0);
        // The index is noted before loading, so that an undo step recorded by the clean-up would
        // show as a difference.
        const std::int32_t steps = app->getUndoStack()->getIndex();
        ASSERT_TRUE(app->loadProject(project->getProjectFilePath()));
        const arch::Storey* storey = app->getCurrentArchitecture()->getStoreys().begin()->second;
        EXPECT_EQ(storey->getWalls().size(), c.walls);
        EXPECT_EQ(storey->getControlPoints().size(), c.points);
        EXPECT_EQ(storey->getRooms().size(), c.rooms);
        std::size_t junction = 0;
        for (const auto& entry : storey->getControlPoints())
            junction = std::max(junction, entry.second->walls().size());
        EXPECT_EQ(junction, c.junction);
        for (const arch::Wall* wall : storey->getWalls())
            EXPECT_TRUE(wall->isValid()) << wall->getId().value();
        EXPECT_EQ(app->getUndoStack()->getIndex(), steps);
        EXPECT_FALSE(app->canUndo());
        if (c.untouched) {
            std::vector<unsigned> walls, points;
            for (const arch::Wall* wall : storey->getWalls())
                walls.push_back(wall->getId().value());
            for (const auto& entry : storey->getControlPoints())
                points.push_back(entry.second->getId().value());
            // Wall ids are sorted on both sides, so just the set of walls counts. Control points
            // are compared unsorted, in the order in which the storey and the file list them.
            std::sort(walls.begin(), walls.end());
            std::vector<unsigned> convertedWalls = structureIds(converted.walls());
            std::sort(convertedWalls.begin(), convertedWalls.end());
            EXPECT_EQ(walls, convertedWalls);
            EXPECT_EQ(points, elementIds(converted.control_points()));
        }
        app->destroyManagers();
    }
}

TEST(V2ProjectImporter, OnlyZipArchivesAreTakenForArchives)
{
    dmvtest::ScratchDir scratch;
    // The first two bytes decide, in either letter case: PK, pK and pk mean an archive. Anything
    // else is taken for the older format, including an empty file and a single P. The case
    // starting with a zero byte needs its explicit length, or the string would be empty.
    const struct {
        std::string bytes;
        bool older;
    } cases[] = {{"PK\x03\x04", false}, {"pK", false}, {"pk", false}, {"", true}, {"P", true}, {std::string("\0K", 2), true},
                 {OldProjectWriter().bytes(), true}};
    for (const auto& c : cases) {
        const std::string path = scratch.file("file.dmva");
        ASSERT_TRUE(OldProjectWriter::writeBytes(path, c.bytes));
        EXPECT_EQ(core::Application::isV2Project(path), c.older) << c.bytes;
    }
    LogCapture log;
    // A file that cannot be opened also gives false, whereas an empty one gives true. False alone
    // therefore does not prove an archive; the logged error marks the difference.
    EXPECT_FALSE(core::Application::isV2Project(scratch.file("missing.dmva")));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Error Application::isV2Project '"));
}
