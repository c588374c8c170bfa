/*
 * Builds packages with the writer, puts them in a scratch folder, mounts them through the manager
 * and checks what can then be looked up, listed, measured and streamed. Damaged packages are made
 * by building a good one in memory and changing or cutting its bytes, so the tests rest on the
 * byte layout of the header and the entry table. Results come back on two paths that are checked
 * together: the return value, where an empty mount name means refusal, and the manager's
 * lastError. Streams are opened by their full mounted path and report their failures through that
 * same lastError.
 */
#include <gtest/gtest.h>

#include "Externals/packageReader/Manager.h"
#include "pack/PackageWriter.h"
#include "support/TestSupport.h"

#include <QFile>

#include <algorithm>

namespace {

class PackageManagerTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
    // The path is returned even when writing failed, so a mount that follows will fail too.
    std::string write(const std::string& name, const pack::PackageWriter& writer)
    {
        const std::string path = dir.file(name);
        std::string error;
        EXPECT_TRUE(writer.write(path, &error)) << error;
        return path;
    }

    // Writes the string by its size, so zero bytes inside a package are kept. The QFile closes
    // when the function returns, which puts the bytes on disk before the caller mounts them.
    std::string writeBytes(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // The folders qml and qml/controls are not added by name, yet the tests expect both to be
    // found as folders; qml/nothing is added explicitly because no file implies it.
    static pack::PackageWriter uiPackage()
    {
        pack::PackageWriter w;
        w.addFile("qml/Main.qml", "import QtQuick 2.15\nItem {}\n");
        w.addFile("qml/controls/Button.qml", "Item {}");
        w.addFile("ten.bin", "0123456789");
        w.addFile("empty.txt", "");
        w.addFolder("qml/nothing");
        return w;
    }

    // Marks folders with a trailing slash and sorts, so one comparison checks both the kinds and
    // the names without depending on the order of the listing.
    static std::vector<std::string> paths(const std::vector<Manager::FileInfo>& infos)
    {
        std::vector<std::string> out;
        for (const auto& i : infos)
            out.push_back(i.path() + (i.isDirectory() ? "/" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }

    // Declared before the manager, so the manager is destroyed first and the folder with its
    // packages outlives it.
    dmvtest::ScratchDir dir;
    Manager manager;
};

TEST_F(PackageManagerTest, EmptyPackageMountsAndNamesNothing)
{
    const std::string path = write("empty.pak", pack::PackageWriter());
    // The mount name is a slash and the file's own name; the folder the file lies in does not
    // enter it.
    EXPECT_EQ(manager.mountPackage(path, true), "/empty.pak");
    EXPECT_EQ(manager.lastError, Manager::ESuccess);
    EXPECT_TRUE(manager.isMounted("/empty.pak"));
    EXPECT_FALSE(manager.exists("/empty.pak/x"));
    EXPECT_TRUE(manager.getFiles("/empty.pak").empty());
    // A missing file gives -1, which keeps it apart from an empty file, whose size is 0.
    EXPECT_EQ(manager.fileSize("/empty.pak/x"), -1);
}

TEST_F(PackageManagerTest, SecondMountOfTheSameNameIsRefusedWithoutError)
{
    const std::string path = write("ui.pak", uiPackage());
    EXPECT_EQ(manager.mountPackage(path, false), "/ui.pak");
    // An empty name with ESuccess means "already mounted"; a caller that looks at lastError alone
    // would take this for a new mount.
    EXPECT_EQ(manager.mountPackage(path, false), "");
    EXPECT_EQ(manager.lastError, Manager::ESuccess);
    EXPECT_EQ(manager.listMounts(), std::vector<std::string>{"/ui.pak"});
}

TEST_F(PackageManagerTest, LookupsNormaliseSlashesAndTellFilesFromFolders)
{
    manager.mountPackage(write("ui.pak", uiPackage()), true);
    EXPECT_TRUE(manager.exists("/ui.pak//qml///Main.qml"));
    EXPECT_TRUE(manager.getFileInfo("/ui.pak/qml/Main.qml").isFile());
    EXPECT_TRUE(manager.getFileInfo("/ui.pak/qml").isDirectory());
    EXPECT_TRUE(manager.getFileInfo("/ui.pak/qml/").isDirectory());
    EXPECT_FALSE(manager.getFileInfo("/ui.pak/qml/Missing.qml").exists());
    // The mount point is not an entry of its own package: it can be listed and counts as mounted,
    // but exists() denies it.
    EXPECT_FALSE(manager.exists("/ui.pak"));
    EXPECT_FALSE(manager.exists("/other.pak/qml/Main.qml"));
    EXPECT_EQ(manager.fileSize("/ui.pak/ten.bin"), 10);
    EXPECT_EQ(manager.fileSize("/ui.pak/empty.txt"), 0);
    // A folder has no size and gives the same -1 as a missing path.
    EXPECT_EQ(manager.fileSize("/ui.pak/qml"), -1);
    Manager::FileInfo info(Manager::FileInfo::EFile, "/ui.pak/qml/Main.qml");
    EXPECT_EQ(info.fileName(), "Main.qml");
    // For a folder fileName() is empty, even though the path has a last component.
    EXPECT_EQ(Manager::FileInfo(Manager::FileInfo::EFolder, "/ui.pak/qml").fileName(), "");
}

TEST_F(PackageManagerTest, ListingsHoldDirectChildrenOnly)
{
    manager.mountPackage(write("ui.pak", uiPackage()), true);
    const std::vector<std::string> expected{"/ui.pak/qml/Main.qml", "/ui.pak/qml/controls/",
                                            "/ui.pak/qml/nothing/"};
    EXPECT_EQ(paths(manager.getFiles("/ui.pak/qml")), expected);
    EXPECT_EQ(paths(manager.getFiles("/ui.pak//qml/")), expected);
    // An empty folder gives an empty list, and so does the unknown mount below; the listing alone
    // cannot tell them apart.
    EXPECT_TRUE(manager.getFiles("/ui.pak/qml/nothing").empty());
    const std::vector<std::string> root{"/ui.pak/empty.txt", "/ui.pak/qml/", "/ui.pak/ten.bin"};
    EXPECT_EQ(paths(manager.getFiles("/ui.pak")), root);
    EXPECT_EQ(paths(manager.getFiles("/ui.pak/")), root);
    EXPECT_TRUE(manager.getFiles("/nomount/qml").empty());
}

TEST_F(PackageManagerTest, NumberedPartsMountUnderThePlainName)
{
    pack::PackageWriter w;
    w.addFile("textures/a.bin", std::string(100, 'a'));
    w.addFile("textures/b.bin", std::string(100, 'b'));
    w.addFile("zlast.bin", std::string(100, 'z'));
    std::string error;
    // Two files of 100 bytes would exceed the limit of 150, so each file gets a part of its own
    // and the three files make three parts.
    const auto parts = w.writeParts(dir.file("data.pak"), 150, &error);
    ASSERT_EQ(parts.size(), 3u) << error;
    EXPECT_EQ(parts[1], dir.file("data-01.pak"));

    EXPECT_EQ(manager.mountPackage(dir.file("data.pak"), true), "/data.pak");
    EXPECT_TRUE(manager.exists("/data.pak/zlast.bin")); // only in the last part
    Manager::PackageFile f;
    ASSERT_TRUE(f.open("/data.pak/textures/b.bin", true));
    // The buffer is twice the file's size. The read must return 100 and the resize then cuts the
    // string to that, so bytes read past the entry's end would show in the comparison.
    std::string bytes(200, '\0');
    bytes.resize(static_cast<std::size_t>(f.read(&bytes[0], 200)));
    EXPECT_EQ(bytes, std::string(100, 'b'));
    // The folder lives in two parts but is listed once.
    EXPECT_EQ(paths(manager.getFiles("/data.pak")),
              (std::vector<std::string>{"/data.pak/textures/", "/data.pak/zlast.bin"}));
}

TEST_F(PackageManagerTest, ADamagedPartRefusesTheWholePackage)
{
    pack::PackageWriter w;
    w.addFile("a.bin", std::string(100, 'a'));
    w.addFile("b.bin", std::string(100, 'b'));
    ASSERT_EQ(w.writeParts(dir.file("data.pak"), 100).size(), 2u);
    QFile part(QString::fromStdString(dir.file("data-01.pak")));
    // ReadWrite keeps the existing contents, whereas WriteOnly alone would truncate the part to
    // nothing.
    ASSERT_TRUE(part.open(QIODevice::ReadWrite));
    part.seek(0);
    // Overwrites the first byte of the second part. The first part stays whole, so the refusal
    // must come from checking the later part as well.
    part.write("X");
    part.close();
    EXPECT_EQ(manager.mountPackage(dir.file("data.pak"), true), "");
    EXPECT_EQ(manager.lastError, Manager::EBadFormat);
    EXPECT_FALSE(manager.isMounted("/data.pak"));
}

TEST_F(PackageManagerTest, DamagedHeadersGiveTheirCodes)
{
    const std::string good = uiPackage().build();
    // The byte at offset is replaced by value; a value of 0 means that its lowest bit is flipped
    // instead. The integrity flag is passed on to mountPackage().
    struct Case {
        const char* name;
        std::size_t offset;
        char value;
        bool integrity;
        int code;
    };
    // Byte 5 belongs to the magic, byte 6 is the version, byte 40 lies in the entry table after
    // the 32-byte header, and size - 3 falls in the file data. Damage to the data is noticed only
    // when integrity is asked for.
    const Case cases[] = {
        {"magic.pak", 5, 'x', false, Manager::EBadFormat},
        {"version.pak", 6, 2, false, Manager::EBadVersion},
        {"flipped.pak", good.size() - 3, 0, true, Manager::ECorrupted},
        {"table.pak", 40, 0, true, Manager::ECorrupted},
        {"flippedUnchecked.pak", good.size() - 3, 0, false, Manager::ESuccess},
        {"headerByte.pak", 7, 9, true, Manager::ESuccess}, // outside the digest, not read
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        // The flip is certain to change the byte, while a fixed value might equal what is already
        // there and leave the package whole.
        bytes[c.offset] = c.value ? c.value : static_cast<char>(bytes[c.offset] ^ 0x01);
        // Each case has its own file name, since a second mount under a used name would be refused
        // for that reason and hide the result.
        const std::string mount = manager.mountPackage(writeBytes(c.name, bytes), c.integrity);
        EXPECT_EQ(manager.lastError, c.code) << c.name;
        EXPECT_EQ(mount.empty(), c.code != Manager::ESuccess) << c.name;
        EXPECT_EQ(Manager::errorString(manager.lastError).empty(), false);
    }
    EXPECT_EQ(Manager::errorString(Manager::ECorrupted), "Package file corrupted.");
    // A flipped package still mounts without the check.
    EXPECT_TRUE(manager.isMounted("/flippedUnchecked.pak"));
}

TEST_F(PackageManagerTest, TruncatedOrInconsistentPackagesAreRefused)
{
    const std::string good = uiPackage().build();
    // Cut into the data area: the last file's bytes run past the end.
    EXPECT_EQ(manager.mountPackage(writeBytes("cut.pak", good.substr(0, good.size() - 1)), false), "");
    EXPECT_EQ(manager.lastError, Manager::EBadHeader);
    // Cut inside the table.
    EXPECT_EQ(manager.mountPackage(writeBytes("cutTable.pak", good.substr(0, 40)), false), "");
    EXPECT_EQ(manager.lastError, Manager::EBadHeader);
    // Cut inside the magic.
    EXPECT_EQ(manager.mountPackage(writeBytes("short.pak", "VyrP"), false), "");
    EXPECT_EQ(manager.lastError, Manager::EBadFormat);
    // A table length that does not match the entries.
    std::string bytes = good;
    // Byte 28 belongs to the table length in the header; raising it makes the length disagree with
    // the entries that follow.
    bytes[28] = static_cast<char>(bytes[28] + 1);
    EXPECT_EQ(manager.mountPackage(writeBytes("length.pak", bytes), false), "");
    EXPECT_EQ(manager.lastError, Manager::EBadHeader);
    // An offset far past the end (64-bit sum of table length and offset).
    pack::PackageWriter one;
    one.addFile("f.bin", "abcd");
    bytes = one.build();
    // The offset field of the first entry comes after the 32-byte header, one byte of kind, two
    // bytes of name length and the five bytes of "f.bin", so at byte 40. Four bytes of 0xFF make
    // it 4294967295; added to a table length in 32 bits this would wrap to a small number and seem
    // to lie inside the file.
    const std::size_t offsetField = 32 + 1 + 2 + 5;
    for (int i = 0; i < 4; ++i)
        bytes[offsetField + i] = static_cast<char>(0xFF);
    EXPECT_EQ(manager.mountPackage(writeBytes("offset.pak", bytes), false), "");
    EXPECT_EQ(manager.lastError, Manager::EBadHeader);
    // An unknown entry kind.
    bytes = one.build();
    // Byte 32 is the first one after the header and holds the kind of the first entry.
    bytes[32] = 7;
    EXPECT_EQ(manager.mountPackage(writeBytes("kind.pak", bytes), false), "");
    EXPECT_EQ(manager.lastError, Manager::EBadHeader);
    // None of the refused packages may leave a mount behind.
    EXPECT_TRUE(manager.listMounts().empty());
}

TEST_F(PackageManagerTest, MissingFilesGiveOpenFailure)
{
    EXPECT_EQ(manager.mountPackage(dir.file("nothing.pak"), false), "");
    EXPECT_EQ(manager.lastError, Manager::EOpenFailed);
    EXPECT_EQ(manager.mountPackage(dir.file("noextension"), false), "");
    EXPECT_EQ(manager.lastError, Manager::EOpenFailed);
}

TEST_F(PackageManagerTest, ReadStreamsStopAtTheEndAndRefuseBadSeeks)
{
    manager.mountPackage(write("ui.pak", uiPackage()), true);
    Manager::PackageFile f;
    // A stream that is not open reads nothing and counts as at its end, and it must not touch the
    // null buffer.
    EXPECT_EQ(f.read(nullptr, 10), 0);
    EXPECT_TRUE(f.atEnd());
    ASSERT_TRUE(f.open("/ui.pak/ten.bin", true));
    EXPECT_EQ(f.size(), 10);
    char buffer[4096];
    EXPECT_EQ(f.read(buffer, sizeof buffer), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(f.read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(f.seek(4));
    EXPECT_EQ(f.read(buffer, 100), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    // Seeking to the size itself is allowed and leaves nothing to read; 11 and -1 are outside the
    // range from 0 to 10 and must leave the position at 10.
    EXPECT_TRUE(f.seek(10));
    EXPECT_EQ(f.read(buffer, 1), 0);
    EXPECT_FALSE(f.seek(11));
    EXPECT_FALSE(f.seek(-1));
    EXPECT_EQ(f.pos(), 10);
    f.close();
    EXPECT_EQ(f.pos(), 0);
    EXPECT_EQ(f.size(), 0);
    EXPECT_FALSE(f.seek(0));

    // Opening a folder fails with the same code as a missing file, while an unknown mount has a
    // code of its own.
    EXPECT_FALSE(f.open("/ui.pak/qml", true));
    EXPECT_EQ(manager.lastError, Manager::EFileNotFound);
    EXPECT_FALSE(f.open("/ui.pak/qml/Nope.qml", true));
    EXPECT_EQ(manager.lastError, Manager::EFileNotFound);
    EXPECT_FALSE(f.open("/nomount/x", true));
    EXPECT_EQ(manager.lastError, Manager::EPackageNotFound);
    EXPECT_FALSE(f.isOpen());
}

TEST_F(PackageManagerTest, AReadShortenedByTheDiskReturnsOnlyWhatWasRead)
{
    const std::string path = write("ui.pak", uiPackage());
    manager.mountPackage(path, false);
    Manager::PackageFile f;
    ASSERT_TRUE(f.open("/ui.pak/ten.bin", true));
    // The package shrinks after mounting: the stream must not invent bytes.
    const std::string bytes = uiPackage().build();
    // The package is built again to learn where the ten digits lie in the file. Cutting it three
    // bytes after that point leaves "012" of the file on disk, while the mounted table still says
    // 10.
    const std::size_t tenAt = bytes.find("0123456789");
    ASSERT_NE(tenAt, std::string::npos);
    ASSERT_TRUE(QFile::resize(QString::fromStdString(path), static_cast<qint64>(tenAt + 3)));
    char buffer[16] = {};
    EXPECT_EQ(f.read(buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(f.pos(), 3);
}

TEST_F(PackageManagerTest, SeveralStreamsOnOnePackageKeepTheirOwnPositions)
{
    manager.mountPackage(write("ui.pak", uiPackage()), true);
    Manager::PackageFile a;
    Manager::PackageFile b;
    ASSERT_TRUE(a.open("/ui.pak/ten.bin", true));
    ASSERT_TRUE(b.open("/ui.pak/qml/controls/Button.qml", true));
    char x[3];
    char y[4];
    EXPECT_EQ(a.read(x, 3), 3);
    EXPECT_EQ(b.read(y, 4), 4);
    // The read on b lies between the two on a; a must still go on at its own position 3 and give
    // "345".
    EXPECT_EQ(a.read(x, 3), 3);
    EXPECT_EQ(std::string(x, 3), "345");
    EXPECT_EQ(std::string(y, 4), "Item");
}

TEST_F(PackageManagerTest, PackedFolderTreesReadBackAsTheyWere)
{
    const QString src = QString::fromStdString(dir.file("src"));
    QDir().mkpath(src + "/qml/sub");
    QDir().mkpath(src + "/.git");
    // An ASSERT inside the lambda leaves the lambda only, so the test goes on after a failed
    // write.
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(src + "/qml/Main.qml", "main");
    put(src + "/qml/sub/b.txt", "bee");
    put(src + "/.git/config", "hidden");
    ASSERT_TRUE(QFile::link(src + "/qml", src + "/linked"));

    pack::PackageWriter w;
    ASSERT_TRUE(w.addTree(src.toStdString()));
    EXPECT_EQ(w.entryCount(), 4u); // qml, qml/Main.qml, qml/sub, qml/sub/b.txt
    manager.mountPackage(write("tree.pak", w), true);
    EXPECT_TRUE(manager.getFileInfo("/tree.pak/qml/sub").isDirectory());
    Manager::PackageFile f;
    ASSERT_TRUE(f.open("/tree.pak/qml/sub/b.txt", true));
    char buffer[8];
    // The read is an argument of the constructor, so it has filled the buffer before the string
    // copies from it.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(f.read(buffer, 8))), "bee");
    EXPECT_FALSE(manager.exists("/tree.pak/.git/config"));
    EXPECT_FALSE(manager.exists("/tree.pak/linked"));

    pack::PackageWriter tooLong;
    // A name's length is stored in two bytes, which hold at most 65535, so 70000 cannot be written
    // and must be refused rather than cut.
    tooLong.addFile(std::string(70000, 'n'), "x");
    std::string error;
    EXPECT_FALSE(tooLong.write(dir.file("long.pak"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(w.addTree(dir.file("absent"), &error));
}

} // namespace
