/*
 * Checks what the application tells its listeners and what it answers without a started view. The
 * first tests chain a site manager to the application and the application to a recorder, then
 * compare the exact event text in order. The others work on the bare fixture: web view, relays,
 * device states, saves, managers and settings. Several change one condition at a time and ask
 * again, so their steps depend on the order in which they stand.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Architecture/Storey.h"
#include "Core/Application/ApplicationFixture.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Platform/FileHelper.h"
#include "Platform/MacOSSpecifications.h"
#include "Platform/WebViewHost.h"

namespace {

using dmvtest::ApplicationTest;
using Strings = std::vector<std::string>;

// A chain of two links: the site manager notifies the application, and the application notifies
// the recorder. Creating a site is therefore enough to make events appear in the listener.
class NotificationTest : public ApplicationTest {
protected:
    NotificationTest()
    {
        sites.addListener(app.get());
        app->addListener(&listener);
    }
    // Runs while the recorder, the manager and the application all still exist, so whatever
    // removing the sites sends off finds its receivers alive.
    ~NotificationTest() override { sites.removeAllArchitectureSites(); }

    // The base fixture has already built the application when this member is initialised, which is
    // why its context can be used here.
    core::ArchitectureSiteManager sites{nullptr, app->getContext()};
    dmvtest::ApplicationRecorder listener;
};

TEST_F(NotificationTest, ANewSiteClearsTheHistoryAndBroadcastsItsDefaults)
{
    core::ArchitectureSite* first = sites.createArchitectureSite();
    app->projectOpen = true;
    // One closed transaction that creates a node list gives exactly one undo entry, so that there
    // is a history for the second site to clear.
    core::Transaction edit = app->getSession().begin("Edit");
    first->getActiveStorey()->createNodeList();
    edit.end(true);
    ASSERT_EQ(app->getUndoStack()->size(), 1u);
    // Drops the events of the first site and of the edit; the comparison below is then about the
    // second site alone.
    listener.take();

    core::ArchitectureSite* second = sites.createArchitectureSite();
    EXPECT_EQ(app->getCurrentSite(), second);
    EXPECT_EQ(app->getUndoStack()->size(), 0u);
    // The three history events come twice for a new site, with index -1 for an empty stack, and
    // the default wall sizes follow last.
    EXPECT_EQ(listener.events, (Strings{"index -1", "undoable", "redoable", "index -1", "undoable", "redoable",
                                        "thickness", "height"}));
}

TEST_F(NotificationTest, TheSameSiteAgainKeepsTheHistoryButRebroadcasts)
{
    core::ArchitectureSite* site = sites.createArchitectureSite();
    listener.take();
    // Calls the handler directly with the site that is already current. The history events come
    // once here, against twice for a new site, and the two defaults are sent again.
    app->onCurrentArchitectureSiteChanged(site);
    EXPECT_EQ(listener.events, (Strings{"index -1", "undoable", "redoable", "thickness", "height"}));
}

TEST_F(NotificationTest, ANullSiteClearsOnceAndSendsNoDefaults)
{
    sites.createArchitectureSite();
    listener.take();
    app->onCurrentArchitectureSiteChanged(nullptr);
    EXPECT_EQ(listener.events, (Strings{"index -1", "undoable", "redoable"}));
    EXPECT_EQ(app->getCurrentSite(), nullptr);
    EXPECT_EQ(app->getCurrentArchitecture(), nullptr);
}

TEST_F(NotificationTest, AnEmptyProjectFileStartsFromAFreshSite)
{
    // Without a scene manager there is no scene to write: the file is not made.
    EXPECT_FALSE(app->createEmptyProjectFile(scratch.file("project.proto")));
    ASSERT_NE(app->getCurrentSite(), nullptr);
    EXPECT_EQ(app->getCurrentSite()->getArchitecture()->getStoreys().size(), 1u);
    // The call returns false, yet the fresh site stays current and an image is left beside the
    // project path, with ".bmp" added to the full name: "project.proto.bmp".
    QImage thumbnail(QString::fromStdString(scratch.file("project.proto.bmp")));
    // Stops the test if the image did not load, since a pixel can only be read from an image that
    // has one.
    ASSERT_EQ(thumbnail.size(), QSize(1, 1));
    EXPECT_EQ(thumbnail.pixelColor(0, 0).red(), 255);
}

// The code is compared whole and with its case: "ja" gets the CJK font, while "ja-JP", "KO" and
// the empty code fall to the default one.
TEST(FontTest, OnlyTheFourExactCodesGetTheCJKFont)
{
    for (const char* code : {"ja", "zh-Hans", "zh-Hant", "ko"})
        EXPECT_EQ(core::Application::fontFileForLanguage(code), "NotoSansCJKjp-Regular.otf") << code;
    for (const char* code : {"ja-JP", "zh-HK", "en", "", "KO"})
        EXPECT_EQ(core::Application::fontFileForLanguage(code), "NotoSans-Regular.ttf") << code;
}

// Adds the three callbacks that the plain recorder leaves out. std::to_string writes six decimals,
// so 0.5 reads "progress 0.500000".
class RelayListener : public dmvtest::ApplicationRecorder {
public:
    void onAdBannerSizeChanged(core::Application*) override { add("banner"); }
    void onExportFor3DPrintProgressChanged(float p) override { add("progress " + std::to_string(p)); }
    void onShowCotation(core::CotationEntity*, const math::Vector2<float>& point, bool, float, float) override
    {
        add("cotation " + std::to_string(point.x) + " " + std::to_string(point.y));
    }
};

// The web view answers from the window's host of it, and from its engine being there.
TEST_F(ApplicationTest, TheWebViewIsAvailableOnlyWithAHostWhoseEngineIsThere)
{
    struct Host : platform::WebViewHost {
        bool engine = false;
        bool isAvailable() const override { return engine; }
        void show(const std::string&, int, int, int, int) override {}
        void move(int, int, int, int) override {}
        void hide() override {}
    } host;
    platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance();
    ASSERT_NE(bridge, nullptr);
    EXPECT_FALSE(app->isWebViewAvailable());
    bridge->setWebViewHost(&host);
    EXPECT_FALSE(app->isWebViewAvailable());
    // The flag changes after the host was set, and the answer changes with it: the engine is asked
    // at each call, not once at registration.
    host.engine = true;
    EXPECT_TRUE(app->isWebViewAvailable());
    EXPECT_TRUE(app->isPrint3DServiceViewAvailable());
    // The host is a local of this test, so the bridge must let go of it before the body ends.
    bridge->setWebViewHost(nullptr);
    EXPECT_FALSE(app->isPrint3DServiceViewAvailable());
}

TEST_F(ApplicationTest, RelaysAndFixedAnswers)
{
    RelayListener relay;
    app->addListener(&relay);
    // The same size twice gives one "banner", while the same progress twice gives two events: only
    // the banner size is compared with its old value.
    app->setAdBannerSize(50);
    app->setAdBannerSize(50);
    app->setExportFor3DPrintProgress(0.5f);
    app->setExportFor3DPrintProgress(0.5f);
    // With no entity the listener gets the point (0, 0), whatever position was passed.
    app->showCotation(nullptr, {1, 2, 3}, true, 1.0f, 2.0f);
    EXPECT_EQ(relay.events, (Strings{"banner", "progress 0.500000", "progress 0.500000",
                                     "cotation 0.000000 0.000000"}));
    EXPECT_EQ(app->getLastPickedOverlayColor(), std::make_pair(-1.0f, -1.0f));
    EXPECT_EQ(app->getLastPickedMaterial(), "");
    EXPECT_FALSE(app->getPrintExport());
    EXPECT_FALSE(app->isOnlineDatabaseEnabled());
    EXPECT_FALSE(app->canMoveObjectsInFirstPersonView());
    EXPECT_STREQ(core::Application::getProductTitle(), "Domovia");
}

TEST_F(ApplicationTest, CentimetresBecomeDevicePixels)
{
    const double dpi = platformObject->getDpi();
    const double ratio = platformObject->devicePixelRatio();
    // 0.39370078 is the number of inches in a centimetre. At 96 dpi and a ratio of 2, one
    // centimetre would be about 75.6 device pixels.
    EXPECT_NEAR(app->centimetersToPixels(1.0f), 0.39370078 * dpi * ratio, 1e-3);
}

TEST_F(ApplicationTest, ADeviceStateNotifiesOnceAndSuspensionSavesWithTheThumbnail)
{
    dmvtest::ApplicationRecorder listener;
    app->addListener(&listener);
    app->setApplicationDeviceState(core::ApplicationDeviceStateActive);
    app->setApplicationDeviceState(core::ApplicationDeviceStateActive);
    // The -1 is the state before one was ever set. The second call with the same state adds no
    // event.
    EXPECT_EQ(listener.only("device"), (Strings{"device -1 3"}));
    // Inactive before the scene exists: nothing to save, nothing fails.
    app->setApplicationDeviceState(core::ApplicationDeviceStateInactive);
    EXPECT_TRUE(app->saves.empty());

    // Suspension saves with the thumbnail; a modified project waits for the next frame out
    // of suspension.
    app->projectOpen = true;
    app->markProjectModified();
    app->setApplicationDeviceState(core::ApplicationDeviceStateSuspended);
    // The suspension itself saves, with the flag true. The render that follows while still
    // suspended adds nothing.
    EXPECT_EQ(app->saves, (std::vector<bool>{true}));
    app->render();
    EXPECT_EQ(app->saves.size(), 1u);
    app->setApplicationDeviceState(core::ApplicationDeviceStateInactive);
    app->render();
    // The modified mark outlived the save made on suspension, so the first render after it saves
    // once more, this time without the thumbnail.
    EXPECT_EQ(app->saves, (std::vector<bool>{true, false}));
    // The render made while suspended is counted too, although it saved nothing.
    EXPECT_EQ(app->getRenderCount(), 2u);
}

TEST_F(ApplicationTest, AnUnmodifiedProjectIsNotSavedByRender)
{
    app->projectOpen = true;
    // An open project is not enough for a save: it must be marked modified as well.
    app->render();
    EXPECT_TRUE(app->saves.empty());
    // Before any device state a modified project saves at the next render.
    app->markProjectModified();
    app->render();
    EXPECT_EQ(app->saves.size(), 1u);
}

TEST_F(ApplicationTest, TerminateAndDestructionWithoutManagers)
{
    dmvtest::ApplicationRecorder listener;
    app->addListener(&listener);
    app->terminate();
    // Destroying the managers after terminate is allowed even when none were created, and it sends
    // no second "terminating".
    app->destroyManagers();
    EXPECT_EQ(listener.only("terminating").size(), 1u);
    EXPECT_FALSE(app->isInitialized());
    app.reset();
    EXPECT_EQ(core::Application::instance(), nullptr);
}

TEST_F(ApplicationTest, ManagersCreatedWithoutAContextGoCleanly)
{
    app->createManagers();
    EXPECT_NE(app->getRenderEngine(), nullptr);
    ASSERT_NE(app->getLocalizer(), nullptr);
    EXPECT_EQ(core::Localizer::instance(), app->getLocalizer());
    // The platform's language here is not French: the English column.
    EXPECT_EQ(app->getLocalizer()->translate("About Domovia"), "About Domovia");
    EXPECT_NE(app->getSkinManager(), nullptr);
    // Terminate gives up the managers and also clears the localizer's static instance, so that no
    // one can reach the old one through it.
    app->terminate();
    EXPECT_EQ(app->getRenderEngine(), nullptr);
    EXPECT_EQ(app->getLocalizer(), nullptr);
    EXPECT_EQ(app->getSkinManager(), nullptr);
    EXPECT_EQ(core::Localizer::instance(), nullptr);
}

} // namespace

namespace {

// Answers as an initialised application would, which lets a Settings object save without a started
// one. Quality levels up to 1 are available, and cel shading at level 0 only.
class InitializedHost : public core::SettingsHost {
public:
    bool isApplicationInitialized() const override { return true; }
    bool isGraphicalQualityAvailable(int level) const override { return level <= 1; }
    bool isCELShadingAvailable(int level) const override { return level == 0; }
    int maxShadowCount() const override { return 8; }
};

TEST_F(ApplicationTest, SettingsStartFromTheirDefaultsThenTheFile)
{
    const std::string path = platformObject->getBackupPath() + "/settings.proto";
    app->createManagers();
    ASSERT_NE(app->getSettings(), nullptr);
    // The application answers the settings' questions itself.
    EXPECT_EQ(app->getSettings()->getHost(), static_cast<core::SettingsHost*>(app.get()));
    EXPECT_FALSE(app->isSettingsLoaded());
    EXPECT_EQ(app->getSettings()->getCameraControl(), "Arrow");
    EXPECT_EQ(app->getSettings()->getSkin(), "AllterranThemeMilli");
    EXPECT_TRUE(app->getSettings()->areWallCotationsDisplayed());
    EXPECT_FALSE(app->getSettings()->isRoomNameDisplayed());
    EXPECT_TRUE(app->getSettings()->isSnapEnabled());
    // Not initialised: the settings are not written at terminate.
    app->terminate();
    EXPECT_FALSE(platform::FileHelper::exists(path));

    {
        // Declared before the settings that point to it, so it is destroyed after them.
        InitializedHost host;
        core::Settings saved;
        saved.setHost(&host);
        // No file exists at this path yet, as checked above. save() takes no path, so the path is
        // given here first.
        saved.loadFile(path);
        saved.setSkin("Other");
        ASSERT_TRUE(saved.save());
    }
    app.reset(new dmvtest::TestApplication());
    app->createManagers();
    // The second application runs on the same platform, hence the same backup folder, and finds
    // the file just written: the stored skin replaces the default.
    EXPECT_TRUE(app->isSettingsLoaded());
    EXPECT_EQ(app->getSettings()->getSkin(), "Other");
    app->terminate();
}

} // namespace
