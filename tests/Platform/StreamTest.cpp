/*
 * Pins down how the binary file wrapper, the stream class and the list helpers behave on real
 * files in a scratch folder. Content is prepared and checked with standard streams through put and
 * get, so a mistake in the classes under test cannot hide itself. The cases centre on the edges:
 * files that do not open, reads that run over the end, and positions that must survive a mix of
 * calls.
 */
#include <gtest/gtest.h>

#include "Platform/BinaryFile.h"
#include "Platform/DMVIFStream.h"
#include "Platform/FileUtils.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fstream>

namespace {

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the caller opens it.
void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, just like an empty file, so only a
// comparison with non-empty text proves that the file is there.
std::string get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(BinaryFile, MissingFileFailsAndReadsNothing)
{
    dmvtest::ScratchDir dir;
    utilities::BinaryFile file;
    EXPECT_FALSE(file.open(dir.file("missing.bin"), true));
    std::string text;
    EXPECT_FALSE(file.readAll(text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(file.size(), 0);
    // With no file open the size is 0, as for an empty file, but the position is -1, which no open
    // file at its start reports.
    EXPECT_EQ(file.tell(), -1);

    // A folder is not a file, even though a standard stream would open it.
    EXPECT_FALSE(file.open(dir.path(), true));
    EXPECT_FALSE(file.readAll(text));
    EXPECT_TRUE(text.empty());
}

TEST(BinaryFile, ReadsWholeFilesAndKeepsThePositionWhenSizing)
{
    dmvtest::ScratchDir dir;
    put(dir.file("empty"), "");
    // The literal is split because "\056" would be read as one octal escape. The explicit length
    // 10 keeps the zero byte from ending the string early.
    put(dir.file("ten"), std::string("0123\0" "56789", 10));

    utilities::BinaryFile file;
    // Starts non-empty to show that reading an empty file succeeds and still clears the caller's
    // text.
    std::string text = "x";
    ASSERT_TRUE(file.open(dir.file("empty"), true));
    EXPECT_TRUE(file.readAll(text));
    EXPECT_TRUE(text.empty());

    ASSERT_TRUE(file.open(dir.file("ten"), true));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(file.readAllBytes(bytes));
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[9], '9');

    // Measuring must not move the position: from 3, size() reports 10 and the next read still
    // begins with the '3'.
    ASSERT_TRUE(file.seek(3));
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.tell(), 3);
    char buffer[4];
    EXPECT_EQ(file.read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), std::string("3\0", 2));
}

TEST(BinaryFile, ReadingPastTheEndFailsUntilReopened)
{
    dmvtest::ScratchDir dir;
    put(dir.file("ten"), "0123456789");
    utilities::BinaryFile file;
    ASSERT_TRUE(file.open(dir.file("ten"), true));
    ASSERT_TRUE(file.seek(6));
    char buffer[10];
    // From offset 6 only 4 of the 10 bytes are left. The short read sets the end state, and from
    // then on seek() fails and size() is 0 until open() is called again.
    EXPECT_EQ(file.read(buffer, 10), 4);
    EXPECT_TRUE(file.eof());
    EXPECT_FALSE(file.seek(0));
    EXPECT_EQ(file.size(), 0);
    ASSERT_TRUE(file.open(dir.file("ten"), true));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.tell(), 0);
}

TEST(DMVIFStream, MissingFileLogsAndReadsNothing)
{
    dmvtest::ScratchDir dir;
    dmvtest::LogCapture log;
    const std::string path = dir.file("nothing.mod");
    DMVIFStream stream(path.c_str(), std::ios::in | std::ios::binary);
    EXPECT_FALSE(stream.isOpen());
    EXPECT_TRUE(log.contains(Logger::INFO, "Can't open file \"" + path + "\""));
    char buffer[8];
    // A read on a stream that did not open must leave gcount() at 0 and the state failed, so that
    // a loop testing either of them ends.
    stream.read(buffer, sizeof(buffer));
    EXPECT_EQ(stream.gcount(), 0);
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());

    DMVIFStream folder(dir.path().c_str(), std::ios::in | std::ios::binary);
    EXPECT_FALSE(folder.isOpen());
}

