/*
 * Checks how a Project turns its id into a folder name and how its record travels through
 * project.meta: saved, parsed straight with protobuf, loaded back, and refused when damaged. The
 * fixture supplies the library and its root folder. The id picks the folder, so the tests set it
 * before saveMetaData(), and a second Project often loads the same id to show what reached the
 * disk. The last test follows the name through a bound utilities::Property, which must leave its
 * clean state when the value really changes.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "Core/Projects/Project.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/ProjectLibraryFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using core::Project;

TEST(ProjectRecord, FolderNamesAreUnsignedAndAtLeastFourDigits)
{
    // Ids are printed as unsigned 32-bit numbers, padded with zeros to four digits. 7 becomes
    // 0007, 10000 keeps its five digits, and -1 wraps to 2^32 - 1 = 4294967295, so a negative id
    // puts no minus sign in a path.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0000"}, {7, "0007"}, {249, "0249"}, {250, "0250"}, {10000, "10000"}, {-1, "4294967295"}, {-2, "4294967294"}};
    for (const auto& [id, name] : cases)
        EXPECT_EQ(Project::folderNameOfId(id), name) << id;
}

TEST(ProjectRecord, WithoutALibraryPathsAreEmptyAndNothingIsWritten)
{
    Project project;
    EXPECT_EQ(project.getBackupLocation(), "");
    EXPECT_EQ(project.getProjectFilePath(), "");
    dmvtest::LogCapture capture;
    EXPECT_FALSE(project.saveMetaData(true));
    EXPECT_FALSE(project.load(3));
}

class ProjectMetaTest : public ::testing::Test {
protected:
    ProjectMetaTest() { fixture.load(false); }
    // Id 12 gives root/0012/project.meta. The folder part comes from folderNameOfId(), so a change
    // of padding there moves these paths too.
    std::string metaPath(int id) const { return fixture.root() + "/" + Project::folderNameOfId(id) + "/project.meta"; }
    dmvtest::LibraryFixture fixture;
};

TEST_F(ProjectMetaTest, EveryFieldRoundTripsWithABracedUuidAndVersion3)
{
    Project saved(fixture.library.get());
    saved.setId(12);
    saved.setName("Maison");
    saved.setAreaSize(87.5f);
    saved.setDescription("deux pièces");
    saved.setSnapshots({"a.png", "b.png"});
    saved.setTags({"x", "y", "z"});
    saved.setPublic(false);
    saved.setOnCloud(true);
    saved.setGalleryId("g-7");
    // With the uuid emptied, the one checked after the save can only come from saveMetaData(true),
    // which creates a uuid when there is none.
    saved.setUuid("");
    ASSERT_TRUE(saved.saveMetaData(true));
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                    .match(QString::fromStdString(saved.getUuid()))
                    .hasMatch())
        << saved.getUuid();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(saved.getUuid().size(), 38u);

    proto::core::ProjectMetaData stored;
    ASSERT_TRUE(stored.ParseFromString(dmvtest::readText(metaPath(12))));
    EXPECT_EQ(stored.protoversion(), 3u);

    Project loaded(fixture.library.get());
    ASSERT_TRUE(loaded.load(12));
    ASSERT_TRUE(loaded.load(12)); // twice: lists are replaced, not appended to
    EXPECT_EQ(loaded.getId(), 12);
    EXPECT_EQ(loaded.getName(), "Maison");
    EXPECT_FLOAT_EQ(loaded.getAreaSize(), 87.5f);
    EXPECT_EQ(loaded.getDescription(), "deux pièces");
    EXPECT_EQ(loaded.getSnapshots(), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(loaded.getTags(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_FALSE(loaded.isPublic());
    EXPECT_TRUE(loaded.isOnCloud());
    EXPECT_EQ(loaded.getUuid(), saved.getUuid());
    EXPECT_EQ(loaded.getGalleryId(), "g-7");
}

TEST_F(ProjectMetaTest, AMissingUuidLoadsEmptyAndIsCreatedOnlyWhenAsked)
{
    // The uuid, the cloud flag and the gallery id stay unset here, so load() has to supply "",
    // false and "" for them.
    proto::core::ProjectMetaData meta;
    meta.set_name("n");
    meta.set_area_size(1);
    meta.set_description("");
    meta.set_is_public(true);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fixture.root() + "/0004")));
    ASSERT_TRUE(dmvtest::writeText(metaPath(4), meta.SerializeAsString()));
    Project project(fixture.library.get());
    ASSERT_TRUE(project.load(4));
    EXPECT_EQ(project.getUuid(), "");
    EXPECT_FALSE(project.isOnCloud());
    EXPECT_EQ(project.getGalleryId(), "");

    ASSERT_TRUE(project.saveMetaData(false));
    EXPECT_EQ(project.getUuid(), "");
    proto::core::ProjectMetaData stored;
    ASSERT_TRUE(stored.ParseFromString(dmvtest::readText(metaPath(4))));
    // Saving without asking for a uuid still writes the field: it is present but empty, which
    // has_uuid() tells apart from a field that was left out.
    EXPECT_TRUE(stored.has_uuid());
    EXPECT_EQ(stored.uuid(), "");

    ASSERT_TRUE(project.saveMetaData(true));
    EXPECT_EQ(project.getUuid().size(), 38u);
}

TEST_F(ProjectMetaTest, DamagedFilesDoNotLoadAndLeaveTheRecordAlone)
{
    Project good(fixture.library.get());
    good.setId(1);
    good.setName("Good");
    good.setTags({"t"});
    ASSERT_TRUE(good.saveMetaData(true));
    // The truncated case is the first half of a record that did save correctly, so it starts as
    // valid protobuf and breaks off.
    const std::string bytes = dmvtest::readText(metaPath(1));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""}, {"truncated", bytes.substr(0, bytes.size() / 2)}, {"garbage", "\xff\xfe not a message"}};
    for (const auto& [what, content] : cases) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fixture.root() + "/0002")));
        ASSERT_TRUE(dmvtest::writeText(metaPath(2), content));
        Project project(fixture.library.get());
        project.setName("Before");
        const std::string uuid = project.getUuid();
        dmvtest::LogCapture capture;
        EXPECT_FALSE(project.load(2)) << what;
        // The id is the one checked value that a failed load does change: it is already 2 when
        // load(2) returns false, while name and uuid keep their earlier values.
        EXPECT_EQ(project.getId(), 2) << what;
        EXPECT_EQ(project.getName(), "Before") << what;
        EXPECT_EQ(project.getUuid(), uuid) << what;
        EXPECT_EQ(capture.count(Logger::ERROR), 1) << what;
        EXPECT_TRUE(capture.contains(Logger::ERROR, "Can't load project from : \"" + metaPath(2) + "\"")) << what;
    }
}

TEST_F(ProjectMetaTest, CreateRefusesAnExistingFolderAndOtherwiseWritesOnlyTheMetadata)
{
    fixture.addProject(5, "Taken");
    const std::string before = dmvtest::treeHash(fixture.root());
    Project refused(fixture.library.get());
    dmvtest::LogCapture capture;
    EXPECT_FALSE(refused.create(5));
    EXPECT_TRUE(capture.contains(Logger::ERROR, "Can't create the project : \"5\" it seems a project with the same "
                                                "uid already exists."));
    EXPECT_EQ(dmvtest::treeHash(fixture.root()), before);

    Project fresh(fixture.library.get());
    ASSERT_TRUE(fresh.create(6));
    // The listing must match exactly, so a scene or picture file written by create() would fail
    // here too.
    EXPECT_EQ(QDir(QString::fromStdString(fixture.root() + "/0006")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"project.meta"});
    Project loaded(fixture.library.get());
    ASSERT_TRUE(loaded.load(6));
    EXPECT_EQ(loaded.getName(), "New project");
}

TEST_F(ProjectMetaTest, SavingRecreatesAVanishedFolder)
{
    Project project(fixture.library.get());
    project.setId(9);
    ASSERT_TRUE(project.saveMetaData(true));
    ASSERT_TRUE(platform::FileHelper::removeRecursively(fixture.root() + "/0009"));
    ASSERT_TRUE(project.saveMetaData(true));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(metaPath(9))));
}

// A hard link to the old file keeps the old bytes only when the new file is written beside it
// and renamed over: proof that a failed save can never leave half a file.
TEST_F(ProjectMetaTest, MetadataReplacesTheFileThroughARename)
{
    Project project(fixture.library.get());
    project.setId(3);
    project.setName("First");
    ASSERT_TRUE(project.saveMetaData(true));
    const std::string link = fixture.scratch.file("old.meta");
    // A hard link needs both names on one file system; link() returns 0 on success.
    ASSERT_EQ(::link(metaPath(3).c_str(), link.c_str()), 0);
    const std::string old = dmvtest::readText(link);
    project.setName("Second");
    ASSERT_TRUE(project.saveMetaData(true));
    EXPECT_EQ(dmvtest::readText(link), old);
    EXPECT_NE(dmvtest::readText(metaPath(3)), old);
}

namespace {
// Binds a Property to a project's name: get() reads it through nameBinding(), and the notification
// slot does nothing. The project pointer must be set before the first get(), because nameBinding()
// dereferences it unchecked.
struct NameReader {
    void emptySlot() {}
    std::string nameBinding() { return project->getName(); }
    Project* project = nullptr;
    utilities::Property<std::string, NameReader, &NameReader::nameBinding, &NameReader::emptySlot> name{this};
};
} // namespace

TEST_F(ProjectMetaTest, TheNameTellsItsReadersOnlyWhenItChanges)
{
    Project project(fixture.library.get());
    project.setId(8);
    project.setName("Same");
    ASSERT_TRUE(project.saveMetaData(true));
    NameReader reader;
    reader.project = &project;
    EXPECT_EQ(reader.name.get(), "Same");
    project.setName("Same");
    ASSERT_TRUE(project.load(8));
    // Neither setting the same name nor loading a record that holds it may dirty the property. The
    // get() above matters, since it brought the property to a clean state first.
    EXPECT_EQ(reader.name.getState(), utilities::PropertyDirty::Clean);
    project.setName("Other");
    EXPECT_NE(reader.name.getState(), utilities::PropertyDirty::Clean);
    EXPECT_EQ(reader.name.get(), "Other");
}
