/*
 * Runs the exporter's worker thread against scratch folders and checks both of its jobs: the model
 * export that ends in a Base64 price file, and the order archive. A test prepares the export
 * folder, attaches a Heard, starts a job and then waits until the thread has stopped and its
 * closing signal has arrived. Heard receives signals through the test thread's event loop, whereas
 * handlers connected directly run on the worker and can hold or cancel it at a known progress
 * value. The cancel flag is static, hence shared by all exporters, so it has to be down again
 * after a cancelled run.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSemaphore>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "Engine3D/Print/PrintModelFixtures.h"
#include "Engine3D/Print/PrintableObjExporter.h"
#include "Platform/FileHelper.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using dmvtest::PrintExport;
using dmvtest::floorTriangle;
using dmvtest::printPart;
using dmvtest::printRoom;
using dmvtest::printSet;
using dmvtest::printSnapshot;

namespace {

// A file that cannot be opened reads as empty.
QByteArray readBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names of the files an archive holds, extracted into `folder`.
QStringList archiveEntries(const std::string& archive, const std::string& folder)
{
    // Extraction really writes the entries to `folder`, so a caller can go on to read them or open
    // an archive found among them.
    platform::FileHelper::testRead(archive, folder, "", "");
    QStringList names;
    for (const std::string& file : platform::FileHelper::listFilesRecursively(folder))
        names << QDir(QString::fromStdString(folder)).relativeFilePath(QString::fromStdString(file));
    // Sorted, so that expected lists do not depend on the order in which the folder is walked.
    names.sort();
    return names;
}

// Two sets of one room each, printable at 1/100.
PrintExport::ModelSnapshot twoRooms()
{
    return printSnapshot({printSet({printRoom("A", {printPart(floorTriangle(), "a.jpg")})}, 1.0f),
                          printSet({printRoom("B", {printPart(floorTriangle(), "b.jpg")})}, 1.0f)});
}

// What the exporter said, heard on the main thread as the interface hears it.
struct Heard {
    // Has to be built before the run starts, or early signals are missed. With `context` as
    // receiver, signals emitted on the worker are queued to the thread that built this object and
    // are delivered only while its event loop runs. The connections end with `context`, so nothing
    // calls into a destroyed Heard.
    explicit Heard(PrintExport& exporter)
    {
        QObject::connect(&exporter, &PrintExport::onProgress, &context, [this](float p) { progress.push_back(p); });
        QObject::connect(&exporter, &PrintExport::onExportFinished, &context,
                         [this](const QString& path) { priced.push_back(path.toStdString()); });
        QObject::connect(&exporter, &PrintExport::onFinished, &context, [this]() { ++archived; });
        QObject::connect(&exporter, &PrintExport::onFailed, &context,
                         [this](const QString& key) { failures.push_back(key.toStdString()); });
        QObject::connect(&exporter, &PrintExport::onProgressText, &context,
                         [this](const QString& key) { texts.push_back(key.toStdString()); });
    }
    // Progress and texts do not count as an end. A cancelled run sends none of the three closing
    // signals, so this stays false after one.
    bool ended() const { return !priced.empty() || archived > 0 || !failures.empty(); }

    QObject context;
    std::vector<float> progress;
    std::vector<std::string> priced;
    std::vector<std::string> failures;
    std::vector<std::string> texts;
    int archived = 0;
};

class PrintableObjExporterTest : public ::testing::Test {
protected:
    std::string tempFolder() const { return scratch.file("tmp"); }
    std::string dataFolder() const { return scratch.file("data"); }
    // The reset gives each exporter an emptied export folder with its textures folder inside. It
    // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<PrintExport> makeExporter()
    {
        platform::FileHelper::makePath(tempFolder());
        platform::FileHelper::makePath(dataFolder());
        auto exporter = std::make_unique<PrintExport>(tempFolder(), dataFolder());
        EXPECT_TRUE(exporter->resetExportFolder());
        return exporter;
    }
    // Both conditions are needed: the thread may stop while its last signal is still queued, and
    // that signal may be heard just before the thread stops.
    bool finished(PrintExport& exporter, const Heard& heard)
    {
        return dmvtest::waitFor([&]() { return !exporter.isRunning() && heard.ended(); });
    }

    // The exporters are locals of the test bodies, so they are destroyed before this member and
    // never outlive it.
    dmvtest::ScratchDir scratch;
};

} // namespace

TEST_F(PrintableObjExporterTest, ThePriceModeReportsItsStepsThenTheBase64OfTheModel)
{
    auto exporter = makeExporter();
    Heard heard(*exporter);
    ASSERT_TRUE(exporter->startModelExport(twoRooms()));
    ASSERT_TRUE(finished(*exporter, heard));

    EXPECT_TRUE(heard.failures.empty());
    // Up to the end: the rooms to 99, the price file to 100.
    EXPECT_EQ(heard.progress, (std::vector<float>{30.0f, 66.0f, 99.0f, 100.0f}));
    EXPECT_EQ(heard.texts, (std::vector<std::string>{"PRINT3D_PROGRESSBAR_EXPORTING_MODEL",
                                                     "PRINT3D_PROGRESSBAR_ARCHIVING_MODEL"}));
    ASSERT_EQ(heard.priced.size(), 1u);
    EXPECT_EQ(heard.priced[0], dataFolder() + "/objForPrice.zip_base64");

    // The Base64 text decodes to a zip holding the model alone; the transient copies are gone.
    const QByteArray zip = QByteArray::fromBase64(readBytes(heard.priced[0]));
    // A missing price file would also decode to nothing, so this comes before anything is
    // unpacked.
    ASSERT_FALSE(zip.isEmpty());
    const std::string zipPath = scratch.file("price.zip");
    ASSERT_TRUE(platform::FileHelper::saveWholeFile(zipPath, zip.constData(), zip.size()));
    // The textures are left out: the price depends on the model file alone.
    EXPECT_EQ(archiveEntries(zipPath, scratch.file("price")), QStringList{"export.obj"});
    EXPECT_EQ(readBytes(scratch.file("price/export.obj")), readBytes(exporter->exportFolder() + "/export.obj"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dataFolder() + "/objForPrice")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dataFolder() + "/objForPrice.zip")));
    // The records can be read once the run is over. The default material has one beside the images
    // the parts name.
    EXPECT_EQ(exporter->textures().count("a.jpg"), 1u);
    EXPECT_EQ(exporter->textures().count(PrintExport::kDefaultMaterial), 1u);
}

TEST_F(PrintableObjExporterTest, CancellingDuringTheSecondSetWritesNoMaterialsAndReportsNothing)
{
    auto exporter = makeExporter();
    Heard heard(*exporter);
    // On the worker itself, once the first set's room is written: a cancel between blocks.
    const QMetaObject::Connection cancelling =
        QObject::connect(exporter.get(), &PrintExport::onProgress, exporter.get(),
                         [](float p) {
                             // The reported values are 30, 66 and so on. 30 stays below the limit
                             // and lets the first room be written; 66 is over it and raises the
                             // flag before the second.
                             if (p > 33.0f)
                                 PrintExport::setCancelFlag(1);
                         },
                         Qt::DirectConnection);
    ASSERT_TRUE(exporter->startModelExport(twoRooms()));
    // Waits for the thread alone, since finished() would also wait for a closing signal that a
    // cancelled run does not send.
    ASSERT_TRUE(dmvtest::waitFor([&]() { return exporter->isFinished(); }));
    // The condition is never true, so this just keeps the event loop going for a moment. A signal
    // still queued would be delivered here, which gives the checks for silence below their
    // meaning.
    dmvtest::waitFor([]() { return false; }, 50);

    EXPECT_TRUE(heard.priced.empty());
    EXPECT_TRUE(heard.failures.empty());
    EXPECT_EQ(heard.archived, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(exporter->exportFolder() + "/export.obj.mtl")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(exporter->priceFilePath())));
    // The partly written model stays in the folder: the first room is in it, the second is not.
    std::string obj;
    platform::FileHelper::readFile(exporter->exportFolder() + "/export.obj", obj);
    EXPECT_NE(obj.find("o A\n"), std::string::npos);
    EXPECT_EQ(obj.find("o B\n"), std::string::npos);

    // The next export starts clean.
    QObject::disconnect(cancelling);
    // A second listener, so that its counts belong to this run alone. The handler above is
    // disconnected first, or it would cancel again at 66. The flag it raised must also be down by
    // the time this run looks at it.
    Heard again(*exporter);
    ASSERT_TRUE(exporter->startModelExport(twoRooms()));
    ASSERT_TRUE(finished(*exporter, again));
    EXPECT_EQ(again.priced.size(), 1u);
}

TEST_F(PrintableObjExporterTest, TheOrderArchiveHoldsTheLineArchiveAndItsExactBase64)
{
    auto exporter = makeExporter();
    // The files are written by hand because startArchive packs what the export folder holds; no
    // model export has to come first.
    ASSERT_TRUE(platform::FileHelper::writeFile(exporter->exportFolder() + "/export.obj", "o x\n"));
    ASSERT_TRUE(platform::FileHelper::writeFile(exporter->exportFolder() + "/textures/a.jpg", "jpeg"));
    Heard heard(*exporter);
    ASSERT_TRUE(exporter->startArchive());
    ASSERT_TRUE(finished(*exporter, heard));

    EXPECT_TRUE(heard.failures.empty());
    EXPECT_EQ(heard.archived, 1);
    EXPECT_EQ(heard.progress, std::vector<float>{95.0f});
    // The line folder is the export folder's sibling, not inside it.
    EXPECT_EQ(exporter->lineFolder(), exporter->exportFolder() + "Line");
    // The archives are nested: the order archive holds only the line archive, and that one holds
    // the model and its textures. This call also extracts export_line.zip, which the next check
    // opens, so the two must stay in this order.
    EXPECT_EQ(archiveEntries(exporter->orderArchivePath(), scratch.file("order")), QStringList{"export_line.zip"});
    EXPECT_EQ(archiveEntries(scratch.file("order/export_line.zip"), scratch.file("line")),
              (QStringList{"export.obj", "textures/a.jpg"}));
    // Compared byte by byte after decoding, so a lost or added byte anywhere in the text would
    // show.
    EXPECT_EQ(QByteArray::fromBase64(readBytes(exporter->orderArchiveBase64Path())),
              readBytes(exporter->orderArchivePath()));
}

// A step that fails ends the run with its failure and never with the finished signal.
TEST_F(PrintableObjExporterTest, AFailedZipOrBase64StepIsReportedAndNothingElse)
{
    // `blocked` is the output in the data folder that cannot be written, and `order` selects the
    // archive job over the model export. Blocking only the Base64 file lets the zip step succeed
    // first, so the reported key tells which step failed.
    const struct {
        const char* blocked;
        bool order;
        const char* failure;
    } cases[] = {
        {"objForPrice.zip", false, PrintExport::kFailureZip},
        {"objForPrice.zip_base64", false, PrintExport::kFailureBase64},
        {"export.zip", true, PrintExport::kFailureZip},
        {"export.zip_base64", true, PrintExport::kFailureBase64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        // A new exporter resets the shared export folder, so nothing from the previous row's model
        // is left in it.
        auto exporter = makeExporter();
        // A folder where the file must go: the write cannot happen, whoever runs the test.
        platform::FileHelper::makePath(dataFolder() + "/" + c.blocked + "/inside");
        Heard heard(*exporter);
        ASSERT_TRUE(c.order ? exporter->startArchive() : exporter->startModelExport(twoRooms()));
        ASSERT_TRUE(finished(*exporter, heard));
        EXPECT_EQ(heard.failures, std::vector<std::string>{c.failure});
        EXPECT_TRUE(heard.priced.empty());
        EXPECT_EQ(heard.archived, 0);
        // The next row needs this name free: with objForPrice.zip still blocked, the Base64 row
        // would already fail at the zip.
        platform::FileHelper::removeRecursively(dataFolder() + "/" + c.blocked);
    }
}

// While a run goes on, nothing else starts and the folder it writes in stays as it is.
TEST_F(PrintableObjExporterTest, ARunningExportRefusesAnotherStartAndAReset)
{
    auto exporter = makeExporter();
    // `inside` tells the test that the worker has reached 30, and `release` keeps the worker there
    // until the checks are done.
    QSemaphore inside, release;
    QObject::connect(exporter.get(), &PrintExport::onProgress, exporter.get(),
                     [&](float p) {
                         if (p == 30.0f) {
                             inside.release();
                             release.acquire();
                         }
                     },
                     Qt::DirectConnection);
    Heard heard(*exporter);
    ASSERT_TRUE(exporter->startModelExport(twoRooms()));
    // Blocks the test thread without running its event loop. This works only because the handler
    // is connected directly and runs on the worker; a queued one would never be called, and both
    // threads would wait forever.
    inside.acquire();
    EXPECT_TRUE(exporter->isBusy());
    EXPECT_FALSE(exporter->startModelExport(twoRooms()));
    EXPECT_FALSE(exporter->startArchive());
    EXPECT_FALSE(exporter->resetExportFolder());
    EXPECT_TRUE(exporter->textures().empty());
    // The worker is still held at this point, so it has to be let go before waiting for it to
    // finish.
    release.release();
    ASSERT_TRUE(finished(*exporter, heard));
    // One price signal in all: the refused starts were dropped, not queued for later.
    EXPECT_EQ(heard.priced.size(), 1u);
}

TEST_F(PrintableObjExporterTest, AnExporterDestroyedDuringARunCancelsItAndWaits)
{
    auto exporter = makeExporter();
    QSemaphore inside;
    // The worker holds until the owner asks it to stop, so the run is surely going on then.
    QObject::connect(exporter.get(), &PrintExport::onProgress, exporter.get(),
                     [&](float p) {
                         // Only the report at 30 holds the worker; later ones pass straight
                         // through.
                         if (p != 30.0f)
                             return;
                         inside.release();
                         // The flag is static, so the worker can poll it without touching the
                         // exporter that is being destroyed.
                         while (PrintExport::cancelFlag() == 0)
                             QThread::msleep(1);
                     },
                     Qt::DirectConnection);
    // Copied now, because the exporter no longer exists when the path is needed.
    const std::string folder = exporter->exportFolder();
    ASSERT_TRUE(exporter->startModelExport(twoRooms()));
    inside.acquire();
    // The destructor must raise the flag, which ends the handler's loop, and then wait for the
    // thread. The handler refers to `inside` on this stack, so a worker that ran on could use it
    // after the test had returned.
    exporter.reset();
    // Lowered again, or the next exporter's run would see a cancel meant for this one.
    EXPECT_EQ(PrintExport::cancelFlag(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/export.obj.mtl")));
}

TEST_F(PrintableObjExporterTest, TheExportFolderIsOwnOnlyAndItsRemovalFollowsNoLink)
{
    // The setup is done by hand because makeExporter would create the export folder, and the link
    // below needs that name to be free.
    platform::FileHelper::makePath(tempFolder());
    platform::FileHelper::makePath(dataFolder());
    PrintExport exporter(tempFolder(), dataFolder());
    EXPECT_EQ(exporter.exportFolder(), tempFolder() + "/DMVA_export3Dprint");
    EXPECT_EQ(exporter.cacheFolder(), tempFolder() + "/DMVA_export3Dprint_cache");

    // Someone else's folder behind a link at the export folder's name, and behind a link inside it.
    const std::string victim = scratch.file("victim");
    platform::FileHelper::makePath(victim);
    ASSERT_TRUE(platform::FileHelper::writeFile(victim + "/keep.txt", "mine"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(exporter.exportFolder())));
    ASSERT_TRUE(exporter.resetExportFolder());
    // isDir follows links, so it would be true for a link to the victim as well; isSymLink tells
    // the two apart. The mask below takes Qt's owner, group and other bits and leaves out 0x0700,
    // which stands for the current user.
    const QFileInfo folder(QString::fromStdString(exporter.exportFolder()));
    EXPECT_TRUE(folder.isDir());
    EXPECT_FALSE(folder.isSymLink());
    // Mode 0700: the owner's alone.
    EXPECT_EQ(static_cast<int>(folder.permissions() & 0x7077), 0x7000);
    // The export folder is a real one now, so this link lies inside it and meets the recursive
    // removal of the next reset.
    ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(exporter.exportFolder() + "/link")));
    ASSERT_TRUE(platform::FileHelper::writeFile(exporter.exportFolder() + "/stale.obj", "old"));
    // The cache is a sibling of the export folder, so a reset must leave it alone.
    ASSERT_TRUE(platform::FileHelper::writeFile(exporter.cacheFolder() + "/textures/cached.jpg", "kept"));
    ASSERT_TRUE(exporter.resetExportFolder());
    // Holds for both resets: each link was removed without touching what it points to.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(victim + "/keep.txt")));
    // The System filter also lists broken links, so a leftover one could not go unnoticed.
    EXPECT_EQ(QDir(QString::fromStdString(exporter.exportFolder())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"textures"});
    EXPECT_TRUE(QDir(QString::fromStdString(exporter.exportFolder() + "/textures")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(exporter.cacheFolder() + "/textures/cached.jpg")));

    // Without a private temporary folder there is nowhere to export to.
    PrintExport homeless("", dataFolder());
    // With an empty temporary path both calls refuse, and no run is started.
    EXPECT_FALSE(homeless.resetExportFolder());
    EXPECT_FALSE(homeless.startModelExport(twoRooms()));
}
