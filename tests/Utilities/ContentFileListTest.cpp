/*
 * Checks how a list of relative paths and SHA-1 hashes is parsed and written back, and how files
 * are hashed, on real files in a scratch folder. write() puts the given bytes there and returns
 * the path, which the static functions of ContentFileList then take. One test covers parsing and
 * the round trip through format(), the other hashing and first lines.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "Utilities/ContentFileList.h"
#include "support/TestSupport.h"

using utilities::ContentFileList;

namespace {

// The local QFile flushes and closes when it goes out of scope, so the bytes are in the file
// before the caller passes the path on.
QString write(const dmvtest::ScratchDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = QString::fromStdString(dir.file(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

const QByteArray kHashA = "0123456789abcdef0123456789abcdef01234567";
const QByteArray kHashB = "89abcdef0123456789abcdef0123456789abcdef";

} // namespace

// Well-formed lines are read, a later key wins, and every malformed line is skipped: no hash,
// a hash of another form, a path that would leave the folder, an empty line.
TEST(ContentFileList, ReadsEntriesAndSkipsMalformedLines)
{
    dmvtest::ScratchDir dir;
    // Empty fields are passed over and fields after the hash ignored, so ";;path;;hash;extra" is a
    // good entry, while an uppercase hash is not. The last line has no newline and must still
    // count.
    const QByteArray text = "PrintableModels/chair.mod;" + kHashA + "\r\n" +
                            "PrintableModels/chair.mod;" + kHashB + "\n" +
                            ";;PrintableTextures/wood.jpg;;" + kHashA + ";extra\n" +
                            "\n" +
                            "lonely\n" +
                            "PrintableModels/table.mod;NOTAHASH\n" +
                            "PrintableModels/upper.mod;" + kHashA.toUpper() + "\n" +
                            "../outside.mod;" + kHashA + "\n" +
                            "/absolute.mod;" + kHashA + "\n" +
                            "Printable\\\\back.mod;" + kHashA + "\n" +
                            "last.mod;" + kHashB;
    const ContentFileList::Entries entries = ContentFileList::read(write(dir, "fileList.csv", text));
    EXPECT_EQ(entries.keys(), (QStringList{"PrintableModels/chair.mod", "PrintableTextures/wood.jpg", "last.mod"}));
    EXPECT_EQ(entries.value("PrintableModels/chair.mod"), QString(kHashB));
    EXPECT_EQ(entries.value("PrintableTextures/wood.jpg"), QString(kHashA));
    EXPECT_EQ(ContentFileList::read(write(dir, "back.csv", ContentFileList::format(entries))), entries);
    EXPECT_TRUE(ContentFileList::read(QString::fromStdString(dir.file("absent.csv"))).isEmpty());
}

TEST(ContentFileList, HashesAndFirstLines)
{
    dmvtest::ScratchDir dir;
    // Across several blocks of 8192 bytes.
    QByteArray bytes;
    // 30000 bytes make three full blocks (24576) and a last one of 5424, so a partly filled block
    // is hashed too.
    for (int i = 0; i < 30000; ++i)
        bytes.append(static_cast<char>(i * 7));
    const QString path = write(dir, "model.mod", bytes);
    EXPECT_EQ(ContentFileList::fileHash(path),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    // The SHA-1 of no bytes at all: an empty file has a real hash, unlike one that can't be
    // opened.
    EXPECT_EQ(ContentFileList::fileHash(write(dir, "empty", "")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(ContentFileList::fileHash(QString::fromStdString(dir.file("absent"))),
              ContentFileList::kUnreadableHash);
    EXPECT_FALSE(ContentFileList::isSha1Hex(ContentFileList::kUnreadableHash));

    EXPECT_EQ(ContentFileList::firstLine(write(dir, "hash.csv", kHashA + "\r\nmore\n")), QString(kHashA));
    // A first line longer than asked for is cut, never read whole.
    const QString huge = write(dir, "huge.csv", QByteArray(100000, 'f'));
    EXPECT_EQ(ContentFileList::firstLine(huge, 64).size(), 64);
}
