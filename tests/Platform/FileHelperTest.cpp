/*
 * Runs the functions of platform::FileHelper against real files, so what counts is the state on
 * disk afterwards as well as the return value. A test lays out its input in a ScratchDir through
 * put, link, writeArchive or pngDeclaring, makes the call, then reads the result back with get,
 * entriesBelow, asSet or entryNames. Where a log line is expected, a LogCapture is constructed
 * before the call that writes it. Calls that could block on a named pipe run inside endsInTime,
 * which turns a hang into a failed assertion. FileSizeLimit and WorkingFolder alter state of the
 * whole process and restore it in their destructors, so their scope decides which calls they
 * affect.
 */
#include <gtest/gtest.h>

#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextCodec>

#include <quazip.h>
#include <quazipfile.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <memory>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fh = platform::FileHelper;

namespace {

// Creates the parent folders first, so a test can write "src/sub/b.txt" straight away. It must
// return void because ASSERT_TRUE leaves a function with a plain return. A failed open ends only
// this helper, marks the test as failed and lets the caller run on.
void put(const std::string& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The result of readFile is dropped, so a file that can't be read gives "" just as an empty one
// does. Where the difference matters, a test also has to check exists or a listing.
std::string get(const std::string& path)
{
    std::string text;
    fh::readFile(path, text);
    return text;
}

// The arguments follow symlink(2): first what the link points to, then where it is placed. The
// target is not looked at, which is how the dangling link further down can be made.
bool link(const std::string& target, const std::string& at) { return ::symlink(target.c_str(), at.c_str()) == 0; }

// Turns a listing into a set so that expectations don't depend on the order in which entries are
// returned.
std::set<std::string> asSet(const std::list<std::string>& items) { return {items.begin(), items.end()}; }

// Archive entry names as stored, decoded as IBM866.
std::set<std::string> entryNames(const std::string& archive)
{
    QuaZip zip(QString::fromStdString(archive));
    // The codec has to be in place before names are read, since it decides how their stored bytes
    // become text.
    zip.setFileNameCodec("IBM866");
    std::set<std::string> names;
    // An archive that doesn't open yields the same empty set as one without entries.
    if (!zip.open(QuaZip::mdUnzip))
        return names;
    for (const QString& name : zip.getFileNameList())
        names.insert(name.toStdString());
    return names;
}

// Stores names exactly as passed, among them "../x", an absolute path or "folder/", so the
// extraction tests can build archives that zipDirectory has no reason to produce.
void writeArchive(const std::string& archive, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    QuaZip zip(QString::fromStdString(archive));
    zip.setFileNameCodec("IBM866");
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, bytes] : entries) {
        QuaZipFile out(&zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        out.write(bytes);
        // One QuaZip can write only one entry at a time, so each entry is closed before the next
        // one opens.
        out.close();
    }
    // Closing writes the central directory at the end of the archive; without it there would be
    // nothing for a reader to list.
    zip.close();
}

// Makes every file write beyond `bytes` fail, as a full disk does, while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write returns an error instead, and that error is what the tests
        // need.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit is lowered. The hard limit keeps its value, because an unprivileged
        // process could not raise it again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does. In the reverse order, a write
        // between the two calls could still hit the low limit and kill the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The working folder belongs to the whole process, so relative paths in any code that runs during
// this object's life resolve against the new folder.
class WorkingFolder {
public:
    // m_old is set in the initialiser list, which runs before the body changes the folder; it
    // therefore holds the earlier path.
    explicit WorkingFolder(const std::string& path) : m_old(QDir::currentPath()) { QDir::setCurrent(QString::fromStdString(path)); }
    ~WorkingFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

// A path that doesn't exist already meets the goal of a deletion, so both functions return true
// and log nothing.
TEST(FileHelper, DeletingNothingSucceedsQuietly)
{
    dmvtest::ScratchDir dir;
    dmvtest::LogCapture log;
    EXPECT_TRUE(fh::deleteFile(dir.file("none")));
    EXPECT_TRUE(fh::removeRecursively(dir.file("none")));
    EXPECT_TRUE(log.entries().empty());
}

TEST(FileHelper, RemoveRecursivelyMovesAsideToAFreeName)
{
    dmvtest::ScratchDir dir;
    put(dir.file("tree/a/b.txt"), "b");
    // tree_1 occupies a name that a move aside might choose. It has to survive with its content,
    // and the next candidate, tree_2, must not be left over once the removal is done.
    put(dir.file("tree_1/keep.txt"), "keep");
    EXPECT_TRUE(fh::removeRecursively(dir.file("tree")));
    EXPECT_FALSE(fh::exists(dir.file("tree")));
    EXPECT_FALSE(fh::exists(dir.file("tree_2")));
    EXPECT_EQ(get(dir.file("tree_1/keep.txt")), "keep");
}

TEST(FileHelper, RemoveRecursivelyOfAPlainFileOrLinkDeletesOnlyThat)
{
    dmvtest::ScratchDir dir;
    put(dir.file("plain.txt"), "x");
    EXPECT_TRUE(fh::removeRecursively(dir.file("plain.txt")));
    EXPECT_FALSE(fh::exists(dir.file("plain.txt")));
    // The flag false lists files only, so a file that had merely been renamed would show up here.
    EXPECT_TRUE(fh::listEntries(dir.path(), false).empty()); // nothing left under another name

    put(dir.file("target/precious.txt"), "p");
    ASSERT_TRUE(link(dir.file("target"), dir.file("alias")));
    EXPECT_TRUE(fh::removeRecursively(dir.file("alias")));
    // isSymLink looks at the entry itself and not at what it points to, so a link that is still
    // there would be noticed.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(dir.file("alias"))).isSymLink());
    // Removing a link must not descend into its target; the file behind it is the proof.
    EXPECT_EQ(get(dir.file("target/precious.txt")), "p");
}

TEST(FileHelper, RenameOntoAnExistingTargetFailsAndSaysWhy)
{
    dmvtest::ScratchDir dir;
    put(dir.file("a"), "a");
    put(dir.file("b"), "b");
    dmvtest::LogCapture log;
    EXPECT_FALSE(fh::rename(dir.file("a"), dir.file("b")));
    // Two error lines belong to one refusal: the first gives the reason with the target path, the
    // second names the source that stayed where it was.
    EXPECT_TRUE(log.contains(Logger::ERROR, "Path \"" + dir.file("b") + "\" exists, can't rename"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't rename file/dir \"" + dir.file("a") + "\""));
    EXPECT_EQ(get(dir.file("b")), "b");

    // Folders take the same call as files, and their content moves along.
    put(dir.file("folder/x"), "x");
    EXPECT_TRUE(fh::rename(dir.file("folder"), dir.file("moved")));
    EXPECT_EQ(get(dir.file("moved/x")), "x");
    EXPECT_FALSE(fh::renameFile(dir.file("a"), dir.file("b")));
}

TEST(FileHelper, CopyFileCreatesTheFolderButNeverReplaces)
{
    dmvtest::ScratchDir dir;
    put(dir.file("src.txt"), "source");
    // Neither new nor new/deep exists beforehand, so a successful copy shows that copyFile makes
    // the missing parents itself.
    EXPECT_TRUE(fh::copyFile(dir.file("src.txt"), dir.file("new/deep/copy.txt")));
    EXPECT_EQ(get(dir.file("new/deep/copy.txt")), "source");
    put(dir.file("existing.txt"), "old");
    dmvtest::LogCapture log;
    EXPECT_FALSE(fh::copyFile(dir.file("src.txt"), dir.file("existing.txt")));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't copy file"));
    // The return value alone wouldn't show whether the target had been truncated before the
    // refusal; its old content does.
    EXPECT_EQ(get(dir.file("existing.txt")), "old");
}

TEST(FileHelper, CopyRecursivelySkipsHiddenEntriesLinksAndPipes)
{
    dmvtest::ScratchDir dir;
    put(dir.file("src/a.txt"), "a");
    put(dir.file("src/.hidden"), "h");
    put(dir.file("src/sub/b.txt"), "b");
    put(dir.file("outside/secret.txt"), "s");
    ASSERT_TRUE(link(dir.file("outside"), dir.file("src/linked")));
    // This link leads back to its own ancestor, so a copy that followed it would descend without
    // end.
    ASSERT_TRUE(link(dir.file("src"), dir.file("src/sub/loop")));
    // A link to a file would bring the outside file's content into the copy.
    ASSERT_TRUE(link(dir.file("outside/secret.txt"), dir.file("src/sub/secret.txt")));
    // Opening a pipe for reading blocks until some process opens it for writing. Nobody does so
    // here, and a copy that tried would never return.
    ASSERT_EQ(::mkfifo(dir.file("src/pipe").c_str(), 0600), 0);

    // Starts as false, so the later check can't pass unless the lambda has run and stored a true
    // result.
    bool copied = false;
    ASSERT_TRUE(dmvtest::endsInTime([&] { copied = fh::copyRecursively(dir.file("src"), dir.file("dst")); },
                                    {dir.file("src/pipe")}));
    EXPECT_TRUE(copied);
    // The whole map is compared, so an extra entry fails the test as surely as a missing one.
    // Neither .hidden nor linked, sub/loop, sub/secret.txt or pipe may appear.
    EXPECT_EQ(dmvtest::entriesBelow(dir.file("dst")),
              (std::map<std::string, std::string>{{"a.txt", "file:a"}, {"sub", "folder"}, {"sub/b.txt", "file:b"}}));

    dmvtest::LogCapture log;
    EXPECT_FALSE(fh::copyRecursively(dir.file("missing"), dir.file("dst2")));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Source dir \"" + dir.file("missing") + "\" doesn't exists"));
    // Files already in the target are never replaced, which counts as a failure.
    EXPECT_FALSE(fh::copyRecursively(dir.file("src"), dir.file("dst")));
}

// Whatever stands in a file's place, no read waits on it and no write goes through it; the
// reason names what is there.
TEST(FileHelper, NothingButARegularFileIsReadOrWrittenThrough)
{
    // One obstacle that stands where a file is expected. The function make places it at the first
    // path and may use the second, an ordinary file next to it, as a link target.
    struct Case {
        const char* what;
        std::function<bool(const std::string& at, const std::string& outside)> make;
        // True only for a link with an existing target: readFile follows links, whereas
        // readPlainFile refuses them.
        bool followedRead;
        // The same wording is expected from the failed plain read and from the failed plain write.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"pipe", [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0600) == 0; }, false,
         "not a plain file"},
        {"folder", [](const std::string& at, const std::string&) { return QDir().mkpath(QString::fromStdString(at)); },
         false, "a folder"},
        {"link", [](const std::string& at, const std::string& outside) { return link(outside, at); }, true, "a link"},
        {"dangling link", [](const std::string& at, const std::string& outside) { return link(outside + ".gone", at); },
         false, "a link"},
    };
    for (const Case& c : cases) {
        dmvtest::ScratchDir dir;
        const std::string at = dir.file("list.txt");
        put(dir.file("outside.txt"), "outside");
        ASSERT_TRUE(c.make(at, dir.file("outside.txt"))) << c.what;
        // Taken after the obstacle is in place, so the comparison at the end of the loop covers
        // the obstacle, the outside file and any temporary file left behind.
        const auto before = dmvtest::entriesBelow(dir.path());
        std::string followed, plain, why;
        // Each flag starts with the value that would fail its strictest check: read must become
        // true for the link, and the other two must become false.
        bool read = false, readPlain = true, written = true;
        fh::WriteFailure failure;
        ASSERT_TRUE(dmvtest::endsInTime(
            [&] {
                read = fh::readFile(at, followed);
                readPlain = fh::readPlainFile(at, plain, &why);
                written = fh::writePlainFile(at, "new order", &failure);
            },
            {at}))
            << c.what << ": waited on it";
        EXPECT_EQ(read, c.followedRead) << c.what;
        // For the link the content of the outside file arrives; in the other cases the string
        // stays as empty as it was declared.
        EXPECT_EQ(followed, c.followedRead ? "outside" : "") << c.what;
        EXPECT_FALSE(readPlain) << c.what;
        EXPECT_EQ(why, c.reason) << c.what;
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        // Being refused because of what stands at the path must not be mistaken for running out of
        // space.
        EXPECT_FALSE(failure.diskFull) << c.what;
        // The conversion to std::string makes this compare characters; two const char pointers
        // would be compared by address.
        if (std::string(c.reason) == "a link") {
            // A picture is never saved through a link either.
            const unsigned char pixel[4] = {0, 0, 0, 0};
            const std::string card = dir.file("card.bmp");
            ASSERT_TRUE(link(dir.file("outside.txt"), card));
            EXPECT_FALSE(fh::saveImage(pixel, 1, 1, card.c_str(), 1, 1, false)) << c.what;
            // The extra link has to go before the folder is compared with the earlier snapshot,
            // which doesn't contain it.
            ASSERT_EQ(::unlink(card.c_str()), 0);
        }
        EXPECT_EQ(dmvtest::entriesBelow(dir.path()), before) << c.what;
    }

