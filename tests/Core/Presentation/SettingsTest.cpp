/*
 * Checks the user's preferences: their start values, their limits, the notices to listeners and
 * the way they reach and leave a protobuf file. The fixture keeps that file in a scratch folder,
 * answers for the application through Host and records the messages shown to the user. Most cases
 * write a file, call start() to load it as a launch would, change or save something and read the
 * file back. The order inside start() matters, since setters can save once the host says it is
 * initialized.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <functional>
#include <memory>

#include "Core/Presentation/Settings.h"
#include "Core/core.pb.h"
#include "Engine3D/LightEngine.h"
#include "Platform/FileHelper.h"
#include "Platform/MacOSSpecifications.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "support/TestSupport.h"

using core::Settings;

namespace {

// The result of the read is dropped, so a failure is not reported here; a test that needs the file
// to exist must check that itself.
std::string readAll(const std::string& path)
{
    std::string bytes;
    platform::FileHelper::readFile(path, bytes);
    return bytes;
}

// Returns nothing because ASSERT_TRUE leaves by a plain return. A failure ends this helper and
// marks the test failed, but the caller goes on.
void writeAll(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(platform::FileHelper::writeFile(path, bytes));
}

// The application's answers, set per test.
struct Host : core::SettingsHost {
    bool initialized = true;
    int qualityAvailable = 1; // highest level that runs
    int celAvailable = 1;
    int shadows = 8;
    bool isApplicationInitialized() const override { return initialized; }
    bool isGraphicalQualityAvailable(int level) const override { return level <= qualityAvailable; }
    bool isCELShadingAvailable(int level) const override { return level <= celAvailable; }
    int maxShadowCount() const override { return shadows; }
};

// Turns each notice into one string, so that a single comparison checks kind, value and order
// together.
struct Recorder : core::SettingsListener {
    std::vector<std::string> calls;
    void onCameraControlChanged(Settings*, const std::string& v) override { calls.push_back("camera " + v); }
    void onSkinChanged(Settings*, const std::string& v) override { calls.push_back("skin " + v); }
    void onInMetersChanged(Settings*, bool v) override { calls.push_back("meters " + std::to_string(v)); }
    void onSnapChanged(Settings*, bool v) override { calls.push_back("snap " + std::to_string(v)); }
    void onMaxShadowsChanged(Settings*, int v) override { calls.push_back("shadows " + std::to_string(v)); }
    void onLanguageChanged(Settings*, const std::string& v) override { calls.push_back("language " + v); }
    void onFovChanged(Settings*, float v) override
    {
        // NaN is handled apart because converting it to int is undefined. Other values lose their
        // fraction here: 72.9 is recorded as "fov 72".
        calls.push_back(
            std::isnan(v) ? std::string("fov nan") : "fov " + std::to_string(static_cast<int>(v)));
    }
};

// A complete message as a user's file would hold it.
proto::core::Settings completeMessage()
{
    // The camera control, skin, room names, wall cotations and snap differ from what start() sets
    // first, so a test can tell a loaded value from a start value. Units, field of view, shadows
    // and quality are left unset for the cases that need them absent.
    proto::core::Settings m;
    m.set_camera_control("Stick");
    m.set_skin("AllterranDefault");
    m.set_room_name_displayed(true);
    m.set_wall_cotations_displayed(false);
    m.set_snap(false);
    m.set_window_x(10);
    m.set_window_y(20);
    m.set_window_width(800);
    m.set_window_height(700);
    return m;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(
            dmvtest::scratchLocations(scratch));
        // The bridge is reached through a static getInstance(), so calls recorded earlier are
        // cleared before a test counts its own.
        bridge()->setRecording(true);
        bridge()->clearRecordedCalls();
    }

    static platform::MacOSSpecifications* bridge() { return platform::MacOSSpecifications::getInstance(); }

    // As the application starts them: construction, start values, then the file.
    std::unique_ptr<Settings> start(bool imperialPlatform = false)
    {
        auto s = std::make_unique<Settings>();
        s->setHost(&host);
        // Must come before the setters: saving is held back while this is false. Otherwise setting
        // the start skin would overwrite the file that is about to be loaded.
        host.initialized = false;
        s->setCameraControl("Arrow");
        s->setSkin("AllterranThemeMilli");
        // This value survives the load if the file has no in_meters, which is how a platform with
        // imperial units keeps them.
        s->setInMeters(!imperialPlatform);
        s->setRoomNameDisplayed(false);
        s->setWallCotationsDisplayed(true);
        s->setSnap(true);
        loaded = s->loadFile(path());
        host.initialized = true;
        return s;
    }

    void writeMessage(const proto::core::Settings& m) { writeAll(path(), m.SerializeAsString()); }

    // Parsing fails when a required field is absent, so reading back also checks that the save
    // wrote a complete message.
    proto::core::Settings readBack() const
    {
        proto::core::Settings m;
        EXPECT_TRUE(m.ParseFromString(readAll(path())));
        return m;
    }

    std::string path() const { return scratch.file("settings.proto"); }

    // Declared before platformObject, whose folders lie inside it: it is built first and removed
    // last.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    Host host;
    bool loaded = false;
};

TEST_F(SettingsTest, ConstructionGivesTheDocumentedValuesAndTheInstance)
{
    // The instance exists just as long as a Settings object does, so the inner block is needed to
    // see it set and then cleared.
    EXPECT_EQ(Settings::instance(), nullptr);
    {
        Settings s;
        EXPECT_EQ(Settings::instance(), &s);
        EXPECT_EQ(s.getStoredGraphicalQuality(), 1);
        EXPECT_EQ(s.getStoredCELShading(), 0);
        EXPECT_TRUE(s.isInMeters());
        EXPECT_TRUE(s.areWallCotationsDisplayed());
        EXPECT_TRUE(s.isSsaoEnabled());
        EXPECT_EQ(s.getMaxShadows(), 2);
        // The default is the next float above 60, so comparing with 60.0f would fail. In the file
        // it is still 60, since the fraction is cut off.
        EXPECT_EQ(s.getFov(), std::nextafter(60.0f, 61.0f));
        EXPECT_EQ(s.getWindowWidth(), 1024);
        EXPECT_EQ(s.getWindowHeight(), 600);
        EXPECT_EQ(s.getPerformanceClass(), 2);
    }
    EXPECT_EQ(Settings::instance(), nullptr);
}

TEST_F(SettingsTest, RoundTripsThroughTheFile)
{
    struct Case {
        const char* name;
        std::function<void(proto::core::Settings&)> file; // what the file holds before start
        bool imperialPlatform;
        int qualityAvailable;
        std::function<void(Settings&)> check; // after loading
        std::function<void(const proto::core::Settings&)> saved; // after the next save
    };
    // A null file function leaves the complete message as it is, and a null saved function skips
    // the look at the file.
    const std::vector<Case> cases = {
        { "fov 72.9 saved as 72, read back as 72.0", nullptr, false, 1, [](Settings& s) { s.setFov(72.9f); },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.fov(), 72); } },
        { "fov 72 from the file", [](proto::core::Settings& m) { m.set_fov(72); }, false, 1,
            [](Settings& s) { EXPECT_EQ(s.getFov(), 72.0f); }, nullptr },
        { "window_fullscreen 7 reads true, saves 1",
            [](proto::core::Settings& m) { m.set_window_fullscreen(7); }, false, 1,
            [](Settings& s) { EXPECT_TRUE(s.isWindowFullscreen()); },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.window_fullscreen(), 1); } },
        { "no in_meters keeps the imperial platform unit", nullptr, true, 1,
            [](Settings& s) { EXPECT_FALSE(s.isInMeters()); },
            [](const proto::core::Settings& m) { EXPECT_FALSE(m.in_meters()); } },
        { "in_meters present wins", [](proto::core::Settings& m) { m.set_in_meters(true); }, true, 1,
            [](Settings& s) { EXPECT_TRUE(s.isInMeters()); }, nullptr },
        { "quality 3 with level 1 available reads and saves 1",
            [](proto::core::Settings& m) {
                // Both levels exceed the 1 that the host offers, so both read as 1. The lower
                // bound is the best level that runs, not a fixed default.
                m.set_graphical_quality(3);
                m.set_celshading(2);
            },
            false, 1,
            [](Settings& s) {
                EXPECT_EQ(s.getGraphicalQuality(), 1);
                EXPECT_EQ(s.getCELShading(), 1);
            },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.graphical_quality(), 1); } },
        { "quality 3 with no level available reads and saves 0",
            [](proto::core::Settings& m) { m.set_graphical_quality(3); }, false, 0,
            [](Settings& s) { EXPECT_EQ(s.getGraphicalQuality(), 0); },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.graphical_quality(), 0); } },
        { "no language follows the system's, and is saved empty", nullptr, false, 1,
            [](Settings& s) { EXPECT_EQ(s.getLanguage(), ""); },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.language(), ""); } },
        { "the chosen language comes back", [](proto::core::Settings& m) { m.set_language("fr"); }, false, 1,
            [](Settings& s) { EXPECT_EQ(s.getLanguage(), "fr"); },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.language(), "fr"); } },
        { "the build that ran last comes back", [](proto::core::Settings& m) { m.set_last_build_number("236"); },
            false, 1, [](Settings& s) { EXPECT_EQ(s.getLastBuildNumber(), "236"); },
            [](const proto::core::Settings& m) { EXPECT_EQ(m.last_build_number(), "236"); } },
        { "required values and window geometry", nullptr, false, 1,
            [](Settings& s) {
                EXPECT_EQ(s.getCameraControl(), "Stick");
                EXPECT_EQ(s.getSkin(), "AllterranDefault");
                EXPECT_TRUE(s.isRoomNameDisplayed());
                EXPECT_FALSE(s.areWallCotationsDisplayed());
                EXPECT_FALSE(s.isSnapEnabled());
                EXPECT_EQ(s.getWindowX(), 10);
                EXPECT_EQ(s.getWindowHeight(), 700);
                EXPECT_FALSE(s.isWindowMaximized());
            },
            [](const proto::core::Settings& m) {
                EXPECT_EQ(m.camera_control(), "Stick");
                EXPECT_EQ(m.window_width(), 800);
                // None of these four was in the file before; a save writes them out with their
                // current values.
                EXPECT_TRUE(m.has_ssao() && m.has_max_shadows() && m.has_fov() && m.has_in_meters());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::core::Settings m = completeMessage();
        if (c.file)
            c.file(m);
        writeMessage(m);
        host.qualityAvailable = c.qualityAvailable;
        std::unique_ptr<Settings> s = start(c.imperialPlatform);
        EXPECT_TRUE(loaded);
        // Runs once after the first load and once after the restart below. The 72.9 case sets its
        // value here instead of checking one, so its reading back is tested separately after the
        // loop.
        c.check(*s);
        ASSERT_TRUE(s->save());
        if (c.saved)
            c.saved(readBack());
        // Destroys the old object before the new one is built, as a real restart does. With the
        // assignment alone the two would live side by side for a moment, and instance() stands for
        // one.
        s.reset();
        s = start(c.imperialPlatform);
        c.check(*s);
    }
    // The stored level is never lowered, only what is read and saved.
    proto::core::Settings m = completeMessage();
    m.set_graphical_quality(3);
    writeMessage(m);
    host.qualityAvailable = 1;
    std::unique_ptr<Settings> s = start();
    // Keeping 3 in memory while 1 is in use means the wish is not lost to what happens to be
    // available now.
    EXPECT_EQ(s->getStoredGraphicalQuality(), 3);
    // 72.9 read back after a restart.
    s->setFov(72.9f);
    // No save() is called here: the setter alone brings the value to the file, where 72.9 becomes
    // 72.
    s.reset();
    s = start();
    EXPECT_EQ(s->getFov(), 72.0f);
}

TEST_F(SettingsTest, SettersNotifyOnlyRealChangesAndSave)
{
    writeMessage(completeMessage());
    std::unique_ptr<Settings> s = start();
    Recorder recorder;
    s->addListener(&recorder);
    const std::string before = readAll(path());

    // These three equal the current values, the last one the default of 2. So nobody is told and
    // the file keeps the same bytes.
    s->setSnap(false); // the stored value
    s->setSkin("AllterranDefault");
    s->setMaxShadows(2);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(readAll(path()), before);

    // The camera control reaches the file only with the next save.
    s->setCameraControl("Arrow");
    EXPECT_EQ(recorder.calls, std::vector<std::string> { "camera Arrow" });
    EXPECT_EQ(readBack().camera_control(), "Stick");
    // A save writes the whole message, so the snap setter also takes the waiting camera control to
    // the file.
    s->setSnap(true);
    EXPECT_EQ(readBack().camera_control(), "Arrow");
    EXPECT_TRUE(readBack().snap());

    recorder.calls.clear();
    s->setFov(std::numeric_limits<float>::quiet_NaN());
    // NaN is not equal to itself, so the second call counts as a change too and is announced
    // again.
    s->setFov(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "fov nan", "fov nan" }));
    EXPECT_TRUE(std::isnan(s->getFov()));
    EXPECT_EQ(readBack().fov(), 60); // NaN never reaches the file

    // The language saves at once; the same one again tells nobody.
    recorder.calls.clear();
    s->setLanguage("fr");
    s->setLanguage("fr");
    EXPECT_EQ(recorder.calls, std::vector<std::string> { "language fr" });
    EXPECT_EQ(readBack().language(), "fr");

    // Shadows: bounded to what the engine keeps, and handed to the light engine.
    recorder.calls.clear();
    s->setMaxShadows(5);
    EXPECT_EQ(engine3D::LightEngine::instance().getShadowCount(), 5);
    // The host allows 8 shadows, so 1000000 becomes 8 and -1 becomes 0. Listeners hear the bounded
    // value, not the one asked for.
    s->setMaxShadows(1000000);
    s->setMaxShadows(-1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "shadows 5", "shadows 8", "shadows 0" }));
    EXPECT_EQ(readBack().max_shadows(), 0);
    EXPECT_EQ(engine3D::LightEngine::instance().getShadowCount(), 0);

    // The window values wait for a save; the project index saves at once.
    s->setWindowWidth(1234);
    EXPECT_EQ(readBack().window_width(), 800);
    // Saving the index writes the whole message, and the waiting width of 1234 goes with it.
    s->setProjectIndexToLoadAtStart(3);
    EXPECT_EQ(readBack().window_width(), 1234);
    EXPECT_EQ(readBack().project_index_to_load_at_start(), 3);
    // The recorder is declared after the settings and so is destroyed first; it must be off the
    // list by then.
    s->removeListener(&recorder);
}

TEST_F(SettingsTest, ListenersMayLeaveDuringABroadcast)
{
    Settings s;
    // Leaves the list from inside its own callback and can take another listener with it.
    struct Leaver : core::SettingsListener {
        Settings* settings = nullptr;
        core::SettingsListener* other = nullptr;
        int heard = 0;
        void onSnapChanged(Settings*, bool) override
        {
            ++heard;
            settings->removeListener(this);
            if (other)
                settings->removeListener(other);
        }
    };
    Leaver first, second;
    first.settings = second.settings = &s;
    // The first listener removes the second before the broadcast gets to it, so the second hears
    // nothing. The later change to true then finds nobody registered.
    first.other = &second;
    s.addListener(&first);
    s.addListener(&second);
    s.setSnap(false);
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(second.heard, 0);
    s.setSnap(true);
    EXPECT_EQ(first.heard, 1);
    s.removeListener(&first); // no longer registered: ignored
}

TEST_F(SettingsTest, BindingsReadingAPreferenceReEvaluate)
{
    struct Reader {
        Settings* settings;
        int runs = 0;
        // Property takes a slot as its last argument; this label has nothing to do there.
        void emptySlot() { }
        std::string labelBinding()
        {
            ++runs;
            return settings->isInMeters() ? "m" : "ft";
        }
        // Holds the text until a preference it read changes. The two reads in a row run the
        // binding once; changing the unit makes the next read run it again, so runs goes from 1 to
        // 2.
        utilities::Property<std::string, Reader, &Reader::labelBinding, &Reader::emptySlot> label { this };
    };
    Settings s;
    Reader reader { &s };
    EXPECT_EQ(reader.label.get(), "m");
    EXPECT_EQ(reader.label.get(), "m");
    EXPECT_EQ(reader.runs, 1);
    s.setInMeters(false);
    EXPECT_EQ(reader.label.get(), "ft");
    EXPECT_EQ(reader.runs, 2);
}

TEST_F(SettingsTest, NothingIsWrittenBeforeTheApplicationIsInitialized)
{
    Settings s;
    // Having nothing to write counts as success, so true here does not mean that a file exists.
    EXPECT_TRUE(s.save()); // no host, empty path
    s.setHost(&host);
    host.initialized = false;
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(s.loadFile(path())); // missing: first launch, silently
    // The path is kept even though the load failed, so the first real save knows where to go.
    EXPECT_EQ(s.getFilePath(), path());
    s.setSnap(false);
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(platform::FileHelper::exists(path()));
    EXPECT_TRUE(bridge()->recordedCalls().empty());
    host.initialized = true;
    EXPECT_TRUE(s.save());
    // The change made before initialization was held in memory and is part of the first save.
    EXPECT_FALSE(readBack().snap());
}

TEST_F(SettingsTest, RefusedFilesAreKeptAsideAndReplacedByTheNextSave)
{
    proto::core::Settings missingRequired = completeMessage();
    // The message can still be written with SerializePartialAsString(), which does not insist on
    // required fields, but parsing it as a whole message fails.
    missingRequired.clear_skin();
    const std::string full = completeMessage().SerializeAsString();
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "truncated", full.substr(0, full.size() / 2) },
        { "random", std::string("\xff\xfe\x13\x88garbage\x01\x02", 13) },
        { "missing a required field", missingRequired.SerializePartialAsString() },
        { "empty", std::string() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        writeAll(path(), c.second);
        dmvtest::LogCapture capture;
        std::unique_ptr<Settings> s = start();
        // A refused file still counts as loaded, unlike one that cannot be read: the start values
        // stay and the application can save again.
        EXPECT_TRUE(loaded);
        EXPECT_EQ(s->getSkin(), "AllterranThemeMilli");
        // start() sets no window width, so this one comes from the constructor.
        EXPECT_EQ(s->getWindowWidth(), 1024);
        EXPECT_TRUE(capture.contains(Logger::WARNING, path() + ".bad"));
        EXPECT_EQ(readAll(path() + ".bad"), c.second);
        EXPECT_TRUE(bridge()->recordedCalls().empty());
        ASSERT_TRUE(s->save());
        EXPECT_EQ(readBack().skin(), "AllterranThemeMilli");
        // The copy keeps the refused bytes even after the save has put a good file in the old
        // place.
        EXPECT_EQ(readAll(path() + ".bad"), c.second);
    }
}

TEST_F(SettingsTest, OutOfRangeValuesInTheFileAreBounded)
{
    struct Case {
        int fov;
        float fovRead;
        int shadows;
        int shadowsRead;
    };
    // The field of view is held between 1 and 179 and the shadows between 0 and the host's 8. So
    // -5 reads as 1, 1000000000 as 179, and 90 with 4 shadows passes unchanged.
    const std::vector<Case> cases = {
        { 0, 1.0f, -1, 0 },
        { -5, 1.0f, 1000000, 8 },
        { 1000000000, 179.0f, std::numeric_limits<int>::min(), 0 },
        { std::numeric_limits<int>::max(), 179.0f, std::numeric_limits<int>::max(), 8 },
        { 90, 90.0f, 4, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fov);
        proto::core::Settings m = completeMessage();
        m.set_fov(c.fov);
        m.set_max_shadows(c.shadows);
        writeMessage(m);
        std::unique_ptr<Settings> s = start();
        EXPECT_EQ(s->getFov(), c.fovRead);
        EXPECT_EQ(s->getMaxShadows(), c.shadowsRead);
        ASSERT_TRUE(s->save());
        EXPECT_EQ(readBack().fov(), static_cast<int>(c.fovRead));
        EXPECT_EQ(readBack().max_shadows(), c.shadowsRead);
    }
    // Any stored level reads at once as the best one that runs (not by asking each level).
    {
        proto::core::Settings m = completeMessage();
        m.set_graphical_quality(std::numeric_limits<int>::max());
        m.set_celshading(536870911);
        writeMessage(m);
        // With no cel shading level above 0 available, the huge stored level reads as 0, while the
        // quality reads as 1.
        host.celAvailable = 0;
        std::unique_ptr<Settings> s = start();
        EXPECT_EQ(s->getStoredGraphicalQuality(), std::numeric_limits<int>::max());
        EXPECT_EQ(s->getGraphicalQuality(), 1);
        EXPECT_EQ(s->getCELShading(), 0);
        ASSERT_TRUE(s->save());
        // The save writes the level in use, so the huge number in the file is replaced by 1.
        EXPECT_EQ(readBack().graphical_quality(), 1);
        EXPECT_EQ(readBack().celshading(), 0);
    }
    // A smaller engine bounds the shadows lower.
    host.shadows = 3;
    proto::core::Settings m = completeMessage();
    m.set_max_shadows(6);
    writeMessage(m);
    EXPECT_EQ(start()->getMaxShadows(), 3);

    // Converting a float outside the range of int is undefined, so the bound has to be applied
    // before the conversion. NaN passes no comparison and needs a value of its own, 60.
    for (float fov : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e30f,
             std::numeric_limits<float>::quiet_NaN(), -0.0f }) {
        const int stored = Settings::fovForFile(fov);
        EXPECT_GE(stored, 1) << fov;
        EXPECT_LE(stored, 179) << fov;
    }
    EXPECT_EQ(Settings::fovForFile(std::numeric_limits<float>::quiet_NaN()), 60);
}

// A folder, a pipe or a link where the file should be: neither read nor written through, and
// the user hears what is there; nothing waits on the pipe and no disk is said to be full.
TEST_F(SettingsTest, WhatStandsInTheFilesPlaceIsSaidAndLeftAlone)
{
    // The link case points here, so a save that followed the link would change this text.
    const std::string outside = scratch.file("outside");
    writeAll(outside, "someone else's");
    // The first part is the wording the messages must use, the second puts the obstacle in place
    // and tells whether that worked.
    const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
        {"a folder", [&] { return platform::FileHelper::makePath(path()); }},
        {"not a plain file", [&] { return ::mkfifo(path().c_str(), 0600) == 0; }},
        {"a link", [&] { return ::symlink(outside.c_str(), path().c_str()) == 0; }},
    };
    for (const auto& [what, make] : cases) {
        // Clears what the previous round made. On the first round nothing is there, and the call
        // must succeed all the same.
        ASSERT_TRUE(platform::FileHelper::removeRecursively(path()));
        ASSERT_TRUE(make()) << what;
        bridge()->clearRecordedCalls();
        const auto before = dmvtest::entriesBelow(scratch.path());
        dmvtest::LogCapture capture;
        std::unique_ptr<Settings> s;
        bool saved = true;
        // Opening a pipe for reading can wait for a writer that does not come, so loading and
        // saving run under a time limit and the pipe's path is handed over with them.
        ASSERT_TRUE(dmvtest::endsInTime(
            [&] {
                s = start();
                saved = s->save();
            },
            {path()}))
            << what << ": waited on a pipe";
        // Here the load reports failure, in contrast to a file with refused contents, and the
        // start skin stays in use.
        EXPECT_FALSE(loaded) << what;
        EXPECT_FALSE(saved) << what;
        EXPECT_TRUE(capture.contains(Logger::ERROR, "Can't load settings from : \"" + path() + "\"")) << what;
        EXPECT_EQ(s->getSkin(), "AllterranThemeMilli");
        std::vector<std::vector<std::string>> shown;
        // Other recorded calls are passed over; what counts is the text put before the user, first
        // for the load and then for the save.
        for (const auto& call : bridge()->recordedCalls())
            if (call.kind == "showMessage")
                shown.push_back(call.arguments);
        EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                             {"Error", "Can't load settings from \"" + path() + "\": " + what + " is in its place."},
                             {"ERROR", "Can't save settings in \"" + path() + "\": " + what + "."}}))
            << what;
        const auto after = dmvtest::entriesBelow(scratch.path());
        // The obstacle is still of the same kind with the same contents, so nothing was moved
        // aside or replaced.
        EXPECT_EQ(after.at("settings.proto"), before.at("settings.proto")) << what;
        EXPECT_EQ(after.at("outside"), "file:someone else's") << what;
    }
}

// A settings file that is there but can't be read keeps the short notice (root reads it all).
TEST_F(SettingsTest, UnreadableFileIsReportedToTheUser)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeMessage(completeMessage());
    // Without permission bits the file can be seen but not opened, which separates this case from
    // a missing file on first launch.
    ASSERT_EQ(chmod(path().c_str(), 0), 0);
    bridge()->clearRecordedCalls();
    std::unique_ptr<Settings> s = start();
    EXPECT_FALSE(loaded);
    const auto calls = bridge()->recordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string> { "Error", "Can't load settings." }));
}

TEST_F(SettingsTest, FailedSaveIsReportedAndKeepsTheValues)
{
    // A plain file where the folder should be: no one can create the settings file there.
    writeAll(scratch.file("notAFolder"), "x");
    Settings s;
    s.setHost(&host);
    host.initialized = false;
    EXPECT_FALSE(s.loadFile(scratch.file("notAFolder/settings.proto")));
    host.initialized = true;
    dmvtest::LogCapture capture;
    // The setter saves at once and that save fails, yet the new skin stays in memory.
    s.setSkin("AllterranDefault");
    EXPECT_EQ(s.getSkin(), "AllterranDefault");
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(capture.contains(Logger::ERROR,
        "Can't save settings in file : \"" + scratch.file("notAFolder/settings.proto") + "\""));
    const auto calls = bridge()->recordedCalls();
    ASSERT_EQ(calls.size(), 2u); // the setter's save and the explicit one
    // Not a full disk: the file and the system's reason are named.
    EXPECT_EQ(calls[1].arguments,
        (std::vector<std::string> { "ERROR",
            "Can't save settings in \"" + scratch.file("notAFolder/settings.proto") + "\": Not a directory." }));
    EXPECT_EQ(readAll(scratch.file("notAFolder")), "x");

    // The old file survives a failed write whole.
    writeMessage(completeMessage());
    const std::string before = readAll(path());
    // With 0500 no entry can be created or renamed in the folder, while the settings file itself
    // stays writable. A save that wrote straight into it would succeed, so the failure expected
    // below shows that it does not.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0500), 0);
    Settings t;
    t.setHost(&host);
    host.initialized = false;
    EXPECT_TRUE(t.loadFile(path()));
    host.initialized = true;
    // Root is not held back by permission bits, so the save would succeed there; it is skipped and
    // the comparison below still holds.
    if (geteuid() != 0) {
        EXPECT_FALSE(t.save());
    }
    EXPECT_EQ(readAll(path()), before);
    // Gives back the write permission that removing the folder's contents needs.
    chmod(scratch.path().c_str(), 0700);
}

} // namespace
