#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/Application/Application.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/FileHelper.h"
#include "Platform/ProjectArchive.h"
#include "support/ProjectLibraryFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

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

// Runs a Python script that writes archives into `folder`; false when python3 cannot.
bool writeArchives(const std::string& script, const std::string& folder)
{
    QDir().mkpath(QString::fromStdString(folder));
    QProcess python;
    python.start("python3", {"-c", QString::fromStdString(script), QString::fromStdString(folder)});
    return python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// Sets the archive limits while it lives.
struct ScopedLimits {
    explicit ScopedLimits(const platform::ProjectArchive::Limits& limits) : saved(platform::ProjectArchive::limits())
    {
        platform::ProjectArchive::setLimits(limits);
    }
    ~ScopedLimits() { platform::ProjectArchive::setLimits(saved); }
    platform::ProjectArchive::Limits saved;
};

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
    // Beside its original it is named as a duplicate is, in the file too.
    EXPECT_EQ(copy->getName(), "Seven copy");
    core::Project reread(&library());
    ASSERT_TRUE(reread.load(copy->getId()));
    EXPECT_EQ(reread.getName(), "Seven copy");
    EXPECT_NE(copy->getUuid(), "{seven}");
    EXPECT_FALSE(copy->isOnCloud());
    // Nothing of the extraction is left beside the folder.
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList({"*.incoming-*", "*.old-*"}, QDir::AllEntries).size(), 0);

    // With no project of its name left, an import keeps the name it had.
    ASSERT_TRUE(library().renameProject(library().getProjectIndex(7), "Eight"));
    ASSERT_TRUE(library().removeProject(position));
    const int again = app->importProjectArchive(archive, "");
    ASSERT_GE(again, 0);
    EXPECT_EQ(library().getProject(again)->getName(), "Seven");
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

// A pipe or a folder handed over under an archive's name (from the command line, say) is
// refused as no archive at once, never waited on, and the library stays as it was.
TEST_F(ProjectArchiveTest, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const std::string pipe = f.scratch.file("pipe.dmva");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folderArchive = f.scratch.file("folder.dmva");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folderArchive)));
    const std::string before = dmvtest::treeHash(f.root());
    const int count = library().getProjectsCount();
    for (const std::string& path : {pipe, folderArchive}) {
        for (const char* uuid : {"", "{seven}"}) {
            SCOPED_TRACE(path + " " + uuid);
            int position = 0;
            ASSERT_TRUE(dmvtest::endsInTime([&] { position = app->importProjectArchive(path, uuid); }, {pipe}))
                << "waited on a pipe";
            EXPECT_EQ(position, -1);
            EXPECT_EQ(app->lastImportRefusal(), platform::ProjectArchive::ERefusal::Damaged);
        }
    }
    EXPECT_EQ(dmvtest::treeHash(f.root()), before);
    EXPECT_EQ(library().getProjectsCount(), count);
}

TEST_F(ProjectArchiveTest, ArchivesWhoseSceneOrMetadataDoNotReadAreRefusedAndLeaveNothing)
{
    const std::string archive = app->exportProjectArchive(seven, f.scratch.file("seven"));
    ASSERT_FALSE(archive.empty());
    // The same project with its scene cut in half, replaced by noise, emptied or left out, or
    // with its metadata so.
    const std::string noise("\x9f\x13\xff\x00\x42 random bytes \x07\x8e", 22);
    const std::string meta = dmvtest::readText(folder + "/project.meta");
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        bool present;
    } const cases[] = {{"cut", "project.proto", scene.substr(0, scene.size() / 2), true},
                       {"noise", "project.proto", noise, true},
                       {"empty", "project.proto", std::string(), true},
                       {"none", "project.proto", std::string(), false},
                       {"cut meta", "project.meta", meta.substr(0, meta.size() / 2), true},
                       {"noise for meta", "project.meta", noise, true},
                       {"empty meta", "project.meta", std::string(), true}};
    const QStringList projects = QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const int count = library().getProjectsCount();
    const std::string before = dmvtest::treeHash(folder);
    for (const Case& c : cases) {
        const std::string damaged = f.scratch.file(std::string(c.name) + "-source");
        ASSERT_TRUE(FileHelper::copyRecursively(folder, damaged));
        if (c.present)
            dmvtest::writeText(damaged + "/" + c.file, c.bytes);
        else
            QFile::remove(QString::fromStdString(damaged + "/" + c.file));
        const std::string path = f.scratch.file(std::string(c.name) + ".dmva");
        ASSERT_TRUE(FileHelper::zipDirectory(path, damaged, std::string())) << c.name;
        EXPECT_EQ(app->importProjectArchive(path, ""), -1) << c.name;
        EXPECT_EQ(app->importProjectArchive(path, "{seven}"), -1) << c.name;
    }
    EXPECT_EQ(library().getProjectsCount(), count);
    EXPECT_EQ(dmvtest::treeHash(folder), before) << "a refused archive replaced the project it names";
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot), projects);
}

