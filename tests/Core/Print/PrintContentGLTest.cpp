// The print preview's data from a content server of our own: what it asks for, judged from the
// server's access log, what it leaves out and why, and how it ends when the server fails.
#include "Core/Print/PrintPreviewFixture.h"

#include <QFileInfo>

#include "Architecture/NodeList.h"
#include "Architecture/Shallow.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Print/PrintContentDownloads.h"
#include "Platform/FileHelper.h"
#include "support/TestCertificates.h"
#include "Utilities/DownloadManager.h"

using core::PrintContentDownloads;
using core::PrintExportSession;
using Fault = dmvtest::FakeContentServer::EFault;
using Preview = PrintExportSession::EPreview;

namespace {

class PrintContentGLTest : public dmvtest::PrintPreviewFixture {
protected:
    // A free-standing object of the type at the house's first room corner.
    arch::Object* addObject(const std::string& type, int kind, float bottom)
    {
        arch::ShallowObject snapshot;
        snapshot.transform.position = {1.0f, 1.0f, 0.0f};
        snapshot.bounds = math::AABB3f({-0.2f, -0.2f, bottom}, {0.2f, 0.2f, bottom + 0.5f});
        snapshot.constraintKind = kind;
        snapshot.typeName = type;
        arch::Object* object = node->getStorey()->createObjectWithoutCommand(snapshot);
        application->update(0.0f);
        return object;
    }
    int countOfTypeRequests(const std::string& type) const
    {
        const QByteArray name = "/" + QByteArray::fromStdString(type) + ".";
        int count = 0;
        for (const QByteArray& path : server.paths())
            count += path.contains(name) ? 1 : 0;
        return count;
    }
    bool isExcluded(const std::string& type, const std::string& reason) const
    {
        for (const auto& entry : excluded())
            if (entry.first == type && entry.second == reason)
                return true;
        return false;
    }
};

} // namespace

// The first preview asks for the hash, the list, then one model and one material per type;
// the second, with nothing changed, asks for the hash alone.
TEST_F(PrintContentGLTest, TheFirstPreviewFetchesEachTypeOnceAndTheSecondOnlyTheHash)
{
    ASSERT_TRUE(enterPreview());
    ASSERT_EQ(state(), Preview::Ready);
    const std::vector<QByteArray> paths = server.paths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[0], server.pathOf(version, "fileListHash.csv"));
    EXPECT_EQ(paths[1], server.pathOf(version, "fileList.csv"));
    const std::set<std::string> types = furnitureTypes();
    // The house's two bedside tables are of one type.
    int nightstands = 0;
    for (const arch::Object* object : node->getStorey()->getObjects())
        nightstands += object->typeName() == "nightstand" ? 1 : 0;
    ASSERT_EQ(nightstands, 2);
    for (const std::string& type : types) {
        EXPECT_EQ(server.countOf("PrintableModels/" + QByteArray::fromStdString(type) + ".mod"), 1) << type;
        EXPECT_EQ(server.countOf("PrintableModels/" + QByteArray::fromStdString(type) + ".matl"), 1) << type;
    }
    EXPECT_EQ(paths.size(), 2 + 2 * types.size());
    // Doors and windows are neither fetched nor left out; the hung lamps are left out.
    for (const arch::Object* object : node->getStorey()->getObjects()) {
        const std::string& type = object->typeName();
        if (object->constraintKind() == arch::Object::Opening) {
            EXPECT_EQ(countOfTypeRequests(type), 0) << type;
            EXPECT_FALSE(isExcluded(type, PrintContentDownloads::kExcludedOtherReasons)) << type;
        }
        if (object->constraintKind() == arch::Object::CeilingFixture)
            EXPECT_TRUE(isExcluded(type, PrintContentDownloads::kExcludedRoomCeiling)) << type;
    }
    EXPECT_EQ(excluded().size(), 2u);
    // Every piece of furniture stands in the preview by its printable model.
    for (core::ObjectEntity* entity : objectEntities())
        if (entity->getObject()->constraintKind() == arch::Object::FreeStanding)
            EXPECT_TRUE(entity->hasPrintableModel()) << entity->getObject()->typeName();
    EXPECT_EQ(screen.prices, (std::vector<std::pair<bool, bool>>{{true, false}}));

    server.clearLog();
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    EXPECT_EQ(server.paths(), (std::vector<QByteArray>{server.pathOf(version, "fileListHash.csv")}));
    EXPECT_EQ(excluded().size(), 2u);
}

