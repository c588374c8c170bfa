// A project furnished from the furniture libraries leaves as an archive and comes back into a
// library over the same catalogue with its furniture resolved: the scene names catalogue ids
// only, so the models and pictures come from the catalogue where it is opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Presentation/Services.h"
#include "Core/Application/Application.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/CatalogueModels.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/ResourcesManager.h"
#include "support/ProjectLibraryFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

#ifdef DMV_CATALOGUE_DIR

TEST(FurnitureProject, AFurnishedProjectExportsAndImportsWithItsFurnitureResolved)
{
    dmvtest::LibraryFixture f;
    qputenv("HOME", QByteArray::fromStdString(f.scratch.file("home")));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(f.scratch.file("home/.config")));
    // The library over the real catalogue's resources.
    f.resourcesManager.reset();
    f.resourcesManager = std::make_unique<platform::ResourcesManager>(DMV_CATALOGUE_DIR, f.scratch.file("user"));
    core::DatabaseManager catalogue;
    catalogue.load(f.resourcesManager->getResourcePath("Database"), "en");
    std::vector<std::string> furniture;
    for (const auto* object : catalogue.getCategoryObjects("Salon"))
        if (!object->getLibrary().empty())
            furniture.push_back(object->id);
    for (const auto* object : catalogue.getCategoryObjects("Fenetres"))
        if (!object->getLibrary().empty())
            furniture.push_back(object->id);
    if (furniture.size() < 2)
        GTEST_SKIP() << "built without the furniture libraries";

    f.addProject(7, "Furnished", "{furnished}");
    proto::core::SceneManager scene;
    dmvtest::fillScene(&scene, 4, 1, 2);
    auto* storey = scene.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture()->mutable_storeys(0);
    storey->mutable_objects(0)->set_type_name(furniture.front());
    storey->mutable_objects(1)->set_type_name(furniture.back());
    const std::string folder = f.root() + "/0007";
    ASSERT_TRUE(dmvtest::writeText(folder + "/project.proto", scene.SerializeAsString()));
    f.load();
    core::Application app;
    const int seven = f.library->getProjectIndex(7);
    ASSERT_GE(seven, 0);

    const std::string archive = app.exportProjectArchive(seven, f.scratch.file("furnished"));
    ASSERT_FALSE(archive.empty());
    const int position = app.importProjectArchive(archive, "");
    ASSERT_GE(position, 0);
    const std::string copied = f.library->getProject(position)->getBackupLocation();
    ASSERT_NE(copied, folder);

    proto::core::SceneManager read;
    ASSERT_TRUE(read.ParseFromString(dmvtest::readText(copied + "/project.proto")));
    // The house asks the catalogue how its objects are placed.
    core::Services services;
    services.catalogue = &catalogue;
    const core::CatalogueModels models(&services);
    arch::Architecture architecture(models);
    architecture.loadFromProto(read.architecture_site_manager().architecture_sites(0).architecture());
    ASSERT_EQ(architecture.getStoreys().size(), 1u);
    const arch::Storey* loaded = architecture.getStoreys().begin()->second;
    std::vector<std::string> found;
    for (const arch::Object* object : loaded->getObjects()) {
        found.push_back(object->typeName());
        // The catalogue decides how it is placed: the window sits in a wall.
        EXPECT_EQ(object->constraintKind(), catalogue.findObject(object->typeName())->constraintType) << object->typeName();
    }
    EXPECT_EQ(found, (std::vector<std::string>{furniture.front(), furniture.back()}));
}

#endif
