/*
 * Stores protobuf messages, or hand-made bytes, in scratch files and reads them back to pin down
 * how project files are written, read and refused. Two formats are covered: the current scene,
 * stored as a bare message, and the older project, stored behind a four-byte length. Failure
 * checks look at the captured log as well as the return value, because a bare false doesn't tell
 * why a file was refused. Whole messages are compared through their serialized bytes instead of
 * field by field.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"
#include "Utilities/ProtoFile.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

// The marker returned for a file that can't be opened differs from the empty string, so a deleted
// file can't pass for an emptied one when contents are compared before and after.
std::string readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// The ASSERT macros return from this helper only, which is why it must return void; the caller
// carries on after a failed write, with the failure already recorded. Truncation lets a loop reuse
// one path without keeping the tail of a longer previous case.
void writeRaw(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Encodes the length lowest byte first, whatever the machine's own byte order: 300 becomes 2C 01
// 00 00 and -1 becomes FF FF FF FF.
std::string lengthPrefix(std::int32_t length)
{
    // The shifts work on an unsigned copy, so negative lengths give their two's complement bytes.
    const std::uint32_t u = static_cast<std::uint32_t>(length);
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}

// Every required field has to be set here, since callers use SerializeAsString. The version stays
// unset on purpose of the fixture test, which reads its default.
archi_pb::Project olderProject()
{
    archi_pb::Project p;
    p.set_name("Old house");
    // Zero still has to be set explicitly: proto2 tracks presence, and an unset coordinate is not
    // the same as one set to 0.
    p.mutable_camera_2d()->mutable_position()->set_x(0.f);
    p.mutable_camera_2d()->mutable_position()->set_y(0.f);
    p.mutable_camera_2d()->set_zoom(12.5f);
    p.mutable_camera_3d()->set_mode(1);
    for (int i = 0; i < 2; ++i) {
        archi_pb::CtrlPoint* cp = p.add_ctrl_points();
        cp->set_id(i + 1);
        cp->mutable_point()->set_x(static_cast<float>(i) * 4.f);
        cp->mutable_point()->set_y(1.f);
    }
    archi_pb::Wall* wall = p.add_walls();
    wall->set_id(10);
    wall->set_start_point(1);
    wall->set_end_point(2);
    // The schema default is true, so reading false back proves that the stored value won.
    wall->set_visibility(false);
    wall->set_thickness(0.25f);
    archi_pb::Material* face = wall->add_materials();
    face->set_key("sa");
    face->set_diffuse_map("brick.jpg");
    archi_pb::JoineryWork* door = wall->add_joinery_works();
    door->mutable_position()->set_x(2.f);
    door->mutable_position()->set_y(1.f);
    door->set_database_id("door_01");
    archi_pb::Furniture* chair = p.add_furnitures();
    chair->set_id(20);
    chair->mutable_position()->set_x(1.f);
    chair->mutable_position()->set_y(2.f);
    chair->set_rotation(0.f);
    chair->set_database_id("chair_01");
    // The explicit length keeps the bytes from the zero onwards; taken as a plain C string, the
    // literal would end after four bytes instead of seven.
    p.set_thumbnail(std::string("\x89PNG\0\1\2", 7));
    return p;
}

} // namespace

TEST(ProtoFile, WriterRefusesAnIncompleteSceneAndKeepsThePreviousFile)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("project.proto");
    proto::core::SceneManager scene;
    // A complete scene goes in first, because the refusals below are judged by whether these bytes
    // stay in place.
    dmvtest::fillScene(&scene, 3, 1, 2);
    ASSERT_TRUE(utilities::writeMessageFile(scene, path));
    const std::string before = readAll(path);
    ASSERT_FALSE(before.empty());

    // A wall without its structure part, deep in the tree.
    proto::core::SceneManager broken = scene;
    // With three walls present, breaking index 1 shows that the logged path names the faulty
    // element and not simply the first one.
    broken.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture()
        ->mutable_storeys(0)->mutable_walls(1)->clear_super();
    dmvtest::LogCapture log;
    EXPECT_FALSE(utilities::writeMessageFile(broken, path));
    EXPECT_TRUE(log.contains(Logger::ERROR, "walls[1].super"));
    EXPECT_TRUE(log.contains(Logger::ERROR, path));
    EXPECT_EQ(readAll(path), before);
    // A single file in the folder means the refused write left no temporary file beside the
    // target.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);

    // A root missing a required part entirely.
    proto::core::SceneManager noCamera = scene;
    noCamera.clear_camera_manager();
    EXPECT_FALSE(utilities::writeMessageFile(noCamera, path));
    EXPECT_TRUE(log.contains(Logger::ERROR, "camera_manager"));
    EXPECT_EQ(readAll(path), before);

    // The same fault in every object is named, but the log line stays short.
    proto::core::SceneManager manyHoles;
    // A path such as objects[0].constraint.node_anchor_side takes 38 characters, so naming all
    // 2000 gaps would need over 76,000; the limit below holds only if the list is cut short.
    dmvtest::fillScene(&manyHoles, 0, 0, 2000);
    for (auto& object : *manyHoles.mutable_architecture_site_manager()->mutable_architecture_sites(0)
                             ->mutable_architecture()->mutable_storeys(0)->mutable_objects())
        object.mutable_constraint()->clear_node_anchor_side();
    // Drops the entries of the earlier refusals, so the checks below see this write alone.
    log.clear();
    EXPECT_FALSE(utilities::writeMessageFile(manyHoles, path));
    EXPECT_TRUE(log.contains(Logger::ERROR, "objects[0].constraint.node_anchor_side"));
    for (const dmvtest::LogEntry& e : log.entries())
        EXPECT_LT(e.text.size(), 2000u);
    EXPECT_EQ(readAll(path), before);

    std::string bytes;
    proto::arch::Wall wall;
    EXPECT_FALSE(utilities::serializeMessage(wall, &bytes));
    EXPECT_TRUE(log.contains(Logger::ERROR, "super"));
}

TEST(ProtoFile, WrittenSceneReadsBackAndReplacesTheOldOne)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("project.proto");
    // Content that is no scene goes in first, so a good read afterwards shows that it was replaced
    // and not appended to.
    writeRaw(path, "older content");
    proto::core::SceneManager scene;
    dmvtest::fillScene(&scene, 20, 4, 30);
    ASSERT_TRUE(utilities::writeMessageFile(scene, path));
    proto::core::SceneManager back;
    ASSERT_TRUE(utilities::readMessageFile(path, &back));
    EXPECT_EQ(back.SerializeAsString(), scene.SerializeAsString());
    EXPECT_EQ(back.architecture_site_manager().architecture_sites(0).architecture().storeys(0).walls_size(), 20);

    dmvtest::LogCapture log;
    // The parent folders don't exist; the failure must be logged exactly once, not again at each
    // layer.
    EXPECT_FALSE(utilities::writeMessageFile(scene, dir.file("no/such/folder/project.proto")));
    EXPECT_EQ(log.count(Logger::ERROR), 1);
}

TEST(ProtoFile, ReaderReportsBadFilesAsFailures)
{
    dmvtest::ScratchDir dir;
    proto::core::SceneManager scene;
    dmvtest::fillScene(&scene, 5, 2, 5);
    const std::string good = scene.SerializeAsString();

    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // The log has to tell causes apart: a scene cut short is reported as truncated, foreign text
    // as a parse failure, and an empty file as having no data.
    std::vector<Case> cases = {
        {"empty", "", "no data"},
        {"truncated", good.substr(0, good.size() - 7), "truncated"},
        {"cut after the first part", good.substr(0, good.size() / 2), "truncated"},
        {"text", "this is not a scene", "Can't parse proto.core.SceneManager"},
    };
    // The seed is fixed and the output of mt19937 is set by the standard, so a failing noise case
    // comes back on the next run.
    std::mt19937 random(20261231);
    for (int i = 0; i < 20; ++i) {
        // Gives 1 to 4000 bytes; a length of 0 would be the "empty" case, which logs another
        // message.
        std::string noise(static_cast<size_t>(1 + random() % 4000), '\0');
        for (char& c : noise)
            c = static_cast<char>(random() & 0xFF);
        cases.push_back({"random bytes", noise, "Can't parse proto.core.SceneManager"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("scene.proto");
        writeRaw(path, c.bytes);
        proto::core::SceneManager back;
        // A value planted beforehand shows whether a failed read leaves the caller's old contents
        // behind; it must be gone afterwards.
        back.set_protoversion(9);
        dmvtest::LogCapture log;
        EXPECT_FALSE(utilities::readMessageFile(path, &back));
        EXPECT_TRUE(log.contains(Logger::ERROR, c.logged));
        EXPECT_TRUE(log.contains(Logger::ERROR, path));
        EXPECT_FALSE(back.has_protoversion());
        EXPECT_FALSE(back.has_architecture_site_manager());
    }

    dmvtest::LogCapture log;
    proto::core::SceneManager back;
    EXPECT_FALSE(utilities::readMessageFile(dir.file("absent.proto"), &back));
    EXPECT_TRUE(log.contains(Logger::ERROR, "absent.proto"));
    EXPECT_FALSE(utilities::readMessageFile(dir.path(), &back));

    // A root without required fields is whole when empty, but a folder is no file.
    writeRaw(dir.file("application.data"), "");
    proto::core::ApplicationData favourites;
    EXPECT_TRUE(utilities::readMessageFile(dir.file("application.data"), &favourites));
    EXPECT_FALSE(utilities::readMessageFile(dir.path(), &favourites));
}

TEST(ProtoFile, OlderFormatFixtureReadsBack)
{
    dmvtest::ScratchDir dir;
    const archi_pb::Project project = olderProject();
    const std::string body = project.SerializeAsString();
    const std::string path = dir.file("old.dmv");
    // Bytes after the message are not part of it.
    writeRaw(path, lengthPrefix(static_cast<std::int32_t>(body.size())) + body + "trailing");

    archi_pb::Project back;
    bool hasMessage = false;
    ASSERT_TRUE(utilities::readLengthPrefixedFile(path, &back, &hasMessage));
    EXPECT_TRUE(hasMessage);
    EXPECT_EQ(back.SerializeAsString(), body);
    EXPECT_EQ(back.camera_2d().zoom(), 12.5f);
    EXPECT_FALSE(back.walls(0).visibility());
    // The fixture never sets this field or the version below, so both values come from the schema
    // defaults.
    EXPECT_FALSE(back.walls(0).joinery_works(0).is_mirrored());
    EXPECT_EQ(back.version(), archi_pb::Project::VERSION_1_3);
    EXPECT_EQ(back.thumbnail().size(), 7u);
}

TEST(ProtoFile, OlderFormatLengthIsBoundedByTheFile)
{
    dmvtest::ScratchDir dir;
    const std::string body = olderProject().SerializeAsString();
    // Counts the prefix too. With a body of 100 bytes this is 104, so in the table fileSize - 4 is
    // the exact length, fileSize - 3 asks for one byte too many and fileSize - 10 cuts off six.
    const std::int32_t fileSize = static_cast<std::int32_t>(4 + body.size());
    archi_pb::Project incomplete = olderProject();
    incomplete.clear_camera_3d();
    // The partial form skips the check for required fields, which this message would fail.
    const std::string incompleteBody = incomplete.SerializePartialAsString();

    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        bool hasMessage;
        const char* logged;
    };
    const Case cases[] = {
        {"length 0, nothing after", lengthPrefix(0), true, false, nullptr},
        {"length 0, bytes after", lengthPrefix(0) + body, true, false, nullptr},
        {"length -1", lengthPrefix(-1) + body, false, false, "negative"},
        {"most negative length", lengthPrefix(INT32_MIN) + body, false, false, "negative"},
        {"length of the file + 1", lengthPrefix(fileSize + 1) + body, false, false, "exceeds"},
        {"length one beyond the body", lengthPrefix(fileSize - 3) + body, false, false, "exceeds"},
        {"huge length", lengthPrefix(INT32_MAX) + body, false, false, "exceeds"},
        {"exact length", lengthPrefix(fileSize - 4) + body, true, true, nullptr},
        {"length shorter than the message", lengthPrefix(fileSize - 10) + body, false, false, "Can't parse"},
        {"three bytes", std::string("\x05\0\0", 3), false, false, "shorter"},
        {"empty file", "", false, false, "shorter"},
        {"missing camera_3d",
         lengthPrefix(static_cast<std::int32_t>(incompleteBody.size())) + incompleteBody, false,
         false, "camera_3d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("old.dmv");
        writeRaw(path, c.bytes);
        archi_pb::Project back;
        // Starts as the opposite of the expected answer, so a reader that never writes the flag
        // fails the case.
        bool hasMessage = !c.hasMessage;
        dmvtest::LogCapture log;
        EXPECT_EQ(utilities::readLengthPrefixedFile(path, &back, &hasMessage), c.ok);
        EXPECT_EQ(hasMessage, c.hasMessage);
        if (c.logged) {
            EXPECT_TRUE(log.contains(Logger::ERROR, c.logged));
        } else {
            EXPECT_EQ(log.count(Logger::ERROR), 0);
        }
        // When no message is reported, the output must not hold a half-read one; camera_2d serves
        // as the probe.
        if (!c.hasMessage) {
            EXPECT_FALSE(back.has_camera_2d());
        }
    }

    dmvtest::LogCapture log;
    archi_pb::Project back;
    EXPECT_FALSE(utilities::readLengthPrefixedFile(dir.file("absent.dmv"), &back));
    EXPECT_TRUE(log.contains(Logger::ERROR, "absent.dmv"));
}