    // A plain file is replaced whole, keeping its permissions, and nothing is left beside it.
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("list.txt");
    ASSERT_TRUE(fh::writePlainFile(path, "0001\n"));
    // Sets a distinct mode between two writes. If the second write swaps in a new file without
    // carrying the mode over, the check below notices.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(fh::writePlainFile(path, "0002\n"));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also holds the file type; the mask 0777 leaves only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dmvtest::entriesBelow(dir.path()), (std::map<std::string, std::string>{{"list.txt", "file:0002\n"}}));
    // A failed write names the system's reason, and only a full disk is called one.
    fh::WriteFailure failure;
    // The parent folder is missing and writePlainFile doesn't create it, so the reason is the
    // system's own text for that error.
    EXPECT_FALSE(fh::writePlainFile(dir.file("missing/list.txt"), "x", &failure));
    EXPECT_EQ(failure.reason, "No such file or directory");
    EXPECT_FALSE(failure.diskFull);
}

// A folder whose name is not UTF-8 (a Latin-1 "é") is reached, listed and copied under its own
// bytes, never under a name with U+FFFD that nobody made.
TEST(FileHelper, FileNamesThatAreNotUtf8KeepTheirBytes)
{
    dmvtest::ScratchDir dir;
    // Constructed before the first path conversion below, since the conversions depend on the
    // setting it makes.
    platform::PlatformSpecificationsQtPlatforms platform; // makes Qt keep file-name bytes
    // In UTF-8 the byte 0xE9 opens a sequence of three bytes. Here no continuation byte follows,
    // so the name can't be decoded without loss.
    const std::string latin = dir.file("caf\xe9");
    // Calls the system directly, so the folder really carries the raw byte and doesn't depend on
    // the conversion under test.
    ASSERT_EQ(::mkdir(latin.c_str(), 0700), 0);
    EXPECT_EQ(fh::fromQtPath(fh::toQtPath(latin)), latin);
    EXPECT_TRUE(fh::exists(latin));
    EXPECT_TRUE(fh::makePath(latin + "/sub"));
    EXPECT_TRUE(fh::writeFile(latin + "/sub/a.txt", "a"));
    EXPECT_EQ(get(latin + "/sub/a.txt"), "a");
    EXPECT_EQ(fh::listEntries(dir.path(), true), std::list<std::string>{"caf\xe9"});
    // Both the source and the target contain the raw byte, so the name has to survive on the
    // reading and on the writing side.
    EXPECT_TRUE(fh::copyRecursively(latin, dir.file("copy\xe9")));
    EXPECT_TRUE(fh::removeRecursively(latin));
    EXPECT_EQ(dmvtest::entriesBelow(dir.path()),
              (std::map<std::string, std::string>{
                  {"copy\xe9", "folder"}, {"copy\xe9/sub", "folder"}, {"copy\xe9/sub/a.txt", "file:a"}}));
}

TEST(FileHelper, Listings)
{
    dmvtest::ScratchDir dir;
    put(dir.file("a.txt"), "");
    // The name "t" is shorter than the suffix ".txt", so a suffix test that compared the last four
    // characters without looking at the length would go wrong on it.
    put(dir.file("t"), "");
    put(dir.file("b.png"), "");
    put(dir.file(".hidden.txt"), "");
    put(dir.file("sub/c.txt"), "");
    put(dir.file("sub/deeper/d.txt"), "");
    QDir().mkpath(QString::fromStdString(dir.file("empty")));
    ASSERT_TRUE(link(dir.path(), dir.file("sub/up"))); // a loop the walk must not follow

    // The flag chooses between files (false) and folders (true). The hidden file appears in
    // neither listing.
    EXPECT_EQ(asSet(fh::listEntries(dir.path(), false)), (std::set<std::string>{"a.txt", "t", "b.png"}));
    EXPECT_EQ(asSet(fh::listEntries(dir.path(), true)), (std::set<std::string>{"sub", "empty"}));
    // Only the folder itself is searched: sub/c.txt is left out, and so is .hidden.txt although
    // its ending matches.
    EXPECT_EQ(asSet(fh::listFilesWithSuffix(dir.path(), ".txt")), (std::set<std::string>{"a.txt"}));
    // Paths come back relative to the folder that was asked for, with the subfolder in front, as
    // in "sub/deeper/d.txt".
    EXPECT_EQ(asSet(fh::listFilesRecursively(dir.path())),
              (std::set<std::string>{"a.txt", "t", "b.png", "sub/c.txt", "sub/deeper/d.txt"}));
    // A missing folder gives an empty list, the same as a folder without files.
    EXPECT_TRUE(fh::listEntries(dir.file("missing"), false).empty());
    EXPECT_TRUE(fh::listFilesRecursively(dir.file("missing")).empty());
}

TEST(FileHelper, ReadAndWriteWholeFiles)
{
    dmvtest::ScratchDir dir;
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end: 4 for "line", 2 for the line break, 1 for the zero, 6 for "binary" and 1 for 0xFF make
    // 14.
    const std::string bytes("line\r\n\0binary\xff", 14);
    EXPECT_TRUE(fh::writeFile(dir.file("f.bin"), bytes));
    EXPECT_EQ(get(dir.file("f.bin")), bytes);
    EXPECT_EQ(fh::fileSize(dir.file("f.bin")), 14);
    EXPECT_TRUE(fh::appendToFile(dir.file("f.bin"), "+"));
    EXPECT_EQ(fh::fileSize(dir.file("f.bin")), 15);
    // Writing an empty string is a valid write that leaves an empty file, so the 15 bytes from
    // before are gone.
    EXPECT_TRUE(fh::writeFile(dir.file("f.bin"), ""));
    EXPECT_EQ(fh::fileSize(dir.file("f.bin")), 0);
    // A missing file reports size 0, so the size alone can't tell it from an empty one.
    EXPECT_EQ(fh::fileSize(dir.file("none")), 0);
    EXPECT_TRUE(fh::createFile(dir.file("made")));
    EXPECT_TRUE(fh::exists(dir.file("made")));
}

TEST(FileHelper, UnreadableOrUnwritablePathsFailWithALogLine)
{
    dmvtest::ScratchDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("folder")));
    dmvtest::LogCapture log;
    std::string text = "untouched";
    EXPECT_FALSE(fh::readFile(dir.file("missing.txt"), text));
    EXPECT_FALSE(fh::readFile(dir.file("folder"), text));
    // Neither failed read touched the output string, so a caller keeps the value it had before.
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(fh::writeFile(dir.file("no/such/folder/f.txt"), "x"));
    EXPECT_FALSE(fh::writeFile(dir.file("folder"), "x"));
    EXPECT_FALSE(fh::appendToFile(dir.file("no/such/f.txt"), "x"));
    EXPECT_FALSE(fh::createFile(dir.file("folder")));
    // Six calls fail above: two reads, two writes, one append and one creation. Each may log
    // exactly one error.
    EXPECT_EQ(log.count(Logger::ERROR), 6);
}