// A small archive of zeros that unpacks to far more than it weighs, and one of more entries
// than allowed: refused before a byte is written, whether it would make a project or replace one.
TEST_F(ProjectArchiveTest, ArchivesUnpackingBeyondTheLimitsAreRefusedWithNothingWritten)
{
    const std::string script = R"(
import sys, zipfile
def archive(name, entries):
    with zipfile.ZipFile(sys.argv[1] + "/" + name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("project.meta", "meta")
        for entry, size in entries:
            with z.open(entry, "w") as out:
                chunk = bytes(1 << 20)
                while size > 0:
                    out.write(chunk[:min(size, len(chunk))])
                    size -= len(chunk)
archive("zeros.dmva", [("Materials/zeros.bin", 16 << 20)])
archive("three.dmva", [("a.bin", 2 << 20), ("b.bin", 2 << 20), ("c.bin", 2 << 20)])
archive("many.dmva", [("Materials/m%05d.mat" % i, 1) for i in range(10001)])
)";
    const std::string made = f.scratch.file("made");
    if (!writeArchives(script, made))
        GTEST_SKIP() << "python3 could not write the archives";
    ASSERT_LT(QFileInfo(QString::fromStdString(made + "/zeros.dmva")).size(), 1 << 20);

    const std::string before = dmvtest::treeHash(f.root());
    const int count = library().getProjectsCount();
    const struct {
        const char* archive;
        bool lowered;
        const char* reason;
    } cases[] = {
        {"zeros.dmva", true, "unpacks to 16777216 bytes, more than 4194304"},
        {"three.dmva", true, "it unpacks to more than 5242880 bytes"},
        {"many.dmva", false, "it holds more than 10000 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        std::unique_ptr<ScopedLimits> limits;
        if (c.lowered)
            limits = std::make_unique<ScopedLimits>(platform::ProjectArchive::Limits{5u << 20, 4u << 20, 10000, 0});
        for (const char* uuid : {"", "{seven}"}) {
            dmvtest::LogCapture log;
            EXPECT_EQ(app->importProjectArchive(made + "/" + c.archive, uuid), -1);
            EXPECT_TRUE(log.contains(Logger::WARNING, c.reason));
        }
        EXPECT_EQ(dmvtest::treeHash(f.root()), before);
        EXPECT_EQ(library().getProjectsCount(), count);
    }
    // Within the limits an archive still comes in.
    ScopedLimits lowered(platform::ProjectArchive::Limits{5u << 20, 4u << 20, 10000, 0});
    const std::string archive = app->exportProjectArchive(seven, f.scratch.file("seven"));
    EXPECT_GE(app->importProjectArchive(archive, ""), 0);
}

// A megabyte of zeros that unpacks to a gibibyte, zeros packed a thousand to one, entries less
// packed that together unpack
// beyond any project: refused from what they declare, before a byte is written, and said why.
// A scene within the limits is checked as it is read, never held whole. None of them makes the
// import hold memory.
TEST_F(ProjectArchiveTest, BombsAreRefusedBeforeAByteIsWrittenAndHoldNoMemory)
{
    const std::string script = R"(
import os, sys, zipfile
def archive(name, entries):
    with zipfile.ZipFile(sys.argv[1] + "/" + name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("project.meta", "meta")
        for entry, mib, noise in entries:
            with z.open(entry, "w", force_zip64=True) as out:
                for i in range(mib):
                    out.write(os.urandom(noise) + bytes((1 << 20) - noise))
archive("zeros.dmva", [("project.proto", 1024, 0)])
archive("dense.dmva", [("project.proto", 1, 0), ("Materials/zeros.bin", 64, 0)])
archive("heavy.dmva", [("project.proto", 1, 0)] + [("Materials/%d.bin" % i, 200, 1 << 14) for i in range(3)])
archive("scene.dmva", [("project.proto", 160, 0)])
)";
    const std::string made = f.scratch.file("bombs");
    if (!writeArchives(script, made))
        GTEST_SKIP() << "python3 could not write the archives";
    ASSERT_LT(QFileInfo(QString::fromStdString(made + "/zeros.dmva")).size(), 1100 << 10);

    using platform::ProjectArchive::ERefusal;
    const std::string before = dmvtest::treeHash(f.root());
    const QStringList folders = QDir(QString::fromStdString(f.root())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const int count = library().getProjectsCount();
    const struct {
        const char* archive;
        bool ratioLifted;
        const char* reason;
        ERefusal refusal;
    } cases[] = {
        {"zeros.dmva", false, "entry \"project.proto\" unpacks to 1073741824 bytes", ERefusal::TooLarge},
        {"dense.dmva", false, "more than 100 times its packed size", ERefusal::TooLarge},
        {"heavy.dmva", false, "it unpacks to more than 536870912 bytes", ERefusal::TooLarge},
        // Let through by a lifted ratio: unpacked, found no scene, and gone.
        {"scene.dmva", true, "is missing or is no readable scene", ERefusal::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        platform::ProjectArchive::Limits limits = platform::ProjectArchive::limits();
        if (c.ratioLifted)
            limits.ratio = 0;
        ScopedLimits lifted(limits);
        for (const char* uuid : {"", "{seven}"}) {
            dmvtest::LogCapture log;
            const dmvtest::PeakMemory memory;
            EXPECT_EQ(app->importProjectArchive(made + "/" + c.archive, uuid), -1);
            const long long growth = memory.growthBytes();
            std::printf("[ memory ] import of %s (uuid \"%s\"): peak +%.1f MiB\n", c.archive, uuid,
                        static_cast<double>(growth) / (1 << 20));
            EXPECT_LT(growth, 100LL << 20);
            EXPECT_TRUE(log.contains(Logger::WARNING, c.reason));
            EXPECT_EQ(app->lastImportRefusal(), c.refusal);
        }
        EXPECT_EQ(dmvtest::treeHash(f.root()), before);
        EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folders);
        EXPECT_EQ(library().getProjectsCount(), count);
    }
    const std::string archive = app->exportProjectArchive(seven, f.scratch.file("seven"));
    EXPECT_GE(app->importProjectArchive(archive, ""), 0);
    EXPECT_EQ(app->lastImportRefusal(), ERefusal::None);
}

// Archives within the archive limits that hold more than any project: a scene of two hundred
// thousand sound storeys, each at an altitude of its own, a scene of thirteen million numbers of
// no known field, each of its own value (an archive of 15 MB), and a project.meta of 200 MiB
// beside a sound scene. Each is refused at once, before the house is built or the metadata
// read, whether it would make a project or replace one.
TEST_F(ProjectArchiveTest, AnArchiveOfMoreThanAHouseHoldsIsRefusedBeforeItIsBuilt)
{
    std::uint32_t seed = 1;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const auto storeys = [&] {
        std::string fields;
        for (int i = 0; i < 200000; ++i) {
            const float altitude = static_cast<float>(next() >> 8) / 1000.0f;
            std::string value(4, '\0');
            std::memcpy(&value[0], &altitude, 4);
            // A storey's field 1, its altitude, is a float.
            fields += dmvtest::wireField(1, "\x0d" + value);
        }
        return dmvtest::sceneAround(fields);
    };
    const auto numbers = [&] {
        std::string fields;
        fields.reserve(13000000u * 3);
        // Field 1000 of the architecture: none.
        const std::string tag = dmvtest::wireVarint(1000 << 3);
        for (int i = 0; i < 13000000; ++i)
            fields += tag + static_cast<char>(next() >> 25);
        return dmvtest::sceneAround(fields);
    };
    // A mebibyte at a time, its first 16 KiB noise: within the archive's ratio.
    const auto metadata = [&] {
        std::string bytes;
        bytes.reserve(200u << 20);
        for (int i = 0; i < 200; ++i) {
            for (int k = 0; k < (1 << 14); ++k)
                bytes += static_cast<char>(next() >> 24);
            bytes.append((1 << 20) - (1 << 14), '\0');
        }
        return bytes;
    };
    using platform::ProjectArchive::ERefusal;
    const struct {
        const char* name;
        const char* file;
        std::function<std::string()> bytes;
        ERefusal refusal;
        const char* logged;
    } cases[] = {
        {"tall", "project.proto", storeys, ERefusal::TooLarge, "more than 100 entries in proto.arch.Architecture.storeys"},
        {"numbers", "project.proto", numbers, ERefusal::TooLarge, "more than 2000000 records in all"},
        {"metadata", "project.meta", metadata, ERefusal::Damaged, "larger than 1048576 bytes"},
    };
    const std::string before = dmvtest::treeHash(f.root());
    const int count = library().getProjectsCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = f.scratch.file(std::string(c.name) + "-source");
        ASSERT_TRUE(FileHelper::copyRecursively(folder, source));
        dmvtest::writeText(source + "/" + c.file, c.bytes());
        const std::string archive = f.scratch.file(std::string(c.name) + ".dmva");
        ASSERT_TRUE(FileHelper::zipDirectory(archive, source, std::string()));
        for (const char* uuid : {"", "{seven}"}) {
            SCOPED_TRACE(uuid);
            dmvtest::LogCapture log;
            const dmvtest::PeakMemory memory;
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(app->importProjectArchive(archive, uuid), -1);
            EXPECT_LT(clock.elapsed(), dmvtest::scaled(2000));
            EXPECT_LT(memory.growthBytes(), 100LL << 20);
            EXPECT_EQ(app->lastImportRefusal(), c.refusal);
            EXPECT_TRUE(log.contains(Logger::ERROR, c.logged));
        }
    }
    EXPECT_EQ(dmvtest::treeHash(f.root()), before);
    EXPECT_EQ(library().getProjectsCount(), count);
}

// The program killed while it unpacks a large archive: the next start finds no half-written
// folder and no project made for it.
TEST_F(ProjectArchiveTest, AnImportKilledHalfWayLeavesNoProjectAndNoFolderBehind)
{
    const std::string script = R"(
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/big.dmva", "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.write(sys.argv[2], "project.meta")
    z.writestr("project.proto", "scene")
    with z.open("Materials/zeros.bin", "w", force_zip64=True) as out:
        for i in range(384):
            out.write(os.urandom(1 << 14) + bytes((1 << 20) - (1 << 14)))
)";
    QDir().mkpath(QString::fromStdString(f.scratch.file("made")));
    QProcess python;
    python.start("python3", {"-c", QString::fromStdString(script), QString::fromStdString(f.scratch.file("made")),
                             QString::fromStdString(folder + "/project.meta")});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        GTEST_SKIP() << "python3 could not write the archive";
    const std::string archive = f.scratch.file("made/big.dmva");
    const std::vector<int> ids = f.ids();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        app->importProjectArchive(archive, "");
        _exit(0);
    }
    // Once the big entry is partly out, the process goes as a kill takes it: at once.
    const auto unpacking = [&] {
        QDirIterator it(QString::fromStdString(f.root()), {"zeros.bin"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (QFileInfo(it.next()).size() > (8 << 20))
                return true;
        return false;
    };
    bool seen = false;
    for (int i = 0; i < 30000 && !seen; ++i) {
        seen = unpacking();
        if (!seen)
            QThread::usleep(500);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the import ended before it could be cut off";
    ASSERT_TRUE(WIFSIGNALED(status));

    f.load();
    EXPECT_EQ(f.ids(), ids);
    EXPECT_EQ(dmvtest::readText(f.root() + "/list.txt"), "0007\n");
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList({"*.incoming-*", "*.old-*"}, QDir::AllEntries),
              QStringList());
}

// What a swap cut off between its steps leaves: the half-written folder goes, a folder moved
// aside comes back when its place is empty and goes when the new one took it.
TEST(ProjectArchiveCleanUp, WhatAnInterruptedSwapLeftIsPutRight)
{
    dmvtest::ScratchDir root;
    for (const char* folder : {"0003.incoming-aBcDeF/Materials", "0004.old-aBcDeF", "0005.old-aBcDeF", "0005", "0006"})
        QDir().mkpath(QString::fromStdString(root.file(folder)));
    dmvtest::writeText(root.file("0004.old-aBcDeF/project.meta"), "only copy");
    dmvtest::writeText(root.file("0005/project.meta"), "new");
    platform::ProjectArchive::cleanInterrupted(root.path());
    EXPECT_EQ(QDir(QString::fromStdString(root.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"0004", "0005", "0006"}));
    EXPECT_EQ(dmvtest::readText(root.file("0004/project.meta")), "only copy");
    EXPECT_EQ(dmvtest::readText(root.file("0005/project.meta")), "new");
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