// A type the list does not name is left out for other reasons; a model missing under the
// version's folder is asked for once more under the fallback's, and no more.
TEST_F(PrintContentGLTest, UnlistedTypesAreLeftOutAndMissingModelsTryTheFallbackOnce)
{
    server.remove(version, "PrintableModels/wardrobe.mod");
    server.remove(version, "PrintableModels/wardrobe.matl");
    // The bed is listed for the version but only the fallback folder holds it.
    server.publish(version);
    ASSERT_TRUE(server.putCatalogueModel("0.0.0", "bed_double"));
    server.setFault(server.pathOf(version, "PrintableModels/bed_double.mod"), Fault::NotFound);
    // The sofa is listed and missing everywhere.
    server.setFault("sofa_three.mod", Fault::NotFound);

    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    EXPECT_TRUE(isExcluded("wardrobe", PrintContentDownloads::kExcludedOtherReasons));
    EXPECT_EQ(countOfTypeRequests("wardrobe"), 0);
    EXPECT_EQ(server.countOf(server.pathOf(version, "PrintableModels/bed_double.mod")), 1);
    EXPECT_EQ(server.countOf(server.pathOf("0.0.0", "PrintableModels/bed_double.mod")), 1);
    EXPECT_EQ(server.countOf("sofa_three.mod"), 2);
    // The fallback's bed is the file the list names: it is printed. The sofa never came.
    EXPECT_FALSE(isExcluded("bed_double", PrintContentDownloads::kExcludedOtherReasons));
    EXPECT_TRUE(isExcluded("sofa_three", PrintContentDownloads::kExcludedOtherReasons));
    for (core::ObjectEntity* entity : objectEntities()) {
        const std::string& type = entity->getObject()->typeName();
        if (type == "bed_double" || type == "sofa_three" || type == "wardrobe")
            EXPECT_EQ(entity->hasPrintableModel(), type == "bed_double") << type;
    }
}

// What its placement keeps from the print: a hung object, and an object on a wall by no
// wall segment standing above the floor; one just above the floor stays.
TEST_F(PrintContentGLTest, PlacementsThatCannotStandOnTheSlabAreLeftOut)
{
    struct Case {
        const char* type;
        int kind;
        float bottom;
        const char* reason;
    };
    const Case cases[] = {
        {"armchair", arch::Object::WallOpening, 0.05f, nullptr},
        {"bookcase", arch::Object::WallOpening, 0.15f, PrintContentDownloads::kExcludedWallConstraints},
        {"coffee_table", arch::Object::CeilingFixture, 0.0f, PrintContentDownloads::kExcludedRoomCeiling},
    };
    std::vector<arch::Object*> objects;
    for (const Case& c : cases)
        objects.push_back(addObject(c.type, c.kind, c.bottom));
    ASSERT_TRUE(enterPreview());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Case& c = cases[i];
        core::ElementEntity* element = core::ElementEntity::of(objects[i]);
        auto* entity = element ? element->asObjectEntity() : nullptr;
        ASSERT_NE(entity, nullptr);
        if (c.reason) {
            EXPECT_TRUE(isExcluded(c.type, c.reason)) << c.type;
            EXPECT_FALSE(entity->hasPrintableModel()) << c.type;
        } else {
            EXPECT_TRUE(entity->hasPrintableModel()) << c.type;
        }
    }
}

// A server that stops answering: the no-internet notice and back to the plan, with the
// orbital camera. A transfer that times out shows its popup and the others go on.
TEST_F(PrintContentGLTest, AStoppedServerSendsBackToThePlanAndATimeOutShowsThePopup)
{
    transferTimeoutMs = 300;
    server.setFault("coffee_table.mod", Fault::Never);
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    ASSERT_EQ(screen.popups.size(), 1u);
    EXPECT_FALSE(screen.popups[0][0].isEmpty());
    EXPECT_NE(screen.popups[0][0], "PRINT3D_DOWNLOAD_TIMEOUT_TITLE");
    EXPECT_EQ(server.countOf("coffee_table.matl"), 1);
    EXPECT_TRUE(isExcluded("coffee_table", PrintContentDownloads::kExcludedOtherReasons));

    server.stop();
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Offline);
    EXPECT_TRUE(screen.noInternet);
    EXPECT_FALSE(screen.welcome);
    EXPECT_TRUE(application->getEditionModeState() == core::EditionModeStateTransitionPrint3DTo2D ||
                application->getEditionModeState() == core::EditionModeStateEditionMode2D);
    for (int i = 0; i < 200 && application->getEditionModeState() != core::EditionModeStateEditionMode2D; ++i)
        application->update(0.05f);
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);
    EXPECT_EQ(application->getCameraManager()->getPerspectiveCameraState(), core::OrbitalCamera);
}