TEST(DMVIFStream, BulkReadsAndSeeks)
{
    dmvtest::ScratchDir dir;
    put(dir.file("ten"), "0123456789");
    const std::string path = dir.file("ten");
    DMVIFStream stream(path.c_str(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(stream.isOpen());
    // Four back from the end of ten bytes is offset 6. The read of 8 delivers "6789" and raises
    // the end flag.
    stream.seekg(-4, std::ios::end);
    EXPECT_EQ(stream.tellg(), 6);
    char buffer[8] = {};
    stream.read(buffer, 8);
    EXPECT_EQ(stream.gcount(), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_TRUE(stream.eof());
}

TEST(DMVIFStream, CharacterReadsMixWithBulkReadsAndSeeks)
{
    dmvtest::ScratchDir dir;
    put(dir.file("ten"), "0123456789");
    const std::string path = dir.file("ten");
    DMVIFStream stream(path.c_str(), std::ios::in | std::ios::binary);
    // All calls share one position: get() takes offset 0, read() takes 1 to 3, get() takes 4, the
    // relative seek skips 5, and the last get() returns '6'. Look-ahead that one of them failed to
    // account for would show up as a wrong digit.
    EXPECT_EQ(stream.get(), '0');
    EXPECT_EQ(stream.tellg(), 1);
    char buffer[3];
    stream.read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "123");
    EXPECT_EQ(stream.get(), '4');
    stream.seekg(1, std::ios::cur);
    EXPECT_EQ(stream.get(), '6');
}

TEST(DMVIFStream, TruncateAndAppendModes)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("out.txt");
    put(path, "old content");
    {
        // The inner scope destroys the stream before get() looks at the file, so nothing can still
        // be waiting in a buffer.
        DMVIFStream stream(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
        ASSERT_TRUE(stream.isOpen());
        stream.write("new", 3);
        EXPECT_TRUE(stream.good());
    }
    EXPECT_EQ(get(path), "new");
    {
        DMVIFStream stream(path.c_str(), std::ios::out | std::ios::app | std::ios::binary);
        stream.write("+more", 5);
    }
    EXPECT_EQ(get(path), "new+more");
}

TEST(DMVIFStream, TextModeFollowsQt)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("crlf.txt");
    put(path, "a\r\nb");
    // Without the binary flag the carriage return is dropped: the four bytes on disk arrive as
    // three characters, and gcount() counts what was delivered.
    DMVIFStream stream(path.c_str(), std::ios::in);
    char buffer[8];
    stream.read(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(stream.gcount())), "a\nb");
}

TEST(DMVIFStream, ReadsQtResources)
{
    // Qt ships resources of its own in its libraries; any one shows the resource path works.
    QDirIterator it(":", QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        GTEST_SKIP() << "no Qt resource linked into this program";
    const QString name = it.next();
    QFile reference(name);
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const QByteArray expected = reference.readAll();

    DMVIFStream stream(name.toUtf8().constData(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(stream.isOpen());
    // The 16 spare bytes let a stream that delivers too much be noticed. The string is then cut to
    // gcount(), so the padding does not enter the comparison.
    std::string bytes(static_cast<size_t>(expected.size()) + 16, '\0');
    stream.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(stream.gcount()));
    EXPECT_EQ(bytes, expected.toStdString());
}

TEST(FileUtils, ListConversionsAndListing)
{
    const std::vector<std::string> names{"a.jpg", "Дом.jpg"};
    // The prefix is put in front as it stands, so it must bring its own slash. The Cyrillic name
    // shows that UTF-8 survives the way to QString and back.
    EXPECT_EQ(utilities::toQStringList(names, "/p/"), (QStringList{"/p/a.jpg", QString::fromUtf8("/p/Дом.jpg")}));
    EXPECT_EQ(utilities::toQStringList(names, QString()), (QStringList{"a.jpg", QString::fromUtf8("Дом.jpg")}));
    EXPECT_EQ(utilities::fromQStringList(utilities::toQStringList(names)), names);

    dmvtest::ScratchDir dir;
    put(dir.file("f.txt"), "x");
    QDir().mkpath(QString::fromStdString(dir.file("sub")));
    // The flag chooses files (false) or folders (true). Names come back without their folder, and
    // "." and ".." are not listed.
    EXPECT_EQ(utilities::listDirectory(dir.path(), false), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(utilities::listDirectory(dir.path(), true), std::vector<std::string>{"sub"});
    EXPECT_TRUE(utilities::fileExists(dir.file("f.txt")));
    EXPECT_FALSE(utilities::fileExists(dir.file("g.txt")));
}
