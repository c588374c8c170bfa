#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <string>

#include "Core/Application/Application.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/FileHelper.h"
#include "Platform/ProjectArchive.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestSupport.h"

namespace {

using core::Application;
using platform::FileHelper::exists;
namespace FileHelper = platform::FileHelper;

const std::string kUnicodeName = "Materials/\xC3\x89t\xC3\xA9 \xC3\xBC \xE4\xB8\xAD.mat"; // "Été ü 中.mat"
const std::string kCyrillicName = "Materials/\xD0\x94\xD0\xBE\xD0\xBC.mat";                       // "Дом.mat"

// Runs a tool; its standard output, or "" when it could not run.
std::string run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Names are shown as UTF-8 only under a UTF-8 locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return std::string();
    return process.readAllStandardOutput().toStdString();
}

// A library of one project (id 7) with a scene, a material and a name IBM866 cannot hold,
// HOME and the XDG folders inside the scratch tree, and an application over the library.
class ProjectArchiveTest : public ::testing::Test {
protected:
    ProjectArchiveTest()
    {
        qputenv("HOME", QByteArray::fromStdString(f.scratch.file("home")));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(f.scratch.file("home/.config")));
        f.addProject(7, "Seven", "{seven}");
        folder = f.root() + "/0007";
        QDir().mkpath(QString::fromStdString(folder + "/Materials"));
        dmvtest::writeText(folder + "/project.proto", scene);
        dmvtest::writeText(folder + "/" + kUnicodeName, "material bytes");
        dmvtest::writeText(folder + "/" + kCyrillicName, "cyrillic bytes");
        f.load();
        app = std::make_unique<Application>();
        seven = library().getProjectIndex(7);
    }
    ~ProjectArchiveTest() override { app.reset(); }
    core::ProjectManager& library() { return *f.library; }

    dmvtest::LibraryFixture f;
    std::unique_ptr<Application> app;
    std::string folder;
    const std::string scene = dmvtest::emptySceneBytes();
    int seven = -1;
};

TEST_F(ProjectArchiveTest, ExportNamesTheArchiveAfterTheProjectFolder)
{
    ASSERT_GE(seven, 0);
    const std::string documents = f.scratch.file("home/Documents");
    EXPECT_EQ(app->exportProjectArchive(seven, ""), documents + "/0007.dmva");
    EXPECT_TRUE(exists(documents + "/0007.dmva"));

    const std::string out = f.scratch.file("out");
    QDir().mkpath(QString::fromStdString(out));
    EXPECT_EQ(app->exportProjectArchive(seven, "file://" + out + "/a"), out + "/a.dmva");
    EXPECT_EQ(app->exportProjectArchive(seven, out + "/b.dmva"), out + "/b.dmva");
    EXPECT_EQ(app->exportProjectArchive(seven, out + "/c.DMVA"), out + "/c.DMVA.dmva");
    EXPECT_EQ(app->exportProjectArchive(-1, out + "/d"), "");
    EXPECT_EQ(app->exportProjectArchive(library().getProjectsCount(), out + "/e"), "");
    EXPECT_FALSE(exists(out + "/e.dmva"));

    // The standard tool lists every name as it was, the one IBM866 cannot hold included.
    const std::string listing = run("unzip", {"-l", QString::fromStdString(out + "/a.dmva")});
    if (listing.empty())
        GTEST_SKIP() << "unzip is not installed";
    EXPECT_NE(listing.find("project.proto"), std::string::npos) << listing;
    EXPECT_NE(listing.find(kUnicodeName), std::string::npos) << listing;
    // The UTF-8 flag marks exactly the names IBM866 cannot hold; the others are IBM866 (which a
    // reader without the flag takes for its DOS code page).
    const std::string flags = run("python3", {"-c",
                                              "import sys, zipfile\n"
                                              "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                              "    utf8 = i.flag_bits & 0x800\n"
                                              "    print(i.filename if utf8 else i.filename.encode('cp437').decode('cp866'), utf8)",
                                              QString::fromStdString(out + "/a.dmva")});
    EXPECT_NE(flags.find(kUnicodeName + " 2048"), std::string::npos) << flags;
    EXPECT_NE(flags.find(kCyrillicName + " 0"), std::string::npos) << flags;
    EXPECT_NE(flags.find("project.proto 0"), std::string::npos) << flags;
}