TEST(FileHelper, AFullDeviceNeverReplacesTheFileWithATruncatedOne)
{
    dmvtest::ScratchDir dir;
    const std::string path = dir.file("settings.proto");
    ASSERT_TRUE(fh::writeFile(path, "good old content"));
    // This is 1,048,576 bytes, sixteen times the 65,536 allowed below, so the write is bound to
    // fail part of the way through.
    const std::string large(1 << 20, 'z');
    dmvtest::LogCapture log;
    bool written;
    {
        // The limit lasts only to the end of this block, so the checks that follow run under
        // normal conditions.
        FileSizeLimit full(64 * 1024);
        written = fh::writeFile(path, large);
    }
    EXPECT_FALSE(written);
    // The old text can only survive if the new content is complete before it takes the file's
    // place.
    EXPECT_EQ(get(path), "good old content");
    EXPECT_EQ(fh::listEntries(dir.path(), false), std::list<std::string>{"settings.proto"}); // no temp left
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't write file"));

    // Appending cannot go through a temporary file, but it must still report the failure.
    EXPECT_FALSE(fh::appendToFile("/dev/full", "x"));
}

TEST(FileHelper, AFullDeviceNeverReplacesAnArchiveWithATruncatedOne)
{
    dmvtest::ScratchDir dir;
    // The content has to resist compression. A megabyte of equal bytes would shrink far below the
    // 64 KiB limit, and the archive would then be written without an error.
    std::string noise(1 << 20, '\0');
    uint32_t x = 7;
    for (char& c : noise) {
        // A linear congruential generator with a fixed seed gives the same bytes in each run;
        // unsigned arithmetic wraps modulo 2^32 as it needs to.
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after short periods
        // and would compress well.
        c = static_cast<char>(x >> 24);
    }
    put(dir.file("src/noise.bin"), noise);
    put(dir.file("project.zip"), "previous archive");
    dmvtest::LogCapture log;
    bool zipped;
    {
        FileSizeLimit full(64 * 1024);
        zipped = fh::zipDirectory(dir.file("project.zip"), dir.file("src"), "");
    }
    EXPECT_FALSE(zipped);
    EXPECT_EQ(get(dir.file("project.zip")), "previous archive");
    // The source folder isn't counted, since only files are listed; a half-written archive under a
    // temporary name would be.
    EXPECT_EQ(asSet(fh::listEntries(dir.path(), false)), std::set<std::string>{"project.zip"});
}