// Bad answers of the server end in the no-internet path or in objects left out, never in a
// preview that waits forever; afterwards a sound server gives a sound preview.
TEST_F(PrintContentGLTest, BadAnswersEndInTheNoInternetPathOrAnExclusion)
{
    struct Case {
        const char* path;
        Fault fault;
        Preview expected;
    };
    const Case cases[] = {
        {"fileListHash.csv", Fault::Garbage, Preview::Offline},
        {"fileListHash.csv", Fault::Empty, Preview::Offline},
        {"fileListHash.csv", Fault::Huge, Preview::Offline},
        {"fileListHash.csv", Fault::RedirectLoop, Preview::Offline},
        {"fileList.csv", Fault::Truncated, Preview::Offline},
        {"fileList.csv", Fault::Garbage, Preview::Offline},
        {"bed_double.mod", Fault::Truncated, Preview::Ready},
        {"bed_double.mod", Fault::Garbage, Preview::Ready},
        {"bed_double.mod", Fault::Empty, Preview::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(static_cast<int>(c.fault)));
        // Each case starts from an empty cache.
        platform::FileHelper::removeRecursively(session() ? session()->exporter().cacheFolder() : std::string());
        server.clearFaults();
        server.setFault(c.path, c.fault);
        server.clearLog();
        ASSERT_TRUE(enterPreview());
        EXPECT_EQ(state(), c.expected);
        EXPECT_LT(server.log().size(), 40u);
        if (c.expected == Preview::Ready)
            EXPECT_TRUE(isExcluded("bed_double", PrintContentDownloads::kExcludedOtherReasons));
    }
    server.clearFaults();
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    EXPECT_EQ(excluded().size(), 2u);
}

// A hash file reported fetched but gone, a model whose bytes are no model though the list
// vouches for them, a type name that would leave the cache.
TEST_F(PrintContentGLTest, MissingListsCorruptModelsAndUnsafeTypeNamesAreHandled)
{
    // Damaged models, each listed with its own hash: a bad header, sizes beyond the file.
    QByteArray badHeader("not a model at all");
    QByteArray beyond(16, '\0');
    beyond[0] = '\xff';
    beyond[1] = '\xff';
    beyond[2] = '\xff';
    beyond[3] = '\x07';
    beyond[4] = '\x00';
    beyond[5] = '\x00';
    beyond[6] = '\x10';
    server.put(version, "PrintableModels/bed_double.mod", badHeader);
    server.put(version, "PrintableModels/wardrobe.mod", beyond);
    server.put(version, "PrintableModels/..%2Fescape.mod", "x");
    server.publish(version);
    addObject("../escape", arch::Object::FreeStanding, 0.0f);
    addObject("sub\\dir", arch::Object::FreeStanding, 0.0f);
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    for (const char* type : {"bed_double", "wardrobe", "../escape", "sub\\dir"})
        EXPECT_TRUE(isExcluded(type, PrintContentDownloads::kExcludedOtherReasons)) << type;
    for (const QByteArray& path : server.paths())
        EXPECT_FALSE(path.contains("escape") || path.contains("dir")) << path.toStdString();
    for (core::ObjectEntity* entity : objectEntities())
        if (entity->getObject()->typeName() == "bed_double" || entity->getObject()->typeName() == "wardrobe")
            EXPECT_FALSE(entity->hasPrintableModel());

    // The hash file vanishes between its download and its reading: the queue reports its
    // progress before it says it is done.
    application->switchTo2DMode();
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    application->activateEditionModePrint3D();
    application->setEditionModeState(core::EditionModeStatePrint3D);
    QObject context;
    const std::string hash = session()->exporter().cacheFolder() + "/fileListHash.csv";
    QObject::connect(&session()->content().downloads(), &DownloadManager::onProgress, &context,
                     [&]() { platform::FileHelper::deleteFile(hash); });
    EXPECT_TRUE(dmvtest::waitFor([&]() { return state() != Preview::Fetching; }, 20000));
    EXPECT_EQ(state(), Preview::Offline);
}

// The content server's own authority, given as "content/caFile" in the services file: the
// preview is built over TLS.
TEST_F(PrintContentGLTest, AContentServerWithItsOwnAuthorityIsUsedThroughItsCaFileSetting)
{
    const dmvtest::ScratchDir tls;
    dmvtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.make(QString::fromStdString(tls.path())));
    ASSERT_TRUE(server.enableTls(certificates.serverCert, certificates.serverKey));
    ASSERT_TRUE(server.baseAddress().startsWith("https://"));
    writeServices(server.baseAddress(), certificates.caFile);
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    EXPECT_EQ(server.tlsFailures(), 0);
    EXPECT_EQ(server.countOf("fileListHash.csv"), 1);
    EXPECT_EQ(server.countOf("nightstand.mod"), 1);
}
