// The default project made at build time by tools/catalogue: a scene the architecture reads
// back with its rooms and the catalogue's own objects, its metadata and its thumbnail, copied
// into the library at the first launch.
#include <gtest/gtest.h>

#include <QImage>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Core/Presentation/Services.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/CatalogueModels.h"
#include "Core/core.pb.h"
#include "Utilities/ProtoFile.h"
#include "support/ProjectLibraryFixture.h"

#ifdef DMV_CATALOGUE_DIR

namespace {

// Must stay above kFolder, which is built from it when the program starts.
const std::string kRoot = DMV_CATALOGUE_DIR;
const std::string kFolder = kRoot + "/Projects/Allterran/0";

// Loads the scene through the same catalogue its objects are named in, so a type name or a
// placement kind that no longer agrees between the two shows up here.
TEST(BuiltInDefaultProject, TheSceneReadsBackWithTheCataloguesObjects)
{
    platform::ResourcesManager resources(kRoot, kRoot);
    core::DatabaseManager catalogue;
    catalogue.load(resources.getResourcePath("Database"), "en");
    // Starts after the catalogue is loaded, so the counts at the end cover reading the scene and
    // building the house, not the catalogue's own messages.
    dmvtest::LogCapture capture;

    proto::core::SceneManager scene;
    ASSERT_TRUE(utilities::readMessageFile(kFolder + "/project.proto", &scene));
    EXPECT_EQ(scene.protoversion(), 3u);
    ASSERT_EQ(scene.architecture_site_manager().architecture_sites_size(), 1);
    // The house asks the catalogue how its objects are placed.
    core::Services services;
    // Set before the models are made from the services. The house takes the models in turn, and
    // being declared last it is destroyed first.
    services.catalogue = &catalogue;
    const core::CatalogueModels models(&services);
    arch::Architecture architecture(models);
    architecture.loadFromProto(scene.architecture_site_manager().architecture_sites(0).architecture());
    ASSERT_EQ(architecture.getStoreys().size(), 1u);
    const arch::Storey* storey = architecture.getStoreys().begin()->second;
    ASSERT_EQ(storey->getRooms().size(), 2u);
    EXPECT_EQ(storey->getWalls().size(), 7u);
    std::vector<std::string> names;
    for (const arch::Room* room : storey->getRooms())
        names.push_back(room->roomName());
    // The order counts as well as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"Living room", "Bedroom"}));

    int inWalls = 0;
    ASSERT_EQ(storey->getObjects().size(), 17u);
    for (const arch::Object* object : storey->getObjects()) {
        const auto* record = catalogue.findObject(object->typeName());
        // Stops the test here, since the record is read on the next line.
        ASSERT_NE(record, nullptr) << object->typeName();
        EXPECT_EQ(object->constraintKind(), record->constraintType) << object->typeName();
        // The comparison adds 1 or 0, which makes this a count: 5 of the 17 objects.
        inWalls += object->constraintKind() == arch::Object::Opening;
    }
    EXPECT_EQ(inWalls, 5);
    EXPECT_EQ(capture.count(Logger::ERROR), 0);
    EXPECT_EQ(capture.count(Logger::WARNING), 0);

    EXPECT_EQ(QImage(QString::fromStdString(kFolder + "/project.proto.bmp")).size(), QSize(512, 384));
}

TEST(BuiltInDefaultProject, TheFirstLaunchCopiesIt)
{
    dmvtest::ScratchDir scratch;
    dmvtest::RecordingPlatform platform(scratch.path());
    // The user folder lies in a fresh scratch directory, so the one project found later can only
    // have come from the copy.
    platform::ResourcesManager resources(kRoot, scratch.file("user"));
    dmvtest::RecordingDelegate delegate;
    // Must be set before loadProjects(), the call after which the project is expected in the
    // library.
    delegate.firstLaunch = true;
    core::ProjectManager library(&delegate, scratch.file("base"));
    library.loadProjects();
    ASSERT_EQ(library.getProjectsCount(), 1);
    const core::Project* project = library.getProject(0);
    EXPECT_EQ(project->getId(), 250);
    EXPECT_EQ(project->getName(), "My house");
    EXPECT_TRUE(library.isDefaultProjectId(project->getId()));
    // Compares the whole text with the built scene, so the copy may not be altered or written out
    // anew in another form.
    EXPECT_EQ(dmvtest::readText(project->getProjectFilePath()), dmvtest::readText(kFolder + "/project.proto"));
    EXPECT_FALSE(QImage(QString::fromStdString(project->getThumbnailPath())).isNull());
}

} // namespace

#endif