TEST(FileHelper, AbsoluteAndUrlPaths)
{
    dmvtest::ScratchDir dir;
    const std::string cwd = QDir::currentPath().toStdString();
    // A relative path starts from the working folder. The "." disappears and "a/.." cancels out,
    // which leaves exports/a.zip.
    EXPECT_EQ(fh::absolutePath("exports/./a/../a.zip"), cwd + "/exports/a.zip");
    // The double slash collapses and "y/.." cancels out, giving /x/z.
    EXPECT_EQ(fh::absolutePath("/x//y/../z"), "/x/z");
    // The space, the percent sign and the Cyrillic letters all come back as they are, with no
    // percent encoding left in the result.
    EXPECT_EQ(fh::localFileUrlPath("/tmp/План дома/a b%.png"), "/tmp/План дома/a b%.png");
}

TEST(FileHelper, ImageBufferRoundTripsExactly)
{
    dmvtest::ScratchDir dir;
    // 1 x 2 RGBA: first row (the bottom of the picture) red, second blue.
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};
    const std::string png = dir.file("p.png");
    // The first pair of numbers is the size of the buffer and the second the size to save at; the
    // last argument says that the pixels carry alpha.
    ASSERT_TRUE(fh::saveImage(rgba, 1, 2, png.c_str(), 1, 2, true));
    const QImage written(QString::fromStdString(png));
    // QImage counts rows from the top while the buffer begins with the bottom row, so the buffer's
    // second row has to appear at y = 0.
    EXPECT_EQ(QColor(written.pixel(0, 0)).blue(), 255); // upright: blue on top
    EXPECT_EQ(QColor(written.pixel(0, 1)).red(), 255);
    int w = 0, h = 0;
    bool alpha = false;
    unsigned char* loaded = fh::loadImage(png.c_str(), w, h, alpha);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    EXPECT_TRUE(alpha);
    // PNG is lossless, so all 1 x 2 x 4 = 8 bytes must match, including the partial alpha of 128
    // and the row order.
    EXPECT_EQ(std::vector<unsigned char>(loaded, loaded + 8), std::vector<unsigned char>(rgba, rgba + 8));
    // loadImage hands over an array that the caller has to release with delete[].
    delete[] loaded;

    // RGB with a width whose rows need padding.
    const int width = 3, height = 2, stride = 12;
    // Three pixels take 9 bytes, and rows are rounded up to a multiple of four, hence 12. The 3
    // padding bytes stay zero.
    std::vector<unsigned char> rgb(stride * height, 0);
    // The pattern makes neighbouring bytes differ, which exposes shifted rows or swapped channels.
    // Its largest value, at y = 1 and i = 8, is 40 + 160 + 1 = 201 and still fits a byte.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i)
            rgb[y * stride + i] = static_cast<unsigned char>(y * 40 + i * 20 + 1);
    const std::string rgbPng = dir.file("rgb.png");
    ASSERT_TRUE(fh::saveImage(rgb.data(), width, height, rgbPng.c_str(), width, height, false));
    loaded = fh::loadImage(rgbPng.c_str(), w, h, alpha);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(alpha);
    // Compares the 9 pixel bytes of each row and ignores the padding, whose content isn't part of
    // the contract.
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(std::vector<unsigned char>(loaded + y * stride, loaded + y * stride + width * 3),
                  std::vector<unsigned char>(rgb.begin() + y * stride, rgb.begin() + y * stride + width * 3));
    delete[] loaded;
}