TEST_F(ProjectArchiveTest, ImportWithoutUuidMakesANewProjectWithTheSameFiles)
{
    const std::string archive = app->exportProjectArchive(seven, f.scratch.file("seven"));
    ASSERT_FALSE(archive.empty());
    const int count = library().getProjectsCount();
    const int position = app->importProjectArchive(archive, "");
    ASSERT_GE(position, 0);
    EXPECT_EQ(library().getProjectsCount(), count + 1);
    core::Project* copy = library().getProject(position);
    const std::string copied = copy->getBackupLocation();
    EXPECT_NE(copied, folder);
    EXPECT_EQ(dmvtest::readText(copied + "/project.proto"), scene);
    EXPECT_EQ(dmvtest::readText(copied + "/" + kUnicodeName), "material bytes");
    EXPECT_EQ(dmvtest::readText(copied + "/" + kCyrillicName), "cyrillic bytes");
    EXPECT_EQ(copy->getName(), "Seven");
    EXPECT_NE(copy->getUuid(), "{seven}");
    EXPECT_FALSE(copy->isOnCloud());
    // Nothing of the extraction is left beside the folder.
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList({"*.incoming-*", "*.old-*"}, QDir::AllEntries).size(), 0);
}

TEST_F(ProjectArchiveTest, ImportWithAUuidReplacesThatProjectOnly)
{
    const std::string archive = app->exportProjectArchive(seven, f.scratch.file("seven"));
    ASSERT_FALSE(archive.empty());
    dmvtest::writeText(folder + "/project.proto", "changed since");
    dmvtest::writeText(folder + "/stray.txt", "not in the archive");
    const int count = library().getProjectsCount();
    EXPECT_EQ(app->importProjectArchive(archive, "{seven}"), seven);
    EXPECT_EQ(library().getProjectsCount(), count);
    EXPECT_EQ(dmvtest::readText(folder + "/project.proto"), scene);
    EXPECT_FALSE(exists(folder + "/stray.txt"));
    EXPECT_EQ(library().getProject(seven)->getUuid(), "{seven}");

    const std::string before = dmvtest::treeHash(f.root());
    EXPECT_EQ(app->importProjectArchive(archive, "{nobody}"), -1);
    EXPECT_EQ(app->importProjectArchive(archive + ".zip", ""), -1);
    const std::string upper = f.scratch.file("SEVEN.DMVA");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(archive), QString::fromStdString(upper)));
    EXPECT_EQ(app->importProjectArchive(upper, ""), -1);
    EXPECT_EQ(dmvtest::treeHash(f.root()), before);
    EXPECT_EQ(library().getProjectsCount(), count);
}

TEST_F(ProjectArchiveTest, HostileArchivesAreRefusedWholeAndTheirProjectGoes)
{
    // Made by another archiver: an entry leading out, an absolute one, a link, each after
    // harmless entries; and one that describes no project.
    const std::string script = R"(
import sys, zipfile
def make(path, name, link=False):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("project.meta", "fine")
        z.writestr("project.proto", "fine")
        info = zipfile.ZipInfo(name)
        if link:
            info.external_attr = 0o120777 << 16
        z.writestr(info, "/etc/passwd" if link else "evil")
make(sys.argv[1] + "/up.dmva", "../evil.txt")
make(sys.argv[1] + "/deep.dmva", "Materials/../../../evil.txt")
make(sys.argv[1] + "/abs.dmva", "/abs.txt")
make(sys.argv[1] + "/link.dmva", "Materials/link.mat", link=True)
with zipfile.ZipFile(sys.argv[1] + "/bare.dmva", "w") as z:
    z.writestr("project.proto", "no description")
)";
    const std::string hostile = f.scratch.file("hostile");
    QDir().mkpath(QString::fromStdString(hostile));
    QProcess python;
    python.start("python3", {"-c", QString::fromStdString(script), QString::fromStdString(hostile)});
    ASSERT_TRUE(python.waitForFinished(20000));
    if (python.exitCode() != 0)
        GTEST_SKIP() << "python3 could not write the archives";

    const std::string before = dmvtest::treeHash(folder);
    const QStringList projects = QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const int count = library().getProjectsCount();
    for (const char* name : {"up.dmva", "deep.dmva", "abs.dmva", "link.dmva", "bare.dmva"}) {
        EXPECT_EQ(app->importProjectArchive(hostile + "/" + name, ""), -1) << name;
        EXPECT_EQ(app->importProjectArchive(hostile + "/" + name, "{seven}"), -1) << name;
    }
    EXPECT_EQ(library().getProjectsCount(), count);
    EXPECT_EQ(dmvtest::readText(folder + "/project.proto"), scene);
    EXPECT_FALSE(exists(f.root() + "/evil.txt"));
    EXPECT_FALSE(exists(f.scratch.file("evil.txt")));
    EXPECT_EQ(dmvtest::treeHash(folder), before);
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot), projects);
}

