/*
 * Drives the scene file through a core::Application in a scratch project folder: saving, loading,
 * refusing, mending, and clearing out unused materials. A test typically builds or alters a
 * protobuf record, writes its bytes to the scene path and loads them, then checks the model, the
 * bytes on disk, the log and the recorded message boxes. A restart replaces the application but
 * keeps the folder and the platform, so what is seen afterwards came from disk. Background saves
 * have to be waited for before their file or their outcome is looked at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>

#include "Architecture/Environment.h"
#include "Architecture/HouseLimits.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Application/ApplicationProjectDelegate.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Session/EditSession.h"
#include "Core/core.pb.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using platform::FileHelper::exists;

namespace {

// The desktop platform that records its message boxes.
class RecordingPlatform : public platform::PlatformSpecificationsQtPlatforms {
public:
    using PlatformSpecificationsQtPlatforms::PlatformSpecificationsQtPlatforms;
    // Title and message become one string with a bar between them, so one comparison covers both,
    // and the number of entries tells how often the user was told.
    void showMessage(const std::string& title, const std::string& message) override
    {
        messages.push_back(title + "|" + message);
    }
    std::vector<std::string> messages;
};

// A failed read is not reported here; callers judge by the bytes they get.
std::string readBytes(const std::string& path)
{
    std::string bytes;
    platform::FileHelper::readFile(path, bytes);
    return bytes;
}

// A fatal assertion leaves just this helper: the test is marked as failed but its next line still
// runs.
void writeBytes(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(platform::FileHelper::saveWholeFile(path, bytes.data(), bytes.size()));
}

// Two sites of two storeys each, with walls, rooms, objects and the three history lists.
proto::core::SceneManager twoSiteHouse()
{
    proto::core::SceneManager record;
    dmvtest::fillScene(&record, 12, 3, 4);
    proto::core::ArchitectureSite* first = record.mutable_architecture_site_manager()->mutable_architecture_sites(0);
    // Added before the site is copied below, so both sites carry the same entry.
    first->add_joineryhistory("door_01");
    proto::arch::Storey* upper = first->mutable_architecture()->add_storeys();
    // The copy repeats the walls, rooms and objects of the ground storey; the altitude set next is
    // what tells the two apart.
    upper->CopyFrom(first->architecture().storeys(0));
    upper->set_altitude(2.7f);
    // Elements of a repeated message field are objects of their own, so the pointer to the first
    // site stays valid while the list grows.
    record.mutable_architecture_site_manager()->add_architecture_sites()->CopyFrom(*first);
    return record;
}

// Gives each test its own project folder, a platform that records messages and an application with
// a scene manager. The members are declared in the order they depend on each other: the
// application is destroyed before the platform, and the scratch folder goes last.
class SceneFileTest : public ::testing::Test {
protected:
    SceneFileTest()
    {
        // The platform has to stand before the first application is made, and it outlives every
        // restart, so its messages add up until a test clears them.
        platformObject = std::make_unique<RecordingPlatform>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        folder = scratch.file("projects/0007");
        // Makes the project folder as well, which has to exist before the first scene is written
        // into it.
        platform::FileHelper::makePath(folder + "/Materials");
        scene = folder + "/project.proto";
        start();
    }
    // The destructor also runs after a fatal assertion, so the managers are taken down however a
    // test ends.
    ~SceneFileTest() override { stop(); }

    void start()
    {
        // Just the scene manager is created: loading and saving are exercised here without booting
        // the application or giving it a render target.
        app = std::make_unique<core::Application>();
        app->createSceneManager();
    }
    void stop()
    {
        // Lets stop be called with no application there, and keeps a second call harmless.
        if (!app)
            return;
        app->destroyManagers();
        app.reset();
    }
    // A fresh application, as after a restart.
    void restart()
    {
        // The old application is gone before the new one is built, so two never stand side by
        // side.
        stop();
        start();
    }

    // Asked for afresh at each use, because a restart destroys the managers and leaves any pointer
    // kept from before dangling.
    core::SceneManager* sceneManager() const { return app->getSceneManager(); }
    core::ArchitectureSiteManager* sites() const { return sceneManager()->getArchitectureSiteManager(); }

    // Takes the way a real project takes: the record is serialised over the scene file and read
    // back by loadProject. The result is that of the load, which some tests expect to be false.
    bool load(const proto::core::SceneManager& record)
    {
        writeBytes(scene, record.SerializeAsString());
        return app->loadProject(scene);
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<RecordingPlatform> platformObject;
    std::unique_ptr<core::Application> app;
    std::string folder;
    std::string scene;
};

// The first file is written by the background save, the second by a direct save in a fresh
// application that loaded the first. Equal bytes show that both ways write the same and that
// nothing is lost or reordered by a load.
TEST_F(SceneFileTest, SaveLoadSaveIsByteIdenticalAtVersion3)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    ASSERT_EQ(sites()->getArchitectureSites().size(), 2u);
    EXPECT_EQ(sites()->getArchitectureSites()[0]->getArchitecture()->getStoreys().size(), 2u);
    // Both sites in the file name door_01, yet the scene manager's list holds it once.
    EXPECT_EQ(sceneManager()->getHistories().joineries, std::vector<std::string>{"door_01"});
    app->markProjectModified();
    ASSERT_TRUE(app->saveCurrentProject(false));
    // The file is written in the background, so reading it or looking for the temporary before
    // this wait could catch a save half way.
    app->waitForSaves();
    EXPECT_FALSE(app->isProjectModified());
    EXPECT_FALSE(exists(scene + "_tmp"));
    const std::string first = readBytes(scene);

    restart();
    ASSERT_TRUE(app->loadProject(scene));
    ASSERT_TRUE(app->saveProject(scene, false));
    const std::string second = readBytes(scene);
    EXPECT_EQ(first, second);
    proto::core::SceneManager saved;
    ASSERT_TRUE(saved.ParseFromString(second));
    EXPECT_EQ(saved.protoversion(), 3u);
    EXPECT_EQ(saved.architecture_site_manager().architecture_sites_size(), 2);
    EXPECT_EQ(saved.architecture_site_manager().architecture_sites(1).objecthistory(0), "chair_01");
    // The day-time state comes back as it was written, though nothing here runs it yet.
    EXPECT_FLOAT_EQ(saved.day_time_manager().day_time_factor(), 0.5f);
}

TEST_F(SceneFileTest, NewerVersionIsRefusedWithTheNoticeAndNothingChanges)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    const float zoom = sceneManager()->getCameraManager()->getOrthoZoom();
    proto::core::SceneManager newer = twoSiteHouse();
    newer.set_protoversion(4);
    // The zoom of 77 and the missing second site are markers: had any part of the newer record
    // been applied before the refusal, the zoom or the count of two sites would differ.
    newer.mutable_camera_manager()->set_ortho_zoom(77.0f);
    newer.mutable_architecture_site_manager()->mutable_architecture_sites()->RemoveLast();

    platformObject->messages.clear();
    dmvtest::LogCapture log;
    // Handed to the scene manager directly first, to show that the refusal leaves the loaded scene
    // alone; the way through the file follows below.
    EXPECT_FALSE(sceneManager()->loadFromProto(newer));
    EXPECT_EQ(sites()->getArchitectureSites().size(), 2u);
    EXPECT_FLOAT_EQ(sceneManager()->getCameraManager()->getOrthoZoom(), zoom);
    ASSERT_EQ(platformObject->messages.size(), 1u);
    // Without a localisation table the keys stand for their texts.
    EXPECT_EQ(platformObject->messages[0], "PROJECT_NOT_READABLE_TITLE_WARNING|PROJECT_NOT_READABLE_WARNING");
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't parse project created with a newer version."));

    // Through the project load: refused, and saving stays off.
    EXPECT_FALSE(load(newer));
    // After a refused load the application still counts as loading and the save is turned down, so
    // the newer file keeps its bytes.
    EXPECT_TRUE(app->isLoadingProject());
    EXPECT_FALSE(app->saveProject(scene, false));
    EXPECT_EQ(readBytes(scene), newer.SerializeAsString());
}

TEST_F(SceneFileTest, Version2PutsLowObjectsOnTheFloor)
{
    proto::core::SceneManager old;
    dmvtest::fillScene(&old, 2, 0, 3);
    old.set_protoversion(2);
    proto::arch::Storey* storey =
        old.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture()->mutable_storeys(0);
    // Heights on both sides of the limit: at version 2 the objects at 0.02 and -0.5 come out at 0,
    // while the one at 0.03 keeps its height.
    const float heights[3] = {0.02f, -0.5f, 0.03f};
    for (int i = 0; i < 3; ++i)
        storey->mutable_objects(i)->mutable_transform()->mutable_position()->set_z(heights[i]);
    ASSERT_TRUE(load(old));
    arch::Storey* loaded = sites()->getCurrentArchitectureSite()->getActiveStorey();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getObjects().size(), 3u);
    std::vector<float> z;
    for (arch::Object* object : loaded->getObjects())
        z.push_back(object->getTransform().position.z);
    // Sorted so that the checks do not depend on the order in which the storey holds its objects.
    std::sort(z.begin(), z.end());
    EXPECT_FLOAT_EQ(z[0], 0.0f);
    EXPECT_FLOAT_EQ(z[1], 0.0f);
    EXPECT_FLOAT_EQ(z[2], 0.03f);

    // Version 3 and a record without a version keep the heights.
    for (bool versioned : {true, false}) {
        // Copied from the record and not from the loaded scene, so the heights are again 0.02,
        // -0.5 and 0.03.
        proto::core::SceneManager current = old;
        if (versioned)
            current.set_protoversion(3);
        else
            current.clear_protoversion();
        ASSERT_TRUE(load(current));
        // Starts above all three heights, so the result is the lowest object's: -0.5 if it was
        // kept, 0 if it was lifted to the floor.
        float lowest = 1.0f;
        for (arch::Object* object : sites()->getCurrentArchitectureSite()->getActiveStorey()->getObjects())
            lowest = std::min(lowest, object->getTransform().position.z);
        EXPECT_FLOAT_EQ(lowest, -0.5f);
    }
}

TEST_F(SceneFileTest, HistoriesMoveToFrontAndKeepForty)
{
    std::vector<std::string> list;
    // Adds m0 to m40, which is 41 names for 40 places: the newest stands in front and m0 has
    // dropped off the end, leaving m1 last.
    for (int i = 0; i < 41; ++i)
        core::SceneManager::addToHistory(list, "m" + std::to_string(i));
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list.front(), "m40");
    EXPECT_EQ(list.back(), "m1");
    // m38 stood third, behind m40 and m39. It is moved and not added again, so the length stays at
    // 40 and the two before it shift back by one.
    core::SceneManager::addToHistory(list, "m38");
    EXPECT_EQ(list.size(), 40u);
    EXPECT_EQ(list[0], "m38");
    EXPECT_EQ(list[1], "m40");
    EXPECT_EQ(list[2], "m39");
    core::SceneManager::addToHistory(list, "");
    EXPECT_EQ(list[0], "");
    EXPECT_EQ(list.size(), 40u);
}

TEST_F(SceneFileTest, BadFilesFailWithTheirMessageAndOverwriteNothing)
{
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {{"", "Error|Can't open project."},
                          {std::string("\xff\x13\x80garbage\x01\x02\x03", 13), "Error|Can't parse project."}};
    for (const Case& c : cases) {
        writeBytes(scene, c.bytes);
        platformObject->messages.clear();
        EXPECT_FALSE(app->loadProject(scene));
        ASSERT_EQ(platformObject->messages.size(), 1u);
        EXPECT_EQ(platformObject->messages[0], c.message);
        // A modified project would be saved by the next frame, so the test marks it, draws a frame
        // and then tries both ways of saving. The bytes of the bad file must survive all of them.
        app->markProjectModified();
        app->render();
        EXPECT_FALSE(app->saveCurrentProject(false));
        EXPECT_FALSE(app->saveProject(scene, false));
        EXPECT_EQ(readBytes(scene), c.bytes);
    }
    EXPECT_FALSE(app->loadProject(folder + "/missing.proto"));
}

// Whatever stands in place of the scene file, or of the file a save goes through, the load or
// the save says what and every file stays as it was: nothing waits on a pipe, nothing is
// written through a link, and no disk is said to be full.
TEST_F(SceneFileTest, WhatStandsInTheScenesPlaceIsSaidAndLeftAsItIs)
{
    // The links point at this file, so its text shows whether anything was written through one.
    const std::string outside = scratch.file("outside.proto");
    // A save writes to this name first and then moves it over the scene, so whatever stands here
    // blocks saves and not loads.
    const std::string temporary = scene + "_tmp";
    // The result of unlink is dropped by the comma, since nothing may stand at the path yet; what
    // counts is whether the pipe was made.
    const auto pipe = [](const std::string& path) { return ::unlink(path.c_str()), ::mkfifo(path.c_str(), 0600) == 0; };
    const auto aFolder = [](const std::string& path) {
        return ::unlink(path.c_str()), QDir().mkpath(QString::fromStdString(path));
    };
    const auto link = [&](const std::string& path) {
        return ::unlink(path.c_str()), ::symlink(outside.c_str(), path.c_str()) == 0;
    };
    struct Case {
        const char* name;
        std::string place;
        std::function<bool(const std::string&)> damage;
        // Loading when the scene is damaged, saving when its temporary is.
        std::string said;
    };
    // A refused load names the file alone, while a failed save quotes the whole path of the
    // temporary.
    const Case cases[] = {
        {"a pipe for the scene", scene, pipe, "Error|Can't open project: project.proto is not a plain file."},
        {"a folder for the scene", scene, aFolder, "Error|Can't open project: project.proto is a folder."},
        {"a link for the scene", scene, link, "Error|Can't open project: project.proto is a link."},
        {"a pipe for the temporary", temporary, pipe,
         "ERROR|Project save error: \"" + temporary + "\" is not a plain file."},
        {"a folder for the temporary", temporary, aFolder, "ERROR|Project save error: \"" + temporary + "\" is a folder."},
        {"a link for the temporary", temporary, link, "ERROR|Project save error: \"" + temporary + "\" is a link."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A run of failing saves is told just once, so each case needs a new application to get
        // its own message.
        restart();
        // Clears away the pipe, folder or link of the case before, which would otherwise stand in
        // the way of writing the scene.
        ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
        platform::FileHelper::makePath(folder + "/Materials");
        writeBytes(outside, "the user's own file");
        ASSERT_TRUE(load(twoSiteHouse()));
        // The place decides which call is tested. For a load the application is started anew, so
        // nothing is loaded beforehand; for a save the loaded project has to stay, as it is what
        // gets saved.
        const bool loading = c.place == scene;
        if (loading)
            restart();
        ASSERT_TRUE(c.damage(c.place));
        // Listed after the damage is done, so the pipe, folder or link itself is among the entries
        // that must still be there.
        const auto before = dmvtest::entriesBelow(folder);
        platformObject->messages.clear();
        // Starts as true so that a refusal has to come from the call itself and not from the
        // initial value.
        bool done = true;
        // Opening a pipe that has no other end can block for good, so the call runs under a time
        // limit and a hang becomes a failed test.
        ASSERT_TRUE(dmvtest::endsInTime(
            [&] {
                if (loading) {
                    done = app->loadProject(scene);
                } else {
                    app->markProjectModified();
                    done = app->saveProject(scene, false);
                }
            },
            {c.place}))
            << "waited on a pipe";
        EXPECT_FALSE(done);
        ASSERT_EQ(platformObject->messages.size(), 1u);
        EXPECT_EQ(platformObject->messages[0], c.said);
        EXPECT_EQ(dmvtest::entriesBelow(folder), before);
        EXPECT_EQ(readBytes(outside), "the user's own file");
    }
}

TEST_F(SceneFileTest, SiteWithoutStoreysSaves)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    // The new site is given no storey, and it still has to be written: two loaded sites and this
    // one make three.
    sites()->createArchitectureSite();
    ASSERT_TRUE(app->saveProject(scene, false));
    proto::core::SceneManager saved;
    ASSERT_TRUE(saved.ParseFromString(readBytes(scene)));
    EXPECT_EQ(saved.architecture_site_manager().architecture_sites_size(), 3);
}

TEST_F(SceneFileTest, InterruptedSaveLoadsFromTmp)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    ASSERT_TRUE(app->saveProject(scene, false));
    const std::string saved = readBytes(scene);
    // As a save killed between writing "_tmp" and the rename would leave it, with the
    // old file gone some other way.
    ASSERT_TRUE(platform::FileHelper::renameFile(scene, scene + "_tmp"));
    // A fresh application, so that the scene can come from nowhere but the temporary file.
    restart();
    dmvtest::LogCapture log;
    ASSERT_TRUE(app->loadProject(scene));
    EXPECT_TRUE(log.contains(Logger::WARNING, "_tmp"));
    EXPECT_EQ(sites()->getArchitectureSites().size(), 2u);
    // The load took its content from the temporary, but the save goes to the scene's own name
    // again and gives the same bytes as before.
    ASSERT_TRUE(app->saveProject(scene, false));
    EXPECT_EQ(readBytes(scene), saved);
}

TEST_F(SceneFileTest, AnEmptyProjectNotWrittenIsNotReportedAsWrittenOverAnOldFile)
{
    // Nothing has been loaded, so what the delegate saves is the empty scene of a new application.
    core::ApplicationProjectDelegate delegate(*app);
    ASSERT_TRUE(delegate.saveProjectWithThumbnail(scene));
    const std::string written = readBytes(scene);
    ASSERT_FALSE(written.empty());
    // The file of before stays where the new one cannot be written.
    ASSERT_TRUE(platform::FileHelper::makePath(scene + "_tmp"));
    // The old scene file is still there, so a check for mere existence would pass; the result has
    // to speak for this save.
    EXPECT_FALSE(delegate.saveProjectWithThumbnail(scene));
    EXPECT_EQ(readBytes(scene), written);
    ASSERT_TRUE(platform::FileHelper::removeRecursively(scene + "_tmp"));
    EXPECT_TRUE(delegate.saveProjectWithThumbnail(scene));
}

TEST_F(SceneFileTest, FailingSaveKeepsTheProjectModifiedAndShowsItsMessageOnce)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    // A folder where the "_tmp" file should go makes every write fail.
    ASSERT_TRUE(platform::FileHelper::makePath(scene + "_tmp"));
    platformObject->messages.clear();
    // Three failures in a row, as in three frames: the project stays modified each time, so it
    // would be tried again, but the user is told once.
    for (int frame = 0; frame < 3; ++frame) {
        app->markProjectModified();
        EXPECT_FALSE(app->saveProject(scene, false));
        EXPECT_TRUE(app->isProjectModified());
    }
    ASSERT_EQ(platformObject->messages.size(), 1u);
    EXPECT_EQ(platformObject->messages[0], "ERROR|Project save error: \"" + scene + "_tmp\" is a folder.");
    // With the folder out of the way the save succeeds, which clears the modified mark and ends
    // the run of failures.
    ASSERT_TRUE(platform::FileHelper::removeRecursively(scene + "_tmp"));
    EXPECT_TRUE(app->saveProject(scene, false));
    EXPECT_FALSE(app->isProjectModified());
    // A new run of failures is told again.
    ASSERT_TRUE(platform::FileHelper::makePath(scene + "_tmp"));
    // The first message was not cleared, so one for the new run brings the count to two.
    EXPECT_FALSE(app->saveProject(scene, false));
    EXPECT_EQ(platformObject->messages.size(), 2u);
}

TEST_F(SceneFileTest, BackgroundSavesCoalesceAndAFailureIsRetried)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    core::CameraManager* camera = sceneManager()->getCameraManager();
    // Hands over 21 states without waiting, with zooms from 10 to 30. The modified mark is cleared
    // at each handover, before the file need be written, and states in between may be skipped as
    // long as the last one lands.
    for (int zoom = 10; zoom <= 30; ++zoom) {
        camera->setOrthoZoom(static_cast<float>(zoom));
        app->markProjectModified();
        ASSERT_TRUE(app->saveCurrentProject(false));
        EXPECT_FALSE(app->isProjectModified());
    }
    app->waitForSaves();
    proto::core::SceneManager saved;
    ASSERT_TRUE(saved.ParseFromString(readBytes(scene)));
    // The last state handed over is the one on disk.
    EXPECT_FLOAT_EQ(saved.camera_manager().ortho_zoom(), 30.0f);

    ASSERT_TRUE(platform::FileHelper::makePath(scene + "_tmp"));
    platformObject->messages.clear();
    for (int frame = 0; frame < 3; ++frame) {
        app->markProjectModified();
        // Handed to the writer, whose failure comes back as a modified project.
        EXPECT_TRUE(app->saveCurrentProject(false));
        // Success of the handover says nothing about the file: after this wait the writer's
        // failure shows as a modified project.
        app->waitForSaves();
        EXPECT_TRUE(app->isProjectModified()) << frame;
    }
    // Failures on the writer follow the same rule as direct saves: three in a row give one
    // message.
    EXPECT_EQ(platformObject->messages.size(), 1u);
    ASSERT_TRUE(platform::FileHelper::removeRecursively(scene + "_tmp"));
    EXPECT_TRUE(app->saveCurrentProject(false));
    app->waitForSaves();
    EXPECT_FALSE(app->isProjectModified());
    // Compares the file with the model as it is now, serialised on the spot by a lambda that is
    // called at once.
    EXPECT_EQ(readBytes(scene), [&] {
        proto::core::SceneManager now;
        sceneManager()->saveToProto(&now);
        return now.SerializeAsString();
    }());
}

TEST_F(SceneFileTest, TheFrameADragBeginsInSavesOnlyOnceTheDragIsOver)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    ASSERT_TRUE(app->saveProject(scene, false));
    const std::string before = readBytes(scene);
    arch::Storey* storey = sites()->getCurrentArchitectureSite()->getActiveStorey();
    // An edit ends, and before the frame is drawn a drag begins and changes the model.
    core::Transaction edit = app->getSession().begin("Edit");
    storey->createNodeList();
    // Ends the first edit as a finished change, which leaves the project to be saved by the next
    // frame.
    edit.end(true);
    core::Transaction edit2 = app->getSession().begin("Edit");
    // This transaction stays open over the next frame, so the model then holds one finished change
    // and one half-made one.
    storey->createNodeList();
    // Drawing a frame is what starts the save of a modified project. Saving now would put the
    // half-made change on disk, so the file must stay as it was and the project must stay
    // modified.
    app->render();
    app->waitForSaves();
    EXPECT_EQ(readBytes(scene), before);
    EXPECT_TRUE(app->isProjectModified());

    // The drag is abandoned: what is saved is the edit alone.
    edit2.cancel();
    app->render();
    app->waitForSaves();
    EXPECT_FALSE(app->isProjectModified());
    proto::core::SceneManager now;
    sceneManager()->saveToProto(&now);
    EXPECT_EQ(readBytes(scene), now.SerializeAsString());
    // Guards against a save that never came: the finished edit must have changed the file.
    EXPECT_NE(readBytes(scene), before);
}

TEST_F(SceneFileTest, NodeListsOfOneNodeGoOnLoad)
{
    proto::core::SceneManager record;
    dmvtest::fillScene(&record, 2, 0, 0);
    proto::arch::Storey* storey =
        record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture()->mutable_storeys(0);
    // The second wall's outline loses one node: a list of one node and a wall without a face.
    storey->mutable_node_lists(1)->mutable_node_ids()->RemoveLast();
    // The wall belonging to the shortened outline goes too, leaving its list with a single node
    // and no wall.
    storey->mutable_walls()->RemoveLast();
    ASSERT_TRUE(load(record));
    arch::Storey* loaded = sites()->getCurrentArchitectureSite()->getActiveStorey();
    for (arch::NodeList* list : loaded->getNodeLists())
        EXPECT_GE(list->countNodes(), 2u);
    // The loop above would also pass over no lists at all; the count shows that of two lists the
    // whole one survived.
    EXPECT_EQ(loaded->getNodeLists().size(), 1u);
}

// Faces, floors and objects carrying NaN, infinite and absurd numbers: the project opens with
// every wall, area and object finite, and the log names what was mended.
TEST_F(SceneFileTest, ADamagedProjectOpensWithSoundNumbersAndSaysWhatItMended)
{
    proto::core::SceneManager record = twoSiteHouse();
    proto::arch::Storey* storey =
        record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture()->mutable_storeys(0);
    // Not a number, infinite, and finite but absurd: the last would slip past a check that looks
    // for finite values alone.
    const float damage[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f};
    int n = 0;
    for (proto::arch::Node& node : *storey->mutable_nodes())
        for (proto::arch::NodeAnchor* anchor : {node.mutable_next_anchor(), node.mutable_prev_anchor()}) {
            // The counter runs on over both fields, so thickness takes the values 0, 2, 1 of the
            // list and height 1, 0, 2 over the first three anchors. Each field thus meets all
            // three kinds of damage.
            anchor->mutable_left_side()->set_thickness(damage[n++ % 3]);
            anchor->mutable_right_side()->set_height(damage[n++ % 3]);
        }
    storey->mutable_rooms(0)->set_floor_thickness(damage[1]);
    storey->mutable_objects(0)->mutable_transform()->mutable_scale()->set_x(damage[2]);
    storey->mutable_objects(1)->mutable_transform()->mutable_orientation()->set_w(damage[0]);
    dmvtest::LogCapture log;
    ASSERT_TRUE(load(record));
    EXPECT_TRUE(log.contains(Logger::WARNING, "face thickness"));
    EXPECT_TRUE(log.contains(Logger::WARNING, "face height"));
    EXPECT_TRUE(log.contains(Logger::WARNING, "floor thickness"));
    EXPECT_TRUE(log.contains(Logger::WARNING, "object scale"));
    EXPECT_TRUE(log.contains(Logger::WARNING, "object orientation"));
    // The damage was done to the first storey of the first site, so that is the one looked at.
    const arch::Storey* loaded = sites()->getArchitectureSites().front()->getArchitecture()->getStoreys().begin()->second;
    ASSERT_FALSE(loaded->getWalls().empty());
    for (const arch::Wall* wall : loaded->getWalls()) {
        // The upper bound is needed beside the check for finite values, because 1e30 is finite.
        EXPECT_TRUE(std::isfinite(wall->thickness()) && wall->thickness() < 10.0f) << wall->thickness();
        EXPECT_TRUE(std::isfinite(wall->getHeight()) && wall->getHeight() < 10.0f) << wall->getHeight();
    }
    for (const arch::Room* room : loaded->getRooms())
        EXPECT_TRUE(std::isfinite(room->getIndoorAreaSize()) && room->getIndoorAreaSize() < 100.0f);
    for (const arch::Object* object : loaded->getObjects()) {
        const math::Transform3f& t = object->getTransform();
        // Covers the damaged x scale and w of the orientation together with some of their
        // neighbours, which have to come out sound as well.
        for (float v : {t.scale.x, t.scale.y, t.scale.z, t.orientation.w, t.orientation.z})
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1000.0f) << v;
    }
}

// A scene of more than a house holds (five million empty storeys in 10 MB, thirteen million
// numbers of no known field in 39 MB, a text of 100 MB, or just one storey too many) is refused
// from its counts, before it is parsed, at once and with the user told; a house at the limit
// opens.
TEST_F(SceneFileTest, ScenesOfMoreThanAHouseHoldsAreRefusedBeforeTheyAreBuilt)
{
    // Builds a record with the given number of storeys. The filled scene brings the first, so the
    // loop adds count - 1 more, at altitudes of 3, 6, 9 and so on.
    const auto withStoreys = [](int count) {
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 1, 0, 0);
        proto::arch::Architecture* architecture =
            record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture();
        for (int i = 1; i < count; ++i)
            architecture->add_storeys()->set_altitude(3.0f * static_cast<float>(i));
        return record.SerializeAsString();
    };
    // The logged text is looked at for refused scenes alone, so the case that loads leaves it
    // empty.
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        const char* logged;
    };
    // The large cases are built as raw wire bytes. An empty storey takes two, a key and a length
    // of zero, so five million make 10 MB. In the next, 1000 << 3 is the key of field 1000 holding
    // a varint: two bytes of key and one of value, times thirteen million, make 39 MB. The text
    // has 100 << 20 = 104857600 bytes against a limit of 67108864.
    const Case cases[] = {
        {"as many storeys as a house holds", withStoreys(arch::HouseLimits::kStoreys), true, ""},
        {"one more", withStoreys(arch::HouseLimits::kStoreys + 1), false,
         "more than 100 entries in proto.arch.Architecture.storeys"},
        // Architecture field 1 holds storeys.
        {"five million empty storeys", dmvtest::sceneAround(dmvtest::wireRepeat(dmvtest::wireField(1, ""), 5000000)),
         false, "more than 100 entries in proto.arch.Architecture.storeys"},
        // Field 1000 of the architecture: none.
        {"thirteen million numbers of no known field",
         dmvtest::sceneAround(dmvtest::wireRepeat(dmvtest::wireVarint(1000 << 3) + dmvtest::wireVarint(1), 13000000)),
         false, "more than 2000000 records in all"},
        {"a text of 100 MB", dmvtest::sceneAround(dmvtest::wireField(1000, std::string(100u << 20, 'a'))), false,
         "more than 67108864 bytes of text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(scene, c.bytes);
        platformObject->messages.clear();
        dmvtest::LogCapture log;
        // Measured from here, with the bytes of the case already built and written, so the growth
        // and the time are those of the load.
        const dmvtest::PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(app->loadProject(scene), c.loads);
        // The time limit is for refusals, which come before any parsing; a house at the limit is
        // really built and may take longer.
        if (!c.loads)
            EXPECT_LT(clock.elapsed(), dmvtest::scaled(2000));
        EXPECT_LT(memory.growthBytes(), 100LL << 20);
        if (c.loads) {
            EXPECT_TRUE(platformObject->messages.empty());
            EXPECT_EQ(sites()->getCurrentArchitectureSite()->getArchitecture()->getStoreys().size(),
                      static_cast<std::size_t>(arch::HouseLimits::kStoreys));
            continue;
        }
        ASSERT_EQ(platformObject->messages.size(), 1u);
        EXPECT_EQ(platformObject->messages[0], "Error|Can't open project: it holds far more than any house.");
        EXPECT_TRUE(log.contains(Logger::ERROR, c.logged));
        // The application is not restarted between cases, so the hundred storeys of the first must
        // be gone after a refusal too. The list of sites is asked first, as without sites there is
        // no current one to follow.
        EXPECT_TRUE(sites()->getArchitectureSites().empty() ||
                    sites()->getCurrentArchitectureSite()->getArchitecture()->getStoreys().size() <= 1u);
    }
}

// Material files of a project folder, the texture files they name, and the favourites.
class UnusedMaterialsTest : public SceneFileTest {
protected:
    // Writes a material file with one pass and a slot for each texture name. The names go in as
    // given, so they may lead out of the folder, and the texture files themselves are left for the
    // test to write.
    void material(const std::string& base, const std::vector<std::string>& textures)
    {
        proto::engine3D::Material m;
        m.set_name(base);
        proto::engine3D::Pass* pass = m.add_passes();
        for (const std::string& t : textures)
            pass->add_texture_slots()->set_texture_name(t);
        // The partial form skips the check for required fields, so the record can be written with
        // nothing but the name and the slots.
        writeBytes(folder + "/Materials/" + base + ".mat", m.SerializePartialAsString());
    }
};

TEST_F(UnusedMaterialsTest, KeepsWhatIsUsedAndDeletesNothingOutsideTheProject)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    // The file name below is built from these values: the colour parts as two hex digits padded
    // with a blank, 1.0 as ff, 0 as " 0" and 0.0628 * 255, about 16, as 10; then the two picture
    // numbers 3 and 7 as 03 and 07.
    app->addFavoriteMaterial("wood", {1.0f, 0.0f, 0.0628f}, {3.0f, 7.0f});
    const std::string favourite = "wood_ovcolff 010colpic03contpic07";
    material(favourite, {"wood.png"});
    // Another variant of wood that is no favourite. It shares wood.png with the kept one and has
    // wood_other.png to itself, so the two textures must fare differently.
    material("wood_ovcol123456colpic01contpic01", {"wood.png", "wood_other.png"});
    material("plaster_white", {"plaster.png"});
    // Besides its own texture it names one in the parent folder, one by absolute path and one of
    // the catalogue. The first two exist on disk, so a deletion outside the project would show.
    material("stale", {"stale.png", "../outside.png", scratch.file("abs/x.png"), "Database/Textures/cat.png"});
    for (const char* t : {"wood.png", "wood_other.png", "stale.png", "plaster.png"})
        writeBytes(folder + "/" + t, "x");
    writeBytes(scratch.file("projects/outside.png"), "keep");
    platform::FileHelper::makePath(scratch.file("abs"));
    writeBytes(scratch.file("abs/x.png"), "keep");

    app->deleteUnusedProjectMaterials();
    EXPECT_TRUE(exists(folder + "/Materials/" + favourite + ".mat"));
    EXPECT_TRUE(exists(folder + "/Materials/plaster_white.mat"));
    EXPECT_FALSE(exists(folder + "/Materials/wood_ovcol123456colpic01contpic01.mat"));
    EXPECT_FALSE(exists(folder + "/Materials/stale.mat"));
    // "wood" is still a used stem: "wood.png" stays; a texture of another stem goes.
    EXPECT_TRUE(exists(folder + "/wood.png"));
    EXPECT_FALSE(exists(folder + "/wood_other.png"));
    EXPECT_FALSE(exists(folder + "/stale.png"));
    EXPECT_TRUE(exists(scratch.file("projects/outside.png")));
    EXPECT_TRUE(exists(scratch.file("abs/x.png")));
}

// The default house with a project material on every face, floor, ceiling, part and the
// ground: a reopen, which cleans the folder, keeps every one of them.
TEST_F(UnusedMaterialsTest, ReopeningKeepsEveryMaterialTheHouseNames)
{
    const std::string house = dmvtest::copyOfDefaultProject(scratch);
    ASSERT_FALSE(house.empty());
    // The default house is put at the fixture's own scene path, so that its materials are looked
    // for in the folder where the test writes them.
    writeBytes(scene, readBytes(house));
    ASSERT_TRUE(app->loadProject(scene));

    std::vector<std::string> named;
    // Makes a material with its texture on disk and returns its name. The number is the length of
    // the list so far, shared by all prefixes, so no name comes twice: the first face is face0,
    // and the floors carry on where the faces stop.
    const auto name = [&](const std::string& prefix) {
        named.push_back(prefix + std::to_string(named.size()));
        material(named.back(), {named.back() + ".png"});
        writeBytes(folder + "/" + named.back() + ".png", "x");
        return named.back();
    };
    // A painted colour is an overlay variant: its base file must stay beside it.
    const std::string painted = "paint_ovcolff 010colpic03contpic07";
    // Just the base gets a file. No face names it directly, only through the overlay variant, and
    // that must be enough to keep it.
    material("paint", {"paint.png"});
    writeBytes(folder + "/paint.png", "x");
    arch::Wall* wall = sites()->getCurrentArchitectureSite()->getActiveStorey()->getWalls().front();
    // Remembered by address, so the loop below can give this one face the painted colour and all
    // others a material of their own.
    const arch::NodeAnchorSide* paintedFace = wall->faceRecord(0, arch::Wall::LeftSide).front().side;
    std::size_t faces = 0;
    for (const auto& entry : sites()->getCurrentArchitectureSite()->getArchitecture()->getStoreys()) {
        arch::Storey* storey = entry.second;
        // Every face a node carries, whichever wall list reaches it.
        for (arch::Node* node : storey->getNodes())
            for (int anchor = 0; anchor < 2; ++anchor)
                for (int side = 0; side < 2; ++side, ++faces) {
                    // Two anchors with two sides each make four faces for every node.
                    arch::NodeAnchorSide* face = node->anchorSide(anchor, side);
                    face->setMaterialWithoutCommand(face == paintedFace ? painted : name("face"));
                }
        for (arch::Room* room : storey->getRooms()) {
            room->setFloorMaterialWithoutCommand(name("floor"));
            room->setCeilingMaterialWithoutCommand(name("ceiling"));
        }
        for (arch::Object* object : storey->getObjects())
            object->setMaterialsWithoutCommand({{"body", name("part")}});
    }
    // Without faces the loops would name next to nothing and the test would pass for no reason.
    ASSERT_GT(faces, 0u);
    sites()->getCurrentArchitectureSite()->getArchitecture()->getEnvironment()->setMaterialWithoutCommand(
        name("ground"));
    // Named by nothing in the house: its removal proves that the cleaning ran at all.
    material("stale", {"stale.png"});
    writeBytes(folder + "/stale.png", "x");

    // The materials were set outside any edit of the session, so the project is marked by hand
    // before it is saved.
    app->markProjectModified();
    ASSERT_TRUE(app->saveCurrentProject(false));
    app->waitForSaves();
    restart();
    dmvtest::LogCapture log;
    // Loading cleans the folder, and in this fresh application the names in use can come from the
    // saved scene alone.
    ASSERT_TRUE(app->loadProject(scene));

    // Gathers the names first, so that a failure prints every lost material at once and not just
    // the first.
    std::vector<std::string> lost;
    for (const std::string& base : named)
        if (!exists(folder + "/Materials/" + base + ".mat") || !exists(folder + "/" + base + ".png"))
            lost.push_back(base);
    EXPECT_EQ(lost, std::vector<std::string>());
    EXPECT_TRUE(exists(folder + "/Materials/paint.mat"));
    EXPECT_TRUE(exists(folder + "/paint.png"));
    EXPECT_FALSE(exists(folder + "/Materials/stale.mat"));
    EXPECT_FALSE(exists(folder + "/stale.png"));
    int deleted = 0;
    for (const dmvtest::LogEntry& entry : log.entries())
        deleted += entry.text.find("Deleting unused Material") != std::string::npos;
    // Exactly one deletion, the stale material, so nothing else went from the folder unnoticed.
    EXPECT_EQ(deleted, 1);
}

// A texture that a kept material names stays, though an unused one of another stem names it too.
TEST_F(UnusedMaterialsTest, ATextureAKeptMaterialNamesStays)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    app->addFavoriteMaterial("brick", {0.0f, 0.0f, 0.0f}, {-1.0f, -1.0f});
    // The texture's stem has nothing in common with brick, so it can stay only because the kept
    // material file names it.
    material("brick", {"shared.png"});
    material("old_tiles", {"shared.png", "tiles.png"});
    writeBytes(folder + "/shared.png", "x");
    writeBytes(folder + "/tiles.png", "x");
    app->deleteUnusedProjectMaterials();
    EXPECT_TRUE(exists(folder + "/Materials/brick.mat"));
    EXPECT_FALSE(exists(folder + "/Materials/old_tiles.mat"));
    EXPECT_TRUE(exists(folder + "/shared.png"));
    // Named by the deleted material alone, so it goes with it.
    EXPECT_FALSE(exists(folder + "/tiles.png"));
}

// An unused material may name any file of the folder as its texture: it takes none of the
// project's own files, nor one through a link, while its real texture still goes.
TEST_F(UnusedMaterialsTest, AnUnusedMaterialTakesNoneOfTheProjectsOwnFiles)
{
    ASSERT_TRUE(load(twoSiteHouse()));
    proto::core::ProjectMetaData meta;
    meta.set_name("house");
    // The metadata lists this picture as a snapshot, which marks shot.png as the project's own.
    meta.add_snapshots("shot.png");
    writeBytes(folder + "/project.meta", meta.SerializePartialAsString());
    writeBytes(folder + "/project.proto.bmp", "thumbnail");
    writeBytes(folder + "/project.proto_tmp", "scene being saved");
    writeBytes(folder + "/shot.png", "snapshot");
    writeBytes(folder + "/plan.png", "the plan's picture");
    material("kept", {"kept.png"});
    app->addFavoriteMaterial("kept", {0.0f, 0.0f, 0.0f}, {-1.0f, -1.0f});
    writeBytes(folder + "/kept.png", "kept");
    writeBytes(scratch.file("projects/outside.png"), "outside");
    ASSERT_EQ(::symlink(scratch.file("projects/outside.png").c_str(), (folder + "/linked.png").c_str()), 0);
    platform::FileHelper::makePath(scratch.file("projects/elsewhere"));
    writeBytes(scratch.file("projects/elsewhere/deep.png"), "deep");
    // A link to a folder: through/deep.png reads like a path inside the project but ends up
    // outside it.
    ASSERT_EQ(::symlink(scratch.file("projects/elsewhere").c_str(), (folder + "/through").c_str()), 0);
    // Some files appear under several spellings, with a leading ./ or a doubled slash, so
    // comparing plain names would not be enough to spare them. The list also holds the material's
    // own file and, last, its real texture.
    const std::vector<std::string> named = {"project.meta", "project.proto", "project.proto.bmp", "project.proto_tmp",
                                            "./project.meta", "Materials/kept.mat", "Materials//kept.mat",
                                            "Materials/stale.mat", "shot.png", "plan.png", "./plan.png",
                                            "linked.png", "through/deep.png", "kept.png", "stale.png"};
    material("stale", named);
    writeBytes(folder + "/stale.png", "stale");
    // Listed from the parent folder, so the targets of both links are watched along with the
    // project.
    const auto before = dmvtest::entriesBelow(scratch.file("projects"));

    app->deleteUnusedProjectMaterials();
    auto after = dmvtest::entriesBelow(scratch.file("projects"));
    auto expected = before;
    // The material file goes because nothing uses it, and stale.png as its texture. Every other
    // entry has to be there still, and none may be new.
    expected.erase("0007/Materials/stale.mat");
    expected.erase("0007/stale.png");
    EXPECT_EQ(after, expected);
}

} // namespace