TEST(FileHelper, ImagesScaleAndJpegHasNoAlpha)
{
    dmvtest::ScratchDir dir;
    std::vector<unsigned char> rgba(4 * 4 * 4, 200);
    const std::string jpg = dir.file("scaled.jpg");
    // The 4 x 4 buffer is saved as 5 x 3, so the picture is stretched to the requested size
    // without keeping its proportions.
    ASSERT_TRUE(fh::saveImage(rgba.data(), 4, 4, jpg.c_str(), 5, 3, true));
    int w = 0, h = 0;
    // Starts as true, so the later false must have been set by loadImage.
    bool alpha = true;
    unsigned char* loaded = fh::loadImage(jpg.c_str(), w, h, alpha);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_FALSE(alpha);
    delete[] loaded;

    dmvtest::LogCapture log;
    EXPECT_EQ(fh::loadImage(dir.file("missing.png").c_str(), w, h, alpha), nullptr);
    EXPECT_TRUE(log.contains(Logger::ERROR, "Failed to load image with Qt"));
    // Unlike copyFile, saveImage doesn't create missing folders.
    EXPECT_FALSE(fh::saveImage(rgba.data(), 4, 4, dir.file("no/such/x.png").c_str(), 4, 4, true));
    // A null buffer is refused by the return value, even though the target path could be written.
    EXPECT_FALSE(fh::saveImage(nullptr, 4, 4, jpg.c_str(), 4, 4, true));
}