TEST_F(ProjectArchiveTest, ArchivesWhoseSceneDoesNotReadAreRefusedAndLeaveNothing)
{
    const std::string archive = app->exportProjectArchive(seven, f.scratch.file("seven"));
    ASSERT_FALSE(archive.empty());
    // The same project with its scene cut in half, replaced by noise, emptied or left out.
    struct Case {
        const char* name;
        std::string scene;
        bool present;
    } const cases[] = {{"cut", scene.substr(0, scene.size() / 2), true},
                       {"noise", std::string("\x9f\x13\xff\x00\x42 random bytes \x07\x8e", 22), true},
                       {"empty", std::string(), true},
                       {"none", std::string(), false}};
    const QStringList projects = QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const int count = library().getProjectsCount();
    const std::string before = dmvtest::treeHash(folder);
    for (const Case& c : cases) {
        const std::string damaged = f.scratch.file(std::string(c.name) + "-source");
        ASSERT_TRUE(FileHelper::copyRecursively(folder, damaged));
        if (c.present)
            dmvtest::writeText(damaged + "/project.proto", c.scene);
        else
            QFile::remove(QString::fromStdString(damaged + "/project.proto"));
        const std::string path = f.scratch.file(std::string(c.name) + ".dmva");
        ASSERT_TRUE(FileHelper::zipDirectory(path, damaged, std::string())) << c.name;
        EXPECT_EQ(app->importProjectArchive(path, ""), -1) << c.name;
        EXPECT_EQ(app->importProjectArchive(path, "{seven}"), -1) << c.name;
    }
    EXPECT_EQ(library().getProjectsCount(), count);
    EXPECT_EQ(dmvtest::treeHash(folder), before) << "a refused archive replaced the project it names";
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot), projects);
}

TEST(ProjectArchiveNames, NormalisedNamesStayInsideTheFolder)
{
    using platform::ProjectArchive::normalisedEntryName;
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"project.proto", "project.proto"}, {"Materials/a.mat", "Materials/a.mat"}, {"./a//b/", "a/b"},
        {"a/../b", "b"}, {"a\\..\\b", "b"}, {"../x", ""}, {"a/../../x", ""}, {"/abs", ""},
        {"\\abs", ""}, {"C:/x", ""}, {"", ""}, {"..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalisedEntryName(c.name), c.expected) << c.name;
}

TEST(ProjectFormat, TheZipMarkTellsArchivesFromTheOlderFormat)
{
    dmvtest::ScratchDir scratch;
    const struct {
        const char* bytes;
        std::size_t size;
        bool older;
    } cases[] = {{"PK\x03\x04", 4, false}, {"pk", 2, false}, {"\x0a\x10", 2, true}, {"P", 1, true}, {"", 0, true}};
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = scratch.file("f" + std::to_string(i++));
        ASSERT_TRUE(platform::FileHelper::saveWholeFile(path, c.bytes, c.size));
        EXPECT_EQ(Application::isV2Project(path), c.older) << i;
    }
    EXPECT_FALSE(Application::isV2Project(scratch.file("missing")));
}

} // namespace
