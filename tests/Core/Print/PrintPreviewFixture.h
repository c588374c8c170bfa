/*
 * Runs the print preview of the default house in a real application against a content server owned
 * by the fixture, and records what the order screen is told. Set-up writes the server's address to
 * the services file, opens the house and publishes a model for each of its furniture types. A test
 * may then change the server's files or faults and call enterPreview, which drives the visit until
 * fetching ends. What came of it is read from the server's log, the recorded screen, the session's
 * state and its excluded objects.
 */
#pragma once

#include "Core/Entities/DefaultHouse.h"
#include "Engine3D/GLFixture.h"

#include <QFile>
#include <QTextStream>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Print/PrintExportSession.h"
#include "Core/Print/PrintOrderScreen.h"
#include "Engine3D/FramebufferTarget.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "support/FakeContentServer.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace dmvtest {

// What the print preview told the order screen.
struct OrderScreenLog : core::PrintOrderScreen {
    void setWelcome(bool welcome) override { this->welcome = welcome; }
    void setNoInternetConnection(bool offline) override { noInternet = offline; }
    void setUnprintableProject(bool value) override { unprintable = value; }
    void flagWallsTooThin() override { ++wallsTooThin; }
    void fetchModelWasCut() override { ++modelWasCutFetched; }
    // Stored in the order of the parameters: a request to export without a recap is {true, false}.
    // Entries add up over all visits of a test, as nothing here empties the list.
    void askPrice(bool exportPrint, bool recap) override { prices.push_back({exportPrint, recap}); }
    void showPaymentPopup(const QString& title, const QString& description, const QString& ok) override
    {
        popups.push_back({title, description, ok});
    }
    // Starts true, unlike the other flags, so a test that finds it false knows that the screen was
    // told so.
    bool welcome = true;
    bool noInternet = false;
    bool unprintable = false;
    int wallsTooThin = 0;
    int modelWasCutFetched = 0;
    std::vector<std::pair<bool, bool>> prices;
    std::vector<std::vector<QString>> popups;
};

// The built-in default house in the editor, with the content server of its printable data:
// every furniture type of the house published for the program's version.
class PrintPreviewFixture : public GLFixture {
protected:
    struct Target : FramebufferTarget<engine3D::RenderTarget, 640, 480> {
        engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
    };

    void SetUp() override
    {
        GLFixture::SetUp();
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(scratchLocations(scratch));
        platformObject->init();
        version = QString::fromStdString(platformObject->getVersion());
        // Needs the platform object for its storage path. A test may write the file again before
        // its first preview, as when it moves the server to TLS.
        writeServices(server.baseAddress());
        resources = std::make_unique<platform::ResourcesManager>(sourcePath("Resources"), scratch.path());
        // The catalogue first, as the program has it: a project takes its objects' placements from it.
        catalogue = std::make_unique<core::DatabaseManager>();
        catalogue->load(sourcePath("Resources/Database"), "en");
        localizer = std::make_unique<core::Localizer>();
        localizer->load(sourcePath("Resources/Localization"), "en");
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        application->setPrintOrderScreen(&screen);
        target = std::make_unique<Target>();
        target->setSize(640, 480);
        node = openDefaultHouse(*application, *target, scratch);
        // A fatal failure here skips the test's body, but TearDown still runs, with some members
        // never made.
        ASSERT_NE(node, nullptr);
        application->update(0.0f);
        for (const std::string& type : furnitureTypes())
            ASSERT_TRUE(server.putCatalogueModel(version, type)) << type;
        // Published once the models are in place, so that the list names them; a test that adds or
        // removes files publishes again.
        server.publish(version);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early. Otherwise the managers go first, then the application,
        // while the target, catalogue and resources it was set up with still exist.
        if (application)
            application->destroyManagers();
        application.reset();
        target.reset();
        booleans.reset();
        catalogue.reset();
        localizer.reset();
        resources.reset();
    }

    void writeServices(const QString& address, const QString& caFile = QString())
    {
        // Truncating drops the caFile line of an earlier call. A failed assertion leaves this
        // helper alone: the caller goes on.
        QFile file(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The temporary stream flushes at the end of its statement, so the caFile line below lands
        // after this one, still under [content].
        QTextStream(&file) << "[content]\nbaseAddress=" << address << "\n";
        if (!caFile.isEmpty())
            QTextStream(&file) << "caFile=" << caFile << "\n";
    }

    // The types of the house's objects that are neither doors, windows nor hung lamps.
    std::set<std::string> furnitureTypes() const
    {
        // A set, so the house's two nightstands give one entry and one published model.
        std::set<std::string> types;
        for (const arch::Object* object : node->getStorey()->getObjects())
            if (object->constraintKind() == arch::Object::FreeStanding)
                types.insert(object->typeName());
        return types;
    }
    std::vector<core::ObjectEntity*> objectEntities() const
    {
        std::vector<core::ObjectEntity*> out;
        for (core::ElementEntity* entity : node->getEntities())
            if (core::ObjectEntity* object = entity->asObjectEntity())
                out.push_back(object);
        return out;
    }

    core::PrintExportSession* session() const { return application->getPrintExport(); }

    // Enters the print preview as the tool bar does and waits until its data has come (or
    // failed); false when it never settles.
    bool enterPreview(int timeoutMs = 20000)
    {
        // A second visit starts from the plan: the mode is set directly instead of waiting for the
        // camera's transition to end.
        if (application->getEditionModeState() != core::EditionModeStateEditionMode2D) {
            application->switchTo2DMode();
            application->setEditionModeState(core::EditionModeStateEditionMode2D);
        }
        application->activateEditionModePrint3D();
        application->setEditionModeState(core::EditionModeStatePrint3D);
        // Set before waitFor lets events run, so that the models' transfers, which start after the
        // lists have come, are held to it.
        if (transferTimeoutMs > 0 && session())
            session()->content().setTransferTimeout(transferTimeoutMs);
        const bool settled = waitFor(
            [&]() {
                // Offline ends the wait as Ready does, so a true result says only that fetching is
                // over; callers check state() for the outcome.
                return session() && session()->previewState() != core::PrintExportSession::EPreview::Fetching;
            },
            timeoutMs);
        application->update(0.0f);
        return settled;
    }
    // Dereferences the session unchecked: call it after enterPreview has succeeded.
    core::PrintExportSession::EPreview state() const { return session()->previewState(); }
    std::vector<std::pair<std::string, std::string>> excluded() const
    {
        // Pairs of type name and reason, in the session's order.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& entry : session()->excludedObjects())
            out.push_back({entry.first.toStdString(), entry.second.toStdString()});
        return out;
    }

    // Declared first and so destroyed last: the folder object outlives the members that were given
    // its path.
    ScratchDir scratch;
    FakeContentServer server;
    OrderScreenLog screen;
    QString version;
    // Milliseconds; at zero enterPreview leaves the session's own time-out alone. Set it before
    // entering.
    int transferTimeoutMs = 0;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::DatabaseManager> catalogue;
    std::unique_ptr<core::Localizer> localizer;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    core::StoreyNode* node = nullptr;
};

} // namespace dmvtest
