// The printable data's downloads against servers of our own, with no storey to print: what is
// asked for, what is kept, and how the chain ends when the server is missing, floods or has an
// authority of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <memory>
#include <string>

#include "Core/Print/PrintContentDownloads.h"
#include "Utilities/ServiceSettings.h"
#include "support/FakeContentServer.h"
#include "support/FloodServer.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using core::PrintContentDownloads;
using Texture = engine3D::PrintableObjExporter::PrintTexture;

const QString kVersion = QStringLiteral("4.1.1");

// A chain of downloads into a cache of its own, and the signals it ended with.
class PrintContentDownloadsTest : public ::testing::Test {
protected:
    std::unique_ptr<PrintContentDownloads> make(const QString& baseAddress, const QString& caFile = QString())
    {
        PrintContentDownloads::Context context;
        context.baseAddress = baseAddress;
        context.caFile = caFile;
        context.version = kVersion;
        context.cacheFolder = cache.path();
        auto downloads = std::make_unique<PrintContentDownloads>(context);
        QObject::connect(downloads.get(), &PrintContentDownloads::listFailed, [this] { ++listFailed; });
        QObject::connect(downloads.get(), &PrintContentDownloads::modelsReady, [this] { ++modelsReady; });
        QObject::connect(downloads.get(), &PrintContentDownloads::texturesReady, [this] { ++texturesReady; });
        return downloads;
    }
    bool ended(int& count) { return dmvtest::waitFor([&] { return count > 0; }, 20000); }
    QString cached(const std::string& name) const { return QString::fromStdString(cache.file(name)); }

    dmvtest::ScratchDir cache;
    int listFailed = 0;
    int modelsReady = 0;
    int texturesReady = 0;
};

} // namespace

// Nothing set up: not a request goes out (the built-in address is empty), nothing is logged as
// an error, and the chain ends at once as when the server cannot be reached; an order's
// textures are not asked for either.
TEST_F(PrintContentDownloadsTest, WithoutAContentServerNothingIsAskedFor)
{
    dmvtest::LogCapture log;
    auto downloads = make(utilities::ServiceSettings().contentBaseAddress);
    EXPECT_FALSE(downloads->isConfigured());
    downloads->start();
    EXPECT_EQ(listFailed, 0) << "said inside start()";
    ASSERT_TRUE(ended(listFailed));
    downloads->downloadPrintableTextures({{"wood.jpg", Texture{"wood.jpg"}}});
    ASSERT_TRUE(ended(texturesReady));
    EXPECT_EQ(log.count(Logger::ERROR), 0);
    EXPECT_TRUE(log.contains(Logger::INFO, "No content server is set up"));
    EXPECT_FALSE(QFileInfo::exists(cached("textures/wood.jpg")));
}

// A hash file of a few bytes answered with two gigabytes, or chunks without end, while the
// program's thread is busy drawing: cut at its cap, the chain ends, and neither the program's
// memory nor what the server could send grows with what it offers.
TEST_F(PrintContentDownloadsTest, AHashFileWithoutEndIsCutAtItsCap)
{
    using Flood = dmvtest::FloodServer;
    for (const Flood::EBody body : {Flood::EBody::Announced, Flood::EBody::Chunked}) {
        SCOPED_TRACE(body == Flood::EBody::Announced ? "announced" : "chunked");
        Flood flood(body);
        ASSERT_TRUE(flood.listening());
        listFailed = 0;
        QString base = flood.url(QString());
        base.chop(1);
        auto downloads = make(base);
        const dmvtest::PeakMemory memory;
        downloads->start();
        QElapsedTimer clock;
        clock.start();
        while (listFailed == 0 && modelsReady == 0 && clock.elapsed() < 20000) {
            QThread::msleep(100);
            QCoreApplication::processEvents();
        }
        const long long growth = memory.growthBytes();
        std::printf("[ bounded ] hash file: %.1f MiB sent before the stop, peak +%.1f MiB\n",
                    static_cast<double>(flood.sentBytes()) / (1 << 20), static_cast<double>(growth) / (1 << 20));
        EXPECT_EQ(listFailed, 1);
        EXPECT_EQ(modelsReady, 0);
        EXPECT_EQ(flood.connections(), 1);
        EXPECT_LT(flood.sentBytes(), 24LL << 20);
        EXPECT_LT(growth, 24LL << 20);
        EXPECT_FALSE(QFileInfo::exists(cached(PrintContentDownloads::kHashFile)));
    }
}

