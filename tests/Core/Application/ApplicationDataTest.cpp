/*
 * Tests the settings that the application keeps between runs: favourite materials, the What's New
 * keys already seen, and hidden hint chips. Favourites and seen keys are written to files when
 * they change, and the tests call the load methods on the same application object to stand for a
 * restart. A file that cannot be parsed is logged, renamed with a .bad ending and treated as
 * empty.
 */
#include <gtest/gtest.h>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "Utilities/ProtoFile.h"

namespace {

using dmvtest::ApplicationTest;
using platform::FileHelper::exists;

// The paths come from the application itself, so the tests touch the same files that it reads and
// writes.
class ApplicationDataTest : public ApplicationTest {
protected:
    std::string dataPath() const { return app->getApplicationDataPath(); }
    std::string whatsNewPath() const { return app->getWhatsNewPath(); }
};

TEST_F(ApplicationDataTest, TheSameFavouriteTwiceKeepsOneRecordAndWritesOnce)
{
    app->addFavoriteMaterial("wood", {0.5f, 0.5f, 0.5f}, {3, 7});
    ASSERT_TRUE(exists(dataPath()));
    // Deleting the file turns it into a probe: if the second, identical call saved again, the file
    // would be back.
    ASSERT_TRUE(platform::FileHelper::deleteFile(dataPath()));
    app->addFavoriteMaterial("wood", {0.5f, 0.5f, 0.5f}, {3, 7});
    EXPECT_FALSE(exists(dataPath()));
    ASSERT_EQ(app->getFavoriteMaterials().size(), 1u);
    // Colours are passed in as 0 to 1 and stored as 0 to 255: 0.5 * 255 = 127.5.
    EXPECT_FLOAT_EQ(app->getFavoriteMaterials()[0].overlayColor.x, 127.5f);

    // Same name, other colour: a second record.
    app->addFavoriteMaterial("wood", {1, 0, 0}, {-1, -1});
    EXPECT_EQ(app->getFavoriteMaterials().size(), 2u);
}

// A favourite of one of the user's imported materials keeps that it is one, and its file.
TEST_F(ApplicationDataTest, AFavouriteOfAnImportedMaterialRecordsItsFile)
{
    // The folder for imported materials is known to the project manager, which has to be created
    // first.
    app->createManagers();
    ASSERT_NE(app->getProjectManager(), nullptr);
    const std::string folder = app->getProjectManager()->getImportedMaterialsPath();
    ASSERT_TRUE(platform::FileHelper::makePath(folder));
    // The file must exist before the favourite is added, because its presence is what marks the
    // name as an imported material.
    ASSERT_TRUE(platform::FileHelper::writeFile(folder + "/photo_12.mat", std::string("m")));
    app->addFavoriteMaterial("photo_12", {0, 0, 0}, {-1, -1});
    app->addFavoriteMaterial("wood", {0, 0, 0}, {-1, -1});
    // This name would lead out of the folder if it were joined to the path. It is still stored as
    // a favourite, but not as an imported one.
    app->addFavoriteMaterial("../photo_12", {0, 0, 0}, {-1, -1});
    ASSERT_EQ(app->getFavoriteMaterials().size(), 3u);
    EXPECT_TRUE(app->getFavoriteMaterials()[0].imported);
    EXPECT_EQ(app->getFavoriteMaterials()[0].filePath, folder + "/photo_12.mat");
    EXPECT_FALSE(app->getFavoriteMaterials()[1].imported);
    EXPECT_TRUE(app->getFavoriteMaterials()[1].filePath.empty());
    EXPECT_FALSE(app->getFavoriteMaterials()[2].imported) << "a name is no path";
}

TEST_F(ApplicationDataTest, FavouritesAreFoundByTheirTruncatedColour)
{
    app->addFavoriteMaterial("wood", {0.5f, 0.5f, 0.5f}, {-1, -1});
    // Lookup takes the stored 0 to 255 scale and compares whole parts: 127.9 and the stored 127.5
    // both become 127, while 128.0 does not. The result is the index in the list, or -1 if either
    // name or colour differs.
    EXPECT_EQ(app->findFavoriteMaterial("wood", {127.9f, 127.0f, 127.5f}), 0);
    EXPECT_EQ(app->findFavoriteMaterial("wood", {128.0f, 127.0f, 127.5f}), -1);
    EXPECT_EQ(app->findFavoriteMaterial("oak", {127.5f, 127.5f, 127.5f}), -1);
    // Removal takes the 0 to 1 scale, as adding does. 0.501 * 255 is about 127.76, which is cut to
    // 127 and so matches the record.
    app->removeFavoriteMaterial("wood", {0.501f, 0.5f, 0.5f});
    EXPECT_TRUE(app->getFavoriteMaterials().empty());
    app->removeFavoriteMaterial("wood", {0.5f, 0.5f, 0.5f}); // gone: nothing happens
}

TEST_F(ApplicationDataTest, FavouritesSurviveARestartInOrder)
{
    app->addFavoriteMaterial("b", {0, 0, 1}, {2, 4});
    app->addFavoriteMaterial("a", {1, 0, 0}, {-1, -1});
    // Reads back what the two calls saved. Two records afterwards mean that loading replaces the
    // list in memory and does not append to it, and "b" before "a" means that the order of adding
    // is kept, not sorted.
    app->loadApplicationData();
    ASSERT_EQ(app->getFavoriteMaterials().size(), 2u);
    EXPECT_EQ(app->getFavoriteMaterials()[0].name, "b");
    EXPECT_FLOAT_EQ(app->getFavoriteMaterials()[0].overlayColorIndexes.y, 4.0f);
    EXPECT_EQ(app->getFavoriteMaterials()[1].name, "a");
}

TEST_F(ApplicationDataTest, ADamagedFileIsMovedAsideAndTheListStaysEmpty)
{
    ASSERT_TRUE(platform::FileHelper::writeFile(dataPath(), "\x0a\xff\xff\xff garbage"));
    dmvtest::LogCapture log;
    app->loadApplicationData();
    EXPECT_TRUE(app->getFavoriteMaterials().empty());
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't parse application data."));
    // The damaged file is moved, not copied, so its old place is free for the next save, and its
    // content is kept byte for byte.
    EXPECT_FALSE(exists(dataPath()));
    std::string kept;
    ASSERT_TRUE(platform::FileHelper::readFile(dataPath() + ".bad", kept));
    EXPECT_EQ(kept, std::string("\x0a\xff\xff\xff garbage"));

    // The next save writes a good file and leaves the kept one alone.
    app->addFavoriteMaterial("wood", {0, 0, 0}, {-1, -1});
    proto::core::ApplicationData back;
    EXPECT_TRUE(utilities::readMessageFile(dataPath(), &back));
    EXPECT_EQ(back.favorite_materials_size(), 1);
    EXPECT_TRUE(exists(dataPath() + ".bad"));
}

TEST_F(ApplicationDataTest, AnOlderFileInInternalStorageIsCopiedOnce)
{
    proto::core::ApplicationData record;
    proto::core::FavoriteMaterial* f = record.add_favorite_materials();
    f->set_id("old");
    f->mutable_overlaycolor()->set_x(1);
    f->mutable_overlaycolor()->set_y(2);
    f->mutable_overlaycolor()->set_z(3);
    f->mutable_overlaycolorindexes()->set_x(-1);
    f->mutable_overlaycolorindexes()->set_y(-1);
    f->set_imported(false);
    f->set_filepath("");
    const std::string internal = platformObject->getInternalStoragePath();
    ASSERT_FALSE(internal.empty());
    platform::FileHelper::makePath(internal);
    // Written only to internal storage, with nothing at the current data path. Loading then takes
    // the favourites from the old place and also creates the file at the new one.
    ASSERT_TRUE(utilities::writeMessageFile(record, internal + "/application.data"));
    app->loadApplicationData();
    ASSERT_EQ(app->getFavoriteMaterials().size(), 1u);
    EXPECT_EQ(app->getFavoriteMaterials()[0].name, "old");
    EXPECT_TRUE(exists(dataPath()));
}

TEST_F(ApplicationDataTest, WhatsNewKeysPersistAndADamagedFileIsKeptAside)
{
    EXPECT_TRUE(app->shouldShowWhatsNew("4.1.1:7"));
    app->setWhatsNewSeen("4.1.1:7");
    EXPECT_FALSE(app->shouldShowWhatsNew("4.1.1:7"));
    // Loading again shows that the key was written to disk and not just held in memory.
    app->loadWhatsNew();
    EXPECT_FALSE(app->shouldShowWhatsNew("4.1.1:7"));

    ASSERT_TRUE(platform::FileHelper::writeFile(whatsNewPath(), "\x0a\x7f"));
    dmvtest::LogCapture log;
    app->loadWhatsNew();
    // The key counts as unseen again: after a failed parse, loading does not keep the keys that
    // were in memory before.
    EXPECT_TRUE(app->shouldShowWhatsNew("4.1.1:7"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't parse What's New data."));
    EXPECT_TRUE(exists(whatsNewPath() + ".bad"));
}

TEST_F(ApplicationDataTest, AMissingWhatsNewFileIsLoggedAndEmpty)
{
    dmvtest::LogCapture log;
    // No key has been saved in this test, so there is no file yet. That is logged as an error, but
    // the application goes on with an empty set and shows What's New for whatever key is asked.
    app->loadWhatsNew();
    EXPECT_TRUE(log.contains(Logger::ERROR, "Can't load What's New data from file: "));
    EXPECT_TRUE(app->shouldShowWhatsNew("x"));
}

TEST_F(ApplicationDataTest, HintChipsHideAndShow)
{
    // Passing false leaves the chip hidden and passing true leaves it shown, so the argument is
    // the opposite of what isChipHidden returns afterwards. Hiding twice is the same as hiding
    // once: a single call with true brings the chip back.
    app->setChipHidden("wallTip", false);
    app->setChipHidden("wallTip", false);
    EXPECT_TRUE(app->isChipHidden("wallTip"));
    app->setChipHidden("wallTip", true);
    EXPECT_FALSE(app->isChipHidden("wallTip"));
}

} // namespace
