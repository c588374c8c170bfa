/*
 * Drives Qt's own file classes and the QML engine over a package written to a scratch folder, to
 * check that a mounted package reads like an ordinary folder tree. The package is mounted through
 * a manager while a handler object is alive, and from then on plain QFile, QFileInfo, QDir and QML
 * calls on paths under the mount name reach its contents. Most tests share one fixture package;
 * the last builds its own, since it checks the time before mounting and after the handler is gone.
 * No test passes the manager to the handler, so both simply have to be alive together.
 */
#include <gtest/gtest.h>

#include "GUI_QML/ResourcesEngine.h"
#include "pack/PackageWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace {

// Members are built in declaration order and destroyed in reverse: the handler comes after the
// manager and goes before it. Mounting waits for SetUp, when both exist.
class ResourcesEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack::PackageWriter w;
        w.addFile("qml/Main.qml", mainQml);
        w.addFile("qml/Other.qml", "import QtQuick 2.15\nItem { width: 7 }\n");
        // Other is named without an import, so it resolves only if the engine finds Other.qml in
        // the same packaged folder.
        w.addFile("qml/UsesOther.qml", "import QtQuick 2.15\nOther { height: 3 }\n");
        w.addFile("qml/controls/Button.qml", "Item {}");
        w.addFile("empty.txt", "");
        // Holds no file, so it has to be added by itself, unlike controls, which exists through
        // the path of Button.qml.
        w.addFolder("qml/nothing");
        packagePath = dir.file("ui.pak");
        ASSERT_TRUE(w.write(packagePath));
        // The mount name is the package's file name behind a slash. A fatal failure here makes the
        // framework skip the test body.
        ASSERT_EQ(manager.mountPackage(packagePath, true), "/ui.pak");
    }

    static QString q(const std::string& s) { return QString::fromStdString(s); }

    const std::string mainQml = "import QtQuick 2.15\nItem { width: 10 }\n";
    dmvtest::ScratchDir dir;
    std::string packagePath;
    Manager manager;
    qml::ResourcesEngineHandler handler;
};

TEST_F(ResourcesEngineTest, QFileReadsPackagedBytes)
{
    QFile file("/ui.pak/qml/Main.qml");
    // Asked before opening and again after, as the size must be known both ways.
    EXPECT_EQ(file.size(), static_cast<qint64>(mainQml.size()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), static_cast<qint64>(mainQml.size()));
    EXPECT_EQ(file.readAll().toStdString(), mainQml);
    EXPECT_TRUE(file.atEnd());
    // "import " fills bytes 0 to 6, so position 7 is the Q of QtQuick.
    EXPECT_TRUE(file.seek(7));
    EXPECT_EQ(file.read(7), QByteArray("QtQuick"));
    // The file is 39 bytes long. QFile lets a disk file be sought past its end, but here it is
    // refused.
    EXPECT_FALSE(file.seek(1000));
    file.close();

    QFile text("/ui.pak/qml/Main.qml");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(text.readLine(), QByteArray("import QtQuick 2.15\n"));

    QFile empty("/ui.pak/empty.txt");
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_TRUE(empty.readAll().isEmpty());

    // A folder path in front of the mount name is cut off.
    QFile prefixed(q(dir.path()) + "/ui.pak//qml///Main.qml");
    // On disk ui.pak is a regular file with nothing below it, so only the package can answer. The
    // repeated slashes count as one.
    ASSERT_TRUE(prefixed.open(QIODevice::ReadOnly));
    EXPECT_EQ(prefixed.readAll().toStdString(), mainQml);
}

TEST_F(ResourcesEngineTest, PackagedFilesAreReadOnly)
{
    QFile file("/ui.pak/qml/Main.qml");
    EXPECT_FALSE(file.open(QIODevice::ReadWrite));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(file.remove());
    EXPECT_FALSE(file.rename("/ui.pak/qml/Renamed.qml"));
    EXPECT_FALSE(QFile("/ui.pak/qml/Missing.qml").open(QIODevice::ReadOnly));
    // Set by the failed open just above, so it is read before anything else touches the manager.
    EXPECT_EQ(manager.lastError, Manager::EFileNotFound);
    EXPECT_FALSE(QDir().mkdir("/ui.pak/qml/new"));
}

TEST_F(ResourcesEngineTest, QFileInfoReportsPackagedEntries)
{
    const QFileInfo folder("/ui.pak/qml");
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.isDir());
    EXPECT_FALSE(folder.isFile());
    EXPECT_TRUE(folder.isReadable());
    EXPECT_FALSE(folder.isWritable());
    EXPECT_FALSE(folder.isHidden());
    EXPECT_FALSE(folder.isSymLink());

    const QFileInfo file("/ui.pak/qml/Main.qml");
    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.size(), static_cast<qint64>(mainQml.size()));
    EXPECT_EQ(file.fileName(), "Main.qml");
    EXPECT_EQ(file.absoluteFilePath(), "/ui.pak/qml/Main.qml");
    EXPECT_EQ(file.absolutePath(), "/ui.pak/qml");
    EXPECT_FALSE(file.isExecutable());

    EXPECT_FALSE(QFileInfo("/ui.pak/qml/Missing.qml").exists());
    // The mount root reports as a folder, though the package is a single file on disk.
    EXPECT_TRUE(QFileInfo("/ui.pak").isDir());
    EXPECT_TRUE(QFileInfo::exists("/ui.pak/empty.txt"));
}

