// The catalogue drawn at build time by tools/catalogue: it must load without an error line,
// and every material must come with a texture, a thumbnail and a material file that read.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "Core/Catalogue/DatabaseManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

#ifdef DMV_CATALOGUE_DIR

using core::DatabaseManager;

TEST(BuiltInCatalogue, LoadsCleanlyAndEveryMaterialReads)
{
    const std::string root = DMV_CATALOGUE_DIR;
    core::ResourcesManager resources(root, root);
    for (const char* language : {"en", "fr"}) {
        dmvtest::LogCapture capture;
        DatabaseManager catalogue;
        catalogue.load(resources.getResourcePath("Database"), language);
        EXPECT_EQ(capture.count(Logger::ERROR), 0) << language;
        EXPECT_GE(catalogue.getMaterials().size(), 60u);
        const auto top = catalogue.getSubCategories("");
        ASSERT_EQ(top.size(), 1u) << "only the materials have contents so far";
        EXPECT_EQ(top[0].title, std::string(language) == "fr" ? "Matériaux" : "Materials");
        EXPECT_EQ(catalogue.getCategoryMaterials("Materiaux").size(), catalogue.getMaterials().size());
        for (const auto& sub : catalogue.getSubCategories("Materiaux"))
            EXPECT_FALSE(sub.title.empty()) << sub.id;
    }

    DatabaseManager catalogue;
    catalogue.load(resources.getResourcePath("Database"), "en");
    for (const auto& material : catalogue.getMaterials()) {
        const QImage thumbnail(QString::fromStdString(DatabaseManager::getMaterialThumbnailPath(material.id)));
        EXPECT_FALSE(thumbnail.isNull()) << material.id;
        QFile file(QString::fromStdString(root + "/Materials/" + DatabaseManager::getMaterialFileName(material)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << material.id;
        proto::engine3D::Material message;
        ASSERT_TRUE(message.ParseFromString(file.readAll().toStdString())) << material.id;
        EXPECT_EQ(message.name(), material.id);
        ASSERT_EQ(message.passes_size(), 1) << material.id;
        ASSERT_EQ(message.passes(0).texture_slots_size(), 1) << material.id;
        const QImage texture(QString::fromStdString(root + "/" + message.passes(0).texture_slots(0).texture_name()));
        EXPECT_EQ(texture.width(), 256) << material.id;
        EXPECT_EQ(texture.height(), 256) << material.id;
    }
}

#endif
