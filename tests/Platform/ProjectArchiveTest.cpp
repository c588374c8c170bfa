// The swap that puts an extracted archive in the place of a project folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/FileHelper.h"
#include "Platform/ProjectArchive.h"
#include "support/TestSupport.h"

namespace {

int filesBelow(const std::string& folder)
{
    int count = 0;
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    for (; it.hasNext(); it.next())
        ++count;
    return count;
}

bool write(const std::string& path, const std::string& text)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), static_cast<qint64>(text.size())) == qint64(text.size());
}

std::string read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Killed the moment the old folder has left its place, the import leaves, once what it left is
// put right, the old folder whole or the new one whole: never a part of the old one.
TEST(ProjectArchiveSwap, AnImportKilledWhileTheFolderIsAsideLeavesOneWholeFolder)
{
    dmvtest::ScratchDir scratch;
    const int oldFiles = 3000;
    const std::string folder = scratch.file("0007");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/Materials")));
    ASSERT_TRUE(write(folder + "/project.meta", "old"));
    for (int i = 1; i < oldFiles; ++i)
        ASSERT_TRUE(write(folder + "/Materials/m" + std::to_string(i) + ".mat", "old material"));
    const std::string made = scratch.file("made");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(made)));
    ASSERT_TRUE(write(made + "/project.meta", "new"));
    ASSERT_TRUE(write(made + "/project.proto", "new scene"));
    const std::string archive = scratch.file("new.dmva");
    ASSERT_TRUE(platform::FileHelper::zipDirectory(archive, made, ""));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(platform::ProjectArchive::extractReplacing(archive, folder) ? 0 : 1);
    // The kill falls once the old folder, out of its place, has begun to lose files.
    const QDir parent(QString::fromStdString(scratch.path()));
    struct stat info;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        const QStringList aside = parent.entryList({"0007.old-*"}, QDir::Dirs);
        if (::lstat(folder.c_str(), &info) != 0 && !aside.isEmpty()
            && filesBelow(scratch.path() + "/" + aside[0].toStdString()) < oldFiles) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
    }

    platform::ProjectArchive::cleanInterrupted(scratch.path());
    const std::string meta = read(folder + "/project.meta");
    if (meta == "old")
        EXPECT_EQ(filesBelow(folder), oldFiles) << "the old folder put back whole";
    else
        EXPECT_EQ(meta, "new");
    EXPECT_EQ(QDir(QString::fromStdString(scratch.path())).entryList({"0007.*"}, QDir::AllEntries), QStringList());
}

} // namespace