TEST(FileHelper, ImagesAreLookedUpInTheResourcesFolderFirst)
{
    dmvtest::ScratchDir dir;
    // All locations are placed below the scratch folder, so the lookup can't pick up files of the
    // machine the test runs on.
    platform::PlatformSpecificationsQtPlatforms::Locations where;
    where.tempRoot = dir.file("tmp");
    where.dataFolder = dir.file("data");
    where.homeFolder = dir.file("home");
    where.applicationDir = dir.file("bin");
    platform::PlatformSpecificationsQtPlatforms platformObject(where);
    platformObject.init();
    // Comes after init() and stays alive through the lookups below.
    platform::ResourcesManager resources;
    // Resources lies beside bin, the folder given as applicationDir, and not inside it.
    QDir().mkpath(QString::fromStdString(dir.file("Resources/tex")));
    QDir().mkpath(QString::fromStdString(dir.file("bin")));

    const unsigned char pixel[] = {1, 2, 3, 4};
    ASSERT_TRUE(fh::saveImage(pixel, 1, 1, dir.file("Resources/tex/r.png").c_str(), 1, 1, true));
    int w = 0, h = 0;
    bool alpha = false;
    // The relative name carries no hint of the scratch folder, so it can only be found through the
    // resources folder.
    unsigned char* loaded = fh::loadImage("tex/r.png", w, h, alpha);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(loaded, loaded + 4), std::vector<unsigned char>(pixel, pixel + 4));
    delete[] loaded;
    // A path outside the resources folder is still found as given.
    loaded = fh::loadImage(dir.file("Resources/tex/r.png").c_str(), w, h, alpha);
    EXPECT_NE(loaded, nullptr);
    delete[] loaded;
}

TEST(FileHelper, ZipHoldsExactlyTheFilesAndSkipsOnlyLinks)
{
    dmvtest::ScratchDir dir;
    put(dir.file("src/a.txt"), "a");
    put(dir.file("src/sub/b.txt"), "b");
    put(dir.file("src/.hidden"), "h");
    QDir().mkpath(QString::fromStdString(dir.file("src/emptyFolder")));
    // Links among the entries must not hide the files listed after them.
    for (int i = 0; i < 6; ++i) {
        put(dir.file("src/links/f" + std::to_string(i)), "f");
        // Each link sits next to a regular file in the same folder, so a walk that lost its place
        // after skipping a link would miss some of f0 to f5.
        ASSERT_TRUE(link(dir.file("src/a.txt"), dir.file("src/links/l" + std::to_string(i))));
    }
    // Points to the folder above the source; following it would lead back into src and also to the
    // archive being written.
    ASSERT_TRUE(link(dir.path(), dir.file("src/links/up")));

    const std::string archive = dir.file("out.zip");
    ASSERT_TRUE(fh::zipDirectory(archive, dir.file("src"), "a comment"));
    // Neither .hidden nor emptyFolder is expected in the archive, which leaves these two files and
    // the six below links.
    std::set<std::string> expected{"a.txt", "sub/b.txt"};
    for (int i = 0; i < 6; ++i)
        expected.insert("links/f" + std::to_string(i));
    EXPECT_EQ(entryNames(archive), expected);

    QuaZip zip(QString::fromStdString(archive));
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    EXPECT_EQ(zip.getComment(), "a comment");
}

TEST(FileHelper, ZipOfEmptyOrMissingFolders)
{
    dmvtest::ScratchDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("empty")));
    // An empty folder is no error: the call succeeds and the archive has no entries.
    EXPECT_TRUE(fh::zipDirectory(dir.file("empty.zip"), dir.file("empty"), ""));
    EXPECT_TRUE(entryNames(dir.file("empty.zip")).empty());

    put(dir.file("previous.zip"), "previous archive");
    dmvtest::LogCapture log;
    EXPECT_FALSE(fh::zipDirectory(dir.file("previous.zip"), dir.file("missing"), ""));
    EXPECT_TRUE(log.contains(Logger::WARNING, "dir.exists(" + dir.file("missing") + ")=FALSE"));
    // The missing source has to be noticed before the target is touched, or the earlier archive
    // would be lost.
    EXPECT_EQ(get(dir.file("previous.zip")), "previous archive");
    EXPECT_FALSE(fh::zipDirectory(dir.file("no/such/out.zip"), dir.file("empty"), ""));
    EXPECT_TRUE(log.contains(Logger::WARNING, "error zipping"));
}

TEST(FileHelper, RelativeZipPathsAreTakenFromTheWorkingFolder)
{
    dmvtest::ScratchDir dir;
    put(dir.file("project/p.txt"), "p");
    // Declared after dir and so destroyed before it: the process leaves the scratch folder before
    // the ScratchDir ends.
    WorkingFolder cwd(dir.path());
    ASSERT_TRUE(fh::zipDirectory("project.zip", "project", ""));
    EXPECT_EQ(entryNames(dir.file("project.zip")), (std::set<std::string>{"p.txt"}));
    // testRead unpacks the archive into the second path, which is also taken relative to the
    // working folder.
    ASSERT_TRUE(fh::testRead("project.zip", "unpacked", "", ""));
    EXPECT_EQ(get(dir.file("unpacked/p.txt")), "p");
}

TEST(FileHelper, CyrillicNamesRoundTripThroughIbm866)
{
    dmvtest::ScratchDir dir;
    put(dir.file("src/план/Дом.txt"), "стены");
    const std::string archive = dir.file("ru.zip");
    ASSERT_TRUE(fh::zipDirectory(archive, dir.file("src"), ""));

    QFile raw(QString::fromStdString(archive));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // IBM866 uses one byte per character: 4 for the folder, 1 for the slash and 7 for the file
    // name make 12. UTF-8 would need 19.
    const QByteArray cp866 = QTextCodec::codecForName("IBM866")->fromUnicode(QStringLiteral("план/Дом.txt"));
    EXPECT_EQ(cp866.size(), 12);
    // Searches the raw bytes of the archive, so the check doesn't rely on QuaZip decoding the name
    // the way it was encoded.
    EXPECT_TRUE(raw.readAll().contains(cp866));

    ASSERT_TRUE(fh::testRead(archive, dir.file("out"), "", ""));
    EXPECT_EQ(get(dir.file("out/план/Дом.txt")), "стены");
}