TEST_F(ResourcesEngineTest, QDirListsDirectChildren)
{
    QDir qmlDir("/ui.pak/qml");
    EXPECT_TRUE(qmlDir.exists());
    EXPECT_EQ(qmlDir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"Main.qml", "Other.qml", "UsesOther.qml"}));
    EXPECT_EQ(qmlDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"controls", "nothing"}));
    EXPECT_EQ(qmlDir.entryList(QStringList{"Main*"}, QDir::Files, QDir::Name), QStringList{"Main.qml"});

    QStringList paths;
    for (const QFileInfo& info : qmlDir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        paths << info.filePath();
    EXPECT_EQ(paths, (QStringList{"/ui.pak/qml/Main.qml", "/ui.pak/qml/Other.qml", "/ui.pak/qml/UsesOther.qml"}));

    QStringList walked;
    QDirIterator it("/ui.pak", QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        walked << it.next();
    // The walk promises no order. The sort is case-sensitive, so "qml/Main.qml" comes before
    // "qml/controls".
    walked.sort();
    EXPECT_EQ(walked, (QStringList{"/ui.pak/empty.txt", "/ui.pak/qml/Main.qml", "/ui.pak/qml/Other.qml",
                                   "/ui.pak/qml/UsesOther.qml", "/ui.pak/qml/controls/Button.qml"}));

    EXPECT_TRUE(QDir("/ui.pak/qml/nothing").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ResourcesEngineTest, QFileCopyWritesTheSameBytes)
{
    const QString target = q(dir.file("copied.qml"));
    ASSERT_TRUE(QFile::copy("/ui.pak/qml/Main.qml", target));
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll().toStdString(), mainQml);

    const QString emptyTarget = q(dir.file("copied.txt"));
    ASSERT_TRUE(QFile::copy("/ui.pak/empty.txt", emptyTarget));
    // A missing file also has size 0; it is the asserted copy above that proves the target was
    // made.
    EXPECT_EQ(QFileInfo(emptyTarget).size(), 0);

    EXPECT_FALSE(QFile::copy("/ui.pak/qml/Missing.qml", q(dir.file("missing.qml"))));
    // A failed copy must not leave an empty target behind.
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("missing.qml"))));
}

TEST_F(ResourcesEngineTest, QmlLoadsPackagedFilesAndTheirNeighbours)
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile("/ui.pak/qml/UsesOther.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // Width 7 comes from Other.qml and height 3 from UsesOther.qml, so both files were loaded.
    EXPECT_EQ(object->property("width").toInt(), 7);
    EXPECT_EQ(object->property("height").toInt(), 3);
}

// The mount name must fill a whole path segment: "ui.pak.old" and "myui.pak" merely contain it. A
// near match does not end the search, so "/a/ui.pak.old/ui.pak/x" still gives "/ui.pak/x".
TEST_F(ResourcesEngineTest, OnlyPathsThatHoldAWholeMountNameAreTaken)
{
    EXPECT_EQ(qml::ResourcesEngineHandler::packagedPath("/a/ui.pak/qml/x.qml"), "/ui.pak/qml/x.qml");
    EXPECT_EQ(qml::ResourcesEngineHandler::packagedPath("/a/ui.pak"), "/ui.pak");
    EXPECT_EQ(qml::ResourcesEngineHandler::packagedPath("/a/ui.pak.old/qml/x.qml"), "");
    EXPECT_EQ(qml::ResourcesEngineHandler::packagedPath("/a/myui.pak/x"), "");
    EXPECT_EQ(qml::ResourcesEngineHandler::packagedPath("/a/ui.pak.old/ui.pak/x"), "/ui.pak/x");
    EXPECT_EQ(qml::ResourcesEngineHandler::packagedPath("relative/ui.pakx"), "");

    // A real folder named like a mount with a suffix stays on the disk.
    QDir(q(dir.path())).mkpath("ui.pak.old");
    const QString local = q(dir.file("ui.pak.old/notes.txt"));
    QFile out(local);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("kept");
    // Closing flushes the buffered bytes before the second QFile reads them.
    out.close();
    QFile in(local);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(q(dir.path()) + "/ui.pak.old").isDir());
}

TEST(ResourcesEngineHandlerLifetime, NothingIsTakenWithoutMountsOrAfterRemoval)
{
    dmvtest::ScratchDir dir;
    Manager manager;
    pack::PackageWriter w;
    w.addFile("a.txt", "A");
    ASSERT_TRUE(w.write(dir.file("res.pak")));
    {
        // Lives only in this block, while the manager and its mount outlast it. The first check
        // thus has a handler without a mount, and the one after the block a mount without a
        // handler.
        qml::ResourcesEngineHandler handler;
        EXPECT_FALSE(QFileInfo::exists("/res.pak/a.txt"));
        manager.mountPackage(dir.file("res.pak"), false);
        EXPECT_TRUE(QFileInfo::exists("/res.pak/a.txt"));
    }
    EXPECT_FALSE(QFileInfo::exists("/res.pak/a.txt"));
}

} // namespace