// A content server whose certificate comes from an authority of its own: reached once that
// authority is given, refused (and nothing fetched) without it.
TEST_F(PrintContentDownloadsTest, AContentServerWithAnAuthorityOfItsOwnIsReachedWithItsCaFile)
{
    const dmvtest::ScratchDir tls;
    dmvtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.make(QString::fromStdString(tls.path())));
    dmvtest::FakeContentServer server;
    ASSERT_TRUE(server.enableTls(certificates.serverCert, certificates.serverKey));
    server.publish(kVersion);
    ASSERT_TRUE(server.baseAddress().startsWith("https://"));

    auto untrusting = make(server.baseAddress());
    untrusting->start();
    ASSERT_TRUE(ended(listFailed));
    EXPECT_GT(server.tlsFailures(), 0);
    EXPECT_TRUE(server.log().empty());

    auto trusting = make(server.baseAddress(), certificates.caFile);
    trusting->start();
    ASSERT_TRUE(ended(modelsReady));
    EXPECT_EQ(listFailed, 1);
    EXPECT_EQ(server.countOf("fileListHash.csv"), 1);
    EXPECT_EQ(server.countOf("fileList.csv"), 1);
    EXPECT_TRUE(QFileInfo::exists(cached(PrintContentDownloads::kListFile)));
}

// An order's print textures: a listed one fetched and checked, one the list does not name
// fetched all the same (there is no hash to hold it to), one the server has nowhere asked for
// under the version and the fallback folder and reported missing; a user's own copied from the
// library, a plain colour needing no file.
TEST_F(PrintContentDownloadsTest, PrintTexturesAreFetchedWhetherTheListNamesThemOrNot)
{
    dmvtest::FakeContentServer server;
    server.put(kVersion, "PrintableTextures/listed.jpg", "listed bytes");
    server.publish(kVersion);
    server.put(kVersion, "PrintableTextures/unlisted.jpg", "unlisted bytes");
    // The list in the cache, as the models' step left it.
    {
        QFile list(cached(PrintContentDownloads::kListFile));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("PrintableTextures/listed.jpg;" + dmvtest::FakeContentServer::sha1("listed bytes") + "\n");
    }
    const dmvtest::ScratchDir imported;
    dmvtest::writeInputFile(imported.file("mine.png"), "user bytes");

    PrintContentDownloads::Context context;
    context.baseAddress = server.baseAddress();
    context.version = kVersion;
    context.cacheFolder = cache.path();
    context.importedTexturesFolder = [&] { return imported.path(); };
    PrintContentDownloads downloads(context);
    QObject::connect(&downloads, &PrintContentDownloads::texturesReady, [this] { ++texturesReady; });

    Texture mine{"mine.png"};
    mine.userImported = true;
    Texture colour{"_0.5_0.5_0.5.jpg", 0.5f, 0.5f, 0.5f};
    colour.plainColour = true;
    dmvtest::LogCapture log;
    downloads.downloadPrintableTextures({{"listed_1.jpg", Texture{"listed.jpg", 1.0f, 0.0f, 0.0f}},
                                         {"listed_2.jpg", Texture{"listed.jpg", 0.0f, 1.0f, 0.0f}},
                                         {"unlisted.jpg", Texture{"unlisted.jpg"}},
                                         {"missing.jpg", Texture{"missing.jpg"}},
                                         {"mine.png", mine},
                                         {"colour.jpg", colour}});
    ASSERT_TRUE(ended(texturesReady));
    EXPECT_EQ(server.countOf("PrintableTextures/listed.jpg"), 1);
    EXPECT_EQ(server.countOf("PrintableTextures/unlisted.jpg"), 1);
    EXPECT_EQ(server.countOf(server.pathOf(kVersion, "PrintableTextures/missing.jpg")), 1);
    EXPECT_EQ(server.countOf(server.pathOf("0.0.0", "PrintableTextures/missing.jpg")), 1);
    EXPECT_EQ(server.log().size(), 4u);
    EXPECT_EQ(dmvtest::readText(cache.file("textures/listed.jpg")), "listed bytes");
    EXPECT_EQ(dmvtest::readText(cache.file("textures/unlisted.jpg")), "unlisted bytes");
    EXPECT_EQ(dmvtest::readText(cache.file("textures/mine.png")), "user bytes");
    EXPECT_FALSE(QFileInfo::exists(cached("textures/missing.jpg")));
    EXPECT_TRUE(log.contains(Logger::WARNING, "\"missing.jpg\" could not be had"));
}