TEST(FileHelper, ExtractionFiltersAndRenames)
{
    dmvtest::ScratchDir dir;
    const std::string archive = dir.file("project.zip");
    writeArchive(archive, {{"project.proto", "scene"}, {"project.meta", "meta"}, {"sub/project.meta.old", "old"},
                           {"folder/", ""}});
    // The filter matches a part of the entry name, which is why sub/project.meta.old is unpacked
    // too and keeps its subfolder.
    ASSERT_TRUE(fh::testRead(archive, dir.file("meta"), "project.meta", ""));
    EXPECT_EQ(asSet(fh::listFilesRecursively(dir.file("meta"))),
              (std::set<std::string>{"project.meta", "sub/project.meta.old"}));

    // The last argument replaces the name of the unpacked file, so project.proto ends up as
    // scene.bin.
    ASSERT_TRUE(fh::testRead(archive, dir.file("one"), "project.proto", "scene.bin"));
    EXPECT_EQ(asSet(fh::listFilesRecursively(dir.file("one"))), (std::set<std::string>{"scene.bin"}));
    EXPECT_EQ(get(dir.file("one/scene.bin")), "scene");

    // An empty filter selects all entries, and the one ending in a slash becomes a folder.
    ASSERT_TRUE(fh::testRead(archive, dir.file("all"), "", ""));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.file("all/folder"))).isDir());
}

TEST(FileHelper, ExtractionNeverWritesOutsideTheDestination)
{
    dmvtest::ScratchDir dir;
    const std::string archive = dir.file("evil.zip");
    const QString absolute = QString::fromStdString(dir.file("absolute.txt"));
    // Five of the six names lead out of the destination or use another system's path forms.
    // "sub/../../y" goes down one level and up two, so it ends above dest even though it doesn't
    // start with "..".
    writeArchive(archive, {{"../x", "up"}, {"sub/../../y", "up"}, {"..\\z", "up"}, {absolute, "abs"},
                           {"C:evil.txt", "drive"}, {"ok.txt", "fine"}});
    dmvtest::LogCapture log;
    // Refused entries are skipped and don't make the call fail; the harmless entry is still
    // unpacked.
    ASSERT_TRUE(fh::testRead(archive, dir.file("dest"), "", ""));
    EXPECT_EQ(get(dir.file("dest/ok.txt")), "fine");
    // The listing covers the parent of dest as well, so a file written one level too high would
    // show up here.
    EXPECT_EQ(asSet(fh::listFilesRecursively(dir.path())), (std::set<std::string>{"evil.zip", "dest/ok.txt"}));
    // One warning for each of the five refused names, and none for ok.txt.
    EXPECT_EQ(log.count(Logger::WARNING), 5);
    EXPECT_TRUE(log.contains(Logger::WARNING, "\"../x\""));
}

// A picture taken out of an archive whose entries unpack far beyond what they weigh: nothing
// is written, whichever entry is asked for.
TEST(FileHelper, ExtractionRefusesArchivesThatUnpackBeyondReason)
{
    dmvtest::ScratchDir dir;
    const std::string archive = dir.file("bomb.zip");
    // The second entry is 64 MiB of zeros, which deflate packs into a tiny fraction of that size.
    writeArchive(archive, {{"project.meta", "meta"}, {"project.proto.bmp", QByteArray(64 << 20, '\0')}});
    // Below 1 MiB the content has shrunk more than 64 times, which confirms that the archive is as
    // lopsided as the test needs.
    ASSERT_LT(QFileInfo(QString::fromStdString(archive)).size(), 1 << 20);
    // Asks for the oversized entry, for the harmless one and for everything. All three are
    // refused, so the check covers the whole archive and not just the chosen entry.
    for (const char* filter : {"project.proto.bmp", "project.meta", ""}) {
        dmvtest::LogCapture log;
        EXPECT_FALSE(fh::testRead(archive, dir.file("out"), filter, "")) << filter;
        EXPECT_TRUE(log.contains(Logger::WARNING, "more than 100 times its packed size")) << filter;
    }
    // Not even the destination folder may exist, so the refusal has to come before anything is
    // created.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("out"))));
}

TEST(FileHelper, ExtractionReportsFailures)
{
    dmvtest::ScratchDir dir;
    const std::string archive = dir.file("a.zip");
    writeArchive(archive, {{"a.txt", "a"}});
    QDir().mkpath(QString::fromStdString(dir.file("dest/a.txt"))); // a folder where the file must go
    dmvtest::LogCapture log;
    EXPECT_FALSE(fh::testRead(archive, dir.file("dest"), "", ""));
    EXPECT_TRUE(log.contains(Logger::WARNING, "can't open output"));

    put(dir.file("broken.zip"), "this is not an archive");
    // A file that isn't an archive and a file that doesn't exist both fail at opening, with the
    // same kind of warning.
    EXPECT_FALSE(fh::testRead(dir.file("broken.zip"), dir.file("dest2"), "", ""));
    EXPECT_FALSE(fh::testRead(dir.file("missing.zip"), dir.file("dest2"), "", ""));
    EXPECT_TRUE(log.contains(Logger::WARNING, "Error zip.open() file"));
}

TEST(FileHelper, Base64Files)
{
    dmvtest::ScratchDir dir;
    put(dir.file("empty"), "");
    EXPECT_TRUE(fh::fileToBase64File(dir.file("empty"), dir.file("empty.b64")));
    EXPECT_EQ(get(dir.file("empty.b64")), "");

    // The length is a multiple of three, so the result has no padding: 15,000,000 / 3 x 4 =
    // 20,000,000 characters.
    QByteArray big(15000000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    put(dir.file("big"), big.toStdString());
    EXPECT_TRUE(fh::fileToBase64File(dir.file("big"), dir.file("big.b64")));
    EXPECT_EQ(fh::fileSize(dir.file("big.b64")), 20000000);
    // Compared with an encoding made in one go. If the file were encoded in pieces whose length
    // isn't a multiple of three, padding would appear in the middle and fail this check.
    EXPECT_EQ(get(dir.file("big.b64")), big.toBase64().toStdString());

    put(dir.file("odd"), "abcd");
    EXPECT_TRUE(fh::fileToBase64File(dir.file("odd"), dir.file("odd.b64")));
    // Three bytes give YWJj, and the one left over gives two characters and two padding signs.
    EXPECT_EQ(get(dir.file("odd.b64")), "YWJjZA==");

    put(dir.file("target"), "keep");
    dmvtest::LogCapture log;
    EXPECT_FALSE(fh::fileToBase64File(dir.file("missing"), dir.file("target")));
    // A source that can't be read must leave the existing target alone.
    EXPECT_EQ(get(dir.file("target")), "keep");
}

namespace {

// PNG stores its numbers with the highest byte first. For 8193, which is 0x2001, the shifts by 24,
// 16, 8 and 0 append 00 00 20 01.
void putBigEndian(std::string& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A PNG whose header declares the size, followed by a few bytes of (useless) data.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The checksum of a PNG chunk covers its type and data but not its length, so these are
    // collected here while the length goes straight into png.
    std::string ihdr = "IHDR";
    putBigEndian(ihdr, width);
    putBigEndian(ihdr, height);
    // Bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter and interlacing.
    // The explicit length of 5 keeps the zero bytes.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    // The header data is two sizes of 4 bytes and the 5 bytes above, 13 in all.
    putBigEndian(png, 13);
    png += ihdr;
    putBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()),
                                                       static_cast<uInt>(ihdr.size()))));
    for (const char* type : {"IDAT", "IEND"}) {
        // Both chunks are empty, so the length is 0 and the checksum covers only the four letters
        // of the type.
        putBigEndian(png, 0);
        png += type;
        putBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type), 4)));
    }
    return png;
}

} // namespace

TEST(FileHelper, PicturesDeclaringTooManyPixelsAreRefusedBeforeDecoding)
{
    dmvtest::ScratchDir dir;
    struct Case {
        std::uint32_t width, height;
        bool accepted;
    };
    // The limit holds for each side: 8192 passes, 8193 does not. The case 8193 x 16 has only
    // 131,088 pixels and is still refused, while 8192 x 8192 with 67,108,864 is accepted.
    const Case cases[] = {
        {16384, 16384, false}, {8193, 16, false}, {16, 8193, false}, {8192, 8192, true},
        {8192, 8191, true},    {300, 200, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("declared.png");
        ASSERT_TRUE(fh::writeFile(path, pngDeclaring(c.width, c.height)));
        // A new capture for each case keeps the refusal logged by an earlier one out of this
        // check.
        dmvtest::LogCapture log;
        int w = 0, h = 0;
        EXPECT_EQ(fh::checkImageSize(path, &w, &h), c.accepted) << c.width << " x " << c.height;
        // The same picture held in memory, as an older project's thumbnail is.
        EXPECT_EQ(fh::checkImageDataSize(pngDeclaring(c.width, c.height), "thumbnail"), c.accepted)
            << c.width << " x " << c.height;
        EXPECT_EQ(log.contains(Logger::ERROR, "refused: it declares"), !c.accepted) << c.width << " x " << c.height;
        // Accepted pictures are only measured, not loaded, since their pixel data is empty.
        if (c.accepted) {
            EXPECT_EQ(w, static_cast<int>(c.width));
            EXPECT_EQ(h, static_cast<int>(c.height));
        } else {
            bool alpha = false;
            EXPECT_EQ(fh::loadImage(path.c_str(), w, h, alpha), nullptr);
        }
    }
    // A real picture inside the caps still loads.
    QImage image(64, 32, QImage::Format_RGB888);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("fine.webp"))));
    int w = 0, h = 0;
    bool alpha = true;
    // The array form of unique_ptr releases with delete[], which matches how loadImage allocates.
    std::unique_ptr<unsigned char[]> pixels(fh::loadImage(dir.file("fine.webp").c_str(), w, h, alpha));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
}

// A picture is decoded only from a regular file: a pipe or a folder in its place (a plan's
// picture, a texture of the project) is refused at once, never waited on.
TEST(FileHelper, PicturesAreReadOnlyFromRegularFiles)
{
    dmvtest::ScratchDir dir;
    const std::string pipe = dir.file("plan.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.file("texture.png");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    for (const std::string& path : {pipe, folder}) {
        SCOPED_TRACE(path);
        dmvtest::LogCapture log;
        // Starts as true, so the refusal below has to come from checkImageSize.
        bool checked = true;
        unsigned char* pixels = nullptr;
        ASSERT_TRUE(dmvtest::endsInTime(
            [&] {
                checked = fh::checkImageSize(path);
                int w = 0, h = 0;
                bool alpha = false;
                pixels = fh::loadImage(path.c_str(), w, h, alpha);
            },
            {pipe}))
            << "waited on a pipe";
        EXPECT_FALSE(checked);
        EXPECT_EQ(pixels, nullptr);
        // Does nothing for the expected null pointer and releases the pixels should the check
        // above have failed.
        delete[] pixels;
        EXPECT_TRUE(log.contains(Logger::ERROR, "is no regular file"));
    }
}
